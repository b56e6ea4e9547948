#pragma once

#include "enum_names.h"
#include "utils/date_time.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

enum class SpecialDayKind { birthday, anniversary, countdown };

template <> struct EnumNames<SpecialDayKind> {
    static constexpr std::array names{u"birthday", u"anniversary", u"countdown"};
};

struct SpecialDayChanges {
    std::optional<QString> title;
    std::optional<SpecialDayKind> kind;
    std::optional<QString> relation;
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<bool> repeatYearly;
    std::optional<QList<int>> remindDaysBefore;
    std::optional<qint64> colorValue;
    std::optional<QString> note;
    bool clearRelation = false;
    bool clearYear = false;
    bool clearColorValue = false;
    bool clearNote = false;
};

// A date that matters: a birthday, an anniversary or a countdown to an event. A syncable record. Its
// countdowns follow the calendar date, not the logical day.
class SpecialDay final {
public:
    static constexpr std::array<QStringView, 16> knownKeys{u"id",        u"title",        u"kind",
                                                           u"relation",  u"year",         u"month",
                                                           u"day",       u"repeatYearly", u"remindDaysBefore",
                                                           u"pinned",    u"colorValue",   u"note",
                                                           u"deletedAt", u"dirty",        u"createdAt",
                                                           u"updatedAt"};

    // updatedAt starts equal to createdAt.
    SpecialDay(QString id, QString title, SpecialDayKind kind, std::optional<int> year, int month, int day,
               bool repeatYearly, DateTime createdAt);

    static std::optional<SpecialDay> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    // id, pinned, deletedAt, dirty, extra, createdAt and updatedAt always come from the source.
    SpecialDay copyWith(const SpecialDayChanges& changes = {}) const;

    QString displayTitle() const;
    // The day in the given year; a day past the month's end (29 February) falls on its last day.
    QDate occurrenceInYear(int year) const;
    // Each works on the calendar date of from.
    QDate nextOccurrence(const DateTime& from) const;
    qint64 daysUntil(const DateTime& from) const;
    std::optional<qint64> daysSince(const DateTime& from) const;
    std::optional<int> nextAge(const DateTime& from) const;
    // ARGB: colorValue when set, else the colour of the kind.
    quint32 color() const;

    QString id;
    QString title;
    SpecialDayKind kind;
    std::optional<QString> relation;
    std::optional<int> year;
    int month;
    int day;
    bool repeatYearly;
    QList<int> remindDaysBefore{0};
    bool pinned = false;
    std::optional<qint64> colorValue;
    std::optional<QString> note;
    OptDateTime deletedAt;
    bool dirty = false;
    QJsonObject extra;
    DateTime createdAt;
    DateTime updatedAt;
};
