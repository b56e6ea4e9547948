/*
 * Turns a special day into JSON and back, and works out its dates, ages and colour. Reading goes
 * through one JsonFieldReader, whose finish call decides at the end whether a record comes out.
 * The day calculations build on each other: occurrenceInYear gives the date within a year,
 * nextOccurrence picks the year, and daysUntil and nextAge start from that result. Month and day
 * are corrected during calculation, while the stored fields keep what was read.
 */
#include "special_day.h"

#include "json_extra.h"
#include "json_fields.h"
#include "utils/clock.h"

#include <limits>

namespace {

// Months outside 1..12 read from foreign JSON are pinned to the nearest month, so no date is invalid.
int safeMonth(int month)
{
    return qBound(1, month, 12);
}

// The conversion comes before date() because the same instant can fall on another day locally:
// 23:00 UTC is already the next day at UTC+8.
QDate localDate(const DateTime& t)
{
    return t.toLocal().date();
}

} // namespace

SpecialDay::SpecialDay(QString id, QString title, SpecialDayKind kind, std::optional<int> year, int month, int day,
                       bool repeatYearly, DateTime createdAt)
    : id(std::move(id)), title(std::move(title)), kind(kind), year(year), month(month), day(day),
      repeatYearly(repeatYearly), createdAt(createdAt), updatedAt(createdAt)
{
}

std::optional<SpecialDay> SpecialDay::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    const QString id = r.requiredText(u"id");
    const QString title = r.text(u"title");
    const auto kind = r.enumValue(u"kind", SpecialDayKind::birthday);
    const auto year = r.optInt(u"year");
    const int month = r.integer(u"month", 1);
    const int day = r.integer(u"day", 1);
    const bool repeatYearly = r.boolean(u"repeatYearly", true);
    const auto createdAt = r.dateTime(u"createdAt");
    // The reader's values are used before finish has been asked, so sd may hold fallbacks for bad
    // fields until the check at the end discards it.
    SpecialDay sd(id, title, kind, year, month, day, repeatYearly, createdAt ? *createdAt : clockNow());
    sd.relation = r.optText(u"relation");
    sd.remindDaysBefore = r.intList(u"remindDaysBefore").value_or(QList<int>{0});
    sd.pinned = r.boolean(u"pinned", false);
    sd.colorValue = r.optInteger(u"colorValue");
    sd.note = r.optText(u"note");
    sd.deletedAt = r.dateTime(u"deletedAt");
    sd.dirty = r.boolean(u"dirty", false);
    sd.extra = extractExtraFields(json, knownKeys);
    // Comes after construction because the fallback is sd.createdAt, which may itself be the
    // clock's time.
    sd.updatedAt = r.dateTime(u"updatedAt").value_or(sd.createdAt);
    if (!r.finish(error))
        return std::nullopt;
    return sd;
}

QJsonObject SpecialDay::toJson() const
{
    // Starting from extra keeps fields this class does not know; the inserts that follow replace
    // an extra entry of the same name.
    QJsonObject out = extra;
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("title"), title);
    out.insert(QStringLiteral("kind"), enumName(kind));
    out.insert(QStringLiteral("relation"), jsonText(relation));
    out.insert(QStringLiteral("year"), jsonInt(year));
    out.insert(QStringLiteral("month"), month);
    out.insert(QStringLiteral("day"), day);
    out.insert(QStringLiteral("repeatYearly"), repeatYearly);
    out.insert(QStringLiteral("remindDaysBefore"), jsonIntList(remindDaysBefore));
    out.insert(QStringLiteral("pinned"), pinned);
    out.insert(QStringLiteral("colorValue"), colorValue ? QJsonValue(*colorValue) : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("note"), jsonText(note));
    out.insert(QStringLiteral("deletedAt"), jsonDateTime(deletedAt));
    out.insert(QStringLiteral("dirty"), dirty);
    out.insert(QStringLiteral("createdAt"), createdAt.toIsoString());
    out.insert(QStringLiteral("updatedAt"), updatedAt.toIsoString());
    return out;
}

SpecialDay SpecialDay::copyWith(const SpecialDayChanges& c) const
{
    SpecialDay copy = *this;
    copy.title = c.title.value_or(title);
    copy.kind = c.kind.value_or(kind);
    copy.month = c.month.value_or(month);
    copy.day = c.day.value_or(day);
    copy.repeatYearly = c.repeatYearly.value_or(repeatYearly);
    copy.remindDaysBefore = c.remindDaysBefore.value_or(remindDaysBefore);
    // An empty optional means keep, so removing a value needs its own flag, and the flag wins over
    // a new value given with it.
    copy.relation = c.clearRelation ? std::nullopt : (c.relation ? c.relation : relation);
    copy.year = c.clearYear ? std::nullopt : (c.year ? c.year : year);
    copy.colorValue = c.clearColorValue ? std::nullopt : (c.colorValue ? c.colorValue : colorValue);
    copy.note = c.clearNote ? std::nullopt : (c.note ? c.note : note);
    return copy;
}

QString SpecialDay::displayTitle() const
{
    return kind == SpecialDayKind::birthday ? title + u"的生日" : title;
}

QDate SpecialDay::occurrenceInYear(int y) const
{
    const QDate first(y, safeMonth(month), 1);
    // Year 0 has no valid QDate. The check must precede daysInMonth, which is 0 for an invalid
    // date and would put qBound's maximum below its minimum.
    if (!first.isValid())
        return {};
    return QDate(y, safeMonth(month), qBound(1, day, first.daysInMonth()));
}

// Today counts as the next occurrence: for 10 March, asking on 10 March gives that day and asking
// on 11 March gives next year's. Without yearly repetition the stored year is used even if it has
// passed, or the current year when none is stored.
QDate SpecialDay::nextOccurrence(const DateTime& from) const
{
    const QDate d = localDate(from);
    if (repeatYearly) {
        const QDate o = occurrenceInYear(d.year());
        return o < d ? occurrenceInYear(d.year() + 1) : o;
    }
    return occurrenceInYear(year.value_or(d.year()));
}

// Gives 0 on the day itself and a negative number for a day that does not repeat and has passed.
qint64 SpecialDay::daysUntil(const DateTime& from) const
{
    return localDate(from).daysTo(nextOccurrence(from));
}

std::optional<qint64> SpecialDay::daysSince(const DateTime& from) const
{
    if (!year)
        return std::nullopt;
    // The first occurrence is not clamped: 29 February of a common year is 1 March.
    const QDate first = QDate(*year, safeMonth(month), 1).addDays(qint64(day) - 1);
    // A first date that cannot be built, as with year 0, gives no count instead of the 0 that
    // daysTo returns for invalid dates.
    if (!first.isValid())
        return std::nullopt;
    const qint64 days = first.daysTo(localDate(from));
    if (days < 0)
        return std::nullopt;
    return days;
}

std::optional<int> SpecialDay::nextAge(const DateTime& from) const
{
    if (!year)
        return std::nullopt;
    // Stored year 2000 and a next occurrence in 2025 give 25. A difference of 0 or less means no
    // age yet; the subtraction is done in 64 bits so that extreme years cannot overflow.
    const qint64 n = qint64(nextOccurrence(from).year()) - *year;
    if (n <= 0)
        return std::nullopt;
    return int(qMin<qint64>(n, std::numeric_limits<int>::max()));
}

quint32 SpecialDay::color() const
{
    if (colorValue)
        return quint32(*colorValue);
    // The switch has no default label; the return after it covers a kind that matches no
    // enumerator.
    switch (kind) {
    case SpecialDayKind::birthday:
        return 0xFFF5A623;
    case SpecialDayKind::anniversary:
        return 0xFFD6409F;
    case SpecialDayKind::countdown:
        return 0xFF4F5BD5;
    }
    return 0xFFF5A623;
}
