#pragma once

#include "models/checkin_reply.h"
#include "models/enums.h"
#include "models/focus_session.h"
#include "utils/date_time.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class ItemView;
class Item;
class Routine;

// What a timeline entry stands for; the order is the tie-break of entries at the same moment.
enum class TimelineKind { checkin, item, routine, focus };

// One thing of a logical day placed on its ruler.
struct TimelineEntry {
    TimelineKind kind = TimelineKind::item;
    DateTime time;
    QString title;
    OptDateTime start;                // focus: when the session started
    std::optional<QString> subtitle;  // focus: the target's title; check-in: the note; trimmed, never blank
    bool late = false;                // check-in made afterwards for that day
    bool atPlannedTime = false;       // routine placed at its time of day, no check-off time being known
    std::optional<QString> icon;      // check-in: the goal's icon text
    qint64 colorValue = 0;            // check-in: the goal's ARGB colour, 0 for none
    std::optional<Quadrant> quadrant; // item only
    int minutes = 0;                  // focus only
    std::optional<FocusSession> session;

    // A focus session entered by hand.
    bool manual() const { return session && session->mode == FocusMode::manual; }
};

struct DayTimeline {
    DateTime day; // local midnight of the date
    QList<TimelineEntry> entries;

    int itemCount() const { return _count(TimelineKind::item); }
    int checkinCount() const { return _count(TimelineKind::checkin); }
    int routineCount() const { return _count(TimelineKind::routine); }
    int focusMinutes() const;
    // 完成 3 件事 · 打卡 2 个 · 专注 50 分钟; empty without entries.
    QString summary() const;

private:
    int _count(TimelineKind kind) const;
};


// The logical day of `day`'s calendar date: items completed, routines checked off, focus sessions ended
// and check-ins made inside the day's window, earliest first (same moment: check-in, item, routine, focus).
DayTimeline buildDayTimeline(const DateTime& day, const QList<CheckinDayEntry>& checkins,
                             const QList<FocusSession>& focusSessions, const ItemView& items,
                             const QList<Routine>& routines, const std::function<bool(const Routine&)>& isRoutineDone,
                             const std::function<OptDateTime(const Routine&)>& routineDoneAt);
DayTimeline buildDayTimeline(const DateTime& day, const QList<CheckinDayEntry>& checkins,
                             const QList<FocusSession>& focusSessions, const QList<Item>& items,
                             const QList<Routine>& routines, const std::function<bool(const Routine&)>& isRoutineDone,
                             const std::function<OptDateTime(const Routine&)>& routineDoneAt);


// "HH:mm", both zero-padded.
QString timelineHm(const DateTime& time);
// The short ticks between two consecutive rows: hours from a to b (24 more across a date change), 0..4.
int timelineGapTicks(const TimelineEntry& a, const TimelineEntry& b);
// The chip of a row: 打卡/补打, the item's quadrant word, 例行, 专注/补录.
QString timelineChipLabel(const TimelineEntry& entry);
// The row's detail line: a focus entry's start–end, the subtitle (a check-in note in 「」) and 按计划时刻排
// for a routine at its planned time, joined with " · ".
QString timelineDetailLine(const TimelineEntry& entry);
