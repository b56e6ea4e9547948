#include "freedesktop_screen_saver.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcScreenSaver, "plindo.screensaver")

const QString kScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kReason = QStringLiteral("专注中");

} // namespace

FreedesktopScreenSaver::FreedesktopScreenSaver(const QString& appName, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_appName(appName)
{
    if (!m_bus.isConnected())
        return;
    m_watcher = new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { onOwnerChanged(newOwner); });
    if (QDBusConnectionInterface* bus = m_bus.interface()) {
        const QDBusReply<QString> owner = bus->serviceOwner(kService);
        if (owner.isValid())
            m_owner = owner.value();
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &FreedesktopScreenSaver::releaseNow);
}

FreedesktopScreenSaver::~FreedesktopScreenSaver()
{
    releaseNow();
}

void FreedesktopScreenSaver::setHeld(bool held)
{
    if (held == m_wanted)
        return;
    m_wanted = held;
    if (held) {
        inhibit();
        return;
    }
    // A request on its way is answered into onInhibitReply, which hands the cookie back.
    if (m_cookie) {
        const uint cookie = *m_cookie;
        setCookie(std::nullopt);
        uninhibit(cookie, m_owner);
    }
}

void FreedesktopScreenSaver::inhibit()
{
    if (!m_bus.isConnected() || m_asking || m_cookie)
        return;
    m_asking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenSaverInterface, QStringLiteral("Inhibit"));
    call << m_appName << kReason;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        onInhibitReply(w->reply());
    });
}

void FreedesktopScreenSaver::onInhibitReply(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // No screen saver (or it refused): if one turns up while still held, it is asked then. A second
        // request this lets through at worst brings a second cookie, which goes straight back.
        m_asking = false;
        qCDebug(lcScreenSaver).noquote() << QStringLiteral("屏幕常亮请求失败：") + reply.errorMessage();
        return;
    }
    const QString sender = reply.service();
    // Granted by a screen saver that has gone since: that inhibition went with it.
    if (sender != m_owner)
        return;
    m_asking = false;
    const QList<QVariant> args = reply.arguments();
    if (args.isEmpty() || !args.first().canConvert<uint>())
        return;
    const uint cookie = args.first().toUInt();
    if (!m_wanted || m_cookie) {
        uninhibit(cookie, sender);
        return;
    }
    setCookie(cookie);
}

void FreedesktopScreenSaver::onOwnerChanged(const QString& newOwner)
{
    // Cookies belong to the screen saver that gave them; a new one knows none of them.
    m_owner = newOwner;
    m_asking = false;
    setCookie(std::nullopt);
    if (m_wanted && !newOwner.isEmpty())
        inhibit();
}

void FreedesktopScreenSaver::uninhibit(uint cookie, const QString& owner)
{
    if (!m_bus.isConnected() || owner.isEmpty())
        return;
    // Sent to the very screen saver that gave the cookie, never to a successor under the same name.
    QDBusMessage call = QDBusMessage::createMethodCall(owner, kPath, kScreenSaverInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    m_bus.asyncCall(call);
}

void FreedesktopScreenSaver::releaseNow()
{
    m_wanted = false;
    if (!m_cookie || !m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(m_owner, kPath, kScreenSaverInterface, QStringLiteral("UnInhibit"));
    call << *m_cookie;
    setCookie(std::nullopt);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(kQuitWait.count()));
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCDebug(lcScreenSaver).noquote() << QStringLiteral("屏幕常亮释放失败：") + reply.errorMessage();
}

void FreedesktopScreenSaver::setCookie(std::optional<uint> cookie)
{
    if (cookie == m_cookie)
        return;
    m_cookie = cookie;
    emit cookieChanged();
}
