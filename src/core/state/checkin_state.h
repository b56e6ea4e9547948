#pragma once

#include "models/checkin.h"
#include "models/checkin_reply.h"
#include "models/checkin_stats.h"
#include "state/value_save_watch.h"
#include "utils/date_time.h"

#include <QDate>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class CheckinApi;
class StorageService;

// The app-wide check-ins of the signed-in user: the goal list with today's state of the user and the circle
// partners, kept in a per-owner cache, with an offline queue of check-ins, the process-wide day start, the
// goals' reminders, the partners' nudges and the count of partner check-ins not yet seen. Emits changed()
// on every change of what it holds.
//
// Every bind and detach moves the owner generation; a request that comes back to another generation drops
// its result, so one account's goals, queue, day start, seen time or reminders never reach another's.
class CheckinState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinState)

public:
    static inline const QString kLocalOwner = QStringLiteral("local");
    static inline const QString kRefreshFailed = QStringLiteral("加载失败，请稍后重试");
    static inline const QString kReminderTitle = QStringLiteral("打卡提醒");
    static inline const QString kReminderPayload = QStringLiteral("checkin");

    CheckinState(CheckinApi& api, StorageService& storage, QObject* parent = nullptr);
    ~CheckinState() override;

    // Called when the effective day start changes (start-up: the central state's logical-day change).
    std::function<void()> onDayStartChanged;
    // Where the cache and the offline queue are saved (start-up: the central state's watch of failed saves).
    ValueSaveWatch watchSave;

    QList<CheckinGoal> goals() const { return m_goals; }
    QList<CheckinGoal> todayGoals() const;
    int todayTotalCount() const;
    QList<CheckinGoal> todayDone() const;
    int todayDoneCount() const;
    QList<CheckinGoal> todayPending() const;
    // One entry per goal checked today (due or not), in list order, then today's check-ins of goals
    // archived since: an archived goal keeps its history, and the service counts them in every view.
    QList<CheckinDayEntry> todayEntries() const;
    std::optional<CheckinGoal> goalById(const QString& id) const;
    // A check-in of the goal (any day) waits in the offline queue.
    bool isPendingSync(const QString& goalId) const;
    // A check-in of the goal for that logical day waits in the offline queue.
    bool isPendingOn(const QString& goalId, QDate day) const;

    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& pendingError() const { return m_pendingError; }
    // None until the first successful refresh since binding: the list was never loaded.
    const OptDateTime& lastRefreshedAt() const { return m_lastRefreshedAt; }
    const QString& ownerId() const { return m_ownerId; }
    const QString& feedSeenAt() const { return m_feedSeenAt; }
    int unseenFeedCount() const { return m_unseenFeedCount; }
    const QString& cacheDay() const { return m_cacheDay; }
    const QList<PendingCheckin>& pending() const { return m_pending; }
    bool replaying() const { return m_replaying; }
    int dayStartSetting() const { return m_dayStartSetting; }
    const QList<CheckinNudge>& pendingNudges() const { return m_pendingNudges; }
    QList<CheckinNudge> visibleNudges() const { return m_visibleNudges; }
    const QSet<QString>& scheduledReminderIds() const { return m_scheduledReminderIds; }

    // Sends the queue, then takes the service's list; never fails for a failed request (see error()).
    // A silent refresh does not show loading, and only a running non-silent one stops a new refresh.
    QCoro::Task<void> refresh(bool silent = false);
    // Sends the offline queue without taking the list (after a send under way): the quit's step.
    QCoro::Task<void> sendQueued();
    // Today's check-in; without a network it is queued and the goal comes back checked locally.
    QCoro::Task<CheckinGoal> check(QString goalId, std::optional<QString> note = std::nullopt);
    // A make-up check-in for a past logical day; queued likewise without a network.
    QCoro::Task<CheckinGoal> checkOn(QString goalId, QDate day);
    QCoro::Task<CheckinGoal> uncheck(QString goalId);
    QCoro::Task<CheckinGoal> create(QString title, std::optional<QString> icon, qint64 colorValue, CheckinFreq freqType,
                                    QList<int> weekdays, std::optional<int> startMinute, std::optional<int> endMinute,
                                    std::optional<int> remindMinute, bool shared);
    // `shared` only as true, to turn a personal goal into a circle.
    QCoro::Task<CheckinGoal> update(QString goalId, QString title, std::optional<QString> icon, qint64 colorValue,
                                    CheckinFreq freqType, QList<int> weekdays, std::optional<int> startMinute,
                                    std::optional<int> endMinute, std::optional<int> remindMinute,
                                    std::optional<bool> shared = std::nullopt);
    QCoro::Task<CheckinGoal> join(QString inviteCode);
    QCoro::Task<CheckinGoal> restore(QString goalId);
    QCoro::Task<void> leave(QString goalId);
    QCoro::Task<void> archive(QString goalId);
    QCoro::Task<CheckinGoal> kickMember(QString goalId, QString userId);
    QCoro::Task<void> nudge(QString goalId, QString toUserId);
    QCoro::Task<void> react(QString goalId, QString emoji, QString toUserId);

    // The service's views, passed through unchanged and never stored.
    QCoro::Task<CheckinDetail> detail(QString goalId, std::optional<QString> month = std::nullopt);
    QCoro::Task<CheckinStats> stats();
    QCoro::Task<CheckinCalendar> calendar(QString month);
    QCoro::Task<CheckinAnnual> annual(int year);
    QCoro::Task<QList<CheckinGoal>> archivedList();
    // The check-ins of one logical day: today's from memory, older days fetched once (yesterday every time).
    QCoro::Task<QList<CheckinDayEntry>> entriesOn(QDate day);

    // Clamped to 0..360 and floored to 30 minutes before it is sent.
    QCoro::Task<void> setDayStart(int minute);
    void clearPendingError();

    // Switches to an owner (blank: "local") from its cache, queue, day start and seen time; fetches nothing.
    QCoro::Task<void> bindOwner(std::optional<QString> userId);
    // Back to "local" and the natural day; the stored cache and queue stay.
    QCoro::Task<void> detach();

    // A full rebuild of the goals' reminders, chained behind the previous one.
    QCoro::Task<void> rescheduleReminders();
    void dismissNudge(qint64 id);
    void clearVisibleNudges();
    // Marks the nudges seen on the service and the partner feed seen now (the latter also offline).
    QCoro::Task<void> markCheckinPageSeen();

    static QString _dayKey(QDate day);
    static QString _todayKey();
    // "3月5日" for 2024-03-05; other text unchanged.
    static QString _dayText(const QString& dayKey);
    static int _clampDayStart(int minute);

signals:
    void changed();

private:
    bool isCurrent(int generation) const { return generation == m_generation; }
    // Tells once of each part of others' circles the client left out of a reply.
    void _noteSetAside(const QStringList& keys);
    void notify() { emit changed(); }
    void resetOwnerMemory();

    // Puts one goal into the list (replacing the one of its id) and writes the cache without waiting.
    void _replace(const CheckinGoal& goal);
    QCoro::Task<void> _afterMutation();
    void _persistCache();
    void _persistPending();
    bool _applyDayRolloverIfNeeded();
    QCoro::Task<void> _rolloverOnRefreshFailure();
    void _applyDayStart(int effective, bool store, int setting);
    QCoro::Task<CheckinGoal> _queueCheck(DateTime at, QString goalId, std::optional<QString> note,
                                         std::optional<QString> dayKey = std::nullopt);
    void _dequeue(const QString& goalId, const QString& dayKey);
    QCoro::Task<void> _replayPending(int generation);
    void _dropExpiredPending();

    void _rescheduleImpl();
    void _mergeVisibleNudges();
    void _recomputeUnseenFeed();

    CheckinApi& m_api;
    StorageService& m_storage;
    QList<CheckinGoal> m_goals;
    QList<CheckinNudge> m_pendingNudges;
    QList<CheckinNudge> m_visibleNudges;
    QSet<qint64> m_dismissedNudgeIds;
    QString m_nudgeDay;
    bool m_loading = false;
    std::optional<QString> m_error;
    OptDateTime m_lastRefreshedAt;
    QString m_ownerId = kLocalOwner;
    QString m_feedSeenAt;
    int m_unseenFeedCount = 0;
    QString m_cacheDay;
    QList<PendingCheckin> m_pending;
    bool m_replaying = false;
    std::optional<QString> m_pendingError;
    // What of others' circles was set aside and told, for this owner.
    QSet<QString> m_setAsideKeys;
    int m_dayStartSetting = 0;
    QSet<QString> m_scheduledReminderIds;
    QHash<QString, QList<CheckinDayEntry>> m_dayEntryCache;
    // Goals archived today after today's check-in, as they were, by goal id, and the day key they belong to;
    // kept with the cache, so that a restart still shows the check-in in the day's record.
    QMap<QString, CheckinGoal> m_archivedToday;
    QString m_archivedTodayKey;
    QFuture<void> m_rescheduleChain;
    // Raised by every bind and detach.
    int m_generation = 0;
};
