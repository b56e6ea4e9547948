/*
 * Checks that the pin and the mini mode agree in what the service reports, what the fake window
 * was told and what the prefs store holds. The tests drive the service through a Fixture, then
 * read the window's fields and, where it matters, the store and the number of changed signals.
 * Failures come from naming a window call in `failing` or from setting `failWrites`. A refused
 * window call keeps the old state, except on leaving mini, while a failed store write does not
 * undo the pin.
 */
#include "fakes/fake_window_control.h"
#include "fakes/memory_prefs_store.h"
#include "services/platform/window_service.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

// The pin and the mini window over a window that only records what was done to it.
class TstWindowService : public QObject {
    Q_OBJECT

    struct Fixture {
        // The service takes ownership of the window, so the raw `window` pointer is good only
        // while the service lives. The window is handed over before init(), so a stored pin
        // already shows on it when construction ends.
        explicit Fixture(MemoryPrefsStore& prefs) : service(prefs)
        {
            service.setControl(std::unique_ptr<WindowControl>(window));
            service.init();
        }
        FakeWindowControl* window = new FakeWindowControl;
        WindowService service;
    };

private slots:
    void pinSurvivesARestart()
    {
        MemoryPrefsStore prefs;
        {
            // This scope ends the first service before the second starts on the same prefs, so the
            // pin can only come back through the store.
            Fixture f(prefs);
            QVERIFY(!f.service.alwaysOnTop());
            QVERIFY(!f.window->onTop);
            f.service.toggle();
            QVERIFY(f.service.alwaysOnTop());
            QVERIFY(f.window->onTop);
        }
        Fixture again(prefs);
        QVERIFY(again.service.alwaysOnTop());
        QVERIFY(again.window->onTop);
        again.service.setAlwaysOnTop(false);
        // Unpinning stores an explicit false; an absent key would read as no value and fail here.
        QCOMPARE(prefs.boolean(WindowService::kPinKey), false);
    }

    void settingTheSameValueDoesNothing()
    {
        MemoryPrefsStore prefs;
        Fixture f(prefs);
        QSignalSpy changed(&f.service, &WindowService::changed);
        // Drops the calls recorded while the fixture was built, so that only the setter's own
        // would show.
        f.window->calls.clear();
        f.service.setAlwaysOnTop(false);
        QCOMPARE(changed.count(), 0);
        QVERIFY(f.window->calls.isEmpty());
        QVERIFY(!prefs.contains(WindowService::kPinKey));
    }

    void aRefusedPinKeepsTheOldValue()
    {
        MemoryPrefsStore prefs;
        Fixture f(prefs);
        QSignalSpy changed(&f.service, &WindowService::changed);
        f.window->failing = {"setAlwaysOnTop"};
        f.service.setAlwaysOnTop(true);
        QVERIFY(!f.service.alwaysOnTop());
        QVERIFY(!prefs.contains(WindowService::kPinKey));
        QCOMPARE(changed.count(), 0);
    }

    void aPinThatCannotBeStoredStillShows()
    {
        MemoryPrefsStore prefs;
        Fixture f(prefs);
        QSignalSpy changed(&f.service, &WindowService::changed);
        prefs.failWrites = true;
        f.service.setAlwaysOnTop(true);
        QVERIFY(f.window->onTop);
        QVERIFY(f.service.alwaysOnTop());
        QCOMPARE(changed.count(), 1);
    }

    void miniAndBack_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("maximized");
        QTest::addRow("normal, unpinned") << false << false;
        QTest::addRow("normal, pinned") << true << false;
        QTest::addRow("maximised, unpinned") << false << true;
        QTest::addRow("maximised, pinned") << true << true;
    }
    void miniAndBack()
    {
        QFETCH(bool, pinned);
        QFETCH(bool, maximized);
        MemoryPrefsStore prefs;
        Fixture f(prefs);
        // For the unpinned rows this changes nothing and stores no key, hence the value_or(false)
        // when the store is read below.
        f.service.setAlwaysOnTop(pinned);
        f.window->size = QSize(1100, 700);
        f.window->position = QPoint(40, 30);
        f.window->maximized = maximized;

        f.service.enterMini();
        QVERIFY(f.service.isMini());
        QCOMPARE(f.window->size, QSize(280, 168));
        QVERIFY(f.window->onTop);
        QVERIFY(!f.window->maximized);
        QCOMPARE(f.service.alwaysOnTop(), pinned); // the choice itself is untouched
        QCOMPARE(prefs.boolean(WindowService::kPinKey).value_or(false), pinned);

        // Moved while mini, then a second enterMini: the full-size values are not overwritten.
        f.window->position = QPoint(900, 500);
        f.service.enterMini();

        // Created after both enterMini() calls, so the count of 1 belongs to exitMini() alone.
        QSignalSpy changed(&f.service, &WindowService::changed);
        f.service.exitMini();
        QVERIFY(!f.service.isMini());
        QCOMPARE(changed.count(), 1);
        // Mini mode put the window on top in each row, so leaving it has to take an unpinned
        // window down again.
        QCOMPARE(f.window->onTop, pinned);
        QCOMPARE(f.window->maximized, maximized);
        if (!maximized)
            QCOMPARE(f.window->size, QSize(1100, 700));
        QCOMPARE(f.window->position, QPoint(40, 30));
    }

    void failuresLeaveTheModeAsItWas()
    {
        MemoryPrefsStore prefs;
        Fixture f(prefs);
        f.window->failing = {"setSize"};
        f.service.enterMini();
        QVERIFY(!f.service.isMini());

        f.window->failing.clear();
        f.service.enterMini();
        QVERIFY(f.service.isMini());
        f.window->failing = {"setAlwaysOnTop"};
        f.service.exitMini();
        QVERIFY(!f.service.isMini()); // cleared first, whatever the window does
    }

    void withoutAWindowNothingBreaks()
    {
        MemoryPrefsStore prefs;
        // Even with true stored, the service ends up reporting unpinned after calls that have no
        // window to act on.
        prefs.setBool(WindowService::kPinKey, true);
        WindowService service(prefs);
        service.init();
        service.toggle();
        service.enterMini();
        service.exitMini();
        QVERIFY(!service.isMini());
        QVERIFY(!service.alwaysOnTop());
    }
};

PLINDO_TEST(TstWindowService)
#include "tst_window_service.moc"
