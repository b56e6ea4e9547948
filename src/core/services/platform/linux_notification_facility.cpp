#include "linux_notification_facility.h"

#include "freedesktop_notifier.h"
#include "notification_link.h"
#include "utils/clock.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

// Shared by the facility and its saves on their way, which may outlive it: a save writes only while it is
// the newest one started, and one write at a time, so whatever order the saves run in, the list written
// last is the newest.
struct LinuxNotificationFacility::SaveLine {
    QMutex writing;
    std::atomic<quint64> newest{0};
};

LinuxNotificationFacility::LinuxNotificationFacility(PrefsStore& prefs,
                                                     std::unique_ptr<NotificationPresenter> presenter,
                                                     std::unique_ptr<ReminderDuty> duty, QObject* parent)
    : NotificationFacility(parent), m_prefs(prefs), m_store(prefs),
      m_presenter(presenter ? std::move(presenter) : std::make_unique<FreedesktopNotifier>()), m_duty(std::move(duty)),
      m_shown(*m_presenter), m_saveLine(std::make_shared<SaveLine>())
{
    static_assert(DesktopReminders::kMaxShown <= PendingNotificationStore::kMaxHandedOver,
                  "the agent takes every reminder handed over");
    m_storeShownTimer.setSingleShot(true);
    m_storeShownTimer.setInterval(0);
    connect(&m_storeShownTimer, &QTimer::timeout, this, &LinuxNotificationFacility::storeShown);
    connect(&m_shown, &DesktopReminders::changed, this, &LinuxNotificationFacility::storeShownSoon);
    // A rebuild schedules hundreds of reminders in one go: write the list once afterwards.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(0);
    connect(&m_saveTimer, &QTimer::timeout, this, &LinuxNotificationFacility::saveInBackground);
    m_withdrawTimer.setSingleShot(true);
    m_withdrawTimer.setInterval(0);
    connect(&m_withdrawTimer, &QTimer::timeout, this, &LinuxNotificationFacility::settleWithdrawals);
    m_handAgainTimer.setSingleShot(true);
    m_handAgainTimer.setInterval(0);
    connect(&m_handAgainTimer, &QTimer::timeout, this, [this] {
        flush();
        m_duty->handOverAgain();
    });
    connect(&m_scheduler, &NotificationScheduler::changed, this, [this] {
        if (m_initialized && (!m_saveTimer.isActive() || m_saveTimer.interval() > 0))
            m_saveTimer.start(0);
        // The agent read the list when the duty came back to it: a change after that (the quit's own sync)
        // must reach it, or a cancelled reminder would ring and a new one would not.
        if (m_dutyHandedOver && !m_handAgainTimer.isActive())
            m_handAgainTimer.start();
    });
    // What fell due leaves the stored list within a moment, not on the next turn: each write copies and
    // encodes the whole list (a hundred thousand items keep some 300,000 reminders), and thousands may fall
    // due one after another. The quit writes it at once.
    connect(&m_scheduler, &NotificationScheduler::handedOut, this, [this] {
        if (m_initialized && !m_saveTimer.isActive())
            m_saveTimer.start(kHandedOutSaveDelayMs);
    });
    connect(&m_scheduler, &NotificationScheduler::due, this, &LinuxNotificationFacility::onDue);
    connect(m_presenter.get(), &NotificationPresenter::activated, this, &LinuxNotificationFacility::onActivated);
    connect(m_presenter.get(), &NotificationPresenter::closed, this, [this](int id) { m_shown.forget(id); });
    connect(m_presenter.get(), &NotificationPresenter::failed, this, &NotificationFacility::deliveryFailed);
}

LinuxNotificationFacility::~LinuxNotificationFacility()
{
    if (m_initialized && m_duty) {
        handOverDuty();
        if (m_handAgainTimer.isActive()) {
            m_handAgainTimer.stop();
            flush();
            m_duty->handOverAgain();
        }
    }
    if (m_saveTimer.isActive() || m_onItsWay)
        flush();
}

void LinuxNotificationFacility::handOverAtQuit()
{
    if (m_initialized && m_duty)
        handOverDuty();
}

void LinuxNotificationFacility::handOverDuty()
{
    if (!m_initialized || !m_duty || m_dutyHandedOver)
        return;
    settleWithdrawals();
    m_dutyHandedOver = true;
    // The agent reads the list when the duty comes back to it: a change of the last moment (a reminder
    // cancelled just before quitting) must be in it, or a cancelled reminder would ring.
    flush();
    // A reminder left on the desktop would send its click to this process once it has gone: the agent shows
    // it again under its own name. Withdrawn before the duty goes, so that the agent's copy comes after.
    m_storeShownTimer.stop();
    if (!m_shown.isEmpty() && m_duty->agentRuns()) {
        if (m_store.saveHandedOver(m_shown.inDueOrder()))
            m_shown.withdrawAll();
    } else {
        // Nobody takes them: they stay where they are, and the next start does not show them again.
        (void)m_store.saveHandedOver({});
    }
    m_duty->release();
}

PlatformError LinuxNotificationFacility::initialize(const Settings& settings)
{
    if (m_initialized)
        return std::nullopt;
    if (const PlatformError error = m_presenter->initialize(settings.appName))
        return error;
    m_initialized = true;

    // What fell due while the agent was showing reminders and is marked shown has been shown (the agent
    // never changes the list); the rest of what is recent is shown late.
    const DateTime now = clockNow();
    qint64 shownUpTo = std::numeric_limits<qint64>::min();
    if (m_duty) {
        const ReminderDuty::Taken taken = m_duty->take(now);
        shownUpTo = taken.shownUpTo;
        // What an earlier run showed when it ended (a crash included) is shown again once: by the agent
        // when it took the duty back, else here, this program holding the duty now.
        const QList<PendingNotification> handedOver = m_store.loadHandedOver();
        if (!handedOver.isEmpty() && PendingNotificationStore::digest(handedOver) != taken.handedOverShown) {
            for (const PendingNotification& notification : handedOver)
                m_shown.showAgain(notification);
        }
        storeShown();
        // The agent's links carry a proof made with the secret; it reads the secret, never makes it.
        (void)NotificationLink::ensureSecret(m_prefs);
    }
    const DateTime oldest = now.addSecs(-kLateOnStartSecs);
    const QList<PendingNotification> stored = m_store.load();
    QList<PendingNotification> kept;
    kept.reserve(stored.size());
    qint64 shownAtStart = std::numeric_limits<qint64>::min();
    for (const PendingNotification& notification : stored) {
        if (notification.at > now) {
            kept.append(notification);
        } else if (notification.at >= oldest && notification.at.toMSecsSinceEpoch() > shownUpTo) {
            kept.append(notification);
            shownAtStart = std::max(shownAtStart, notification.at.toMSecsSinceEpoch());
        }
    }
    // Marked by their due times, not by this clock: one that is ahead must not silence what falls due
    // once this program has gone.
    if (m_duty && shownAtStart != std::numeric_limits<qint64>::min())
        m_duty->markShown(shownAtStart);
    m_scheduler.add(kept);
    // Then the save after the reminder rebuild writes only if the set changed in net.
    if (m_store.holdsLastList())
        m_scheduler.markStoredIfPendingIs(stored);
    if (kept.size() != stored.size())
        m_saveTimer.start(0);
    return std::nullopt;
}

PlatformError LinuxNotificationFacility::schedule(const PendingNotification& notification)
{
    if (!m_initialized)
        return QStringLiteral("通知设施尚未初始化");
    if (notification.buttons.size() > kMaxButtons)
        return QStringLiteral("一条通知最多 %1 个按钮").arg(kMaxButtons);
    if (notification.at.isNull())
        return QStringLiteral("通知时间无效");
    m_scheduler.add(notification);
    // One still shown under this id (a repeating reminder's last time) stays until this one replaces it.
    m_withdrawing.remove(notification.id);
    return std::nullopt;
}

PlatformError LinuxNotificationFacility::cancel(int id)
{
    if (!m_initialized)
        return QStringLiteral("通知设施尚未初始化");
    m_scheduler.remove(id);
    if (m_shown.contains(id)) {
        m_withdrawing.insert(id);
        m_withdrawTimer.start();
    }
    return std::nullopt;
}

PlatformError LinuxNotificationFacility::cancelAll()
{
    if (!m_initialized)
        return QStringLiteral("通知设施尚未初始化");
    // What is shown stays unless it is not asked for again in this turn: a rebuild of the reminders
    // cancels all and asks for each again, and only the reminders of items done, deleted or changed go.
    m_scheduler.clear();
    // The summary of reminders that fell due is nobody's to ask for again.
    for (const int id : m_shown.ids()) {
        if (id != DesktopReminders::kSummaryId)
            m_withdrawing.insert(id);
    }
    if (!m_withdrawing.isEmpty())
        m_withdrawTimer.start();
    return std::nullopt;
}

void LinuxNotificationFacility::keepShown(const PendingNotification& notification)
{
    // Its texts changed: replaced, quietly, as the user has met it already.
    if (m_shown.replace(notification))
        m_withdrawing.remove(notification.id);
}

void LinuxNotificationFacility::settleWithdrawals()
{
    m_withdrawTimer.stop();
    for (const int id : std::exchange(m_withdrawing, {}))
        m_shown.withdraw(id);
}

void LinuxNotificationFacility::storeShownSoon()
{
    if (m_duty && !m_dutyHandedOver)
        m_storeShownTimer.start();
}

void LinuxNotificationFacility::storeShown()
{
    m_storeShownTimer.stop();
    if (!m_duty || m_dutyHandedOver)
        return;
    (void)m_store.saveHandedOver(m_shown.inDueOrder());
}

void LinuxNotificationFacility::saveInBackground()
{
    if (m_store.mergesOnSave()) {
        flush();
        return;
    }
    // Compared with what the newest save on its way writes, when one is: it replaces the stored list.
    if (m_onItsWay ? m_scheduler.matches(*m_onItsWay) : m_store.holdsLastList() && m_scheduler.matchesStored())
        return;
    const quint64 generation = ++m_saveGeneration;
    m_saveLine->newest.store(generation);
    const NotificationScheduler::Set set = m_scheduler.snapshot();
    m_onItsWay = set;
    auto save = [set, generation, line = m_saveLine, write = m_store.writerElsewhere()] {
        SaveResult result;
        // A later save has started while this one waited for a thread: it has nothing to do.
        if (line->newest.load() != generation)
            return result;
        result.utf8 = PendingNotificationStore::encodeUtf8(set);
        if (!write) {
            result.outcome = SaveOutcome::encodedOnly;
            return result;
        }
        const QMutexLocker locker(&line->writing);
        if (line->newest.load() != generation)
            return result; // superseded
        const std::optional<QString> error = write(set.isEmpty() ? std::nullopt : std::optional(result.utf8));
        result.outcome = error ? SaveOutcome::failed : SaveOutcome::written;
        result.error = error.value_or(QString());
        return result;
    };
    // Owned by this, so that a facility that goes first hears nothing (its destructor has written the list).
    auto* watcher = new QFutureWatcher<SaveResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, set] {
        watcher->deleteLater();
        onSaveDone(generation, set, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(save)));
}

void LinuxNotificationFacility::onSaveDone(quint64 generation, const NotificationScheduler::Set& set,
                                           const SaveResult& result)
{
    // An older save either wrote before the newest one does, or wrote nothing: the newest one reports.
    m_store.flushHeldWrites();
    if (generation != m_saveGeneration)
        return;
    m_onItsWay.reset();
    switch (result.outcome) {
    case SaveOutcome::written:
        m_store.notedWrittenElsewhere(set.isEmpty() ? std::nullopt : std::optional(result.utf8));
        break;
    case SaveOutcome::failed:
        qWarning().noquote() << QStringLiteral("保存待发提醒失败：") + result.error;
        m_store.forgetLastList();
        break;
    case SaveOutcome::encodedOnly:
        m_store.saveEncoded(result.utf8, set.isEmpty());
        break;
    case SaveOutcome::superseded:
        return;
    }
    if (m_store.holdsLastList())
        m_scheduler.markStored(set);
    else
        m_scheduler.forgetStored();
}

void LinuxNotificationFacility::flush()
{
    m_saveTimer.stop();
    const quint64 generation = ++m_saveGeneration;
    // A write on its way lands first; those not yet begun write nothing.
    const QMutexLocker locker(&m_saveLine->writing);
    m_saveLine->newest.store(generation);
    // The stored list is not known while a save is on its way: it may have been written already.
    const bool wasOnItsWay = std::exchange(m_onItsWay, std::nullopt).has_value();
    if (!wasOnItsWay && m_store.holdsLastList() && m_scheduler.matchesStored())
        return;
    // Written straight from the packed set unless entries the store could not read must be merged in.
    if (m_store.mergesOnSave()) {
        m_store.save(m_scheduler.pending());
    } else {
        const NotificationScheduler::Set set = m_scheduler.snapshot();
        m_store.saveEncoded(PendingNotificationStore::encodeUtf8(set), set.isEmpty());
    }
    if (m_store.holdsLastList())
        m_scheduler.markStored();
    else
        m_scheduler.forgetStored();
}

void LinuxNotificationFacility::onDue(const PendingNotification& notification)
{
    // Quitting takes a moment after the hand-over; what falls due in it is the agent's to show.
    if (m_dutyHandedOver)
        return;
    m_withdrawing.remove(notification.id);
    m_shown.show(notification);
}

void LinuxNotificationFacility::onActivated(int id, const QString& actionKey)
{
    const PendingNotification* it = m_shown.find(id);
    if (!it)
        return;
    // Reported as the clicked element's argument, in both places, as the facility's contract says.
    if (actionKey == QLatin1String(NotificationPresenter::kDefaultAction)) {
        emit responded({it->launchArgument, std::nullopt, it->launchArgument});
        return;
    }
    for (const ToastButton& button : it->buttons) {
        if (button.argument == actionKey) {
            emit responded({actionKey, std::nullopt, actionKey});
            return;
        }
    }
}
