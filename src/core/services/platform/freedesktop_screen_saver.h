#pragma once

#include "screen_wake_lock.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class QDBusMessage;
class QDBusServiceWatcher;

// Holds the screen awake through the desktop's screen saver (org.freedesktop.ScreenSaver on the session
// bus): Inhibit while held, UnInhibit with the cookie on release. An inhibition lives only as long as the
// screen saver that granted it, so when that service goes away the cookie is forgotten, and while still
// held a screen saver that (re)appears is asked again. A cookie that arrives after the release, or twice,
// is handed straight back: no inhibition is ever left behind. The release at quit waits for the answer,
// since nothing runs after it.
class FreedesktopScreenSaver final : public QObject, public ScreenWakeLock {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FreedesktopScreenSaver)
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
    static constexpr std::chrono::milliseconds kQuitWait{1000};

    explicit FreedesktopScreenSaver(const QString& appName, QDBusConnection bus = QDBusConnection::sessionBus(),
                                    QObject* parent = nullptr);
    ~FreedesktopScreenSaver() override;

    void setHeld(bool held) override;
    bool held() const { return m_wanted; }
    // The inhibition in force, none while there is none.
    std::optional<uint> cookie() const { return m_cookie; }
    // Gives the inhibition back at once and waits for the answer (quit).
    void releaseNow();

signals:
    // The inhibition in force came or went.
    void cookieChanged();

private:
    void inhibit();
    void onInhibitReply(const QDBusMessage& reply);
    void onOwnerChanged(const QString& newOwner);
    void uninhibit(uint cookie, const QString& owner);
    void setCookie(std::optional<uint> cookie);

    QDBusConnection m_bus;
    QString m_appName;
    QDBusServiceWatcher* m_watcher = nullptr;
    // The unique bus name of the screen saver now, empty while there is none.
    QString m_owner;
    bool m_wanted = false;
    bool m_asking = false;
    std::optional<uint> m_cookie;
};
