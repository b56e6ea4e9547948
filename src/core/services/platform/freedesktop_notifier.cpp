/*
 * Sends each notification to the server as an asynchronous Notify call and keeps two maps, id to
 * server id and back, filled when the reply arrives. Until then m_inFlight holds the request's
 * number, which tells a current reply from one overtaken by a newer show or a close. The server's
 * signals are translated through the reverse map and passed on as activated and closed. initialize
 * has to succeed first, or a show only emits failed.
 */
#include "freedesktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

FreedesktopNotifier::FreedesktopNotifier(QObject* parent)
    : NotificationPresenter(parent), m_bus(QDBusConnection::sessionBus())
{
}

PlatformError FreedesktopNotifier::initialize(const QString& appName)
{
    if (m_initialized)
        return std::nullopt;
    if (!m_bus.isConnected())
        return QStringLiteral("无法连接到会话总线：") + m_bus.lastError().message();
    m_appName = appName;
    const bool actions = m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                       SLOT(onActionInvoked(uint, QString)));
    const bool closes = m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                      SLOT(onNotificationClosed(uint, uint)));
    if (!actions || !closes)
        return QStringLiteral("无法订阅通知服务的信号：") + m_bus.lastError().message();

    // Asked without waiting: a server that is started on demand must not hold up start-up.
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"))),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QStringList> reply = *w;
        // An error leaves m_bodyMarkup at true, so bodies go on being escaped, as they are before
        // the answer comes.
        if (!reply.isError())
            m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        w->deleteLater();
    });
    m_initialized = true;
    return std::nullopt;
}

void FreedesktopNotifier::show(const PendingNotification& notification)
{
    notify(notification, {});
}

void FreedesktopNotifier::showAgain(const PendingNotification& notification)
{
    notify(notification, {{QStringLiteral("suppress-sound"), true}});
}

void FreedesktopNotifier::notify(const PendingNotification& notification, const QVariantMap& hints)
{
    if (!m_initialized) {
        emit failed(QStringLiteral("通知服务尚未初始化"));
        return;
    }
    // The list alternates key and label, so a button's argument comes back as the action key in
    // onActionInvoked.
    QStringList actions{QString::fromLatin1(kDefaultAction), QStringLiteral("打开")};
    for (const ToastButton& button : notification.buttons)
        actions << button.argument << button.label;
    const QString body = m_bodyMarkup ? notification.body.toHtmlEscaped() : notification.body;

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // A server id recorded for this id asks the server to replace that notification; 0 asks for a
    // new one. The final -1 leaves the display time to the server.
    call << m_appName << m_serverIdById.value(notification.id, 0u) << QString() << notification.title << body << actions
         << hints << qint32(-1);

    const int id = notification.id;
    // The number marks this show as the newest for its id. If id 7 is first shown as request 1 and
    // again as request 2 before any reply, reply 1 finds 2 in m_inFlight and counts as stale.
    const quint64 request = ++m_requestCounter;
    m_inFlight.insert(id, request);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, request](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            // A failed older request must leave the entry of a newer one in place.
            if (m_inFlight.value(id) == request)
                m_inFlight.remove(id);
            emit failed(QStringLiteral("显示通知失败：") + reply.error().message());
            return;
        }
        const uint serverId = reply.value();
        const auto latest = m_inFlight.constFind(id);
        if (latest == m_inFlight.cend() || *latest != request) {
            // Cancelled or replaced while the server was answering.
            closeOnServer(serverId);
            return;
        }
        m_inFlight.erase(latest);
        // When the server answers with a different id, the old reverse entry goes, so a later
        // signal for the old id is not taken for this notification.
        if (const auto old = m_serverIdById.constFind(id); old != m_serverIdById.constEnd() && *old != serverId)
            m_idByServerId.remove(*old);
        m_serverIdById.insert(id, serverId);
        m_idByServerId.insert(serverId, id);
    });
}

void FreedesktopNotifier::close(int id)
{
    // Dropping the entry makes a reply still on its way stale, and its handler then closes what
    // the server has shown.
    m_inFlight.remove(id);
    const auto it = m_serverIdById.constFind(id);
    if (it == m_serverIdById.constEnd())
        return;
    const uint serverId = *it;
    m_serverIdById.remove(id);
    m_idByServerId.remove(serverId);
    closeOnServer(serverId);
}

void FreedesktopNotifier::closeAll()
{
    // An id in both lists is closed twice; the second call finds nothing left to do.
    QList<int> ids = m_inFlight.keys();
    ids += m_serverIdById.keys();
    for (const int id : std::as_const(ids))
        close(id);
}

void FreedesktopNotifier::withdrawAll()
{
    // A notification whose show the server has not answered yet has no id to close it by: its answer is
    // taken now, as this object may not live to hear it.
    const QList<QDBusPendingCallWatcher*> waiting = findChildren<QDBusPendingCallWatcher*>(Qt::FindDirectChildrenOnly);
    // waitForFinished also delivers the watcher's finished signal, so the handlers have recorded
    // their server ids before closeAll reads them.
    for (QDBusPendingCallWatcher* watcher : waiting)
        watcher->waitForFinished();
    closeAll();
}

void FreedesktopNotifier::closeOnServer(uint serverId)
{
    m_bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"))
                    << serverId);
}

void FreedesktopNotifier::onActionInvoked(uint serverId, const QString& actionKey)
{
    // The signal reaches every client of the server: only our own notifications count.
    const auto it = m_idByServerId.constFind(serverId);
    if (it == m_idByServerId.constEnd())
        return;
    // Copied, since a listener of activated may change the maps and invalidate the iterator.
    const int id = *it;
    emit activated(id, actionKey);
    // A pressed notification is done with, whether or not the server removes it by itself.
    if (m_serverIdById.value(id) == serverId) {
        // close takes out the reverse entry, so the server's own close signal is ignored and
        // closed is emitted once.
        close(id);
        emit closed(id);
    }
}

void FreedesktopNotifier::onNotificationClosed(uint serverId, uint)
{
    const auto it = m_idByServerId.constFind(serverId);
    if (it == m_idByServerId.constEnd())
        return;
    const int id = *it;
    m_idByServerId.erase(it);
    m_serverIdById.remove(id);
    emit closed(id);
}
