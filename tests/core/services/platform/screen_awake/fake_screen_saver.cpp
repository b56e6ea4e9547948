/*
 * Answers the session bus's ScreenSaver calls on m_thread and records them per start, for a test
 * to read from its own thread. start, stop and the destructor block until m_thread has done the
 * work, so calling them on m_thread itself would deadlock. m_mutex guards the records, which bus
 * calls change while the test reads.
 */
#include "fake_screen_saver.h"

#include <QDBusConnectionInterface>
#include <QMetaObject>

namespace {

class SaverObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit SaverObject(FakeScreenSaver* fake) : m_fake(fake) {}

public slots:
    uint Inhibit(const QString&, const QString&) { return m_fake->inhibit(); }
    void UnInhibit(uint cookie) { m_fake->uninhibit(cookie); }

private:
    FakeScreenSaver* m_fake;
};

} // namespace

FakeScreenSaver::FakeScreenSaver()
{
    m_thread.start();
    m_home = new QObject;
    // invokeMethod runs its functor on the context object's thread, so this move is what puts
    // startHere and stopHere on m_thread.
    m_home->moveToThread(&m_thread);
}

FakeScreenSaver::~FakeScreenSaver()
{
    stop();
    // Must come before quit: without a running event loop the blocking call would never return.
    QMetaObject::invokeMethod(m_home, [this] { delete m_home; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void FakeScreenSaver::start()
{
    QMetaObject::invokeMethod(m_home, [this] { startHere(); }, Qt::BlockingQueuedConnection);
}

void FakeScreenSaver::stop()
{
    QMetaObject::invokeMethod(m_home, [this] { stopHere(); }, Qt::BlockingQueuedConnection);
}

void FakeScreenSaver::startHere()
{
    if (m_object)
        return;
    {
        QMutexLocker lock(&m_mutex);
        // Appended before the object is registered, so inhibit and uninhibit find a last peer.
        m_peers.append(Peer{});
        m_next = 0;
        m_connection = QStringLiteral("fake-screen-saver-%1").arg(m_peers.size());
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connection);
    m_object = new SaverObject(this);
    bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), m_object, QDBusConnection::ExportAllSlots);
    bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

void FakeScreenSaver::stopHere()
{
    if (!m_object)
        return;
    QDBusConnection::disconnectFromBus(m_connection);
    delete m_object;
    m_object = nullptr;
}

FakeScreenSaver::Peer FakeScreenSaver::peer(int index) const
{
    QMutexLocker lock(&m_mutex);
    if (m_peers.isEmpty())
        return {};
    // With two peers, -1 reads index 1; an index past the end gives an empty Peer.
    return m_peers.value(index < 0 ? m_peers.size() - 1 : index);
}

int FakeScreenSaver::peers() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_peers.size());
}

uint FakeScreenSaver::inhibit()
{
    QMutexLocker lock(&m_mutex);
    Peer& peer = m_peers.last();
    ++peer.inhibits;
    peer.active.insert(++m_next);
    return m_next;
}

void FakeScreenSaver::uninhibit(uint cookie)
{
    QMutexLocker lock(&m_mutex);
    Peer& peer = m_peers.last();
    ++peer.uninhibits;
    peer.active.remove(cookie);
}

#include "fake_screen_saver.moc"
