#pragma once

#include "wish_planner.h"

#include <QSet>
#include <QStringList>

// What the planner's generation and adjustment share: the wording tables and the placing of sessions.
namespace wish_plan_service::rules {

// The titles of n phases (1..4) for the category; the last always the finishing stage.
QStringList stageTitles(const QString& category, int count);
// What a session of the category does ("学习", "锻炼"...).
QString sessionVerb(const QString& category);
// "学习 30 分钟": the minutes stay in the title, where the client's lightening finds them.
QString sessionTitle(const QString& category, int minutes);

// Where a slot's sessions fall: their time of day and their weekdays, and the busy slot that time is in.
QTime slotTime(Slot slot);
QList<int> slotDays(Slot slot);
QString busySlotOfHour(int hour);
int busyAt(const Busy& busy, int weekday, const QString& slot);
// Days in the order sessions fill them when all else is equal: spread over the week first.
int dayRank(int weekday);

// The key itself when free, else with "_2", "_3"...; the key taken is added to `used`.
QString freeKey(const QString& key, QSet<QString>& used);

// Weekly routines worth at most `budget` minutes a week on the slots' days, least busy first, spread over
// days and slots; one routine per slot used, keyed "p<phase>-<slot>".
QList<Task> placeSessions(int budget, const QList<Slot>& chosenSlots, const Busy& busy, const QString& category,
                          int phase, QSet<QString>& usedKeys);

// "3月9日".
QString dayText(QDate day);
// Down to a multiple of five.
int floorToFive(int minutes);

} // namespace wish_plan_service::rules
