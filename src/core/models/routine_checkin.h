#pragma once

#include "utils/date_time.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The sync state of one routine check-in, for done and taken-back check-ins alike. A routine check-in is
// named by its key: the logical day as yyyy-MM-dd, "|" and the routine id.
class CheckinSync final {
public:
    CheckinSync(DateTime updatedAt, bool deleted, bool dirty);

    // None unless the value is an object with a readable "u"; never fails otherwise.
    static std::optional<CheckinSync> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    // The days of check-ins a load keeps: from this many days before the logical today.
    static constexpr int kKeepDays = 92;

    static QString keyFor(QDate day, const QString& routineId);
    // Whether the key is one keyFor could have made: a real day, "|" and a routine id, and no longer than a
    // record id the service keeps.
    static bool isKey(const QString& key);
    // Everything after the first "|"; none when there is no "|" or it is the first or last character.
    static std::optional<QString> routineIdOf(const QString& key);
    // The text before the first "|" read as a date-time (a day key gives local midnight).
    static OptDateTime dayOf(const QString& key);
    // The data of a routine check-in's sync record.
    static QJsonObject payload(const QString& key, const OptDateTime& at, bool deleted, const DateTime& updatedAt);

    DateTime updatedAt;
    bool deleted;
    bool dirty;
};
