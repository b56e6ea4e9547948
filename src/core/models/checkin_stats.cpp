/*
 * Reads the check-in service's calendar, detail and statistics replies and answers a few questions
 * on them, such as a month's total or the busiest month. Two kinds of reading are mixed: fields
 * taken through a JsonFieldReader can fail the reply at finish, while those taken straight from
 * the JSON object fall back quietly to zero, empty or none. Nested goals and members have their
 * own fromJson, and a failure there fails the enclosing reply too.
 */
#include "checkin_stats.h"

#include "json_fields.h"

#include <algorithm>
#include <limits>

namespace {

// A missing key arrives as an undefined value and so gives 0, as does a number written as text,
// such as "3".
int numberOrZero(const QJsonValue& value)
{
    return value.isDouble() ? truncatedInt(value.toDouble()) : 0;
}

// A list of numbers where an element that is no number counts 0; not a list gives an empty one.
QList<int> lenientIntList(const QJsonValue& value)
{
    QList<int> out;
    if (!value.isArray())
        return out;
    const QJsonArray list = value.toArray();
    out.reserve(list.size());
    // A bad element keeps its place as 0 because positions carry meaning: in monthlyDays [3, "x",
    // 5] becomes [3, 0, 5], and the 5 still belongs to March.
    for (const QJsonValue& element : list)
        out.append(numberOrZero(element));
    return out;
}

// None means there was no list; an empty list gives an empty QStringList, so callers can tell the
// two apart.
std::optional<QStringList> textListOrNone(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& element : value.toArray())
        out.append(jsonTextForm(element));
    return out;
}

} // namespace

int CheckinCalendar::monthChecks() const
{
    // Summed in 64 bits and clamped at the end, since int could overflow: two days of
    // 2,000,000,000 would return 2,147,483,647.
    qint64 sum = 0;
    for (int count : days)
        sum += count;
    return int(std::clamp<qint64>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<CheckinCalendar> CheckinCalendar::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    CheckinCalendar calendar;
    // Taken past the reader, so a missing or non-object "days" leaves the map empty and does not
    // fail the calendar.
    if (const QJsonValue days = json.value(u"days"); days.isObject()) {
        const QJsonObject byDay = days.toObject();
        for (auto it = byDay.begin(); it != byDay.end(); ++it)
            calendar.days.insert(it.key(), numberOrZero(it.value()));
    }
    r.optText(u"month");
    r.optText(u"serverDay");
    if (!r.finish(error))
        return std::nullopt;
    return calendar;
}

std::optional<CheckinDetail> CheckinDetail::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    const QJsonValue goalValue = json.value(u"goal");
    if (!goalValue.isObject()) {
        if (error)
            *error = QStringLiteral("字段 \"goal\" 应为对象");
        return std::nullopt;
    }
    QString goalError;
    const auto goal = CheckinGoal::fromJson(goalValue.toObject(), &goalError);
    if (!goal) {
        if (error)
            *error = u"打卡目标对象（" + goalError + u"）";
        return std::nullopt;
    }
    // The braces fill the members in declaration order (goal, month, members), so reordering them
    // in the struct means changing this line.
    CheckinDetail detail{*goal, r.text(u"month"), {}};
    if (const auto members = r.array(u"members")) {
        for (const QJsonValue& element : *members) {
            if (!element.isObject())
                continue;
            QString memberError;
            if (const auto member = CheckinMember::fromJson(element.toObject(), &memberError))
                detail.members.append(*member);
            else
                r.fail(u"members", QString(u"成员对象（" + memberError + u"）"));
        }
    }
    r.optText(u"serverDay");
    if (!r.finish(error))
        return std::nullopt;
    return detail;
}

bool CheckinGoalStats::scheduledOn(QDate date) const
{
    // An empty weekday list counts as every day, even for a weekly goal. Otherwise the list must
    // use Qt's numbering, 1 for Monday to 7 for Sunday: {1, 3} is true on Mondays and Wednesdays.
    if (freqType == CheckinFreq::daily || weekdays.isEmpty())
        return true;
    return weekdays.contains(date.dayOfWeek());
}

std::optional<CheckinGoalStats> CheckinGoalStats::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    CheckinGoalStats s;
    r.optText(u"id");
    s.title = r.text(u"title");
    s.icon = r.optText(u"icon");
    s.colorValue = r.optInteger(u"colorValue").value_or(0);
    s.shared = r.boolean(u"shared", false);
    s.currentStreak = r.integer(u"currentStreak", 0);
    s.bestStreak = r.integer(u"bestStreak", 0);
    s.totalCount = r.integer(u"totalCount", 0);
    s.monthCount = r.integer(u"monthCount", 0);
    // Only the exact text "weekly" selects weekly; a missing key, another name or another type
    // reads as daily.
    s.freqType =
        json.value(u"freqType") == QJsonValue(QStringLiteral("weekly")) ? CheckinFreq::weekly : CheckinFreq::daily;
    s.weekdays = r.intList(u"weekdays").value_or(QList<int>());
    s.sinceDay = r.optText(u"sinceDay");
    // Neither day list can fail the record. recentDays keeps a missing list as none, while
    // lateDays turns it into an empty one.
    s.recentDays = textListOrNone(json.value(u"recentDays"));
    s.lateDays = textListOrNone(json.value(u"lateDays")).value_or(QStringList());
    if (!r.finish(error))
        return std::nullopt;
    return s;
}

std::optional<CheckinStats> CheckinStats::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    const QJsonValue totalsValue = json.value(u"totals");
    // Without a "totals" object an empty one is read instead, so the counts stay 0 and firstDay
    // stays none.
    JsonFieldReader totals(totalsValue.isObject() ? totalsValue.toObject() : QJsonObject());
    CheckinStats stats;
    stats.checks = totals.integer(u"checks", 0);
    stats.daysWithCheck = totals.integer(u"daysWithCheck", 0);
    stats.firstDay = totals.optText(u"firstDay");
    stats.activeGoals = totals.integer(u"activeGoals", 0);
    // This second reader keeps its own failures, so it needs its own finish; r would not report
    // them.
    if (!totals.finish(error))
        return std::nullopt;
    if (const auto goals = r.array(u"goals")) {
        for (const QJsonValue& element : *goals) {
            if (!element.isObject())
                continue;
            QString goalError;
            if (const auto goal = CheckinGoalStats::fromJson(element.toObject(), &goalError))
                stats.goals.append(*goal);
            else
                r.fail(u"goals", QString(u"目标统计对象（" + goalError + u"）"));
        }
    }
    if (!r.finish(error))
        return std::nullopt;
    return stats;
}

std::optional<int> CheckinAnnual::mostActiveMonth() const
{
    std::optional<int> best;
    int bestDays = 0;
    // Only twelve months exist, whatever the reply's list holds beyond them.
    for (int i = 0; i < std::min<qsizetype>(monthlyDays.size(), 12); ++i) {
        // Strictly greater, starting from 0, keeps the first of equal months and passes over
        // months without days: [0, 4, 4] gives 2, February.
        if (monthlyDays.at(i) > bestDays) {
            bestDays = monthlyDays.at(i);
            best = i + 1;
        }
    }
    return best;
}

std::optional<CheckinAnnual> CheckinAnnual::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    CheckinAnnual a;
    a.checks = r.integer(u"checks", 0);
    a.daysWithCheck = r.integer(u"daysWithCheck", 0);
    a.bestStreak = r.integer(u"bestStreak", 0);
    a.firstDay = r.optText(u"firstDay");
    a.lastDay = r.optText(u"lastDay");
    a.monthlyDays = lenientIntList(json.value(u"monthlyDays"));
    r.optInt(u"year");
    // A missing or non-object top goal leaves title and icon none and the count 0, but an object
    // with an unreadable field fails the whole summary.
    if (const QJsonValue top = json.value(u"topGoal"); top.isObject()) {
        JsonFieldReader topReader(top.toObject());
        a.topGoalTitle = topReader.optText(u"title");
        a.topGoalIcon = topReader.optText(u"icon");
        a.topGoalCount = topReader.integer(u"count", 0);
        if (!topReader.finish(error))
            return std::nullopt;
    }
    if (!r.finish(error))
        return std::nullopt;
    return a;
}
