/*
 * Merges one day's finished items, routines, focus sessions and check-ins into a single list
 * ordered by time, and words its entries. Both public builders hand over to one template, which
 * collects each source in turn with its own rule for the entry's moment and sorts at the end.
 * Items and focus sessions must fall inside the logical day's window; routines and check-ins can
 * be placed from a clock time on that date instead. The counts, the summary and the gap sizes are
 * then computed from the finished entries.
 */
#include "day_timeline.h"

#include "models/item.h"
#include "models/routine.h"
#include "state/item_view.h"
#include "utils/logical_day.h"

#include <algorithm>

namespace {

// Text of nothing but spaces becomes none, so later code can test the optional alone and never
// shows an empty subtitle.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

int asciiDigit(QChar c)
{
    // Only 0 to 9 pass; QChar's own digit test would also accept the digits of other scripts.
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
}

// "7:05" or "07:05" and nothing else (no seconds, spaces or dates); hour 0..23, minute 0..59.
OptDateTime _clockOn(QDate day, const std::optional<QString>& clockText)
{
    const QString text = clockText.value_or(QString());
    const qsizetype colon = text.indexOf(u':');
    // The colon must follow one or two characters and be followed by exactly two: "7:05" has it at
    // 1 with length 4, "07:05" at 2 with length 5. A missing text or colon gives -1 and stops
    // here. The check also makes the fixed positions read below valid.
    if (colon < 1 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    int hour = 0;
    for (qsizetype i = 0; i < colon; ++i) {
        const int digit = asciiDigit(text.at(i));
        if (digit < 0)
            return std::nullopt;
        // At most two digits get here, so the hour cannot pass 99 before the range check.
        hour = hour * 10 + digit;
    }
    const int tens = asciiDigit(text.at(colon + 1));
    const int ones = asciiDigit(text.at(colon + 2));
    if (tens < 0 || ones < 0)
        return std::nullopt;
    const int minute = tens * 10 + ones;
    if (hour > 23 || minute > 59)
        return std::nullopt;
    // The clock is passed on as minutes: 7:05 is 7 * 60 + 5 = 425.
    return LogicalDay::at(day, hour * 60 + minute);
}

// A half-open span: a moment equal to the start belongs to the day, one equal to the end does not.
struct Window {
    DateTime start;
    DateTime end;
    bool contains(const DateTime& t) const { return start <= t && t < end; }
};

TimelineEntry entryOf(TimelineKind kind, const DateTime& time, const QString& title)
{
    // Sets what all kinds share; the fields particular to a kind keep their defaults until the
    // caller fills them.
    TimelineEntry entry;
    entry.kind = kind;
    entry.time = time;
    entry.title = title;
    return entry;
}

// The item source is a template parameter because it may be a view or a plain list; all it has to
// offer is a range-based loop over items.
template <typename Items>
DayTimeline build(const DateTime& day, const QList<CheckinDayEntry>& checkins, const QList<FocusSession>& focusSessions,
                  const Items& items, const QList<Routine>& routines,
                  const std::function<bool(const Routine&)>& isRoutineDone,
                  const std::function<OptDateTime(const Routine&)>& routineDoneAt)
{
    // The given moment contributes only its local calendar date; its time of day has no influence
    // on which window is built.
    const QDate date = day.toLocal().date();
    const Window window{LogicalDay::startOf(date), LogicalDay::endOf(date)};
    DayTimeline timeline;
    timeline.day = DateTime::local(date);
    QList<TimelineEntry>& entries = timeline.entries;

    for (const Item& item : items) {
        if (item.deletedAt || item.status != ItemStatus::done)
            continue;
        // A done item without a completion time is placed by its last update, so a later edit of
        // such an item can move it to another day.
        const DateTime moment = item.completedAt.value_or(item.updatedAt);
        if (!window.contains(moment))
            continue;
        TimelineEntry entry = entryOf(TimelineKind::item, moment, item.title);
        entry.quadrant = item.quadrant;
        entries.append(std::move(entry));
    }

    for (const Routine& routine : routines) {
        // Without the callback no routine can be known as done, so none is listed.
        if (routine.deletedAt || !isRoutineDone || !isRoutineDone(routine))
            continue;
        const OptDateTime doneAt = routineDoneAt ? routineDoneAt(routine) : std::nullopt;
        TimelineEntry entry = entryOf(TimelineKind::routine, DateTime(), routine.title);
        // A routine reported as done is always listed. If its time is unknown or outside the
        // window, it takes the planned time and is flagged, which the detail line then spells out.
        if (doneAt && window.contains(*doneAt)) {
            entry.time = *doneAt;
        } else {
            entry.time = LogicalDay::at(date, routine.hour * 60 + routine.minute);
            entry.atPlannedTime = true;
        }
        entries.append(std::move(entry));
    }

    for (const FocusSession& session : focusSessions) {
        // The end of the session decides the day, so one that began before the window still counts
        // here with all its minutes.
        if (session.minutes <= 0 || !window.contains(session.completedAt))
            continue;
        TimelineEntry entry = entryOf(TimelineKind::focus, session.completedAt,
                                      QStringLiteral("专注 %1 分钟").arg(session.minutes));
        entry.start = session.startedAt;
        if (session.target)
            entry.subtitle = trimmedOrNone(session.target->title);
        entry.minutes = session.minutes;
        // The whole session travels with the entry beside the copied start and minutes.
        entry.session = session;
        entries.append(std::move(entry));
    }

    for (const CheckinDayEntry& checkin : checkins) {
        const OptDateTime moment = _clockOn(date, checkin.at);
        // A check-in has no full moment, only a clock text; if that does not parse, the entry is
        // left out of the list and so of the counts too.
        if (!moment)
            continue;
        TimelineEntry entry = entryOf(TimelineKind::checkin, *moment, checkin.title);
        entry.subtitle = trimmedOrNone(checkin.note);
        entry.late = checkin.late;
        entry.icon = checkin.icon;
        entry.colorValue = checkin.colorValue;
        entries.append(std::move(entry));
    }

    // Equal times are ordered by the numeric value of the kind, so reordering that enum changes
    // the display. Stability keeps entries of the same kind and time in the order of their source
    // list.
    std::stable_sort(entries.begin(), entries.end(), [](const TimelineEntry& a, const TimelineEntry& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return int(a.kind) < int(b.kind);
    });
    return timeline;
}

} // namespace

int DayTimeline::_count(TimelineKind kind) const
{
    // Counted afresh on each call, so the figure follows the entries if they are changed.
    return int(std::count_if(entries.cbegin(), entries.cend(),
                             [kind](const TimelineEntry& entry) { return entry.kind == kind; }));
}

int DayTimeline::focusMinutes() const
{
    int minutes = 0;
    for (const TimelineEntry& entry : entries) {
        // Other kinds are passed over, so only focus entries add to the sum.
        if (entry.kind == TimelineKind::focus)
            minutes += entry.minutes;
    }
    return minutes;
}

QString DayTimeline::summary() const
{
    // Items and the rest are given as counts but focus as total minutes. Parts at 0 are left out,
    // and a day without entries yields an empty string.
    QStringList parts;
    if (const int n = itemCount(); n > 0)
        parts << QStringLiteral("完成 %1 件事").arg(n);
    if (const int n = checkinCount(); n > 0)
        parts << QStringLiteral("打卡 %1 个").arg(n);
    if (const int n = routineCount(); n > 0)
        parts << QStringLiteral("例行 %1 个").arg(n);
    if (const int n = focusMinutes(); n > 0)
        parts << QStringLiteral("专注 %1 分钟").arg(n);
    return parts.join(QStringLiteral(" · "));
}

DayTimeline buildDayTimeline(const DateTime& day, const QList<CheckinDayEntry>& checkins,
                             const QList<FocusSession>& focusSessions, const ItemView& items,
                             const QList<Routine>& routines, const std::function<bool(const Routine&)>& isRoutineDone,
                             const std::function<OptDateTime(const Routine&)>& routineDoneAt)
{
    return build(day, checkins, focusSessions, items, routines, isRoutineDone, routineDoneAt);
}

DayTimeline buildDayTimeline(const DateTime& day, const QList<CheckinDayEntry>& checkins,
                             const QList<FocusSession>& focusSessions, const QList<Item>& items,
                             const QList<Routine>& routines, const std::function<bool(const Routine&)>& isRoutineDone,
                             const std::function<OptDateTime(const Routine&)>& routineDoneAt)
{
    return build(day, checkins, focusSessions, items, routines, isRoutineDone, routineDoneAt);
}

QString timelineHm(const DateTime& time)
{
    const DateTime local = time.toLocal();
    // Both numbers are padded to two digits, so 7:05 becomes 07:05.
    return QStringLiteral("%1:%2").arg(local.hour(), 2, 10, QLatin1Char('0')).arg(local.minute(), 2, 10, QLatin1Char('0'));
}

int timelineGapTicks(const TimelineEntry& a, const TimelineEntry& b)
{
    const DateTime from = a.time.toLocal();
    const DateTime to = b.time.toLocal();
    // Clock hours are compared, not elapsed time: 9:50 to 10:10 gives 1, while 9:00 to 9:59 gives
    // 0.
    int ticks = to.hour() - from.hour();
    // Across midnight the difference turns negative and needs a day added: 23:30 to 01:10 gives 1
    // - 23 + 24 = 2. One day at most is added, which fits two entries of the same timeline in
    // sorted order.
    if (to.day() != from.day())
        ticks += 24;
    // The clamp caps long gaps at 4 ticks and turns a pair passed in the wrong order within one
    // date into 0.
    return std::clamp(ticks, 0, 4);
}

QString timelineChipLabel(const TimelineEntry& entry)
{
    switch (entry.kind) {
    case TimelineKind::checkin:
        return entry.late ? QStringLiteral("补打") : QStringLiteral("打卡");
    case TimelineKind::item:
        // An item without a quadrant is treated as unsorted and gets the same chip.
        switch (entry.quadrant.value_or(Quadrant::unsorted)) {
        case Quadrant::importantUrgent:
            return QStringLiteral("马上");
        case Quadrant::importantNotUrgent:
            return QStringLiteral("计划");
        case Quadrant::notImportantUrgent:
            return QStringLiteral("快办");
        case Quadrant::notImportantNotUrgent:
            return QStringLiteral("可删");
        case Quadrant::unsorted:
            break;
        }
        return QStringLiteral("待分");
    case TimelineKind::routine:
        return QStringLiteral("例行");
    case TimelineKind::focus:
        return entry.manual() ? QStringLiteral("补录") : QStringLiteral("专注");
    }
    // Reached only for a value outside the enumerators, since each case above returns.
    return {};
}

QString timelineDetailLine(const TimelineEntry& entry)
{
    QStringList parts;
    // The range needs a known start; without one the line goes on with the subtitle alone.
    if (entry.kind == TimelineKind::focus && entry.start)
        parts << timelineHm(*entry.start) + QStringLiteral("–") + timelineHm(entry.time);
    if (entry.subtitle) {
        // A check-in's subtitle is the user's note and is quoted; a focus session's is its
        // target's title and stays bare.
        parts << (entry.kind == TimelineKind::checkin ? QStringLiteral("「") + *entry.subtitle + QStringLiteral("」")
                                                      : *entry.subtitle);
    }
    if (entry.atPlannedTime)
        parts << QStringLiteral("按计划时刻排");
    return parts.join(QStringLiteral(" · "));
}
