/*
 * Holds the routine list and its daily check-ins: lookups, today's view, and the edits. An edit
 * changes memory first, stamps the record as dirty, awaits the save, and then refreshes the
 * reminders and emits changed; deletion differs in dealing with the reminders before the save.
 * Deleting only sets deletedAt, so the record stays in m_routines and readers have to skip it.
 * After an await the object may be gone, which is why a QPointer is checked before members are
 * touched again.
 */
#include "app_state.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QPointer>
#include <algorithm>

namespace {

// Marks a record as changed locally. The edits below call it before the save, so the stored copy
// carries the new updatedAt and the dirty flag as well.
void stampAppStateRoutines(Routine& routine, const DateTime& now)
{
    routine.updatedAt = now;
    routine.dirty = true;
}

} // namespace

qsizetype AppState::_indexOfVisibleRoutine(const QString& id) const
{
    for (qsizetype i = 0; i < m_routines.size(); ++i) {
        if (m_routines.at(i).id == id && !m_routines.at(i).deletedAt)
            return i;
    }
    return -1;
}

// Finds deleted records too, unlike _indexOfVisibleRoutine. restoreRoutine depends on that to tell
// a record that is still stored as deleted from one that is gone.
qsizetype AppState::_indexOfStoredRoutine(const QString& id) const
{
    for (qsizetype i = 0; i < m_routines.size(); ++i) {
        if (m_routines.at(i).id == id)
            return i;
    }
    return -1;
}

QList<Routine> AppState::routines() const
{
    QList<Routine> out;
    for (const Routine& routine : m_routines) {
        if (!routine.deletedAt)
            out.append(routine);
    }
    return out;
}

QList<Routine> AppState::todayRoutines() const
{
    const QDate today = LogicalDay::today();
    QList<std::pair<DateTime, const Routine*>> rows;
    for (const Routine& routine : m_routines) {
        if (!routine.deletedAt && routine.occursOn(today))
            rows.append({routine.occurrenceTime(today), &routine});
    }
    // The stable sort keeps routines with the same time in list order. The rows point into
    // m_routines, so the list must not change until the copies below are made.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Routine> out;
    out.reserve(rows.size());
    for (const auto& row : std::as_const(rows))
        out.append(*row.second);
    return out;
}

bool AppState::isRoutineDoneOn(const QString& routineId, QDate day) const
{
    return m_routineCheckins.contains(CheckinSync::keyFor(day, routineId));
}

OptDateTime AppState::routineDoneAt(const QString& routineId, QDate day) const
{
    // Times sit in a map of their own, so nullopt says that no time is held; whether the day is
    // done is for isRoutineDoneOn to answer.
    const auto it = m_routineCheckinTimes.constFind(CheckinSync::keyFor(day, routineId));
    return it == m_routineCheckinTimes.cend() ? std::nullopt : OptDateTime(*it);
}

bool AppState::isRoutineDoneToday(const QString& routineId) const
{
    return isRoutineDoneOn(routineId, LogicalDay::today());
}

int AppState::todayRoutineDoneCount() const
{
    const QList<Routine> today = todayRoutines();
    return int(std::count_if(today.cbegin(), today.cend(),
                             [this](const Routine& routine) { return isRoutineDoneToday(routine.id); }));
}

QCoro::Task<void> AppState::toggleRoutineCheckin(QString routineId)
{
    const DateTime now = clockNow();
    // The day comes from the same now that is stored as the check-in time, so the two cannot fall
    // on different sides of a day change.
    const QString key = CheckinSync::keyFor(LogicalDay::dateOf(now), routineId);
    const bool wasDone = m_routineCheckins.contains(key);
    // Only a new check-in can be turned down; taking one back is not asked about.
    if (!wasDone && !_takesCheckin(key))
        co_return;
    if (wasDone) {
        m_routineCheckins.remove(key);
        m_routineCheckinTimes.remove(key);
    } else {
        m_routineCheckins.insert(key);
        m_routineCheckinTimes.insert(key, now);
    }
    // A taken-back check-in stays as a dirty deletion, so the sync side removes it on the service too.
    m_routineCheckinSync.insert(key, CheckinSync(now, wasDone, true));
    QPointer<AppState> self(this);
    co_await _persistCheckins();
    if (!self)
        co_return;
    _syncRoutineCalendarOrApp();
    emit changed();
}

QCoro::Task<Routine> AppState::addRoutine(Routine routine)
{
    stampAppStateRoutines(routine, clockNow());
    if (!_takes(-1, routine)) {
        // An empty id tells the caller that the routine was refused and nothing was stored.
        routine.id.clear();
        co_return routine;
    }
    m_routines.append(routine);
    QPointer<AppState> self(this);
    co_await _persistRoutines();
    if (!self)
        co_return routine;
    _refreshRoutineReminders();
    emit changed();
    co_return routine;
}

QCoro::Task<bool> AppState::updateRoutine(Routine routine)
{
    const qsizetype i = _indexOfStoredRoutine(routine.id);
    if (i < 0)
        co_return false;
    stampAppStateRoutines(routine, clockNow());
    // This and _notePlanRoutineEdit compare the stored record with the edited one, so both must
    // run before the assignment to m_routines[i] overwrites the old values.
    _markPlanEdit(m_routines.at(i), routine);
    if (!_takes(i, routine))
        co_return false;
    const bool planChanged = _notePlanRoutineEdit(m_routines.at(i), routine);
    m_routines[i] = routine;
    QPointer<AppState> self(this);
    co_await _persistRoutines();
    if (!self)
        co_return true;
    // The plans are written only if the edit touched them, and after the routines, so a failed
    // routine save throws before this point.
    if (planChanged) {
        co_await _persistWishPlans();
        if (!self)
            co_return true;
    }
    _refreshRoutineReminders();
    emit changed();
    co_return true;
}

QCoro::Task<void> AppState::toggleRoutine(QString id)
{
    const qsizetype i = _indexOfVisibleRoutine(id);
    if (i < 0)
        co_return;
    // The reference points into m_routines and holds only until the await, during which the list
    // may change; nothing below uses it.
    Routine& routine = m_routines[i];
    routine.enabled = !routine.enabled;
    stampAppStateRoutines(routine, clockNow());
    QPointer<AppState> self(this);
    co_await _persistRoutines();
    if (!self)
        co_return;
    _refreshRoutineReminders();
    emit changed();
}

QCoro::Task<std::optional<Routine>> AppState::deleteRoutine(QString id)
{
    const qsizetype i = _indexOfVisibleRoutine(id);
    if (i < 0)
        co_return std::nullopt;
    const DateTime now = clockNow();
    Routine& routine = m_routines[i];
    routine.deletedAt = now;
    stampAppStateRoutines(routine, now);
    const Routine deleted = routine;
    // Needed on its own, because _refreshRoutineReminders passes over deleted routines and would
    // leave this one's reminders standing.
    _cancelRoutineReminders(id);
    _refreshRoutineReminders();
    QPointer<AppState> self(this);
    co_await _persistRoutines();
    if (self)
        emit changed();
    co_return deleted;
}

// Undoes a deletion. If the record is still stored, that record is revived and the passed copy
// serves only for its id; if it is gone, the passed copy is added. A routine that is already
// visible is left alone, without a save or a signal.
QCoro::Task<void> AppState::restoreRoutine(Routine routine)
{
    const qsizetype i = _indexOfStoredRoutine(routine.id);
    const DateTime now = clockNow();
    if (i < 0) {
        routine.deletedAt.reset();
        stampAppStateRoutines(routine, now);
        _detachRestoredRoutine(routine);
        // Purged meanwhile: it comes back as one more.
        if (!_takes(-1, routine))
            co_return;
        m_routines.append(routine);
    } else if (!m_routines.at(i).deletedAt) {
        co_return;
    } else {
        Routine& stored = m_routines[i];
        stored.deletedAt.reset();
        stampAppStateRoutines(stored, now);
        _detachRestoredRoutine(stored);
    }
    QPointer<AppState> self(this);
    co_await _persistRoutines();
    if (!self)
        co_return;
    _refreshRoutineReminders();
    emit changed();
}
