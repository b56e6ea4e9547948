// The persistent side of the check-in state: owner binding, cache and queue, day start, day rollover and
// the replay of check-ins made offline.
#include "checkin_state.h"
#include "services/checkin_api.h"
#include "services/checkin_exception.h"
#include "services/storage/storage_service.h"
#include "utils/logical_day.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <algorithm>

namespace {

// Check-ins older than this many logical days can no longer be made up on the service.
constexpr int kMakeUpDays = 2;

} // namespace

// Rounds down to a half hour within 0 to 360: 100 gives 100 / 30 * 30 = 90, and -5 gives 0.
int CheckinState::_clampDayStart(int minute)
{
    if (minute <= 0)
        return 0;
    if (minute >= 360)
        return 360;
    return minute / 30 * 30;
}

// "2024-03-05" becomes 3月5日, the numbers losing their leading zeros; a key without three parts or
// with an unreadable month or day comes back unchanged.
QString CheckinState::_dayText(const QString& dayKey)
{
    const QStringList parts = dayKey.split(u'-');
    if (parts.size() != 3)
        return dayKey;
    bool monthOk = false;
    bool dayOk = false;
    const int month = parts[1].toInt(&monthOk);
    const int day = parts[2].toInt(&dayOk);
    if (!monthOk || !dayOk)
        return dayKey;
    return QStringLiteral("%1月%2日").arg(month).arg(day);
}

// A save is made for the owner and the values of its moment, and owed under the owner's name: tried again after
// an account switch, it still writes that owner's values, and the next owner's saves do not settle it.
void CheckinState::_persistCache()
{
    saveWatched(watchSave, valueSaveName(QStringLiteral("checkinCache"), m_ownerId),
                [self = QPointer<CheckinState>(this), day = m_cacheDay, goals = m_goals, owner = m_ownerId,
                 archivedDay = m_archivedTodayKey, archived = m_archivedToday.values()] {
                    if (self)
                        self->m_storage.saveCheckinCache(day, goals, owner, archivedDay, archived);
                });
}

void CheckinState::_persistPending()
{
    saveWatched(watchSave, valueSaveName(QStringLiteral("checkinPending"), m_ownerId),
                [self = QPointer<CheckinState>(this), entries = m_pending, owner = m_ownerId] {
                    if (self)
                        self->m_storage.savePendingCheckins(entries, owner);
                });
}

// Returns true when the goals were moved to a new logical day. Saving and rescheduling are left to
// the caller, and an empty list leaves m_cacheDay as it was.
bool CheckinState::_applyDayRolloverIfNeeded()
{
    if (m_goals.isEmpty())
        return false;
    const QString today = _todayKey();
    if (m_cacheDay == today)
        return false;
    const QDate day = LogicalDay::today();
    for (CheckinGoal& goal : m_goals)
        goal = goal.withDayRollover(day);
    m_cacheDay = today;
    return true;
}

QCoro::Task<void> CheckinState::_rolloverOnRefreshFailure()
{
    if (!_applyDayRolloverIfNeeded())
        co_return;
    _persistCache();
    co_await rescheduleReminders();
}

void CheckinState::_applyDayStart(int effective, bool store, int setting)
{
    const int minute = _clampDayStart(effective);
    const int chosen = _clampDayStart(setting);
    // Compared before the setter overwrites the old value. LogicalDay holds the minute outside
    // this object, so a change also reaches other code that asks it for a day.
    const bool changed = minute != LogicalDay::dayStartMinute();
    LogicalDay::setDayStartMinute(minute);
    m_dayStartSetting = chosen;
    // bindOwner and detach pass false: the one has just read the value from storage, the other
    // resets memory without writing over what was stored.
    if (store) {
        saveWatched(watchSave, valueSaveName(QStringLiteral("checkinDayStart"), m_ownerId),
                    [self = QPointer<CheckinState>(this), minute, owner = m_ownerId, chosen] {
                        if (self)
                            self->m_storage.saveDayStart(minute, owner, chosen);
                    });
    }
    if (changed) {
        m_dayEntryCache.clear();
        // The callback is outside code that may rebind or destroy the state, so bindOwner and
        // detach check self and the generation after this method.
        if (onDayStartChanged)
            onDayStartChanged();
    }
}

// Clears one owner's data in memory. The goals, their day and the queue are left to bindOwner and
// detach, which raise m_generation before calling this.
void CheckinState::resetOwnerMemory()
{
    m_dayEntryCache.clear();
    m_archivedToday.clear();
    m_archivedTodayKey.clear();
    // Work still running for the previous owner is abandoned: it finds the generation moved.
    m_loading = false;
    // An overtaken replay returns without lowering this flag; left up, it would block the next
    // owner's replays.
    m_replaying = false;
    m_pendingError.reset();
    m_setAsideKeys.clear();
    m_error.reset();
    m_lastRefreshedAt.reset();
    m_pendingNudges.clear();
    m_visibleNudges.clear();
    m_dismissedNudgeIds.clear();
    m_nudgeDay.clear();
    m_unseenFeedCount = 0;
}

// A missing or blank id means the local owner. Binding the current owner again does nothing while
// goals are loaded, but with an empty list the whole load runs again.
QCoro::Task<void> CheckinState::bindOwner(std::optional<QString> userId)
{
    const QString trimmed = userId ? userId->trimmed() : QString();
    const QString owner = trimmed.isEmpty() ? kLocalOwner : trimmed;
    if (owner == m_ownerId && !m_goals.isEmpty())
        co_return;
    QPointer<CheckinState> self(this);
    const int generation = ++m_generation;
    m_ownerId = owner;
    resetOwnerMemory();
    m_storage.switchCheckinOwner(owner);

    // The day start comes first, since the logical day used by the rollover below is reckoned from
    // it.
    const DayStart dayStart = m_storage.loadDayStart(owner);
    _applyDayStart(dayStart.effective, false, dayStart.setting);
    if (!self || !isCurrent(generation))
        co_return;

    CheckinCache cache = m_storage.loadCheckinCache();
    if (cache.ownerId == owner && !cache.goals.isEmpty()) {
        m_goals = std::move(cache.goals);
        m_cacheDay = cache.day;
        _applyDayRolloverIfNeeded();
    } else {
        m_goals.clear();
        m_cacheDay.clear();
    }
    if (cache.ownerId == owner && cache.archivedDay == _todayKey()) {
        m_archivedTodayKey = cache.archivedDay;
        for (const CheckinGoal& goal : std::as_const(cache.archivedToday))
            m_archivedToday.insert(goal.id, goal);
    }
    PendingCheckins queue = m_storage.loadPendingCheckins();
    if (queue.ownerId == owner) {
        m_pending = std::move(queue.entries);
    } else {
        m_pending.clear();
        // Another owner's queue is not taken over; the emptied one is saved under the new owner.
        if (!queue.entries.isEmpty())
            _persistPending();
    }
    m_feedSeenAt = m_storage.loadCheckinFeedSeenAt(owner);

    co_await rescheduleReminders();
    if (self && isCurrent(generation))
        notify();
}

QCoro::Task<void> CheckinState::detach()
{
    QPointer<CheckinState> self(this);
    const int generation = ++m_generation;
    m_ownerId = kLocalOwner;
    resetOwnerMemory();
    _applyDayStart(0, false, 0);
    if (!self || !isCurrent(generation))
        co_return;
    m_goals.clear();
    m_cacheDay.clear();
    m_pending.clear();
    // With no goals left this cancels the reminders scheduled so far and sets none.
    co_await rescheduleReminders();
    if (self && isCurrent(generation))
        notify();
}

// Puts a check-in in the queue for a later replay and returns the goal as it then stands. An
// unknown goal ends in a network exception and queues nothing.
QCoro::Task<CheckinGoal> CheckinState::_queueCheck(DateTime at, QString goalId, std::optional<QString> note,
                                                   std::optional<QString> dayKey)
{
    _applyDayRolloverIfNeeded();
    const std::optional<CheckinGoal> goal = goalById(goalId);
    if (!goal)
        throw CheckinException::network();
    const QString key = dayKey ? *dayKey : _dayKey(LogicalDay::dateOf(at));
    QList<PendingCheckin> next = m_pending;
    // One entry per goal and day: a second check-in for the same pair replaces the first, time and
    // note included.
    next.removeIf([&](const PendingCheckin& entry) { return entry.goalId == goalId && entry.day == key; });
    next.append(PendingCheckin{goalId, key, at, note});
    m_pending = std::move(next);
    _persistPending();
    // A check for another day leaves today's goal and its reminders as they are, so it is just
    // queued and announced.
    if (key == _todayKey()) {
        QPointer<CheckinState> self(this);
        _replace(goal->withLocalCheck(at, m_ownerId, note));
        co_await rescheduleReminders();
        if (!self)
            co_return *goal;
    } else {
        notify();
    }
    co_return goalById(goalId).value_or(*goal);
}

void CheckinState::_dequeue(const QString& goalId, const QString& dayKey)
{
    const qsizetype dropped =
        m_pending.removeIf([&](const PendingCheckin& entry) { return entry.goalId == goalId && entry.day == dayKey; });
    if (dropped > 0)
        _persistPending();
}

// With today the 10th the cutoff is the 8th: an entry for the 8th stays and one for the 7th goes.
// An entry whose day cannot be read is kept. Saving is left to _replayPending, and of several
// dropped entries the last one sets the error text.
void CheckinState::_dropExpiredPending()
{
    const QDate cutoff = LogicalDay::today().addDays(-kMakeUpDays);
    m_pending.removeIf([&](const PendingCheckin& entry) {
        const QDate day = QDate::fromString(entry.day, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid() || day >= cutoff)
            return false;
        m_pendingError = _dayText(entry.day) + QStringLiteral("的打卡没能补上：离线超过 ") +
                         QString::number(kMakeUpDays) + QStringLiteral(" 天，补卡窗口已经过了");
        return true;
    });
}

// _replayPending returns at once while another replay runs, so this waits for that one to end and
// then sends what is still queued. The generation is read after the wait and so belongs to the
// owner bound by then.
QCoro::Task<void> CheckinState::sendQueued()
{
    QPointer<CheckinState> self(this);
    while (self && m_replaying)
        co_await QCoro::sleepFor(std::chrono::milliseconds(15));
    if (self)
        co_await _replayPending(m_generation);
}

QCoro::Task<void> CheckinState::_replayPending(int generation)
{
    if (m_pending.isEmpty() || m_replaying || !isCurrent(generation))
        co_return;
    QPointer<CheckinState> self(this);
    m_replaying = true;
    _dropExpiredPending();
    // A copy, because check-ins can enter or leave m_pending during the awaits below. It is sent
    // oldest first.
    QList<PendingCheckin> queue = m_pending;
    std::stable_sort(queue.begin(), queue.end(),
                     [](const PendingCheckin& a, const PendingCheckin& b) { return a.at < b.at; });

    for (const PendingCheckin& entry : std::as_const(queue)) {
        const auto sameEntry = [&](const PendingCheckin& e) { return e.goalId == entry.goalId && e.day == entry.day; };
        std::optional<CheckinGoal> sent;
        std::optional<CheckinException> refused;
        try {
            sent = co_await m_api.check(entry.goalId, entry.note, entry.day, entry.at);
        } catch (const CheckinException& failure) {
            refused = failure;
        } catch (...) {
            // Another account's queue is never written: a replay overtaken by a switch leaves everything.
            if (self && isCurrent(generation)) {
                _persistPending();
                m_replaying = false;
            }
            throw;
        }
        // After a switch, m_pending and m_replaying belong to the new owner and must not be
        // touched from here.
        if (!self || !isCurrent(generation))
            co_return;
        if (sent) {
            m_pending.removeIf(sameEntry);
            _replace(*sent);
            continue;
        }
        // A network failure, a 5xx or a 401 is not taken as a verdict on the check-in: the loop
        // stops, and this entry and the ones after it stay queued. Another refusal, such as a 409,
        // is final: the entry is dropped and its message kept.
        const bool retryLater =
            refused->code() == u"network" || refused->statusCode() >= 500 || refused->statusCode() == 401;
        if (retryLater)
            break;
        m_pending.removeIf(sameEntry);
        m_pendingError = _dayText(entry.day) + QStringLiteral("的打卡没能补上：") + refused->message();
    }
    // One save covers the entries sent, refused and expired in this run.
    _persistPending();
    m_replaying = false;
}
