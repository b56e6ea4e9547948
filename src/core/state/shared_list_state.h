#pragma once

#include "shared_list_cache.h"
#include "state/value_save_watch.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class SharedListApi;
class StorageService;
class TimerSource;

// The signed-in user's shared lists: the lists, each list's known tasks, the seq up to which each is known,
// names of people seen in pulls and the ticks made offline. Bound to one data owner (the user id, or
// "local" with nobody signed in); it shows its per-owner cache at once and brings itself up to date by the
// overview and pulls of only the lists whose seq moved. Ticks made while the service could not be reached
// are sent again on the state's own timer too (5 s, doubling up to a minute) until the queue is empty, so
// they go out once the service is back even when nothing else refreshes. Every bind or detach moves the
// owner generation; work that started under another generation drops its results, so one account's data
// never reaches another's memory, queue or store.
class SharedListState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedListState)

public:
    static inline const QString kLocalOwner = QStringLiteral("local");

    static constexpr std::chrono::milliseconds kFirstRetry{5000};
    static constexpr std::chrono::milliseconds kLongestRetry{60000};

    // Without timers, Qt's.
    SharedListState(SharedListApi& api, StorageService& storage, TimerSource* timers = nullptr,
                    QObject* parent = nullptr);
    ~SharedListState() override;

    // Where the lists and the queue of ticks are saved (start-up: the central state's watch of failed saves).
    ValueSaveWatch watchSave;

    QCoro::Task<void> bindOwner(std::optional<QString> userId);
    QCoro::Task<void> detach();
    // Replays queued ticks, fetches the overview and pulls the lists that moved. Never fails.
    QCoro::Task<void> refresh(bool silent = false);
    // Brings one list up to date; drops it when the service says it is gone or the user left it.
    QCoro::Task<void> refreshList(QString listId);
    void clearPendingError();

    // Changes. Each goes to the service first and fails with its SharedListException, except a tick,
    // which shows at once and is queued when the service cannot be reached, and markSeen, which never
    // fails. When the account changes during a wait, the result is dropped without touching memory,
    // queue or store.
    QCoro::Task<void> setDone(SharedTask task, bool done);
    QCoro::Task<SharedTask> addTask(QString listId, QString title, std::optional<QString> dueDay,
                                    std::optional<QString> note = std::nullopt,
                                    std::optional<QString> assigneeId = std::nullopt);
    QCoro::Task<SharedTask> updateTask(SharedTask task, QString title, std::optional<QString> note,
                                       std::optional<QString> dueDay, std::optional<QString> assigneeId);
    QCoro::Task<void> deleteTask(SharedTask task);
    QCoro::Task<SharedList> createList(QString title);
    QCoro::Task<SharedInvite> invitePreview(QString code);
    QCoro::Task<SharedList> join(QString code);
    QCoro::Task<void> rename(QString listId, QString title);
    QCoro::Task<void> kick(QString listId, QString userId);
    QCoro::Task<void> transfer(QString listId, QString userId);
    QCoro::Task<void> leave(QString listId);
    QCoro::Task<void> disband(QString listId);
    QCoro::Task<void> markSeen(QString listId);

    // Queries. Open tasks first (by due day, undated last, then by creation), then done ones latest first.
    QList<SharedTask> tasksOf(const QString& listId) const;
    // (open tasks assigned to the user, open tasks due on or before `day` that are the user's or nobody's).
    std::pair<int, int> todaySummary(QDate day) const;
    bool canEdit(const SharedList& list, const SharedTask& task) const;
    bool canDelete(const SharedList& list, const SharedTask& task) const;
    QString nameOf(const QString& listId, const std::optional<QString>& userId) const;

    const QString& owner() const { return m_owner; }
    std::optional<QString> myUserId() const;
    const QList<SharedList>& lists() const { return m_data.lists; }
    std::optional<SharedList> listById(const QString& id) const;
    int unseenCount() const;
    int maxLists() const { return m_data.maxLists; }
    const std::optional<QString>& pendingError() const { return m_pendingError; }
    // What others wrote past what the device shows (RecordLimits), set aside since the user last closed it.
    const std::optional<QString>& setAsideNotice() const { return m_setAsideNotice; }
    void clearSetAsideNotice();
    const std::optional<QString>& error() const { return m_error; }
    // Why the list's tasks could not be read at its last pull; none once a pull has read them.
    std::optional<QString> readFailure(const QString& listId) const;
    // The list has more tasks than the device keeps of one (RecordLimits::kSharedTasksPerList): it shows the
    // ones the service gave first, open ones and the latest changed, and each pull takes that part again.
    bool heldInPart(const QString& listId) const { return m_partLists.contains(listId); }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    const OptDateTime& syncedAt() const { return m_data.syncedAt; }
    const QList<SharedPendingDone>& pending() const { return m_pending; }
    const QHash<QString, QString>& people() const { return m_data.people; }
    // The known tasks of a list by id; null when the list is not cached.
    const QMap<QString, SharedTask>* taskMap(const QString& listId) const;
    std::optional<qint64> storedSeq(const QString& listId) const;

signals:
    void changed();

private:
    // Raised by every bind and detach; a wait that comes back to another generation stops there.
    int m_generation = 0;

    bool isCurrent(int generation) const { return m_generation == generation; }
    void notify() { emit changed(); }
    void _resetMemory();
    QCoro::Task<void> _loadCache(int generation);
    void _persist();
    void _saveQueue();
    // False when the owner moved meanwhile: nothing was applied. Fails with the pull's failure, noted as the
    // list's read failure.
    QCoro::Task<bool> _pull(QString listId, int generation);
    QCoro::Task<bool> _pullOnce(QString listId, int generation);
    QCoro::Task<bool> _replayPending(int generation);
    void _replaceList(const SharedList& list);
    // The lists of an overview as far as the device shows them, each with its members bounded.
    QList<SharedList> _boundLists(QList<SharedList> lists);
    // Tells once of each part set aside (by key, for this owner).
    void _noteSetAside(const QStringList& keys);
    // Why the list cannot take a task the user wrote, weighed before it is sent as a task others write is
    // weighed when it comes (admitTask): past the table, or the list at its bound.
    std::optional<QString> _newTaskRefusal(const QString& listId, const QString& title,
                                           const std::optional<QString>& note) const;
    void _upsert(const SharedTask& task);
    void _removeTask(const SharedTask& task);
    void _dropList(const QString& listId);
    SharedTask _applyDone(const SharedTask& task, bool done) const;
    void _dropTicksOf(const QString& taskId);
    // Starts the retry timer while ticks wait and none runs; stops it once the queue is empty.
    void _scheduleRetry();
    void _stopRetry();
    QCoro::Task<void> _retryPending();
    // After a list-changing call: the list replaced, stored and shown.
    void _settleList(const SharedList& list);

    SharedListApi& m_api;
    StorageService& m_storage;
    TimerSource& m_timers;
    int m_retryTimer = 0;
    std::chrono::milliseconds m_retryDelay = kFirstRetry;
    bool m_replaying = false;
    QString m_owner = kLocalOwner;
    SharedListCache m_data;
    QList<SharedPendingDone> m_pending;
    bool m_loading = false;
    bool m_loaded = false;
    std::optional<QString> m_error;
    std::optional<QString> m_pendingError;
    QHash<QString, QString> m_readFailures; // by list id
    QSet<QString> m_partLists;
    QSet<QString> m_setAsideKeys;
    int m_setAsideUntold = 0;
    std::optional<QString> m_setAsideNotice;
};
