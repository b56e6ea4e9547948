#pragma once

#include "utils/date_time.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// A quick idea note holding only its text. A syncable record.
class Inspiration final {
public:
    static constexpr qsizetype maxTitleLength = 2000; // UTF-16 code units
    static constexpr std::array<QStringView, 6> knownKeys{u"id",    u"title",     u"deletedAt",
                                                          u"dirty", u"createdAt", u"updatedAt"};

    // updatedAt starts equal to createdAt.
    Inspiration(QString id, QString title, DateTime createdAt);

    static std::optional<Inspiration> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    // Trimmed and cut to maxTitleLength; inner line breaks stay.
    static QString normalizeTitle(const QString& text);

    QString id;
    QString title;
    OptDateTime deletedAt;
    bool dirty = false;
    QJsonObject extra;
    DateTime createdAt;
    DateTime updatedAt;
};
