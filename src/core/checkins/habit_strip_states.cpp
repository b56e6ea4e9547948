/*
 * Classifies the days of a habit strip by walking from the oldest day to today and testing
 * check-ins first, then the start day, then the schedule.
 */
#include "habit_strip_states.h"

#include "models/json_fields.h"

QList<HabitDayState> habitStripStates(const QSet<QString>& doneDays, const QSet<QString>& lateDays,
                                      const std::function<bool(QDate)>& isDue, const std::optional<QString>& sinceDay,
                                      QDate today)
{
    QList<HabitDayState> states;
    states.reserve(kHabitStripDays);
    const QString todayKey = dateKey(today);
    // With today at 2025-03-28, n = 27 gives 2025-03-01 and n = 0 gives today.
    for (int n = kHabitStripDays - 1; n >= 0; --n) {
        const QDate day = today.addDays(-n);
        const QString key = dateKey(day);
        if (doneDays.contains(key)) {
            states.append(lateDays.contains(key) ? HabitDayState::late : HabitDayState::done);
        } else if (!sinceDay || key >= *sinceDay) {
            // Calling an empty std::function throws, so it is tested first; without a schedule
            // such days are rest days.
            if (isDue && isDue(day))
                states.append(key == todayKey ? HabitDayState::todayPending : HabitDayState::missed);
            else
                states.append(HabitDayState::rest);
        } else {
            states.append(HabitDayState::notStarted);
        }
    }
    return states;
}
