/*
 * Proposes small changes to a running plan from its recent record. microAdjust first walks the
 * snapshot's routine tasks: needsHelp picks those in trouble, and _fewerDays, _shorter and _retime
 * are ranked until one yields a change. It then walks the plan's item tasks and moves recently
 * missed ones to tomorrow. Each proposal holds a complete altered copy of the routine or item, and
 * the inputs stay unmodified. advancedPhases stands apart and works out the phase dates for ending
 * the current phase today.
 */
#include "wish_plan_engine.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kLookBackDays = 28;
constexpr qint64 kFeedbackDays = 14;
constexpr int kMissStreakHelp = 3;
constexpr int kShortestMinutes = 15;
constexpr int kRetimeMinSamples = 3;
constexpr int kRetimeMinShift = 90;
constexpr int kEarliestReminder = 6 * 60;
constexpr int kLatestReminder = 23 * 60;
constexpr qint64 kLongestPostpone = 6;

bool edited(const std::optional<PlanLink>& link)
{
    return link && link->edited;
}

// The newest feedback on the task from the 14 days before the day; an equal moment keeps the earlier one.
std::optional<PlanFeedback> recentFeedback(const WishPlan& plan, const QString& taskKey, QDate day)
{
    std::optional<PlanFeedback> newest;
    for (const PlanFeedback& entry : plan.feedback) {
        // Counted in whole local days: feedback given exactly 14 days before still counts, 15 days
        // before does not.
        if (entry.taskKey != taskKey || WishPlanEngine::daysBetween(WishPlanEngine::day(entry.at), day) > kFeedbackDays)
            continue;
        if (!newest || newest->at < entry.at)
            newest = entry;
    }
    return newest;
}

// Gives the kind of the recent feedback, if any, on the side.
bool needsHelp(const WishPlan& plan, const PlanTaskStat& stat, QDate today, std::optional<PlanFeedbackKind>& feedback)
{
    const std::optional<PlanFeedback> recent = recentFeedback(plan, stat.task.key, today);
    if (recent)
        feedback = recent->kind;
    // Easy feedback does not ask for help by itself, but its kind is still handed to the caller.
    const bool hardOrBusy =
        recent && (recent->kind == PlanFeedbackKind::hard || recent->kind == PlanFeedbackKind::busy);
    // One due day is too little to judge by, and the lower bound also keeps the division away from
    // zero. 1 done of 4 is weak, 2 of 4 is exactly half and is not.
    const bool weak = stat.due14 >= 2 && double(stat.done14) / stat.due14 < 0.5;
    return weak || stat.missStreak >= kMissStreakHelp || hardOrBusy;
}

QString quoted(const QString& title)
{
    return u"「" + title + u"」";
}

} // namespace

QList<PlanChange> WishPlanEngine::microAdjust(const PlanSnapshot& snapshot, const QList<Item>& items,
                                              const DoneTest& isDone, const DoneAtLookup& doneAt)
{
    const WishPlan& plan = snapshot.plan;
    const QDate today = snapshot.today;
    // Outside the plan's dates, or on a day without a current phase, nothing is proposed, not even
    // for late items.
    if (!snapshot.phase || today < plan.startDate || plan.endDate() < today)
        return {};

    QList<PlanChange> out;
    for (const PlanTaskStat& stat : snapshot.taskStats) {
        // Only tasks of the current phase are adjusted, and a routine whose plan link is marked
        // edited keeps its settings.
        if (stat.task.phase != snapshot.phase->index || !stat.routine.enabled || edited(stat.routine.planLink))
            continue;
        std::optional<PlanFeedbackKind> feedback;
        if (!needsHelp(plan, stat, today, feedback))
            continue;
        // Both candidates are worked out before choosing, because either may come back empty and
        // the other then takes its place.
        std::optional<PlanChange> fewer = _fewerDays(plan, stat, isDone, today);
        std::optional<PlanChange> shorter = _shorter(stat);
        // Feedback that the task is hard puts shorter sessions first; otherwise, busy included,
        // fewer days come first.
        const bool preferShorter = feedback == PlanFeedbackKind::hard;
        std::optional<PlanChange> change = preferShorter ? std::move(shorter) : std::move(fewer);
        if (!change)
            change = preferShorter ? std::move(fewer) : std::move(shorter);
        // Moving the reminder is the last resort, for example for a monthly routine under 15
        // minutes, which neither of the other two can change.
        if (!change)
            change = _retime(stat, isDone, doneAt, today);
        if (change)
            out.append(std::move(*change));
    }

    // The pointers refer into the caller's list, which stays unchanged during this call. Of two
    // items with the same id the later one wins.
    QHash<QString, const Item*> itemsById;
    for (const Item& item : items)
        itemsById.insert(item.id, &item);
    const QDate tomorrow = today.addDays(1);
    for (const PlanTask& task : plan.tasks) {
        // Milestones are not postponed here; a task without a linked item has nothing to move.
        if (task.kind != PlanTaskKind::item || task.milestone || !task.refId)
            continue;
        const Item* item = itemsById.value(*task.refId, nullptr);
        if (!item || !item->scheduledAt || item->status == ItemStatus::done || edited(item->planLink))
            continue;
        // Whole local days since the scheduled day: 1 to 6 days late is moved. An item due today
        // or later is not late yet, and one a week or more behind is left where it is.
        const qint64 late = daysBetween(day(*item->scheduledAt), today);
        if (late < 1 || late > kLongestPostpone)
            continue;
        const auto phase = std::find_if(plan.phases.cbegin(), plan.phases.cend(),
                                        [&task](const PlanPhase& p) { return p.index == task.phase; });
        // The new day must not fall after the task's phase. A task whose phase index matches none
        // has no such limit.
        if (phase != plan.phases.cend() && phase->end < tomorrow)
            continue;
        Item moved = *item;
        // The local hour and minute are kept and seconds dropped: an item set for 19:30 three days
        // ago moves to 19:30 tomorrow.
        const QTime old = item->scheduledAt->toLocal().time();
        moved.scheduledAt = DateTime::local(tomorrow, QTime(old.hour(), old.minute()));
        out.append(PlanChange{task.key, PlanChangeKind::postpone, quoted(task.title) + u"顺延到 " + md(tomorrow),
                              std::nullopt, std::move(moved), std::nullopt});
    }
    return out;
}

// Tallies done and missed days per weekday over the last 28 days and drops the weakest weekdays:
// one from a weekly routine, two from a daily one. Monthly routines get no proposal.
std::optional<PlanChange> WishPlanEngine::_fewerDays(const WishPlan& plan, const PlanTaskStat& stat,
                                                     const DoneTest& isDone, QDate today)
{
    const Routine& routine = stat.routine;
    // Indexed directly by dayOfWeek, 1 to 7; slot 0 stays unused.
    std::array<int, 8> done{};
    std::array<int, 8> missed{};
    // Starts at yesterday, so a routine not yet done today is not counted as missed.
    for (int back = 1; back <= kLookBackDays; ++back) {
        const QDate day = today.addDays(-back);
        // Days before the plan began, unscheduled days and paused days count as neither done nor
        // missed.
        if (day < plan.startDate || !routine.scheduledOn(day) || plan.pausedOn(day))
            continue;
        ++(isDone(routine.id, day) ? done : missed).at(day.dayOfWeek());
    }
    // Fewer done first, then more missed, then the later weekday.
    const auto worse = [&done, &missed](int a, int b) {
        if (done.at(a) != done.at(b))
            return done.at(a) < done.at(b);
        if (missed.at(a) != missed.at(b))
            return missed.at(a) > missed.at(b);
        // The weekday itself breaks the last tie, so distinct weekdays are never equal and the
        // outcome does not depend on their order in the list.
        return a > b;
    };
    const QString title = quoted(stat.task.title);

    if (routine.recurrenceType == RecurrenceType::weekly) {
        QList<int> distinct;
        for (int weekday : routine.weekdays) {
            if (weekday >= 1 && weekday <= 7 && !distinct.contains(weekday))
                distinct.append(weekday);
        }
        // A single weekday repeated is still one day a week: dropping it would leave none.
        if (distinct.size() < 2)
            return std::nullopt;
        // The comparison puts the worst weekday first, so the minimum is the one to drop. With 1
        // done and 3 missed on Monday against 1 done and 2 missed on Friday, Monday goes.
        const int dropped = *std::min_element(distinct.cbegin(), distinct.cend(), worse);
        distinct.removeOne(dropped);
        std::sort(distinct.begin(), distinct.end());
        Routine changed = routine;
        changed.weekdays = distinct;
        // One weekday is already gone from the list, so the size plus one is the former count.
        const QString line = title + u"每周 " + QString::number(distinct.size() + 1) + u" 次 → " +
                             QString::number(distinct.size()) + u" 次（去掉" + weekdaysText({dropped}) + u"）";
        return PlanChange{stat.task.key, PlanChangeKind::fewerDays, line, std::move(changed), std::nullopt,
                          std::nullopt};
    }
    if (routine.recurrenceType == RecurrenceType::daily) {
        // Sorted worst first, so the first two are dropped and five remain. With no record every
        // weekday ties and the later one comes first, which drops Sunday and Saturday.
        QList<int> order{1, 2, 3, 4, 5, 6, 7};
        std::sort(order.begin(), order.end(), worse);
        const QList<int> dropped = order.mid(0, 2);
        QList<int> kept = order.mid(2);
        std::sort(kept.begin(), kept.end());
        Routine changed = routine;
        // A daily routine cannot leave out weekdays, so it becomes a weekly one on the five kept
        // days.
        changed.recurrenceType = RecurrenceType::weekly;
        changed.weekdays = kept;
        const QString line = title + u"每天 → 每周 5 次（" + weekdaysText(dropped) + u"不排）";
        return PlanChange{stat.task.key, PlanChangeKind::fewerDays, line, std::move(changed), std::nullopt,
                          std::nullopt};
    }
    return std::nullopt;
}

std::optional<PlanChange> WishPlanEngine::_shorter(const PlanTaskStat& stat)
{
    const int minutes = stat.task.minutes;
    if (minutes < kShortestMinutes)
        return std::nullopt;
    // Two thirds to the nearest 5 minutes, at least 10; when that saves nothing, 5 minutes less.
    const int twoThirds = std::max(10, int(std::lround(minutes * 2.0 / 3.0 / 5.0)) * 5);
    const int shorter = twoThirds < minutes ? twoThirds : minutes - 5;
    Routine changed = stat.routine;
    changed.title = retitleMinutes(changed.title, minutes, shorter);
    const QString line = quoted(stat.task.title) + u"每次 " + QString::number(minutes) + u" 分钟 → " +
                         QString::number(shorter) + u" 分钟";
    return PlanChange{stat.task.key, PlanChangeKind::shorter, line, std::move(changed), std::nullopt, shorter};
}

// Looks for the time of day at which the routine is usually checked in and moves the reminder
// there when it lies at least 90 minutes away.
std::optional<PlanChange> WishPlanEngine::_retime(const PlanTaskStat& stat, const DoneTest& isDone,
                                                  const DoneAtLookup& doneAt, QDate today)
{
    const Routine& routine = stat.routine;
    QList<int> samples;
    for (int back = 1; back <= kLookBackDays; ++back) {
        const QDate day = today.addDays(-back);
        if (!isDone(routine.id, day))
            continue;
        const OptDateTime at = doneAt(routine.id, day);
        if (!at)
            continue;
        const DateTime local = at->toLocal();
        // A check-in recorded on another day than the one it counts for says nothing about the
        // usual time, so it is no sample.
        if (local.date() == day)
            samples.append(local.hour() * 60 + local.minute());
    }
    if (samples.size() < kRetimeMinSamples)
        return std::nullopt;
    std::sort(samples.begin(), samples.end());
    // A median, so one unusual day does not pull the time; with an even count it is the upper of
    // the two middle values.
    const int median = samples.at(samples.size() / 2);
    const int current = routine.hour * 60 + routine.minute;
    if (std::abs(median - current) < kRetimeMinShift)
        return std::nullopt;
    // Rounded to the half hour and kept between 06:00 and 23:00. A median of 20:10 is 1210
    // minutes, 40.3 half hours, so the reminder moves to 20:00.
    const int target = std::clamp(int(std::lround(median / 30.0)) * 30, kEarliestReminder, kLatestReminder);
    // The limits can lead back to the present time: a 06:00 reminder with a median of 04:00 is
    // clamped to 06:00 again.
    if (target == current)
        return std::nullopt;
    Routine changed = routine;
    changed.hour = target / 60;
    changed.minute = target % 60;
    const QString line = quoted(stat.task.title) + u"提醒时间 " + hm(routine.hour, routine.minute) + u" → " +
                         hm(changed.hour, changed.minute) + u"（你通常在这个点做）";
    return PlanChange{stat.task.key, PlanChangeKind::retime, line, std::move(changed), std::nullopt, std::nullopt};
}

QString WishPlanEngine::retitleMinutes(const QString& title, int oldMinutes, int newMinutes)
{
    // The lookbehind keeps 30 from matching inside "130分钟". Unicode properties let \s also match
    // the full-width space.
    const QRegularExpression pattern(u"(?<![0-9])" + QRegularExpression::escape(QString::number(oldMinutes)) +
                                         u"(\\s*)分钟",
                                     QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(title);
    if (!match.hasMatch())
        return title;
    return title.left(match.capturedStart()) + QString::number(newMinutes) + match.captured(1) + u"分钟" +
           title.mid(match.capturedEnd());
}

// Shortens the current phase to end today and pulls the later ones forward by the days saved,
// keeping their lengths and gaps. With a phase from the 1st to the 14th and today the 10th, the
// shift is 4, and a next phase from the 15th to the 28th becomes the 11th to the 24th.
std::optional<QList<PlanPhase>> WishPlanEngine::advancedPhases(const WishPlan& plan, QDate today)
{
    const std::optional<PlanPhase> current = plan.phaseOn(today);
    // The phase found must itself contain today, or the shift below would not measure its
    // remaining days.
    if (!current || !current->contains(today))
        return std::nullopt;
    const qint64 shift = daysBetween(today, current->end);
    const bool hasLater = std::any_of(plan.phases.cbegin(), plan.phases.cend(),
                                      [&current](const PlanPhase& p) { return p.index > current->index; });
    if (shift <= 0 || !hasLater)
        return std::nullopt;

    QList<PlanPhase> out;
    out.reserve(plan.phases.size());
    bool ended = false;
    for (PlanPhase phase : plan.phases) {
        // Later means a higher index, not a later place in the list; the list keeps its order.
        if (phase.index > current->index) {
            phase.start = phase.start.addDays(-shift);
            phase.end = phase.end.addDays(-shift);
        } else if (!ended && phase == *current) {
            // The flag limits the cut to the first phase equal to the current one, should the list
            // hold a duplicate.
            phase.end = today;
            ended = true;
        }
        out.append(std::move(phase));
    }
    return out;
}
