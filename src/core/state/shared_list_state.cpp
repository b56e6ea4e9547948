/*
 * Keeps one owner's shared lists, cached tasks and queue of offline ticks in step with the service
 * and the local storage. Binding an owner empties memory and loads the stored cache and queue; a
 * refresh then replays the queue, fetches the lists and pulls those whose seq has moved. Each bind
 * or detach raises m_generation, and a coroutine checks that number and its QPointer after a
 * co_await before it touches the state again. Content past the device's limits is left out and
 * counted in a notice. Ticks that could not be sent wait for a timer whose delay grows.
 */
#include "shared_list_state.h"

#include "models/record_limits.h"
#include "services/shared_list_api.h"
#include "services/shared_list_exception.h"
#include "services/storage/storage_service.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <exception>

Q_LOGGING_CATEGORY(lcShared, "plindo.shared")

namespace {

const QString kNotFound = QStringLiteral("not_found");
const QString kNotMember = QStringLiteral("not_member");

bool pastTable(const SharedList& list)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two; a title
    // exactly at the limit still passes.
    return list.title.size() > RecordLimits::kTitleChars;
}

bool pastTable(const SharedTask& task)
{
    return task.title.size() > RecordLimits::kTitleChars || (task.note && task.note->size() > RecordLimits::kNoteChars);
}

// A list's members as far as the device shows them: the first kMembers, and a name past kNameChars gives way
// to the default one.
void boundMembers(SharedList& list, QStringList& setAside)
{
    // Runs before the resize below, since it reads the ids of the members about to be cut.
    for (qsizetype i = RecordLimits::kMembers; i < list.members.size(); ++i)
        setAside.append(u"member:" + list.id + u':' + list.members.at(i).userId);
    if (list.members.size() > RecordLimits::kMembers)
        list.members.resize(RecordLimits::kMembers);
    for (SharedMember& member : list.members) {
        if (member.name.size() > RecordLimits::kNameChars) {
            setAside.append(u"name:" + member.userId);
            member.name = SharedMember().name;
        }
    }
}

// Whether a task others wrote joins its list's map: within the table, and within kSharedTasksPerList unless
// it is held already. A held task whose new copy is past the table stays as it is.
bool admitTask(const QMap<QString, SharedTask>& map, const SharedTask& task, QStringList& setAside)
{
    // With the map full, a new copy of a held task passes because it replaces an entry, while an
    // unknown id is refused. This only decides and records; the caller does the insert.
    if (pastTable(task) || (!map.contains(task.id) && map.size() >= RecordLimits::kSharedTasksPerList)) {
        setAside.append(u"task:" + task.id);
        return false;
    }
    return true;
}

// What the user reads of a failure to read a list.
QString readFailureText(const std::exception& error)
{
    // The service's own message is fit to show; any other exception goes to the log and the user
    // gets a general text.
    if (const auto* refused = dynamic_cast<const SharedListException*>(&error))
        return refused->message();
    qCDebug(lcShared).noquote() << "共享清单读取失败：" << QString::fromUtf8(error.what());
    return QStringLiteral("加载失败，请稍后重试");
}

} // namespace

SharedListState::SharedListState(SharedListApi& api, StorageService& storage, TimerSource* timers, QObject* parent)
    : QObject(parent), m_api(api), m_storage(storage), m_timers(timers ? *timers : TimerSource::qtTimers())
{
}

SharedListState::~SharedListState()
{
    // The timer's callback holds a bare this pointer, so it must not outlive the object.
    _stopRetry();
}

std::optional<QString> SharedListState::myUserId() const
{
    if (m_owner == kLocalOwner)
        return std::nullopt;
    return m_owner;
}

std::optional<SharedList> SharedListState::listById(const QString& id) const
{
    // Hands out a copy, which stays valid when m_data.lists is replaced later.
    for (const SharedList& list : m_data.lists) {
        if (list.id == id)
            return list;
    }
    return std::nullopt;
}

int SharedListState::unseenCount() const
{
    return int(std::count_if(m_data.lists.begin(), m_data.lists.end(), [](const SharedList& l) { return l.unseen; }));
}

const QMap<QString, SharedTask>* SharedListState::taskMap(const QString& listId) const
{
    // Null means the list is not cached, while an empty map means it is cached without tasks. The
    // pointer leads into m_data and must not be kept across a change of the tasks or a co_await.
    const auto it = m_data.tasks.constFind(listId);
    return it == m_data.tasks.cend() ? nullptr : &it.value();
}

std::optional<QString> SharedListState::readFailure(const QString& listId) const
{
    const auto it = m_readFailures.constFind(listId);
    return it == m_readFailures.cend() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<qint64> SharedListState::storedSeq(const QString& listId) const
{
    // A stored 0 differs from no entry: it marks a list held in part, which is pulled whole each
    // time.
    const auto it = m_data.seqs.constFind(listId);
    if (it == m_data.seqs.cend())
        return std::nullopt;
    return it.value();
}

void SharedListState::clearPendingError()
{
    if (!m_pendingError)
        return;
    m_pendingError.reset();
    notify();
}

QCoro::Task<void> SharedListState::bindOwner(std::optional<QString> userId)
{
    const QString trimmed = userId ? userId->trimmed() : QString();
    const QString next = trimmed.isEmpty() ? kLocalOwner : trimmed;
    // m_loaded is cleared on a bind and set by refresh(), so binding the same owner again before a
    // refresh has got through starts over from the cache.
    if (next == m_owner && m_loaded)
        co_return;
    // Raised before memory is emptied, so work still waiting for the previous owner finds its
    // number outdated and leaves without writing into the new owner's state.
    const int generation = ++m_generation;
    m_owner = next;
    _resetMemory();
    if (m_owner != kLocalOwner) {
        // The object may be deleted while the load is suspended; self is tested first because
        // isCurrent() needs a living object.
        QPointer<SharedListState> self(this);
        co_await _loadCache(generation);
        if (!self || !isCurrent(generation))
            co_return;
        // Ticks read back from storage get their timer here, without waiting for a refresh.
        _scheduleRetry();
    }
    notify();
}

QCoro::Task<void> SharedListState::detach()
{
    // Memory alone is emptied: the owner's stored cache and queue stay for the next bind.
    ++m_generation;
    m_owner = kLocalOwner;
    _resetMemory();
    notify();
    co_return;
}

void SharedListState::clearSetAsideNotice()
{
    if (!m_setAsideNotice)
        return;
    // The keys already told are kept, so dismissing the notice does not bring the same items back
    // at the next pull; only new ones count from zero.
    m_setAsideNotice.reset();
    m_setAsideUntold = 0;
    notify();
}

void SharedListState::_noteSetAside(const QStringList& keys)
{
    // Counts the keys not met since the owner was bound. If three come in, one of them known, and
    // four are already untold, the notice then says six. Notifying is left to the caller.
    int fresh = 0;
    for (const QString& key : keys) {
        if (!m_setAsideKeys.contains(key)) {
            m_setAsideKeys.insert(key);
            ++fresh;
        }
    }
    if (fresh == 0)
        return;
    qCInfo(lcShared).noquote() << QStringLiteral("共享清单里有 %1 项超出本机能显示的范围，未显示：").arg(fresh)
                               << keys.join(u' ');
    m_setAsideUntold += fresh;
    m_setAsideNotice = QStringLiteral("共享清单里有 %1 项内容超出本机能显示的范围，未显示").arg(m_setAsideUntold);
}

QList<SharedList> SharedListState::_boundLists(QList<SharedList> lists)
{
    QStringList setAside;
    QList<SharedList> shown;
    for (SharedList& list : lists) {
        // The limit is held against the lists kept so far, so one refused for its title does not
        // use up a place.
        if (pastTable(list) || shown.size() >= RecordLimits::kSharedLists) {
            setAside.append(u"list:" + list.id);
            continue;
        }
        boundMembers(list, setAside);
        shown.append(std::move(list));
    }
    _noteSetAside(setAside);
    return shown;
}

void SharedListState::_resetMemory()
{
    // Both callers raise m_generation before this; otherwise a coroutine of the old owner could
    // resume and fill the emptied state again.
    _stopRetry();
    // A replay of the previous owner's ticks may still be waiting; it no longer speaks for this owner's queue
    // and, left set, would keep this owner's retry timer from starting.
    m_replaying = false;
    m_retryDelay = kFirstRetry;
    m_data = SharedListCache();
    m_pending.clear();
    m_loading = false;
    m_loaded = false;
    m_error.reset();
    m_pendingError.reset();
    m_readFailures.clear();
    m_partLists.clear();
    m_setAsideKeys.clear();
    m_setAsideUntold = 0;
    m_setAsideNotice.reset();
}

// Loads the cache and then the queue, each on its own: an unreadable cache does not cost the user
// the ticks still to be sent.
QCoro::Task<void> SharedListState::_loadCache(int generation)
{
    QPointer<SharedListState> self(this);
    const QString owner = m_owner;
    if (std::optional<QString> text = m_storage.loadSharedCache(owner); text && !text->isEmpty()) {
        SharedCacheRead read = co_await readSharedCacheText(std::move(*text));
        if (!self || !isCurrent(generation))
            co_return;
        if (read.failure) {
            qCDebug(lcShared).noquote() << "读取共享清单缓存失败，已忽略：" << *read.failure;
            m_data.lists.clear();
            m_data.tasks.clear();
            m_data.seqs.clear();
        } else {
            // A cache an earlier build wrote may hold more than this one shows.
            m_data = std::move(read.data);
            m_data.lists = _boundLists(std::move(m_data.lists));
            QStringList setAside;
            for (auto it = m_data.tasks.begin(); it != m_data.tasks.end(); ++it) {
                // Tasks are admitted in the map's key order, so in an overfull list the ones with
                // the last keys are left out.
                QMap<QString, SharedTask> kept;
                bool inPart = false;
                for (const SharedTask& task : std::as_const(*it)) {
                    // A task past the table does not mark the list as partial, because pulling the
                    // whole list again would bring the same task and refuse it again.
                    if (admitTask(kept, task, setAside))
                        kept.insert(task.id, task);
                    else
                        inPart = inPart || !pastTable(task);
                }
                *it = std::move(kept);
                // Held in part, it is pulled whole again (as far as the device keeps it).
                if (inPart)
                    m_data.seqs.insert(it.key(), 0);
            }
            _noteSetAside(setAside);
        }
    }
    if (const std::optional<QString> text = m_storage.loadSharedPending(owner); text && !text->isEmpty()) {
        try {
            QJsonParseError parseError{};
            const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parseError);
            // fromJson reports a bad text through parseError and does not throw, so the error is
            // turned into an exception to share the handler below with readSharedQueue.
            if (parseError.error != QJsonParseError::NoError)
                throw FormatException(parseError.errorString().toStdString());
            m_pending = readSharedQueue(document);
        } catch (const std::exception& error) {
            qCDebug(lcShared).noquote() << "读取共享清单离线队列失败，已忽略：" << QString::fromUtf8(error.what());
            m_pending.clear();
        }
    }
}

// A save is made for the owner and the values of its moment, and owed under the owner's name: tried again after
// an account switch, it still writes that owner's values, and the next owner's saves do not settle it.
void SharedListState::_persist()
{
    // The Qt containers in m_data are implicitly shared, so this snapshot costs little until the
    // state changes.
    saveWatched(watchSave, valueSaveName(QStringLiteral("sharedCache"), m_owner),
                [self = QPointer<SharedListState>(this), owner = m_owner, data = m_data] {
                    // Tests the captured owner, as m_owner may be someone else by the time a save
                    // is tried again.
                    if (self && owner != kLocalOwner)
                        self->m_storage.saveSharedCache(owner, encodeSharedCache(data));
                });
    _saveQueue();
}

void SharedListState::_saveQueue()
{
    saveWatched(watchSave, valueSaveName(QStringLiteral("sharedPending"), m_owner),
                [self = QPointer<SharedListState>(this), owner = m_owner, pending = m_pending] {
                    if (self && owner != kLocalOwner)
                        self->m_storage.saveSharedPending(owner, encodeSharedQueue(pending));
                });
}

void SharedListState::_replaceList(const SharedList& list)
{
    QList<SharedList> copy = m_data.lists;
    // A known list is replaced in its place, which works even at the limit since the count does
    // not grow; an unknown one goes to the end.
    const auto it = std::find_if(copy.begin(), copy.end(), [&](const SharedList& l) { return l.id == list.id; });
    // A list held already that is not past the table stays as it is.
    if (pastTable(list) || (it == copy.end() && copy.size() >= RecordLimits::kSharedLists)) {
        _noteSetAside({u"list:" + list.id});
        return;
    }
    SharedList bounded = list;
    QStringList setAside;
    boundMembers(bounded, setAside);
    _noteSetAside(setAside);
    if (it != copy.end())
        *it = std::move(bounded);
    else
        copy.append(std::move(bounded));
    m_data.lists = std::move(copy);
}

std::optional<QString> SharedListState::_newTaskRefusal(const QString& listId, const QString& title,
                                                       const std::optional<QString>& note) const
{
    // Checked before anything is sent, so the user gets a reason at once; nullopt means the task
    // may go out.
    if (title.size() > RecordLimits::kTitleChars)
        return QStringLiteral("事项标题超过 %1 字").arg(RecordLimits::kTitleChars);
    if (note && note->size() > RecordLimits::kNoteChars)
        return QStringLiteral("事项备注超过 %1 字").arg(RecordLimits::kNoteChars);
    // A list not read yet has no count here: the reply is weighed as any task others write.
    const auto tasks = m_data.tasks.constFind(listId);
    if (tasks != m_data.tasks.cend() && tasks->size() >= RecordLimits::kSharedTasksPerList)
        return QStringLiteral("清单已有 %1 条事项，达到上限，删除一些再添加").arg(RecordLimits::kSharedTasksPerList);
    return std::nullopt;
}

void SharedListState::_upsert(const SharedTask& task)
{
    if (task.deleted) {
        // Uses find, since operator[] would create an empty map and a list with a map counts as
        // cached.
        if (auto it = m_data.tasks.find(task.listId); it != m_data.tasks.end())
            it->remove(task.id);
        return;
    }
    // A task is filed under the list it names only while that list is one of the user's: a reply naming another
    // would start a list of its own that nothing shows.
    if (!listById(task.listId))
        return;
    // This may create the map of a list not pulled yet. Such a list has no seq, so refresh()
    // compares -1 with the listed seq and pulls it, and the pull asks from 0: the single task is
    // not taken for the whole list.
    QMap<QString, SharedTask>& map = m_data.tasks[task.listId];
    QStringList setAside;
    if (admitTask(map, task, setAside))
        map.insert(task.id, task);
    _noteSetAside(setAside);
}

void SharedListState::_removeTask(const SharedTask& task)
{
    if (auto it = m_data.tasks.find(task.listId); it != m_data.tasks.end())
        it->remove(task.id);
}

// Forgets a list along with its queued ticks, which would otherwise be replayed for a list the
// user can no longer reach. Names in people stay, as other lists may need them.
void SharedListState::_dropList(const QString& listId)
{
    m_readFailures.remove(listId);
    m_partLists.remove(listId);
    m_data.lists.removeIf([&](const SharedList& l) { return l.id == listId; });
    m_data.tasks.remove(listId);
    m_data.seqs.remove(listId);
    m_pending.removeIf([&](const SharedPendingDone& tick) { return tick.listId == listId; });
}

SharedTask SharedListState::_applyDone(const SharedTask& task, bool done) const
{
    if (!done)
        return task.copyWith(std::nullopt, std::nullopt, true);
    // A task already done keeps its time and person, so laying a waiting tick over it again does
    // not move it in the order of done tasks.
    return task.copyWith(task.doneAt ? task.doneAt : OptDateTime(clockNow()), task.doneBy ? task.doneBy : myUserId());
}

// Runs _pullOnce and keeps the reason of a failure for the list's page, then passes the exception
// on, because refresh() and refreshList() react to it differently. False means the owner changed
// or the object is gone, not that the read failed.
QCoro::Task<bool> SharedListState::_pull(QString listId, int generation)
{
    QPointer<SharedListState> self(this);
    std::exception_ptr failure;
    try {
        co_return co_await _pullOnce(listId, generation);
    } catch (const std::exception& error) {
        if (self && isCurrent(generation))
            m_readFailures.insert(listId, readFailureText(error));
        failure = std::current_exception();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<bool> SharedListState::_pullOnce(QString listId, int generation)
{
    QPointer<SharedListState> self(this);
    // A seq is of use only along with the tasks it describes: with tasks cached and seq 42 the
    // pull asks from 42, but with seq 42 and no tasks it asks from 0.
    const qint64 since = m_data.tasks.contains(listId) ? m_data.seqs.value(listId, 0) : 0;
    SharedPullResult result = co_await m_api.pull(listId, since);
    if (!self || !isCurrent(generation))
        co_return false;

    QMap<QString, SharedTask> map;
    // A full reply starts from an empty map, so held tasks it does not name disappear; otherwise
    // the changes are laid over the held ones.
    if (!result.full)
        map = m_data.tasks.value(listId);
    QStringList setAside;
    bool inPart = result.partial;
    for (SharedTask& task : result.tasks) {
        // What a list's pull brings is that list's, whatever list a task names.
        task.listId = listId;
        // Deletions make room as the loop goes. In a full list, a new task that follows a deletion
        // is admitted; one that comes before it is refused, which marks the list as partial and
        // has the next pull fetch it.
        if (task.deleted) {
            map.remove(task.id);
        } else if (admitTask(map, task, setAside)) {
            // The id is copied first, since the task it belongs to is moved in the same call.
            QString id = task.id;
            map.insert(std::move(id), std::move(task));
        } else if (!pastTable(task)) {
            inPart = true;
        }
    }
    // Ticks the service has not accepted yet stay visible over what it sent.
    for (const SharedPendingDone& tick : std::as_const(m_pending)) {
        if (tick.listId != listId)
            continue;
        // A tick whose task is not in the map changes nothing here but stays queued.
        if (auto it = map.find(tick.taskId); it != map.end())
            *it = _applyDone(*it, tick.done);
    }
    m_data.tasks.insert(listId, std::move(map));
    // A list held in part is known from nothing on: each pull takes what the device keeps of it whole again,
    // so that a task left out for want of room comes once there is room.
    m_data.seqs.insert(listId, inPart ? 0 : result.seq);
    if (inPart)
        m_partLists.insert(listId);
    else
        m_partLists.remove(listId);
    m_readFailures.remove(listId);
    for (auto it = result.people.cbegin(); it != result.people.cend(); ++it) {
        if (it.value().size() <= RecordLimits::kNameChars)
            m_data.people.insert(it.key(), it.value());
        else
            setAside.append(u"name:" + it.key());
    }
    _noteSetAside(setAside);
    _replaceList(result.list);
    co_return true;
}

// Sends the queued ticks in order. True means the owner is still the same, even if the sending
// stopped halfway, so callers go on with their own requests; false tells them to leave at once.
QCoro::Task<bool> SharedListState::_replayPending(int generation)
{
    if (m_pending.isEmpty())
        co_return true;
    QPointer<SharedListState> self(this);
    m_replaying = true;
    // Runs on each way out. It is declared after self, which it refers to, so it is destroyed
    // before it, and it leaves m_replaying alone once another owner is bound.
    const auto replayed = qScopeGuard([&self, generation] {
        if (self && self->isCurrent(generation)) {
            self->m_replaying = false;
            self->_scheduleRetry();
        }
    });
    // Walks a copy, as m_pending shrinks in the loop and may change during each wait.
    const QList<SharedPendingDone> queue = m_pending;
    for (const SharedPendingDone& tick : queue) {
        bool stop = false;
        try {
            const SharedTask task = co_await m_api.setDone(tick.taskId, tick.done);
            if (!self || !isCurrent(generation))
                co_return false;
            // Removes by value: if the entry was altered or withdrawn during the wait, nothing
            // equal is found and the queue stays as it is.
            m_pending.removeOne(tick);
            _upsert(task);
        } catch (const SharedListException& error) {
            if (!self || !isCurrent(generation))
                co_return false;
            // A failure that may pass keeps this tick and the ones behind it, in order. A final
            // refusal drops the tick, tells the user and goes on to the next.
            if (error.isRetryable()) {
                stop = true;
            } else {
                m_pending.removeOne(tick);
                m_pendingError = QStringLiteral("有离线勾选没能提交：") + error.message();
                // The service no longer has the task, so the held copy goes too.
                if (error.code() == kNotFound) {
                    if (auto it = m_data.tasks.find(tick.listId); it != m_data.tasks.end())
                        it->remove(tick.taskId);
                }
            }
        } catch (...) {
            if (!self || !isCurrent(generation))
                co_return false;
            // An unexpected failure says nothing about the tick itself, so it stays queued.
            stop = true;
        }
        if (stop)
            break;
    }
    // Ticks settled before an early stop are saved as well, so they are not sent again after a
    // restart.
    _saveQueue();
    co_return true;
}

void SharedListState::_scheduleRetry()
{
    if (m_pending.isEmpty()) {
        _stopRetry();
        m_retryDelay = kFirstRetry;
        return;
    }
    // One timer at a time, and none during a replay, whose guard calls this again when it ends.
    if (m_retryTimer != 0 || m_replaying || m_owner == kLocalOwner)
        return;
    // The waits double: a first wait of d is followed by 2d and 4d, up to kLongestRetry. The delay
    // goes back to kFirstRetry once the queue is found empty.
    m_retryTimer = m_timers.start(m_retryDelay, [this] {
        // Cleared before the retry, or _scheduleRetry() would take the fired timer for a running
        // one and start no other.
        m_retryTimer = 0;
        m_retryDelay = std::min(m_retryDelay * 2, kLongestRetry);
        (void)_retryPending();
    });
}

void SharedListState::_stopRetry()
{
    if (m_retryTimer != 0)
        m_timers.cancel(m_retryTimer);
    m_retryTimer = 0;
}

QCoro::Task<void> SharedListState::_retryPending()
{
    // A replay under way (of a refresh or a pull) schedules the next retry when it ends.
    if (m_pending.isEmpty() || m_replaying) {
        // With an empty queue this resets the delay; during a replay it does nothing, and the
        // replay's guard follows up.
        _scheduleRetry();
        co_return;
    }
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    // _replayPending() also returns true when nothing got through, so the queue's length tells
    // whether there is anything to save and show.
    const qsizetype before = m_pending.size();
    if (!co_await _replayPending(generation) || !self || !isCurrent(generation))
        co_return;
    // Sent or refused ticks change what the lists show; the ones still waiting keep the timer going.
    if (m_pending.size() != before) {
        _persist();
        notify();
    }
}

QCoro::Task<void> SharedListState::refresh(bool silent)
{
    // m_loading lets one refresh run at a time; a second call returns without waiting for the
    // first.
    if (m_owner == kLocalOwner || m_loading)
        co_return;
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    m_loading = true;
    if (!silent) {
        m_error.reset();
        notify();
    }
    try {
        // The replay goes first so that the lists fetched next already reflect the accepted ticks.
        // A bare return is enough when it gives false: _resetMemory() has cleared m_loading for
        // the new owner.
        if (!co_await _replayPending(generation))
            co_return;
        SharedListsSnapshot snapshot = co_await m_api.lists();
        if (!self || !isCurrent(generation))
            co_return;
        m_data.lists = _boundLists(std::move(snapshot.lists));
        m_data.maxLists = snapshot.maxLists;
        // The loop below walks this copy, because each pull replaces m_data.lists through
        // _replaceList().
        const QList<SharedList> lists = m_data.lists;
        QSet<QString> ids;
        for (const SharedList& list : lists)
            ids.insert(list.id);
        // Lists that are gone, or that _boundLists() left out, lose their cached tasks and seq.
        for (auto it = m_data.tasks.begin(); it != m_data.tasks.end();)
            it = ids.contains(it.key()) ? std::next(it) : m_data.tasks.erase(it);
        for (auto it = m_data.seqs.begin(); it != m_data.seqs.end();)
            it = ids.contains(it.key()) ? std::next(it) : m_data.seqs.erase(it);
        // A list that cannot be read is noted on its page and the others are still pulled; a failure that may
        // pass (the network) ends the round, as it would meet the next list too.
        std::optional<QString> failed;
        for (const SharedList& list : lists) {
            // A list cached at seq 42 and listed at 42 is skipped. One held in part has 0 stored,
            // so it differs from 42 and is pulled in each refresh.
            if (m_data.tasks.contains(list.id) && m_data.seqs.value(list.id, -1) == list.seq)
                continue;
            try {
                if (!co_await _pull(list.id, generation))
                    co_return;
            } catch (const std::exception& error) {
                if (!self || !isCurrent(generation))
                    co_return;
                failed = readFailureText(error);
                const auto* refused = dynamic_cast<const SharedListException*>(&error);
                if (refused && refused->isRetryable())
                    break;
            }
        }
        // Set even when some list failed, since the lists themselves have arrived.
        m_loaded = true;
        // Holds the last failure of the round, or clears the error when there was none; syncedAt
        // moves only in the second case.
        m_error = failed;
        if (!failed)
            m_data.syncedAt = clockNow();
        _persist();
    } catch (const SharedListException& error) {
        if (!self || !isCurrent(generation))
            co_return;
        // Pull failures are dealt with in the loop, so this comes from the replay or the fetch of
        // the lists, and the lists held before stay on show.
        m_error = error.message();
    } catch (const std::exception& error) {
        if (!self || !isCurrent(generation))
            co_return;
        qCDebug(lcShared).noquote() << "共享清单刷新失败：" << QString::fromUtf8(error.what());
        m_error = QStringLiteral("加载失败，请稍后重试");
    }
    m_loading = false;
    notify();
}

// Replays the queue and pulls one list whatever its seq. It leaves m_loading alone, so it can run
// beside a refresh.
QCoro::Task<void> SharedListState::refreshList(QString listId)
{
    if (m_owner == kLocalOwner)
        co_return;
    QPointer<SharedListState> self(this);
    const int generation = m_generation;
    std::exception_ptr unexpected;
    try {
        if (!co_await _replayPending(generation))
            co_return;
        if (!co_await _pull(listId, generation))
            co_return;
        m_error.reset();
        _persist();
    } catch (const SharedListException& error) {
        if (!self || !isCurrent(generation))
            co_return;
        m_error = error.message();
        // These two codes mean the list is out of the user's reach, so it goes; after any other
        // refusal the cached copy stays.
        if (error.code() == kNotFound || error.code() == kNotMember)
            _dropList(listId);
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (unexpected) {
        // Listeners are told before the exception goes on to the caller, so the failure _pull()
        // noted for this list shows on its page.
        if (self && isCurrent(generation))
            notify();
        std::rethrow_exception(unexpected);
    }
    notify();
}
