/*
 * Turns a wish, a date span and a weekly minute budget into a phased draft plan by fixed rules,
 * and writes a draft out as JSON. generatePlan splits the span into one to four phases, then asks
 * placeSessions for each phase's weekly routines and closes the phase with a dated milestone. One
 * set of used keys runs through all the phases, so task keys stay unique within the draft. The
 * functions in rules also serve adjustPlan, which passes in the keys its plan already holds.
 */
#include "wish_planner_rules.h"

#include <algorithm>

namespace wish_plan_service {
namespace {

constexpr int kSessionMinutes = 30; // the length a budget is first cut into
constexpr int kMaxSessionMinutes = 120;

// How long the span is decides how many phases it gets.
int phaseCount(qint64 days)
{
    // The limits are whole weeks (4, 12 and 26) and the count includes both end dates: 27 days
    // give one phase, 28 give two, 182 give four.
    if (days < 28)
        return 1;
    if (days < 84)
        return 2;
    if (days < 182)
        return 3;
    return 4;
}

QString slotLabel(Slot slot)
{
    switch (slot) {
    case Slot::morning:
        return QStringLiteral("早上");
    case Slot::noon:
        return QStringLiteral("午休");
    case Slot::evening:
        return QStringLiteral("晚上");
    case Slot::weekend:
        return QStringLiteral("周末");
    }
    return {};
}

QString timeText(QTime time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

} // namespace

int Task::weeklyMinutes() const
{
    if (!routine)
        return 0;
    if (recurrence == u"daily")
        return minutes * 7;
    // Rounded up, so a short monthly routine still weighs something: 30 minutes count as 8 a week,
    // 1 minute as 1.
    if (recurrence == u"monthly")
        return (minutes + 3) / 4;
    // Any other recurrence is counted as weekly; with no weekdays the load is 0.
    return minutes * int(weekdays.size());
}

QString slotName(Slot slot)
{
    switch (slot) {
    case Slot::morning:
        return QStringLiteral("morning");
    case Slot::noon:
        return QStringLiteral("noon");
    case Slot::evening:
        return QStringLiteral("evening");
    case Slot::weekend:
        return QStringLiteral("weekend");
    }
    return {};
}

std::optional<Slot> slotFromName(const QString& name)
{
    // Searching through slotName keeps both directions in step. The match is exact, case included.
    for (Slot slot : {Slot::morning, Slot::noon, Slot::evening, Slot::weekend}) {
        if (slotName(slot) == name)
            return slot;
    }
    return std::nullopt;
}

namespace rules {

QTime slotTime(Slot slot)
{
    switch (slot) {
    case Slot::morning:
        return QTime(7, 30);
    case Slot::noon:
        return QTime(12, 30);
    case Slot::evening:
        return QTime(20, 0);
    case Slot::weekend:
        return QTime(10, 0);
    }
    return QTime(20, 0);
}

QList<int> slotDays(Slot slot)
{
    return slot == Slot::weekend ? QList<int>{6, 7} : QList<int>{1, 2, 3, 4, 5};
}

QString busySlotOfHour(int hour)
{
    // Busy has no "weekend" entry, so a weekend session at 10:00 is weighed against the morning
    // minutes of its day.
    if (hour <= 10)
        return QStringLiteral("morning");
    if (hour <= 16)
        return QStringLiteral("noon");
    return QStringLiteral("evening");
}

int busyAt(const Busy& busy, int weekday, const QString& slot)
{
    return busy.value(weekday).value(slot, 0);
}

int dayRank(int weekday)
{
    // Indexed by weekday number; entry 0 is only filler. Days outside 1 to 7 rank last.
    static constexpr std::array<int, 8> kRank{7, 0, 3, 1, 4, 2, 5, 6}; // Mon, Wed, Fri, Tue, Thu, Sat, Sun
    return weekday >= 1 && weekday <= 7 ? kRank[size_t(weekday)] : 7;
}

QString freeKey(const QString& key, QSet<QString>& used)
{
    // The plain key is tried first, then key_2, key_3 and so on. The result is recorded in the
    // caller's set, so the next call cannot hand it out again.
    QString out = key;
    for (int n = 2; used.contains(out); ++n)
        out = key + u'_' + QString::number(n);
    used.insert(out);
    return out;
}

// Picks day and slot pairs one at a time, then merges them into one routine per slot. With 112
// minutes, evenings only and nothing busy, it makes 3 sessions of 35 minutes on Monday, Wednesday
// and Friday, 105 in all.
QList<Task> placeSessions(int budget, const QList<Slot>& chosenSlots, const Busy& busy, const QString& category,
                          int phase, QSet<QString>& usedKeys)
{
    struct Place {
        Slot slot;
        int day;
        int busy;
    };
    QList<Place> places;
    for (Slot slot : chosenSlots) {
        for (int day : slotDays(slot))
            places.append(Place{slot, day, busyAt(busy, day, busySlotOfHour(slotTime(slot).hour()))});
    }
    // Must come before the clamp below, whose upper bound may not be less than 1.
    if (budget < 1 || places.isEmpty())
        return {};

    const int sessions = std::clamp(budget / kSessionMinutes, 1, int(places.size()));
    // Rounding down keeps the total within the budget, and the cap can leave much of it unused:
    // 1000 minutes over five evenings give 200 each, cut to 120.
    int minutes = std::min(kMaxSessionMinutes, floorToFive(budget / sessions));
    if (minutes < 5)
        minutes = budget / sessions; // a budget under 5 minutes a week: one short session

    // Least busy first; then days not used yet, slots used least, the spread order of days, the slot order.
    QList<Place> chosen;
    QMap<int, int> perDay;
    QMap<int, int> perSlot;
    // There are never more sessions than places, so a best place always exists. Morning and
    // evening with nothing busy fill as Monday morning, Wednesday evening, Friday morning, Tuesday
    // evening.
    while (chosen.size() < sessions) {
        const auto better = [&](const Place& a, const Place& b) {
            const auto rank = [&](const Place& p) {
                return std::make_tuple(p.busy, perDay.value(p.day), perSlot.value(int(p.slot)), dayRank(p.day),
                                       int(p.slot));
            };
            return rank(a) < rank(b);
        };
        const auto best = std::min_element(places.begin(), places.end(), better);
        // The counts feed the next round's ranking and are read through the iterator, so they must
        // be updated before erase invalidates it.
        perDay[best->day] += 1;
        perSlot[int(best->slot)] += 1;
        chosen.append(*best);
        places.erase(best);
    }

    QList<Task> out;
    for (Slot slot : chosenSlots) {
        QList<int> days;
        for (const Place& place : std::as_const(chosen)) {
            if (place.slot == slot)
                days.append(place.day);
        }
        if (days.isEmpty())
            continue;
        // Days were chosen in spread order; the task lists them in calendar order.
        std::sort(days.begin(), days.end());
        Task task;
        task.key = freeKey(QStringLiteral("p%1-%2").arg(phase).arg(slotName(slot)), usedKeys);
        task.routine = true;
        task.phase = phase;
        task.title = sessionTitle(category, minutes);
        task.minutes = minutes;
        task.recurrence = QStringLiteral("weekly");
        task.weekdays = days;
        task.time = slotTime(slot);
        out.append(task);
    }
    return out;
}

QString dayText(QDate day)
{
    return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
}

int floorToFive(int minutes)
{
    // Anything from 1 to 4 becomes 0, so callers need their own lower bound.
    return minutes / 5 * 5;
}

} // namespace rules

Draft generatePlan(const GenerateInput& input)
{
    // Both end dates count as plan days; the target must not lie before the start.
    const qint64 days = input.start.daysTo(input.target) + 1;
    const int count = phaseCount(days);
    const QStringList titles = rules::stageTitles(input.wish.category, count);
    const QList<Slot> chosenSlots = input.timeSlots.isEmpty() ? QList<Slot>{Slot::evening} : input.timeSlots;

    Draft draft;
    QSet<QString> keys;
    int peak = 0;
    for (int i = 0; i < count; ++i) {
        Phase phase;
        phase.index = i;
        phase.title = titles.at(i);
        // Each phase starts the day after the previous one ends, without gaps, and the last ends
        // on the target. For 100 days in 3 phases the offsets are 0-32, 33-65 and 66-99.
        phase.start = input.start.addDays(days * i / count);
        phase.end = input.start.addDays(days * (i + 1) / count - 1);
        const bool last = i + 1 == count;
        phase.goal = last ? QString(u"完成「" + input.wish.title + u"」")
                          : QString(phase.title + u"，离「" + input.wish.title + u"」再近一步");
        draft.phases.append(phase);

        // The first of several phases starts lighter, at three quarters of the budget.
        const int budget = count > 1 && i == 0 ? std::max(1, input.budget * 3 / 4) : input.budget;
        int load = 0;
        for (const Task& task : rules::placeSessions(budget, chosenSlots, input.busy, input.wish.category, i, keys)) {
            load += task.weeklyMinutes();
            draft.tasks.append(task);
        }
        // The summary reports the heaviest load actually placed, which can be below the budget
        // after rounding and capping.
        peak = std::max(peak, load);

        // Milestones are not routines, so they add nothing to the weekly load.
        Task milestone;
        milestone.key = rules::freeKey(QStringLiteral("p%1-milestone").arg(i), keys);
        milestone.phase = i;
        milestone.title =
            last ? QString(u"实现「" + input.wish.title + u"」") : QString(u"完成「" + phase.title + u"」阶段");
        milestone.date = phase.end;
        milestone.milestone = true;
        draft.tasks.append(milestone);
    }

    QStringList labels;
    for (Slot slot : chosenSlots)
        labels.append(slotLabel(slot));
    draft.summary = QStringLiteral("%1 天分 %2 个阶段实现「%3」：每周最多约 %4 分钟，安排在%5。")
                        .arg(days)
                        .arg(count)
                        .arg(input.wish.title)
                        .arg(peak)
                        .arg(labels.join(u'、'));
    return draft;
}

QJsonObject draftJson(const Draft& draft)
{
    QJsonArray phases;
    for (const Phase& phase : draft.phases) {
        phases.append(QJsonObject{{QStringLiteral("index"), phase.index},
                                  {QStringLiteral("title"), phase.title},
                                  {QStringLiteral("goal"), phase.goal},
                                  {QStringLiteral("start"), phase.start.toString(Qt::ISODate)},
                                  {QStringLiteral("end"), phase.end.toString(Qt::ISODate)}});
    }
    QJsonArray tasks;
    for (const Task& task : draft.tasks) {
        QJsonObject json{{QStringLiteral("key"), task.key},
                         {QStringLiteral("kind"), task.routine ? QStringLiteral("routine") : QStringLiteral("item")},
                         {QStringLiteral("phase"), task.phase},
                         {QStringLiteral("title"), task.title},
                         {QStringLiteral("minutes"), task.minutes}};
        // One-off items carry no schedule fields.
        if (task.routine) {
            QJsonArray weekdays;
            for (int day : task.weekdays)
                weekdays.append(day);
            json.insert(QStringLiteral("recurrence"), task.recurrence);
            json.insert(QStringLiteral("weekdays"), weekdays);
            json.insert(QStringLiteral("monthDay"), task.monthDay);
            json.insert(QStringLiteral("time"), timeText(task.time));
        }
        // Date and milestone are left out when unset, so readers must accept their absence.
        if (task.date)
            json.insert(QStringLiteral("date"), task.date->toString(Qt::ISODate));
        if (task.milestone)
            json.insert(QStringLiteral("milestone"), true);
        tasks.append(json);
    }
    return QJsonObject{{QStringLiteral("summary"), draft.summary},
                       {QStringLiteral("phases"), phases},
                       {QStringLiteral("tasks"), tasks}};
}

} // namespace wish_plan_service
