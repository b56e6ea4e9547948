/*
 * Drives the SystemService screen hold count against a fake lock that records each call it gets.
 * The count and the installed lock are shared by the whole process, so cleanup() resets both after
 * each test.
 */
#include "services/platform/screen_wake_lock.h"
#include "services/platform/system_service.h"
#include "test_registry.h"

#include <QTest>

namespace {

struct RecordingLock final : ScreenWakeLock {
    QList<bool> calls;
    void setHeld(bool held) override { calls.append(held); }
};

} // namespace

// Keeping the screen on is counted: one asker letting go does not release another's hold.
class TstSystemService : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        SystemService::setScreenWakeLock(nullptr);
        // One release takes back one hold, so the loop clears however many a test left.
        while (SystemService::screenKeptOn())
            SystemService::keepScreenOn(false);
    }

    void holdsWhileAnyAskerDoes()
    {
        RecordingLock lock;
        SystemService::setScreenWakeLock(&lock);
        SystemService::keepScreenOn(false); // nothing held: no effect, and no debt either
        SystemService::keepScreenOn(true);
        SystemService::keepScreenOn(true);
        SystemService::keepScreenOn(false);
        QVERIFY(SystemService::screenKeptOn());
        // The count went 1, 2, 1, and the lock heard just the step from 0 to 1.
        QCOMPARE(lock.calls, QList<bool>{true});
        SystemService::keepScreenOn(false);
        QVERIFY(!SystemService::screenKeptOn());
        QCOMPARE(lock.calls, (QList<bool>{true, false}));
    }

    void lockInstalledLaterTakesOverTheHold()
    {
        SystemService::keepScreenOn(true);
        RecordingLock first;
        RecordingLock second;
        // A hold taken before any lock existed is passed on at install; a swap then releases the
        // old lock.
        SystemService::setScreenWakeLock(&first);
        SystemService::setScreenWakeLock(&second);
        QCOMPARE(first.calls, (QList<bool>{true, false}));
        QCOMPARE(second.calls, QList<bool>{true});
        SystemService::setScreenWakeLock(nullptr);
        QCOMPARE(second.calls, (QList<bool>{true, false}));
        SystemService::keepScreenOn(false);
        QCOMPARE(second.calls.size(), 2);
    }
};

PLINDO_TEST(TstSystemService)
#include "tst_system_service.moc"
