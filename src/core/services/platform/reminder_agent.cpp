#include "reminder_agent.h"

#include "notification_link.h"
#include "reminder_duty.h"
#include "services/storage/pending_notification_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

ReminderAgent::ReminderAgent(QString prefsPath, QString shownMarkPath, std::unique_ptr<NotificationPresenter> presenter,
                             Launcher launch, TimerSource* timers, QObject* parent)
    : QObject(parent), m_prefsPath(std::move(prefsPath)), m_shownMarkPath(std::move(shownMarkPath)),
      m_presenter(std::move(presenter)), m_launch(std::move(launch)),
      m_timers(timers ? *timers : TimerSource::qtTimers()), m_shown(*m_presenter)
{
    connect(&m_scheduler, &NotificationScheduler::due, this, &ReminderAgent::onDue);
    connect(m_presenter.get(), &NotificationPresenter::activated, this, &ReminderAgent::onActivated);
    connect(m_presenter.get(), &NotificationPresenter::closed, this, [this](int id) { m_shown.forget(id); });
    connect(m_presenter.get(), &NotificationPresenter::failed, this,
            [](const QString& error) { qWarning().noquote() << "reminder agent:" << error; });
}

ReminderAgent::~ReminderAgent()
{
    m_timers.cancel(m_retry);
}

PlatformError ReminderAgent::initialize(const QString& appName)
{
    return m_presenter->initialize(appName);
}

QString ReminderAgent::defaultPrefsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/prefs.sqlite");
}

void ReminderAgent::standDown()
{
    m_onDuty = false;
    m_timers.cancel(m_retry);
    m_retry = 0;
    // Shown ones stay on the desktop and still answer clicks.
    m_scheduler.clear();
}

void ReminderAgent::takeOver()
{
    takeOverReading(false);
}

void ReminderAgent::takeOverFromProgram()
{
    takeOverReading(true);
}

void ReminderAgent::takeOverReading(bool handedOver)
{
    m_timers.cancel(m_retry);
    m_retry = 0;
    m_retryGap = kFirstRetry;
    if (!readProgramPrefs(handedOver))
        retryReading(handedOver);
}

void ReminderAgent::retryReading(bool handedOver)
{
    m_retry = m_timers.start(m_retryGap, [this, handedOver] {
        m_retry = 0;
        if (!m_onDuty || readProgramPrefs(handedOver))
            return;
        m_retryGap = std::min(m_retryGap * 2, kLongestRetry);
        retryReading(handedOver);
    });
}

bool ReminderAgent::readProgramPrefs(bool handedOver)
{
    m_onDuty = true;
    m_scheduler.clear();
    // Never created here: the program writes it (on its first start, or after a wipe), and it is read then.
    if (!QFileInfo::exists(m_prefsPath))
        return false;
    QString error;
    // Only read: an entry it cannot read is the program's to set aside and tell.
    const std::unique_ptr<SqlitePrefsStore> store = SqlitePrefsStore::openForReading(m_prefsPath, &error);
    if (!store) {
        qWarning().noquote() << "reminder agent: cannot read" << m_prefsPath << error << "(tried again shortly)";
        return false;
    }
    m_linkSecret = NotificationLink::secret(*store);
    PendingNotificationStore pending(*store);
    const ReminderShownMark mark(m_shownMarkPath);
    // Only when the program has just gone: a list it left at an earlier end is shown by its next start.
    QSet<QPair<int, qint64>> shownByProgram;
    if (handedOver && !showHandedOver(pending, mark, &shownByProgram))
        return true;
    const DateTime oldest = clockNow().addSecs(-kLateSecs);
    qint64 shownUpTo = 0;
    {
        const ReminderShownMark::Lock held = mark.lock();
        shownUpTo = mark.read();
    }
    QList<PendingNotification> due;
    for (const PendingNotification& notification : pending.load()) {
        // One the program showed may still be pending when it ended before its list was written (a crash).
        const qint64 at = notification.at.toMSecsSinceEpoch();
        if (notification.at >= oldest && at > shownUpTo && !shownByProgram.contains({notification.id, at}))
            due.append(notification);
    }
    m_scheduler.add(due);
    // What is due already is handed out now, not on a later turn of the event loop: a program starting
    // meanwhile reads the mark only after this.
    m_scheduler.checkDue();
    return true;
}

bool ReminderAgent::programTookDuty(const ReminderShownMark& mark, quint64 takesBefore)
{
    if (mark.load().takes == takesBefore)
        return false;
    standDown();
    return true;
}

bool ReminderAgent::programRunsNow(quint64* takes)
{
    // Counted before the bus is asked, and compared again under the lock: the bus is never asked while a
    // program starting may wait for the lock.
    *takes = ReminderShownMark(m_shownMarkPath).load().takes;
    if (!m_programRuns || !m_programRuns())
        return false;
    standDown();
    return true;
}

bool ReminderAgent::showHandedOver(PendingNotificationStore& pending, const ReminderShownMark& mark,
                                   QSet<QPair<int, qint64>>* shownByProgram)
{
    quint64 takes = 0;
    if (programRunsNow(&takes))
        return false;
    const QList<PendingNotification> handedOver = pending.loadHandedOver();
    if (handedOver.isEmpty())
        return true;
    for (const PendingNotification& notification : handedOver)
        shownByProgram->insert({notification.id, notification.at.toMSecsSinceEpoch()});
    const QByteArray digest = PendingNotificationStore::digest(handedOver);
    const ReminderShownMark::Lock held = mark.lock();
    if (programTookDuty(mark, takes))
        return false;
    // Shown once: a program that has started since shows it itself when the agent has not.
    ReminderShownMark::State state = mark.load();
    if (state.handedOverShown == digest)
        return true;
    for (const PendingNotification& notification : handedOver)
        m_shown.showAgain(notification);
    state.handedOverShown = digest;
    mark.store(state);
    return true;
}

void ReminderAgent::onDue(const PendingNotification& notification)
{
    if (!m_onDuty)
        return;
    // A program that has taken the duty shows it: it took its name before it counted its take.
    quint64 takes = 0;
    if (programRunsNow(&takes))
        return;
    const ReminderShownMark mark(m_shownMarkPath);
    const ReminderShownMark::Lock held = mark.lock();
    if (programTookDuty(mark, takes))
        return;
    // Due before the mark: a program took the duty after this fell due, and has gone again; it showed this.
    // (One due at the mark itself is one of those due together, the mark being the last one shown.)
    if (notification.at.toMSecsSinceEpoch() < mark.read())
        return;
    m_shown.show(notification);
    mark.advanceTo(notification.at.toMSecsSinceEpoch());
}

void ReminderAgent::onActivated(int id, const QString& actionKey)
{
    const PendingNotification* it = m_shown.find(id);
    if (!it)
        return;
    QString argument;
    if (actionKey == QLatin1String(NotificationPresenter::kDefaultAction)) {
        argument = it->launchArgument;
    } else {
        for (const ToastButton& button : it->buttons) {
            if (button.argument == actionKey)
                argument = actionKey;
        }
        if (argument.isEmpty())
            return;
    }
    m_launch(NotificationLink::make(argument, m_linkSecret));
}
