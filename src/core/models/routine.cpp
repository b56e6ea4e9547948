/*
 * Reads and writes a recurring task's record and works out the dates it falls on, its time on a
 * day and the texts that describe its plan. fromJson and toJson use the same keys, and fields of
 * other builds travel through `extra`. The date tests build on one another: occursOn adds the
 * enabled flag to scheduledOn, which adds the recurrence to activeOn's range. copyWith makes an
 * edited copy and leaves its source as it was.
 */
#include "routine.h"

#include "json_extra.h"
#include "json_fields.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <algorithm>

namespace {

// A value that is not a text, or that parseDay cannot read, gives no bound. The reader is not
// told, so a bad date opens the range on that side and does not fail the record.
std::optional<QDate> readActiveDay(const QJsonValue& v)
{
    return v.isString() ? parseDay(v.toString()) : std::nullopt;
}

QString twoDigitsRoutine(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

QString weekdayName(int weekday)
{
    static constexpr char16_t names[] = u"一二三四五六日";
    // Keeps the index below within 0..6: 3 takes names[2] and gives "周三".
    if (weekday < 1 || weekday > 7)
        return {};
    return u"周" + QString(QChar(names[weekday - 1]));
}

Routine::Routine(QString id, QString title, RecurrenceType recurrenceType, QList<int> weekdays, int hour, int minute,
                 DateTime createdAt)
    : id(std::move(id)), title(std::move(title)), recurrenceType(recurrenceType), weekdays(std::move(weekdays)),
      hour(hour), minute(minute), createdAt(createdAt), updatedAt(createdAt)
{
}

std::optional<Routine> Routine::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    const QString id = r.requiredText(u"id");
    const QString title = r.text(u"title");
    const auto type = r.enumValue(u"recurrenceType", RecurrenceType::weekly);
    const QList<int> weekdays = r.intList(u"weekdays").value_or(QList<int>{1});
    const int hour = r.integer(u"hour", 9);
    const int minute = r.integer(u"minute", 0);
    const auto createdAt = r.dateTime(u"createdAt");
    Routine routine(id, title, type, weekdays, hour, minute, createdAt ? *createdAt : clockNow());
    routine.monthDay = r.integer(u"monthDay", 1);
    routine.advanceMinutes = r.integer(u"advanceMinutes", 0);
    routine.quadrant = r.enumValue(u"quadrant", Quadrant::importantNotUrgent);
    routine.enabled = r.boolean(u"enabled", true);
    routine.activeFrom = readActiveDay(json.value(u"activeFrom"));
    routine.activeUntil = readActiveDay(json.value(u"activeUntil"));
    routine.planLink = PlanLink::fromJson(json.value(u"wishPlan"));
    routine.deletedAt = r.dateTime(u"deletedAt");
    routine.dirty = r.boolean(u"dirty", false);
    routine.extra = extractExtraFields(json, knownKeys);
    routine.updatedAt = r.dateTime(u"updatedAt").value_or(routine.createdAt);
    // Failures gather in the reader while the fields are read, so the routine built above is
    // handed out only once finish agrees.
    if (!r.finish(error))
        return std::nullopt;
    return routine;
}

QJsonObject Routine::toJson() const
{
    // Starts from the unknown fields so that the inserts below win over any of the same name.
    QJsonObject out = extra;
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("title"), title);
    out.insert(QStringLiteral("recurrenceType"), enumName(recurrenceType));
    out.insert(QStringLiteral("weekdays"), jsonIntList(weekdays));
    out.insert(QStringLiteral("monthDay"), monthDay);
    out.insert(QStringLiteral("hour"), hour);
    out.insert(QStringLiteral("minute"), minute);
    out.insert(QStringLiteral("advanceMinutes"), advanceMinutes);
    out.insert(QStringLiteral("quadrant"), enumName(quadrant));
    out.insert(QStringLiteral("enabled"), enabled);
    if (activeFrom)
        out.insert(QStringLiteral("activeFrom"), dateKey(*activeFrom));
    if (activeUntil)
        out.insert(QStringLiteral("activeUntil"), dateKey(*activeUntil));
    if (planLink)
        out.insert(QStringLiteral("wishPlan"), planLink->toJson());
    out.insert(QStringLiteral("deletedAt"), jsonDateTime(deletedAt));
    out.insert(QStringLiteral("dirty"), dirty);
    out.insert(QStringLiteral("createdAt"), createdAt.toIsoString());
    out.insert(QStringLiteral("updatedAt"), updatedAt.toIsoString());
    return out;
}

// A field with no value in the changes keeps its old one. This holds for dirty and updatedAt too:
// nothing here marks the copy as edited, so the caller has to pass both.
Routine Routine::copyWith(const RoutineChanges& c) const
{
    Routine copy = *this;
    copy.title = c.title.value_or(title);
    copy.recurrenceType = c.recurrenceType.value_or(recurrenceType);
    copy.weekdays = c.weekdays.value_or(weekdays);
    copy.monthDay = c.monthDay.value_or(monthDay);
    copy.hour = c.hour.value_or(hour);
    copy.minute = c.minute.value_or(minute);
    copy.advanceMinutes = c.advanceMinutes.value_or(advanceMinutes);
    copy.quadrant = c.quadrant.value_or(quadrant);
    copy.enabled = c.enabled.value_or(enabled);
    copy.dirty = c.dirty.value_or(dirty);
    copy.updatedAt = c.updatedAt.value_or(updatedAt);
    return copy;
}

bool Routine::activeOn(QDate day) const
{
    if (activeFrom && day < *activeFrom)
        return false;
    if (activeUntil && day > *activeUntil)
        return false;
    return true;
}

bool Routine::scheduledOn(QDate day) const
{
    // An invalid date has to go first: a daily routine would accept it, and so would a monthly
    // one, as Qt gives it day 0 in a month of 0 days.
    if (!day.isValid() || !activeOn(day))
        return false;
    switch (recurrenceType) {
    case RecurrenceType::daily:
        return true;
    case RecurrenceType::weekly:
        return weekdays.contains(day.dayOfWeek());
    case RecurrenceType::monthly:
        // A day past the month's end moves to its last day: 31 falls on 30 April, and on 28 or 29
        // February.
        return day.day() == qMin(monthDay, day.daysInMonth());
    }
    return false;
}

bool Routine::occursOn(QDate day) const
{
    return enabled && scheduledOn(day);
}

DateTime Routine::occurrenceTime(QDate logicalDay) const
{
    // Minutes from midnight: 9:30 gives 570. Widening the hour first keeps the product in 64 bits.
    return LogicalDay::at(logicalDay, qint64(hour) * 60 + minute);
}

QString Routine::scheduleSummary() const
{
    const QString hm = twoDigitsRoutine(hour) + u":" + twoDigitsRoutine(minute);
    switch (recurrenceType) {
    case RecurrenceType::monthly:
        return u"每月 " + QString::number(monthDay) + u" 号 " + hm;
    case RecurrenceType::daily:
        return u"每天 " + hm;
    case RecurrenceType::weekly:
        break;
    }
    // Sorted in a copy, since the stored order may be any: {3, 1} at 9:05 reads "周一、周三 09:05".
    QList<int> days = weekdays;
    std::sort(days.begin(), days.end());
    QStringList names;
    for (int day : days) {
        const QString name = weekdayName(day);
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(u"、") + u" " + hm;
}

// Picks the largest unit that divides the minutes evenly: 2880 is 2 days, 1500 is 25 hours, 90
// stays minutes. Days are tried before hours because every multiple of 1440 is also one of 60.
QString Routine::advanceSummary() const
{
    const int m = advanceMinutes;
    if (m <= 0)
        return QStringLiteral("准点提醒");
    if (m % 1440 == 0)
        return u"提前 " + QString::number(m / 1440) + u" 天";
    if (m % 60 == 0)
        return u"提前 " + QString::number(m / 60) + u" 小时";
    return u"提前 " + QString::number(m) + u" 分钟";
}
