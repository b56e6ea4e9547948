/*
 * Runs the check-in operations against the service and brings the goal list in memory in line with
 * the answers. An operation that stores its answer notes the owner generation before the request
 * and checks afterwards that the object still exists and the generation is the same; if not, the
 * stored state is left alone. Changed goals are put into the list, written to the cache and
 * followed by a rebuild of the reminders and a change signal. A check-in that fails in a retryable
 * way goes to the offline queue, which a refresh sends before it takes the service's list.
 */
#include "checkin_state.h"

#include "checkin_log.h"
#include "services/checkin_api.h"
#include "services/checkin_exception.h"
#include "services/storage/storage_service.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QPointer>
#include <exception>

CheckinState::CheckinState(CheckinApi& api, StorageService& storage, QObject* parent)
    : QObject(parent), m_api(api), m_storage(storage)
{
    connect(&m_api, &CheckinApi::setAside, this, &CheckinState::_noteSetAside);
}

// Counts the keys not told before for this owner: if a is known, a and b give 1, and the same
// reply again gives 0 and stays silent.
void CheckinState::_noteSetAside(const QStringList& keys)
{
    int fresh = 0;
    for (const QString& key : keys) {
        if (!m_setAsideKeys.contains(key)) {
            m_setAsideKeys.insert(key);
            ++fresh;
        }
    }
    if (fresh == 0)
        return;
    qCInfo(lcCheckin).noquote() << QStringLiteral("打卡里有 %1 项超出本机能显示的范围，未显示：").arg(fresh)
                                << keys.join(u' ');
    // Told with the next refresh's notice, once; an error already waiting keeps its place before it.
    const QString line = QStringLiteral("打卡里有 %1 项他人写的内容超出本机能显示的范围，未显示").arg(fresh);
    m_pendingError = m_pendingError ? *m_pendingError + u'\n' + line : line;
    notify();
}

CheckinState::~CheckinState() = default;

// Zero-padded, so 5 March 2024 gives 2024-03-05. The queue, the archived goals and the day cache
// compare days by this exact text.
QString CheckinState::_dayKey(QDate day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Follows the logical day, which need not turn at midnight.
QString CheckinState::_todayKey()
{
    return _dayKey(LogicalDay::today());
}

QList<CheckinGoal> CheckinState::todayGoals() const
{
    QList<CheckinGoal> out;
    for (const CheckinGoal& goal : m_goals) {
        if (goal.scheduledToday)
            out.append(goal);
    }
    return out;
}

int CheckinState::todayTotalCount() const
{
    return int(std::count_if(m_goals.cbegin(), m_goals.cend(), [](const CheckinGoal& g) { return g.scheduledToday; }));
}

QList<CheckinGoal> CheckinState::todayDone() const
{
    QList<CheckinGoal> out;
    for (const CheckinGoal& goal : m_goals) {
        if (goal.scheduledToday && goal.checkedToday)
            out.append(goal);
    }
    return out;
}

// Both flags are required, so a goal checked without being due is not counted and the number
// cannot exceed todayTotalCount.
int CheckinState::todayDoneCount() const
{
    return int(std::count_if(m_goals.cbegin(), m_goals.cend(),
                             [](const CheckinGoal& g) { return g.scheduledToday && g.checkedToday; }));
}

// Together with todayDone this splits todayGoals: a due goal is in exactly one of the two.
QList<CheckinGoal> CheckinState::todayPending() const
{
    QList<CheckinGoal> out;
    for (const CheckinGoal& goal : m_goals) {
        if (goal.scheduledToday && !goal.checkedToday)
            out.append(goal);
    }
    return out;
}

namespace {

// Expects a goal checked today: the time, note and late flag are copied without a look at
// checkedToday.
CheckinDayEntry todayEntryOf(const CheckinGoal& goal)
{
    CheckinDayEntry entry;
    entry.title = goal.title;
    entry.icon = goal.icon;
    entry.colorValue = goal.colorValue;
    entry.at = goal.checkedAt;
    entry.note = goal.todayNote;
    entry.late = goal.checkedLate;
    return entry;
}

} // namespace

QList<CheckinDayEntry> CheckinState::todayEntries() const
{
    QList<CheckinDayEntry> out;
    for (const CheckinGoal& goal : m_goals) {
        if (goal.checkedToday)
            out.append(todayEntryOf(goal));
    }
    // The archived goals belong to the day of their key. Once the day has turned they are passed
    // over here, even while the map still holds them.
    if (m_archivedTodayKey == _todayKey()) {
        // The map is sorted by key, so these entries come in order of goal id, after the list's
        // own.
        for (auto it = m_archivedToday.cbegin(); it != m_archivedToday.cend(); ++it) {
            // A goal restored meanwhile is in the list again.
            if (!goalById(it.key()))
                out.append(todayEntryOf(it.value()));
        }
    }
    return out;
}

// Returns a copy, so the caller's goal stays as it was when the list is replaced or changed later.
std::optional<CheckinGoal> CheckinState::goalById(const QString& id) const
{
    for (const CheckinGoal& goal : m_goals) {
        if (goal.id == id)
            return goal;
    }
    return std::nullopt;
}

bool CheckinState::isPendingSync(const QString& goalId) const
{
    return std::any_of(m_pending.cbegin(), m_pending.cend(),
                       [&](const PendingCheckin& entry) { return entry.goalId == goalId; });
}

bool CheckinState::isPendingOn(const QString& goalId, QDate day) const
{
    const QString key = _dayKey(day);
    return std::any_of(m_pending.cbegin(), m_pending.cend(),
                       [&](const PendingCheckin& entry) { return entry.goalId == goalId && entry.day == key; });
}

void CheckinState::clearPendingError()
{
    // Without an error to clear there is no change, so no signal goes out.
    if (!m_pendingError)
        return;
    m_pendingError.reset();
    notify();
}

void CheckinState::_replace(const CheckinGoal& goal)
{
    // Runs before the goal goes in, so the rollover works on the old list and not on the fresh
    // answer.
    _applyDayRolloverIfNeeded();
    // An empty cache day means that no list has been dated yet; the cache about to be written
    // needs a day.
    if (m_cacheDay.isEmpty())
        m_cacheDay = _todayKey();
    QList<CheckinGoal> next = m_goals;
    const auto it = std::find_if(next.begin(), next.end(), [&](const CheckinGoal& g) { return g.id == goal.id; });
    // A goal keeps its place in the list when replaced; an unknown id goes to the end.
    if (it != next.end())
        *it = goal;
    else
        next.append(goal);
    m_goals = std::move(next);
    // Not waited for: a failed write only costs the cache, which the next refresh rewrites.
    try {
        _persistCache();
    } catch (const std::exception& error) {
        qCWarning(lcCheckin).noquote() << QStringLiteral("写入打卡缓存失败：") + QString::fromUtf8(error.what());
    }
    notify();
}

// The second half of the operations that edit m_goals themselves: the caller changes the list
// first, then awaits this. Unlike _replace, it lets a failed cache write reach the caller.
QCoro::Task<void> CheckinState::_afterMutation()
{
    _applyDayRolloverIfNeeded();
    if (m_cacheDay.isEmpty())
        m_cacheDay = _todayKey();
    _persistCache();
    // The object can be destroyed while the reminders are rebuilt; the pointer is then null and no
    // member may be touched.
    QPointer<CheckinState> self(this);
    co_await rescheduleReminders();
    if (self)
        notify();
}

QCoro::Task<void> CheckinState::refresh(bool silent)
{
    if (m_loading)
        co_return;
    QPointer<CheckinState> self(this);
    // A bind or detach during one of the waits below raises m_generation, which marks this call's
    // results as another owner's.
    const int generation = m_generation;
    if (!silent) {
        m_loading = true;
        m_error.reset();
        notify();
    }
    // A catch block cannot contain co_await, so the handlers only note the failure and the
    // rollover for it runs after them.
    bool failed = false;
    try {
        // The queue goes first, so that the list taken next can already include the check-ins just
        // sent.
        co_await _replayPending(generation);
        if (!self || !isCurrent(generation))
            co_return;
        const CheckinListSnapshot snapshot = co_await m_api.list();
        if (!self || !isCurrent(generation))
            co_return;
        // Applied before the list is dated, since the day start decides which logical day is
        // today. A reply without a separate setting uses the effective minute for both.
        if (snapshot.dayStartMinute)
            _applyDayStart(*snapshot.dayStartMinute, true, snapshot.dayStartSetting.value_or(*snapshot.dayStartMinute));
        m_goals = snapshot.goals;
        m_pendingNudges = snapshot.pendingNudges;
        _mergeVisibleNudges();
        // The list is dated by the service's day where the reply has one, by the local day
        // otherwise. This must precede the rollover and the cache write, which would else work
        // with the previous list's day.
        m_cacheDay = snapshot.serverDay.value_or(_todayKey());
        _applyDayRolloverIfNeeded();
        m_error.reset();
        m_lastRefreshedAt = clockNow();
        _recomputeUnseenFeed();
        _persistCache();
        co_await rescheduleReminders();
        if (!self)
            co_return;
    } catch (const CheckinException& failure) {
        // A failure that belongs to a former owner's request is dropped and not shown to the
        // present one.
        if (!self || !isCurrent(generation))
            co_return;
        m_error = failure.message();
        failed = true;
    } catch (const std::exception& failure) {
        if (!self || !isCurrent(generation))
            co_return;
        qCDebug(lcCheckin).noquote() << QStringLiteral("打卡列表刷新失败：") + QString::fromUtf8(failure.what());
        m_error = kRefreshFailed;
        failed = true;
    }
    // An exception from the rollover is held back until the loading flag is cleared and the change
    // is told, then thrown on to the caller.
    std::exception_ptr afterFailure;
    if (failed) {
        try {
            co_await _rolloverOnRefreshFailure();
        } catch (...) {
            afterFailure = std::current_exception();
        }
        if (!self)
            co_return;
    }
    // After a change of owner the flag is left alone, since a newer refresh may have set it.
    if (isCurrent(generation) && !silent)
        m_loading = false;
    notify();
    if (afterFailure)
        std::rethrow_exception(afterFailure);
}

QCoro::Task<CheckinGoal> CheckinState::check(QString goalId, std::optional<QString> note)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    // Taken before the request, so a queued check-in keeps the moment and the logical day of the
    // call, even if the request fails only after the day has turned.
    const DateTime now = clockNow();
    std::optional<CheckinGoal> confirmed;
    try {
        confirmed = co_await m_api.check(goalId, note);
    } catch (const CheckinException& failure) {
        // A check-in started for one account is never queued for the next.
        if (!failure.isRetryable() || !self || !isCurrent(generation))
            throw;
    }
    const QString dayKey = _dayKey(LogicalDay::dateOf(now));
    // Reached without an answer only after a retryable failure, for which the handler has already
    // checked the object and the generation.
    if (!confirmed)
        co_return co_await _queueCheck(now, goalId, note, dayKey);
    if (!self || !isCurrent(generation))
        co_return *confirmed;
    // The service has confirmed this goal for this day, so an entry still waiting for the same
    // pair must not be sent again.
    _dequeue(goalId, dayKey);
    _replace(*confirmed);
    co_await rescheduleReminders();
    co_return *confirmed;
}

// Works like check, but the caller names the day: the service and the queue get that day's key
// along with the present moment.
QCoro::Task<CheckinGoal> CheckinState::checkOn(QString goalId, QDate day)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    const QString dayKey = _dayKey(day);
    const DateTime now = clockNow();
    std::optional<CheckinGoal> confirmed;
    try {
        confirmed = co_await m_api.check(goalId, std::nullopt, dayKey, now);
    } catch (const CheckinException& failure) {
        if (!failure.isRetryable() || !self || !isCurrent(generation))
            throw;
    }
    if (!confirmed)
        co_return co_await _queueCheck(now, goalId, std::nullopt, dayKey);
    if (!self || !isCurrent(generation))
        co_return *confirmed;
    _dequeue(goalId, dayKey);
    _replace(*confirmed);
    co_await rescheduleReminders();
    co_return *confirmed;
}

QCoro::Task<CheckinGoal> CheckinState::uncheck(QString goalId)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    // Read once, so that the search of the queue and the removal mean the same day even if it
    // turns meanwhile.
    const QString todayKey = _todayKey();
    const bool wasQueued = std::any_of(m_pending.cbegin(), m_pending.cend(), [&](const PendingCheckin& entry) {
        return entry.goalId == goalId && entry.day == todayKey;
    });
    if (wasQueued) {
        // The entry leaves the queue before anything is awaited, so that a later replay does not
        // send the check-in being undone.
        _dequeue(goalId, todayKey);
        if (const std::optional<CheckinGoal> goal = goalById(goalId)) {
            // Shows the undo at once, without waiting for the service's answer.
            _replace(goal->withLocalUncheck(m_ownerId));
            co_await rescheduleReminders();
            // With the object gone there is no goal left to return, so the call ends as a network
            // failure.
            if (!self)
                throw CheckinException::network();
        }
    }
    std::optional<CheckinGoal> confirmed;
    try {
        // Asked even when a queued entry was removed; in that case a retryable failure is accepted
        // and the local undo stands.
        confirmed = co_await m_api.uncheck(goalId);
    } catch (const CheckinException& failure) {
        // The service never got the queued check-in, so the local undo is the whole story.
        if (!wasQueued || !failure.isRetryable() || !self || !isCurrent(generation) || !goalById(goalId))
            throw;
    }
    // The handler found the goal in the list and nothing was awaited since, so the optional holds
    // a value.
    if (!confirmed)
        co_return *goalById(goalId);
    if (!self || !isCurrent(generation))
        co_return *confirmed;
    _replace(*confirmed);
    co_await rescheduleReminders();
    co_return *confirmed;
}

QCoro::Task<CheckinGoal> CheckinState::create(QString title, std::optional<QString> icon, qint64 colorValue,
                                              CheckinFreq freqType, QList<int> weekdays, std::optional<int> startMinute,
                                              std::optional<int> endMinute, std::optional<int> remindMinute,
                                              bool shared)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    // Unlike a check-in, a failed creation is not queued: the exception goes to the caller and the
    // list stays unchanged.
    const CheckinGoal goal = co_await m_api.create(std::move(title), std::move(icon), colorValue, freqType,
                                                   std::move(weekdays), startMinute, endMinute, remindMinute, shared);
    if (!self || !isCurrent(generation))
        co_return goal;
    m_goals.append(goal);
    co_await _afterMutation();
    co_return goal;
}

QCoro::Task<CheckinGoal> CheckinState::update(QString goalId, QString title, std::optional<QString> icon,
                                              qint64 colorValue, CheckinFreq freqType, QList<int> weekdays,
                                              std::optional<int> startMinute, std::optional<int> endMinute,
                                              std::optional<int> remindMinute, std::optional<bool> shared)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    const CheckinGoal goal =
        co_await m_api.update(std::move(goalId), std::move(title), std::move(icon), colorValue, freqType,
                              std::move(weekdays), startMinute, endMinute, remindMinute, shared);
    if (!self || !isCurrent(generation))
        co_return goal;
    // Writes the cache and tells the change at once; the reminders follow, as the times or
    // weekdays may differ now.
    _replace(goal);
    co_await rescheduleReminders();
    co_return goal;
}

QCoro::Task<CheckinGoal> CheckinState::join(QString inviteCode)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    const CheckinGoal goal = co_await m_api.join(std::move(inviteCode));
    if (!self || !isCurrent(generation))
        co_return goal;
    // A goal already in the list is replaced in its place, so joining again does not list it
    // twice.
    const auto it = std::find_if(m_goals.begin(), m_goals.end(), [&](const CheckinGoal& g) { return g.id == goal.id; });
    if (it != m_goals.end())
        *it = goal;
    else
        m_goals.append(goal);
    co_await _afterMutation();
    co_return goal;
}

QCoro::Task<CheckinGoal> CheckinState::restore(QString goalId)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    const CheckinGoal goal = co_await m_api.restore(std::move(goalId));
    if (!self || !isCurrent(generation))
        co_return goal;
    // A copy kept by archive may remain in m_archivedToday; todayEntries passes over it once the
    // goal is back in the list.
    const auto it = std::find_if(m_goals.begin(), m_goals.end(), [&](const CheckinGoal& g) { return g.id == goal.id; });
    if (it != m_goals.end())
        *it = goal;
    else
        m_goals.append(goal);
    co_await _afterMutation();
    co_return goal;
}

QCoro::Task<void> CheckinState::leave(QString goalId)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    // The id is passed on without a move, because the removal below still needs it.
    co_await m_api.leave(goalId);
    if (!self || !isCurrent(generation))
        co_return;
    m_goals.removeIf([&](const CheckinGoal& g) { return g.id == goalId; });
    co_await _afterMutation();
}

QCoro::Task<void> CheckinState::archive(QString goalId)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    co_await m_api.archive(goalId);
    if (!self || !isCurrent(generation))
        co_return;
    // Today's check-in stays in today's record once the goal leaves the list.
    if (const std::optional<CheckinGoal> goal = goalById(goalId); goal && goal->checkedToday) {
        const QString today = _todayKey();
        // Copies from another day are dropped first: with A archived on one day and B on the next,
        // the map holds only B.
        if (m_archivedTodayKey != today)
            m_archivedToday.clear();
        m_archivedTodayKey = today;
        m_archivedToday.insert(goalId, *goal);
    }
    // Comes after the copy above, which reads the goal from this list, and before the cache is
    // written with both changes.
    m_goals.removeIf([&](const CheckinGoal& g) { return g.id == goalId; });
    co_await _afterMutation();
}

QCoro::Task<CheckinGoal> CheckinState::kickMember(QString goalId, QString userId)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    const CheckinGoal goal = co_await m_api.kick(std::move(goalId), std::move(userId));
    // Takes the whole list anew instead of storing the returned goal. A failed request there ends
    // in error() and does not make the removal look failed.
    if (self && isCurrent(generation))
        co_await refresh(true);
    co_return goal;
}

// Changes nothing held here, so nothing needs checking after the wait.
QCoro::Task<void> CheckinState::nudge(QString goalId, QString toUserId)
{
    co_await m_api.nudge(std::move(goalId), std::move(toUserId));
}

QCoro::Task<void> CheckinState::react(QString goalId, QString emoji, QString toUserId)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    // The client takes the receiver before the emoji, the reverse of this method's order. Both are
    // strings, so a mix-up would compile.
    co_await m_api.react(std::move(goalId), std::move(toUserId), std::move(emoji));
    if (self && isCurrent(generation))
        co_await refresh(true);
}

// This and the plain views below touch no member after the wait, so they need neither the pointer
// nor the generation.
QCoro::Task<CheckinDetail> CheckinState::detail(QString goalId, std::optional<QString> month)
{
    co_return co_await m_api.detail(std::move(goalId), std::move(month));
}

QCoro::Task<CheckinStats> CheckinState::stats()
{
    co_return co_await m_api.stats();
}

QCoro::Task<CheckinCalendar> CheckinState::calendar(QString month)
{
    co_return co_await m_api.calendar(std::move(month));
}

QCoro::Task<CheckinAnnual> CheckinState::annual(int year)
{
    co_return co_await m_api.annual(year);
}

QCoro::Task<QList<CheckinGoal>> CheckinState::archivedList()
{
    co_return co_await m_api.archivedList();
}

QCoro::Task<QList<CheckinDayEntry>> CheckinState::entriesOn(QDate day)
{
    const QString key = _dayKey(day);
    if (key == _todayKey())
        co_return todayEntries();
    // Check-ins of yesterday can still be made up, so its list is never taken from the cache.
    const QString yesterday = _dayKey(LogicalDay::today().addDays(-1));
    // If today is 2024-03-05, then 03-05 comes from memory, 03-04 is fetched on every call, and
    // 03-03 is fetched once and then read from the cache.
    if (key != yesterday) {
        if (const auto it = m_dayEntryCache.constFind(key); it != m_dayEntryCache.cend())
            co_return it.value();
    }
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    const QString owner = m_ownerId;
    QList<CheckinDayEntry> entries = co_await m_api.day(day);
    // After a change of owner the entries still go back to the caller but are not stored, as the
    // cache is keyed by day alone.
    if (self && isCurrent(generation) && owner == m_ownerId)
        m_dayEntryCache.insert(key, entries);
    co_return entries;
}

QCoro::Task<void> CheckinState::setDayStart(int minute)
{
    QPointer<CheckinState> self(this);
    const int generation = m_generation;
    const int sent = _clampDayStart(minute);
    const std::pair<int, int> answer = co_await m_api.setDayStart(sent);
    if (!self || !isCurrent(generation))
        co_return;
    // The first number of the answer is the effective day start, the second the chosen setting;
    // what is applied is the service's answer, not the minute sent.
    _applyDayStart(answer.first, true, answer.second);
    // Another day start can change which logical day it is now, so the rollover is checked before
    // the cache is written.
    _applyDayRolloverIfNeeded();
    _persistCache();
    co_await rescheduleReminders();
    if (self)
        notify();
}
