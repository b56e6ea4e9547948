#include "linux_notification_facility.h"

#include "freedesktop_notifier.h"
#include "utils/clock.h"
#include "utils/heap_trim.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

LinuxNotificationFacility::LinuxNotificationFacility(PrefsStore& prefs,
                                                     std::unique_ptr<NotificationPresenter> presenter,
                                                     std::unique_ptr<ReminderDuty> duty, QObject* parent)
    : NotificationFacility(parent), m_store(prefs),
      m_presenter(presenter ? std::move(presenter) : std::make_unique<FreedesktopNotifier>()), m_duty(std::move(duty))
{
    // A rebuild schedules hundreds of reminders in one go: write the list once afterwards.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(0);
    connect(&m_saveTimer, &QTimer::timeout, this, &LinuxNotificationFacility::saveInBackground);
    connect(&m_scheduler, &NotificationScheduler::changed, this, [this] {
        if (m_initialized && !m_saveTimer.isActive())
            m_saveTimer.start();
    });
    connect(&m_scheduler, &NotificationScheduler::due, this, &LinuxNotificationFacility::onDue);
    connect(m_presenter.get(), &NotificationPresenter::activated, this, &LinuxNotificationFacility::onActivated);
    connect(m_presenter.get(), &NotificationPresenter::closed, this, [this](int id) { m_shown.remove(id); });
    connect(m_presenter.get(), &NotificationPresenter::failed, this, &NotificationFacility::deliveryFailed);
}

LinuxNotificationFacility::~LinuxNotificationFacility()
{
    if (m_saveTimer.isActive() || m_encoding)
        flush();
    if (m_duty)
        m_duty->release();
}

void LinuxNotificationFacility::handOverDuty()
{
    // The agent reads the list when the duty comes back to it: a change of the last moment (a reminder
    // cancelled just before quitting) must be in it, or a cancelled reminder would ring.
    flush();
    m_duty->release();
    m_dutyHandedOver = true;
}

PlatformError LinuxNotificationFacility::initialize(const Settings& settings)
{
    if (m_initialized)
        return std::nullopt;
    if (const PlatformError error = m_presenter->initialize(settings.appName))
        return error;
    m_initialized = true;

    // What fell due while the agent was showing reminders has been shown (the agent never changes the
    // list); without an agent, the recent ones are shown late.
    const bool agentWasOnDuty = m_duty && m_duty->take();
    if (m_duty && QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &LinuxNotificationFacility::handOverDuty);
    const DateTime now = clockNow();
    const DateTime oldest = now.addSecs(-kLateOnStartSecs);
    const QList<PendingNotification> stored = m_store.load();
    QList<PendingNotification> kept;
    kept.reserve(stored.size());
    for (const PendingNotification& notification : stored) {
        if (agentWasOnDuty ? notification.at > now : notification.at >= oldest)
            kept.append(notification);
    }
    m_scheduler.add(kept);
    // Then the save after the reminder rebuild writes only if the set changed in net.
    if (m_store.holdsLastList())
        m_scheduler.markStoredIfPendingIs(stored);
    if (kept.size() != stored.size())
        m_saveTimer.start();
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
    return std::nullopt;
}

PlatformError LinuxNotificationFacility::cancel(int id)
{
    if (!m_initialized)
        return QStringLiteral("通知设施尚未初始化");
    m_scheduler.remove(id);
    if (m_shown.remove(id))
        m_presenter->close(id);
    return std::nullopt;
}

PlatformError LinuxNotificationFacility::cancelAll()
{
    if (!m_initialized)
        return QStringLiteral("通知设施尚未初始化");
    m_scheduler.clear();
    m_shown.clear();
    m_presenter->closeAll();
    return std::nullopt;
}

void LinuxNotificationFacility::saveInBackground()
{
    if (m_store.holdsLastList() && m_scheduler.matchesStored())
        return;
    if (m_store.mergesOnSave()) {
        flush();
        return;
    }
    const quint64 generation = ++m_saveGeneration;
    m_encoding = true;
    const NotificationScheduler::Set set = m_scheduler.snapshot();
    auto encode = [set] { return PendingNotificationStore::encodeUtf8(set); };
    // Owned by this, so that a facility that goes first hears nothing (its destructor has written the list).
    auto* watcher = new QFutureWatcher<QByteArray>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, set] {
        watcher->deleteLater();
        if (generation != m_saveGeneration)
            return;
        m_encoding = false;
        m_store.saveEncoded(watcher->result(), set.isEmpty());
        if (m_store.holdsLastList())
            m_scheduler.markStored(set);
        else
            m_scheduler.forgetStored();
        // The set stored before, replaced by this one, is freed a piece at a time among those kept.
        returnFreedHeapMemoryLater();
    });
    watcher->setFuture(QtConcurrent::run(encode));
}

void LinuxNotificationFacility::flush()
{
    m_saveTimer.stop();
    ++m_saveGeneration;
    m_encoding = false;
    if (m_store.holdsLastList() && m_scheduler.matchesStored())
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
    m_shown.insert(notification.id, notification);
    m_presenter->show(notification);
}

void LinuxNotificationFacility::onActivated(int id, const QString& actionKey)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd())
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
