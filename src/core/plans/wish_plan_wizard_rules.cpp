/*
 * Turns the wizard's choices into dates, texts and draft edits, each function working from its
 * arguments alone apart from two constant tables. A deadline yields two dates: targetDate gives
 * the one to show, and sentTargetDate the one to send, which can be earlier. A draft made for the
 * sent date then goes through reachingTarget, which stretches it to the shown date, and
 * adoptTarget settles the final date. The deadline chips and the sent date both step months
 * through addMonthsCarrying, so they count alike.
 */
#include "wish_plan_wizard_rules.h"

#include <algorithm>
#include <cmath>

namespace WishPlanWizardRules {

// Counting happens on UTF-32, so an emoji that takes two UTF-16 units in a QString counts as one
// character. Blanks at either end are free, and an empty title passes: emptiness has to be checked
// elsewhere.
bool wishTitleFits(const QString& title)
{
    return title.trimmed().toUcs4().size() <= kMaxWishTitleLength;
}

QString wishTitleLimitText()
{
    return QStringLiteral("心愿标题最多 %1 个字").arg(kMaxWishTitleLength);
}

const std::array<BudgetChoice, 4>& budgetChoices()
{
    // The minutes stand for the whole range of a label: 1 to 3 hours counts as its middle, 120,
    // and 3 to 5 hours as 240. The open-ended last choice counts as 7 hours.
    static const std::array<BudgetChoice, 4> choices{{{QStringLiteral("1 小时内"), 60},
                                                      {QStringLiteral("1~3 小时"), 120},
                                                      {QStringLiteral("3~5 小时"), 240},
                                                      {QStringLiteral("更多"), 420}}};
    return choices;
}

const std::array<SlotChoice, 4>& slotChoices()
{
    // The position in this table is the output order of orderedSlots, so moving a row changes
    // every list built from it.
    static const std::array<SlotChoice, 4> choices{{{QStringLiteral("morning"), QStringLiteral("早上")},
                                                    {QStringLiteral("noon"), QStringLiteral("午休")},
                                                    {QStringLiteral("evening"), QStringLiteral("晚上")},
                                                    {QStringLiteral("weekend"), QStringLiteral("周末")}}};
    return choices;
}

QStringList orderedSlots(const QSet<QString>& chosen)
{
    QStringList out;
    // The walk goes over the table because a QSet has no dependable order. Choosing weekend and
    // morning gives morning, weekend; a name the table lacks is dropped.
    for (const SlotChoice& slot : slotChoices()) {
        if (chosen.contains(slot.name))
            out.append(slot.name);
    }
    return out;
}

QDate addMonthsCarrying(QDate day, int months)
{
    // Months are counted from zero so that division and remainder split cleanly into year and
    // month. For 2025-11-30 plus 3 the index is 24300 + 10 + 3 = 24313, which is February 2026; 29
    // days after the 1st is 2026-03-02.
    const int monthIndex = day.year() * 12 + (day.month() - 1) + months;
    const QDate first(monthIndex / 12, monthIndex % 12 + 1, 1);
    // Day 31 in a 30-day month becomes the 1st of the next one, and so on.
    return first.addDays(day.day() - 1);
}

QDate fallbackTarget(QDate today)
{
    return addMonthsCarrying(today, 3);
}

QDate birthdayFreeTarget(QDate today, QDate wishTarget)
{
    // This difference ignores the day of the month, so it can be one too high. From January 20 to
    // April 10 it says 3, but April 20 lies past the target, and the loop settles on 2, March 20.
    int months = (wishTarget.year() - today.year()) * 12 + (wishTarget.month() - today.month());
    while (months > 0 && addMonthsCarrying(today, months) > wishTarget)
        --months;
    if (months > 0)
        return addMonthsCarrying(today, months);
    // Reached when not even one month fits. Integer division drops the begun week: 20 days become
    // 14, and fewer than 7 give today itself.
    return today.addDays(today.daysTo(wishTarget) / 7 * 7);
}

QDate targetDate(WizardDeadline deadline, QDate today, const std::optional<QDate>& wishTarget,
                 const std::optional<QDate>& customDate)
{
    // The switch has no default, so a compiler can point out a new enum value that is not handled.
    // Custom leaves the switch for the shared return below; a missing wish date and a missing
    // custom date both end at three months from today.
    switch (deadline) {
    case WizardDeadline::wishAge:
        return wishTarget.value_or(fallbackTarget(today));
    case WizardDeadline::m3:
        return addMonthsCarrying(today, 3);
    case WizardDeadline::m6:
        return addMonthsCarrying(today, 6);
    case WizardDeadline::y1:
        return addMonthsCarrying(today, 12);
    case WizardDeadline::y3:
        return addMonthsCarrying(today, 36);
    case WizardDeadline::custom:
        break;
    }
    return customDate.value_or(fallbackTarget(today));
}

QDate sentTargetDate(WizardDeadline deadline, QDate today, const std::optional<QDate>& wishTarget,
                     const std::optional<QDate>& customDate)
{
    // Only an age deadline with a known date needs replacing. Without one, targetDate falls back
    // to a date derived from today, which holds nothing of the birthday.
    if (deadline == WizardDeadline::wishAge && wishTarget)
        return birthdayFreeTarget(today, *wishTarget);
    return targetDate(deadline, today, wishTarget, customDate);
}

QString deadlineLabel(WizardDeadline deadline, const std::optional<int>& targetAge,
                      const std::optional<QDate>& customDate, bool customSelected)
{
    switch (deadline) {
    case WizardDeadline::wishAge:
        return QStringLiteral("%1 岁前").arg(targetAge.value_or(0));
    case WizardDeadline::m3:
        return QStringLiteral("3 个月");
    case WizardDeadline::m6:
        return QStringLiteral("半年");
    case WizardDeadline::y1:
        return QStringLiteral("1 年");
    case WizardDeadline::y3:
        return QStringLiteral("3 年");
    case WizardDeadline::custom:
        break;
    }
    // A stored date alone is not enough: while the chip is not selected it keeps its general
    // label.
    return customSelected && customDate ? fullDate(*customDate) : QStringLiteral("自己定日子");
}

bool targetUsable(const std::optional<QDate>& wishTarget, QDate today)
{
    // Seven days is also the least that lets birthdayFreeTarget land after today, since 6 days
    // would round down to no week at all.
    return wishTarget && today.daysTo(*wishTarget) >= 7;
}

QString spanText(QDate from, QDate to)
{
    const qint64 days = from.daysTo(to);
    // Weeks round to the nearest: 10 days read as 1 week, 11 as 2, and 59 as 8.
    if (days < 60)
        return QStringLiteral("%1 周").arg(std::lround(double(days) / 7.0));
    // From 60 days on, only completed months count, hence the step back when the end day comes
    // before the start day. July 2 to August 31 is 60 days and reads as 1 month.
    int months = (to.year() - from.year()) * 12 + (to.month() - from.month());
    if (to.day() < from.day())
        --months;
    const int years = months / 12;
    const int rest = months - 12 * years;
    if (years == 0)
        return QStringLiteral("%1 个月").arg(rest);
    if (rest == 0)
        return QStringLiteral("%1 年").arg(years);
    return QStringLiteral("%1 年 %2 个月").arg(years).arg(rest);
}

QString spanLine(QDate today, QDate target)
{
    // Weekends are whole weeks rounded down, unlike the weeks in spanText. The two-argument call
    // fills %1 and %2 together, which leaves %3 for the number.
    return QStringLiteral("到 %1，还有 %2，约 %3 个周末")
        .arg(fullDate(target), spanText(today, target))
        .arg(today.daysTo(target) / 7);
}

QString fullDate(QDate day)
{
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

QList<PlanAnswer> answers(const QList<PlanQuestion>& questions, const QHash<QString, QString>& chosen,
                          const QHash<QString, QString>& typed)
{
    QList<PlanAnswer> out;
    // The question's text goes into the answer, not its id. An unanswered question leaves no gap,
    // so positions in the result need not match those in the list.
    for (const PlanQuestion& question : questions) {
        const QString own = typed.value(question.id).trimmed();
        if (!own.isEmpty())
            out.append(PlanAnswer{question.text, own});
        else if (chosen.contains(question.id))
            out.append(PlanAnswer{question.text, chosen.value(question.id)});
    }
    return out;
}

QDate draftEnd(const PlanDraft& draft)
{
    return draft.phases.isEmpty() ? QDate() : draft.phases.last().end;
}

QDate draftStart(const PlanDraft& draft)
{
    return draft.phases.isEmpty() ? QDate() : draft.phases.first().start;
}

qint64 spanDays(const PlanDraft& draft)
{
    if (draft.phases.isEmpty())
        return 0;
    // The order of the list is not relied on here, unlike in draftStart and draftEnd; the index
    // decides. The empty check above is needed because both iterators are dereferenced.
    const auto [lowest, highest] = std::minmax_element(
        draft.phases.cbegin(), draft.phases.cend(),
        [](const PlanPhase& a, const PlanPhase& b) { return a.index < b.index; });
    return lowest->start.daysTo(highest->end) + 1;
}

QString longSpanLine(const PlanDraft& draft)
{
    const qint64 days = spanDays(draft);
    // A plan of 181 days is the shortest that gets the line: (181 + 15) / 30 makes 6 months. The
    // text first says 7 at 195 days.
    if (days <= 180)
        return {};
    // Halves round upward.
    const qint64 months = (days + 15) / 30;
    return QStringLiteral("计划跨了约 %1 个月：越靠后的阶段越只是大致方向，走到那里时按实际情况调一调会更准。").arg(months);
}

PeakLine peakLine(const PlanDraft& draft, int weeklyBudget)
{
    PeakLine line;
    const int peak = draft.weeklyMinutesPeak();
    line.head = QStringLiteral("最忙的阶段每周约 %1 分钟").arg(peak);
    // A budget equal to the peak still counts as enough.
    line.over = weeklyBudget < peak;
    line.tail = line.over ? QStringLiteral("，超过了你说的每周 %1 分钟").arg(weeklyBudget)
                          : QStringLiteral("（你说每周能挤出 %1 分钟）").arg(weeklyBudget);
    return line;
}

QString shiftNotice(int shiftedDays, QDate end)
{
    // The single argument for %1 fills both places where it stands.
    return QStringLiteral("这份草稿放了 %1 天，日程整体顺延了 %1 天，改成从今天开始，目标日期也顺延到 %2。")
        .arg(shiftedDays)
        .arg(fullDate(end));
}

PlanDraft reachingTarget(const PlanDraft& draft, QDate target)
{
    // An invalid QDate sorts before any valid one, so it serves as the starting value. The result
    // is the latest end of all phases, wherever that phase stands in the list.
    QDate end;
    for (const PlanPhase& phase : draft.phases)
        end = std::max(end, phase.end);
    // A draft is only ever lengthened; one that already reaches the target comes back unchanged.
    if (!end.isValid() || !target.isValid() || end >= target)
        return draft;
    PlanDraft out = draft;
    // Phases that share the latest end all move. Tasks move only when dated exactly on that day,
    // so earlier ones keep their dates.
    for (PlanPhase& phase : out.phases) {
        if (phase.end == end)
            phase.end = target;
    }
    for (PlanDraftTask& task : out.tasks) {
        if (task.date == end)
            task.date = target;
    }
    // The old count comes from the untouched draft and the new one from the copy, after its phases
    // have moved. With 10 days added, a summary starting with "90 天" then starts with "100 天"; one
    // that starts otherwise stays as it is.
    const QString before = QString::number(spanDays(draft)) + QStringLiteral(" 天");
    if (out.summary.startsWith(before))
        out.summary = QString::number(spanDays(out)) + QStringLiteral(" 天") + out.summary.mid(before.size());
    return out;
}

QDate adoptTarget(const PendingPlan& pending)
{
    const QDate end = draftEnd(pending.draft);
    // Without a stored target the draft's end is used, and that is itself invalid when the draft
    // has no phases.
    if (!pending.targetDate.isValid())
        return end;
    return end.isValid() && end > pending.targetDate ? end : pending.targetDate;
}

QString newTaskKey(qint64 epochMicros)
{
    // Two calls with the same microsecond give the same key, so distinct keys depend on the
    // caller's clock value. For example, 36 gives "u10".
    return QStringLiteral("u") + QString::number(epochMicros, 36);
}

PlanDraftTask newDraftTask(PlanTaskKind kind, const PlanPhase& phase, qint64 epochMicros)
{
    PlanDraftTask task;
    task.key = newTaskKey(epochMicros);
    task.kind = kind;
    task.phase = phase.index;
    task.title = QString();
    task.minutes = 20;
    task.recurrence = RecurrenceType::weekly;
    // The weekday is that of the phase's first day, so a weekly task can fall due as soon as the
    // phase starts.
    task.weekdays = {phase.start.dayOfWeek()};
    task.monthDay = 1;
    task.time = QTime(20, 0);
    // Only this kind gets a fixed day; for the others the date stays as the struct creates it.
    if (kind == PlanTaskKind::item)
        task.date = phase.start;
    task.milestone = false;
    return task;
}

} // namespace WishPlanWizardRules
