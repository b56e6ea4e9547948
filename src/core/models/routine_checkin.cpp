/*
 * Turns a check-in's sync state into compact JSON and back, and makes, checks and splits the keys
 * that name check-ins. isKey is the strict test; routineIdOf and dayOf only cut at the first "|".
 * payload spells out a key's parts beside the key itself in the sync record.
 */
#include "routine_checkin.h"

#include "json_fields.h"
#include "utils/wire_limits.h"

CheckinSync::CheckinSync(DateTime updatedAt, bool deleted, bool dirty)
    : updatedAt(std::move(updatedAt)), deleted(deleted), dirty(dirty)
{
}

std::optional<CheckinSync> CheckinSync::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto updatedAt = DateTime::parse(jsonTextForm(o.value(u"u")));
    if (!updatedAt)
        return std::nullopt;
    // Only a JSON true sets a flag; a missing key, 1 or "true" leaves it off, so toJson can omit
    // flags that are false.
    return CheckinSync(*updatedAt, o.value(u"d") == QJsonValue(true), o.value(u"x") == QJsonValue(true));
}

QJsonObject CheckinSync::toJson() const
{
    QJsonObject out{{QStringLiteral("u"), updatedAt.toIsoString()}};
    if (deleted)
        out.insert(QStringLiteral("d"), true);
    if (dirty)
        out.insert(QStringLiteral("x"), true);
    return out;
}

QString CheckinSync::keyFor(QDate day, const QString& routineId)
{
    return dateKey(day) + u"|" + routineId;
}

bool CheckinSync::isKey(const QString& key)
{
    constexpr qsizetype dayChars = 10; // yyyy-MM-dd
    // The length is tested first so that at(10) stays in range; a key of 11 characters or fewer
    // has no room for an id.
    if (key.size() <= dayChars + 1 || key.size() > WireLimits::kRecordNameChars || key.at(dayChars) != u'|' ||
        !QStringView(key).isValidUtf16())
        return false;
    const QDate day = QDate::fromString(key.left(dayChars), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() && dateKey(day) == QStringView(key).left(dayChars);
}

std::optional<QString> CheckinSync::routineIdOf(const QString& key)
{
    const qsizetype i = key.indexOf(QLatin1Char('|'));
    // Covers a missing bar (-1) as well as one in front.
    if (i <= 0 || i == key.size() - 1)
        return std::nullopt;
    return key.mid(i + 1);
}

OptDateTime CheckinSync::dayOf(const QString& key)
{
    const qsizetype i = key.indexOf(QLatin1Char('|'));
    if (i <= 0)
        return std::nullopt;
    return DateTime::parse(QStringView(key).left(i));
}

QJsonObject CheckinSync::payload(const QString& key, const OptDateTime& at, bool deleted, const DateTime& updatedAt)
{
    const qsizetype bar = key.indexOf(QLatin1Char('|'));
    QJsonObject out;
    out.insert(QStringLiteral("id"), key);
    out.insert(QStringLiteral("routineId"), routineIdOf(key).value_or(QString()));
    out.insert(QStringLiteral("day"), bar >= 1 ? key.left(bar) : QString());
    // A taken-back check-in carries no time; its deletedAt below repeats updatedAt.
    if (!deleted && at && at->isValid())
        out.insert(QStringLiteral("at"), at->toIsoString());
    out.insert(QStringLiteral("updatedAt"), updatedAt.toIsoString());
    if (deleted)
        out.insert(QStringLiteral("deletedAt"), updatedAt.toIsoString());
    return out;
}
