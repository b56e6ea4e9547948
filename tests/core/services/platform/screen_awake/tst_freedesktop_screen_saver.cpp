#include "fake_screen_saver.h"
#include "services/platform/freedesktop_screen_saver.h"
#include "test_registry.h"

#include <QTest>
#include <memory>

namespace {

std::unique_ptr<FreedesktopScreenSaver> makeLock()
{
    return std::make_unique<FreedesktopScreenSaver>(QStringLiteral("Plindo"));
}

} // namespace

// The screen is held awake through the screen saver on a private session bus, and never left held.
class TstFreedesktopScreenSaver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus"); }

    void holdsAndReleases()
    {
        FakeScreenSaver saver;
        saver.start();
        auto lock = makeLock();
        lock->setHeld(true);
        QTRY_VERIFY(lock->cookie().has_value());
        QCOMPARE(saver.peer().active, QSet<uint>{*lock->cookie()});
        lock->setHeld(true); // held already: nothing more is asked
        lock->setHeld(false);
        QVERIFY(!lock->cookie());
        QTRY_VERIFY(saver.peer().active.isEmpty());
        QCOMPARE(saver.peer().inhibits, 1);
    }

    void releasedBeforeTheAnswerCame()
    {
        FakeScreenSaver saver;
        saver.start();
        auto lock = makeLock();
        lock->setHeld(true);
        lock->setHeld(false);
        QTRY_COMPARE(saver.peer().uninhibits, 1);
        QVERIFY(saver.peer().active.isEmpty());
        QCOMPARE(saver.peer().inhibits, 1);
        QVERIFY(!lock->cookie());
        // Held again after that: one fresh inhibition.
        lock->setHeld(true);
        QTRY_VERIFY(lock->cookie().has_value());
        QCOMPARE(saver.peer().active.size(), 1);
    }

    void screenSaverGoesAndComesBack()
    {
        FakeScreenSaver saver;
        saver.start();
        auto lock = makeLock();
        lock->setHeld(true);
        QTRY_VERIFY(lock->cookie().has_value());
        saver.stop();
        QTRY_VERIFY(!lock->cookie());
        // A new screen saver knows nothing of the old cookie: it is asked afresh, once.
        saver.start();
        QTRY_VERIFY(lock->cookie().has_value());
        QCOMPARE(saver.peer(1).inhibits, 1);
        QCOMPARE(saver.peer(1).active, QSet<uint>{*lock->cookie()});
        lock->setHeld(false);
        QTRY_VERIFY(saver.peer(1).active.isEmpty());
        // Gone while released: nothing is asked when it returns.
        saver.stop();
        saver.start();
        QTest::qWait(200);
        QCOMPARE(saver.peer(2).inhibits, 0);
    }

    void screenSaverThatStartsLater()
    {
        FakeScreenSaver saver;
        auto lock = makeLock();
        lock->setHeld(true);
        QTest::qWait(100);
        QVERIFY(!lock->cookie());
        saver.start();
        QTRY_VERIFY(lock->cookie().has_value());
        QCOMPARE(saver.peer().active.size(), 1);
        QCOMPARE(saver.peer().inhibits, 1);
    }

    void givenBackAtQuit()
    {
        FakeScreenSaver saver;
        saver.start();
        auto lock = makeLock();
        lock->setHeld(true);
        QTRY_VERIFY(lock->cookie().has_value());
        // No event is run after the lock goes: the release must have been answered by then.
        lock.reset();
        QVERIFY(saver.peer().active.isEmpty());
        QCOMPARE(saver.peer().uninhibits, 1);
    }

    void withoutASessionBusNothingHappens()
    {
        auto lock = std::make_unique<FreedesktopScreenSaver>(
            QStringLiteral("Plindo"), QDBusConnection(QStringLiteral("no-such-connection")));
        lock->setHeld(true);
        QVERIFY(lock->held());
        QVERIFY(!lock->cookie());
        lock->setHeld(false);
    }
};

PLINDO_TEST(TstFreedesktopScreenSaver)
#include "tst_freedesktop_screen_saver.moc"
