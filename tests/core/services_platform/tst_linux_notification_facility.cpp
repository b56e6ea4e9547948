/*
 * Tests the desktop notification facility against a fake clock, a fake presenter and an in-memory
 * store. initialize() loads what the store holds; schedule() and cancel() change the pending set,
 * which is saved later from the event loop or at once by flush(). Due entries go to the presenter,
 * and accepted presses come back as responded signals. Two facilities made one after the other on
 * the same store stand for a restart.
 */
#include "fake_clock.h"
#include "fakes/fake_notification_presenter.h"
#include "fakes/memory_prefs_store.h"
#include "services/linux_notification_facility.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

// The desktop facility: keeps what is pending across a restart, shows what falls due and turns the
// presenter's clicks into the facility's argument form.
class TstLinuxNotificationFacility : public QObject {
    Q_OBJECT

    struct Fixture {
        // The presenter member is declared before facility and so is initialised first; swapping
        // the two would pass on an uninitialised pointer. The unique_ptr hands over ownership, so
        // presenter must not be deleted here.
        explicit Fixture(MemoryPrefsStore& prefs) : facility(prefs, std::unique_ptr<NotificationPresenter>(presenter))
        {
        }
        FakeNotificationPresenter* presenter = new FakeNotificationPresenter;
        LinuxNotificationFacility facility;
    };

    // The body carries & and <b>, so comparing whole entries also shows that such text is kept as
    // written.
    static PendingNotification reminder(int id, const DateTime& when)
    {
        PendingNotification n;
        n.id = id;
        n.title = QStringLiteral("交报告");
        n.body = QStringLiteral("今天 18:30 截止 & <b>别忘</b>");
        n.at = when.toUtc();
        n.launchArgument = QStringLiteral("item:a|1");
        n.buttons = {{"完成", QStringLiteral("act:done|%1|item:a|1").arg(id)},
                     {"改到明天", QStringLiteral("act:tomorrow|%1|item:a|1").arg(id)}};
        return n;
    }

private slots:
    void pendingSurviveARestart()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        {
            Fixture f(prefs);
            QCOMPARE(f.facility.initialize({"Plindo", {}, {}}), std::nullopt);
            QCOMPARE(f.presenter->appName, QStringLiteral("Plindo"));
            QCOMPARE(f.facility.schedule(reminder(1, clock.now().addSecs(3600))), std::nullopt);
            QCOMPARE(f.facility.schedule(reminder(2, clock.now().addSecs(7200))), std::nullopt);
            QCOMPARE(f.facility.cancel(2), std::nullopt);
            // Saved on the next turn of the event loop.
            QTRY_VERIFY(prefs.contains(PendingNotificationStore::kKey));
        }
        Fixture again(prefs);
        // Construction alone loads nothing; the entries appear with initialize(). Reminder 2 was
        // cancelled before the save, and the unmoved clock lets reminder 1 be rebuilt with the
        // same time.
        QVERIFY(again.facility.scheduler().pending().isEmpty());
        QCOMPARE(again.facility.initialize({"Plindo", {}, {}}), std::nullopt);
        QCOMPARE(again.facility.scheduler().pending(),
                 QList<PendingNotification>{reminder(1, clock.now().addSecs(3600))});
    }

    void onRestartOnlyRecentlyMissedOnesAreShown()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        // At 9:00 these are 10 minutes late, 3 hours late and 10 minutes ahead. The first is
        // shown, the second is dropped unshown and the third stays pending, so the limit for late
        // showing lies between 10 minutes and 3 hours.
        PendingNotificationStore(prefs).save({reminder(1, clock.now().addSecs(-10 * 60)),
                                              reminder(2, clock.now().addSecs(-3 * 3600)),
                                              reminder(3, clock.now().addSecs(600))});
        Fixture f(prefs);
        QCOMPARE(f.facility.initialize({"Plindo", {}, {}}), std::nullopt);
        QTRY_COMPARE(f.presenter->shown.size(), 1);
        QCOMPARE(f.presenter->shown.first().id, 1);
        QCOMPARE(f.facility.scheduler().pending().size(), 1);
        f.facility.flush();
        QCOMPARE(PendingNotificationStore(prefs).load().size(), 1);
    }

    void clicksComeBackInTheArgumentForm()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        Fixture f(prefs);
        QVERIFY(!f.facility.initialize({"Plindo", {}, {}}));
        QSignalSpy responded(&f.facility, &NotificationFacility::responded);
        QVERIFY(!f.facility.schedule(reminder(5, clock.now().addSecs(30))));
        clock.advanceSecs(31);
        // The clock is one second past the due time of 9:00:30. The check is called directly, so
        // the test does not wait for a timer.
        f.facility.scheduler().checkDue();
        QCOMPARE(f.presenter->shown, QList<PendingNotification>{reminder(5, FakeClock::at(2025, 3, 7, 9, 0, 30))});

        f.presenter->press(5, QStringLiteral("act:tomorrow|5|item:a|1"));
        // A press on the body arrives as default and is answered with the launch argument,
        // item:a|1. An argument matching no button and an unknown id give no signal, so four
        // presses make two responses.
        f.presenter->press(5, QStringLiteral("default"));
        f.presenter->press(5, QStringLiteral("act:forged|5|item:zzz")); // not one of its buttons
        f.presenter->press(6, QStringLiteral("default"));               // not one of ours
        QCOMPARE(responded.count(), 2);
        const auto press = responded.at(0).at(0).value<NotificationResponse>();
        QCOMPARE(press, (NotificationResponse{"act:tomorrow|5|item:a|1", std::nullopt, "act:tomorrow|5|item:a|1"}));
        const auto body = responded.at(1).at(0).value<NotificationResponse>();
        QCOMPARE(body, (NotificationResponse{"item:a|1", std::nullopt, "item:a|1"}));

        // Cancelling a shown notification takes it off the desktop; once closed it no longer answers.
        QVERIFY(!f.facility.cancel(5));
        QCOMPARE(f.presenter->closedIds, QList<int>{5});
        f.presenter->press(5, QStringLiteral("default"));
        QCOMPARE(responded.count(), 2);
    }

    void refusals()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        {
            Fixture f(prefs);
            f.presenter->initError = QStringLiteral("无法连接到会话总线");
            QCOMPARE(f.facility.initialize({"Plindo", {}, {}}), QStringLiteral("无法连接到会话总线"));
            // After a failed start schedule() refuses too, so the caller learns that the reminder
            // was not taken.
            QVERIFY(f.facility.schedule(reminder(1, clock.now().addSecs(60))).has_value());
        }
        Fixture f(prefs);
        QVERIFY(!f.facility.initialize({"Plindo", {}, {}}));
        PendingNotification crowded = reminder(1, clock.now().addSecs(60));
        // Two buttons from reminder() and four more make six, which is refused; a refusal must
        // leave nothing pending.
        for (int i = 0; i < 4; ++i)
            crowded.buttons.append(ToastButton{"x", "act:x|1|p"});
        QVERIFY(f.facility.schedule(crowded).has_value());
        QVERIFY(f.facility.scheduler().pending().isEmpty());
    }

    void unreadableStoredTextGivesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kept");
        QTest::addRow("not json") << "{[" << 0;
        QTest::addRow("object") << "{}" << 0;
        // 1 is no object, -3 and 2.5 are not accepted as ids, and soon is no time; only entry 9
        // passes. One bad entry must not cost the good ones.
        QTest::addRow("bad entries skipped")
            << R"([1, {"id": -3, "at": "2025-03-07T02:00:00Z"}, {"id": 4, "at": "soon"},
                  {"id": 2.5, "at": "2025-03-07T02:00:00Z"}, {"id": 9, "at": "2025-03-07T02:00:00Z", "title": "ok"}])"
            << 1;
    }
    void unreadableStoredTextGivesNothing()
    {
        QFETCH(QString, text);
        QFETCH(int, kept);
        QCOMPARE(PendingNotificationStore::decode(text).size(), kept);
    }
};

PLINDO_TEST(TstLinuxNotificationFacility)
#include "tst_linux_notification_facility.moc"
