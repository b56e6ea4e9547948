#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QThread>

// A stand-in for the desktop's screen saver on the session bus, on a thread and a bus connection of its
// own, so the client's blocking calls are answered as a separate process would answer them. Each start
// is a new peer under the well-known name, with cookies counted from 1 again; stop takes it off the bus.
class FakeScreenSaver final : public QObject {
    Q_OBJECT
public:
    struct Peer {
        int inhibits = 0;
        int uninhibits = 0;
        QSet<uint> active;
    };

    FakeScreenSaver();
    ~FakeScreenSaver() override;

    void start();
    void stop();
    // What the peer of that start (0 the first) was asked; the newest when -1.
    Peer peer(int index = -1) const;
    int peers() const;

    // Called on the fake's thread by its bus object.
    uint inhibit();
    void uninhibit(uint cookie);

private:
    void startHere();
    void stopHere();

    QThread m_thread;
    QObject* m_home = nullptr; // lives on m_thread
    QObject* m_object = nullptr;
    QString m_connection;
    mutable QMutex m_mutex;
    QList<Peer> m_peers;
    uint m_next = 0;
};
