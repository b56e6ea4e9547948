#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// What one day of a habit's last four weeks was.
enum class HabitDayState { done, late, missed, rest, notStarted, todayPending };

inline constexpr int kHabitStripDays = 28;

// The 28 days from today minus 27 to today, oldest first. Day keys are yyyy-MM-dd, so text order is date
// order. A day with a check-in is done (late when also a late day) whatever its schedule or start; otherwise
// days before `sinceDay` have not started, and a due day is missed (today: still pending) while a day not
// due is a rest day.
QList<HabitDayState> habitStripStates(const QSet<QString>& doneDays, const QSet<QString>& lateDays,
                                      const std::function<bool(QDate)>& isDue, const std::optional<QString>& sinceDay,
                                      QDate today);
