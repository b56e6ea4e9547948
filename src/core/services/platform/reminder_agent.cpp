#include "reminder_agent.h"

#include "services/storage/pending_notification_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "utils/clock.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <limits>

namespace {

QList<PendingNotification> readPending(const QString& prefsPath)
{
    // Never created here: without the program's file there is nothing to show.
    if (!QFileInfo::exists(prefsPath))
        return {};
    QString error;
    const std::unique_ptr<SqlitePrefsStore> store = SqlitePrefsStore::open(prefsPath, &error);
    if (!store) {
        qWarning().noquote() << "reminder agent: cannot read" << prefsPath << error;
        return {};
    }
    return PendingNotificationStore(*store).load();
}

} // namespace

ReminderAgent::ReminderAgent(QString prefsPath, QString shownMarkPath,
                             std::unique_ptr<NotificationPresenter> presenter, Launcher launch, QObject* parent)
    : QObject(parent), m_prefsPath(std::move(prefsPath)), m_shownMarkPath(std::move(shownMarkPath)),
      m_presenter(std::move(presenter)), m_launch(std::move(launch))
{
    connect(&m_scheduler, &NotificationScheduler::due, this, &ReminderAgent::onDue);
    connect(m_presenter.get(), &NotificationPresenter::activated, this, &ReminderAgent::onActivated);
    connect(m_presenter.get(), &NotificationPresenter::closed, this, [this](int id) { m_shown.remove(id); });
    connect(m_presenter.get(), &NotificationPresenter::failed, this,
            [](const QString& error) { qWarning().noquote() << "reminder agent:" << error; });
}

ReminderAgent::~ReminderAgent() = default;

PlatformError ReminderAgent::initialize(const QString& appName)
{
    return m_presenter->initialize(appName);
}

QString ReminderAgent::defaultPrefsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/prefs.sqlite");
}

QString ReminderAgent::linkFor(const QString& argument)
{
    return QStringLiteral("tavrel://notification?arg=") + QString::fromLatin1(QUrl::toPercentEncoding(argument));
}

void ReminderAgent::standDown()
{
    m_onDuty = false;
    // Shown ones stay on the desktop and still answer clicks.
    m_scheduler.clear();
}

void ReminderAgent::takeOver()
{
    m_onDuty = true;
    const DateTime oldest = clockNow().addSecs(-kLateSecs);
    const qint64 mark = shownMark();
    QList<PendingNotification> due;
    for (const PendingNotification& notification : readPending(m_prefsPath)) {
        if (notification.at >= oldest && notification.at.toMSecsSinceEpoch() > mark)
            due.append(notification);
    }
    m_scheduler.clear();
    m_scheduler.add(due);
}

void ReminderAgent::onDue(const PendingNotification& notification)
{
    if (!m_onDuty)
        return;
    m_shown.insert(notification.id, notification);
    m_presenter->show(notification);
    noteShown(notification.at);
}

void ReminderAgent::onActivated(int id, const QString& actionKey)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd())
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
    m_launch(linkFor(argument));
}

qint64 ReminderAgent::shownMark() const
{
    QFile file(m_shownMarkPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::numeric_limits<qint64>::min();
    bool ok = false;
    const qint64 mark = file.readAll().trimmed().toLongLong(&ok);
    return ok ? mark : std::numeric_limits<qint64>::min();
}

void ReminderAgent::noteShown(const DateTime& at)
{
    const qint64 ms = at.toMSecsSinceEpoch();
    if (ms <= shownMark())
        return;
    QSaveFile file(m_shownMarkPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(ms)) < 0 || !file.commit())
        qWarning().noquote() << "reminder agent: cannot write" << m_shownMarkPath << file.errorString();
}
