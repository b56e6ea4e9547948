/*
 * Carries the user's changes to the service and folds the replies into the state's memory, tick
 * queue and cache. A call that changes state after its wait first takes a guarded pointer to the
 * state and the current generation, and checks both once the reply is in. Only then does it alter
 * memory, save through _persist and announce the change, in that order, so listeners read finished
 * data. A failed call reaches the caller as an exception; setDone and updateTask first bring the
 * held task in line with the refusal.
 */
#include "services/shared_list_api.h"
#include "services/shared_list_exception.h"
#include "shared_list_state.h"
#include "utils/ids.h"

#include <QPointer>
#include <exception>

namespace {

// The error code on which setDone and updateTask take the task out of memory instead of keeping a
// copy of it.
const QString kNotFoundSharedListStateOps = QStringLiteral("not_found");

} // namespace

// Run before a tick is queued, this keeps at most one entry per task: ticking and then unticking
// offline leaves only the untick to send.
void SharedListState::_dropTicksOf(const QString& taskId)
{
    m_pending.removeIf([&](const SharedPendingDone& tick) { return tick.taskId == taskId; });
}

// Has no owner check of its own, so callers must have made theirs after their last wait.
void SharedListState::_settleList(const SharedList& list)
{
    _replaceList(list);
    _persist();
    notify();
}

QCoro::Task<void> SharedListState::setDone(SharedTask task, bool done)
{
    // A task already in the wanted state costs no call and leaves the queue as it is.
    if (task.isDone() == done)
        co_return;
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    // Kept from before the tick is shown, as this is what a refusal puts back.
    const SharedTask before = task;
    _upsert(_applyDone(task, done));
    notify();
    std::exception_ptr refused;
    try {
        const SharedTask saved = co_await m_api.setDone(task.id, done);
        // The pointer is tested first because isCurrent reads a member, which must not happen once
        // the state is destroyed.
        if (!self || !isCurrent(generation))
            co_return;
        // An older queued tick is now outdated. With "done" queued offline and "not done" just
        // accepted, a later replay would otherwise send "done" again and undo the user's last
        // choice.
        _dropTicksOf(task.id);
        _upsert(saved);
        _persist();
        notify();
        co_return;
    } catch (const SharedListException& error) {
        if (!self || !isCurrent(generation))
            throw;
        // The tick stays on screen and the call ends normally: to the caller a queued tick is a
        // success.
        if (error.isRetryable()) {
            _dropTicksOf(task.id);
            m_pending.append(SharedPendingDone{task.id, task.listId, done});
            _persist();
            _scheduleRetry();
            notify();
            co_return;
        }
        // A task the service no longer has is removed, since restoring the earlier copy would
        // bring back something that is gone.
        if (error.code() == kNotFoundSharedListStateOps)
            _removeTask(before);
        else
            _upsert(before);
        _persist();
        notify();
        refused = std::current_exception();
    }
    // The caller learns of the refusal only after memory, cache and listeners already reflect it.
    std::rethrow_exception(refused);
}

QCoro::Task<SharedTask> SharedListState::addTask(QString listId, QString title, std::optional<QString> dueDay,
                                                 std::optional<QString> note, std::optional<QString> assigneeId)
{
    // Weighed before it is sent: a task the list cannot show would reach every member but its author.
    if (const std::optional<QString> refusal = _newTaskRefusal(listId, title, note))
        throw SharedListException(*refusal, QStringLiteral("list_full"), 0);
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    // The id is made on the device and sent with the request, so it is known before the service
    // answers.
    const QString id = newUuidV4();
    SharedTask created = co_await m_api.createTask(id, listId, title, note, dueDay, assigneeId);
    // The task does exist at the service, so the caller still receives it; only this state, now
    // another owner's, leaves it out.
    if (!self || !isCurrent(generation))
        co_return created;
    _upsert(created);
    _persist();
    notify();
    co_return created;
}

QCoro::Task<SharedTask> SharedListState::updateTask(SharedTask task, QString title, std::optional<QString> note,
                                                    std::optional<QString> dueDay, std::optional<QString> assigneeId)
{
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    std::exception_ptr refused;
    try {
        // The version sent is that of the copy the user edited, not of whatever the state holds by
        // now.
        SharedTask saved = co_await m_api.updateTask(task.id, task.version, title, note, dueDay, assigneeId);
        if (!self || !isCurrent(generation))
            co_return saved;
        _upsert(saved);
        _persist();
        notify();
        co_return saved;
    } catch (const SharedListException& error) {
        if (!self || !isCurrent(generation))
            throw;
        // The service's current copy replaces ours, so that the next edit starts from it.
        if (error.task())
            _upsert(*error.task());
        else if (error.code() == kNotFoundSharedListStateOps)
            _removeTask(task);
        _persist();
        notify();
        refused = std::current_exception();
    }
    std::rethrow_exception(refused);
}

QCoro::Task<void> SharedListState::deleteTask(SharedTask task)
{
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    // A failure leaves the coroutine here, with the task and its queued ticks untouched.
    co_await m_api.deleteTask(task.id);
    if (!self || !isCurrent(generation))
        co_return;
    // Without this, the retry timer would go on to send a tick for a task that has been deleted.
    _dropTicksOf(task.id);
    _removeTask(task);
    _persist();
    notify();
}

QCoro::Task<SharedList> SharedListState::createList(QString title)
{
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    SharedList list = co_await m_api.create(title);
    if (!self || !isCurrent(generation))
        co_return list;
    _replaceList(list);
    // A new list is known in full: nothing to pull.
    m_data.tasks.insert(list.id, {});
    // The stored seq equals the list's own, so a refresh, which pulls only lists whose seq moved,
    // passes it by until something changes.
    m_data.seqs.insert(list.id, list.seq);
    _persist();
    notify();
    co_return list;
}

// Changes nothing in the state, so it needs neither the pointer nor the generation check.
QCoro::Task<SharedInvite> SharedListState::invitePreview(QString code)
{
    co_return co_await m_api.invite(code);
}

QCoro::Task<SharedList> SharedListState::join(QString code)
{
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    SharedList list = co_await m_api.join(code);
    if (!self || !isCurrent(generation))
        co_return list;
    _replaceList(list);
    // Tasks cached from an earlier membership are forgotten before the pull, so they do not stand
    // in for the list's present ones.
    m_data.tasks.remove(list.id);
    if (!co_await _pull(list.id, generation))
        co_return list;
    _persist();
    notify();
    co_return *listById(list.id);
}

QCoro::Task<void> SharedListState::rename(QString listId, QString title)
{
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    const SharedList list = co_await m_api.rename(listId, title);
    // After an account change the call still ends normally: the rename went through, but its reply
    // belongs to the former owner.
    if (self && isCurrent(generation))
        _settleList(list);
}

QCoro::Task<void> SharedListState::transfer(QString listId, QString userId)
{
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    const SharedList list = co_await m_api.transfer(listId, userId);
    if (self && isCurrent(generation))
        _settleList(list);
}

QCoro::Task<void> SharedListState::kick(QString listId, QString userId)
{
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    // The reply carries the new invite code that the service issues when a member is removed.
    const SharedList list = co_await m_api.kick(listId, userId);
    if (!self || !isCurrent(generation))
        co_return;
    _replaceList(list);
    // The pull is a second wait, so the owner may have moved again since the check above; false
    // means just that, and nothing is saved or announced.
    if (!co_await _pull(listId, generation))
        co_return;
    _persist();
    notify();
}

QCoro::Task<void> SharedListState::leave(QString listId)
{
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    co_await m_api.leave(listId);
    if (!self || !isCurrent(generation))
        co_return;
    // The list goes only once the service has agreed; a failed call leaves it in place.
    _dropList(listId);
    _persist();
    notify();
}

QCoro::Task<void> SharedListState::disband(QString listId)
{
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    co_await m_api.disband(listId);
    if (!self || !isCurrent(generation))
        co_return;
    _dropList(listId);
    _persist();
    notify();
}

QCoro::Task<void> SharedListState::markSeen(QString listId)
{
    const std::optional<SharedList> list = listById(listId);
    if (!list || !list->unseen)
        co_return;
    // Taken before the wait, so the mark covers just what the device held: with the list at seq
    // 12, a change numbered 13 that arrives meanwhile is not reported as seen.
    const qint64 seq = list->seq;
    _replaceList(list->copyWith(seq));
    notify();
    // Nothing after this wait touches the state, which is why no pointer or generation is kept
    // here.
    try {
        co_await m_api.seen(listId, seq);
    } catch (...) {
        // Seen marks are best effort: the next one carries the newer seq anyway.
    }
}
