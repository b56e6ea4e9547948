/*
 * Drives the notification service against a fake facility and a clock set by hand, then reads back
 * what reached the facility. Each test builds its own Fixture, so nothing carries over. Most call
 * init() first, then schedule or cancel through the service and look into facility->scheduled,
 * which is keyed by notification id, or into the recorded cancel calls. Errors go the other way: a
 * test sets one on the facility and expects it from lastError(). Taps also start at the facility
 * and come out of the service split into action, id and payload.
 */
#include "fake_clock.h"
#include "fakes/fake_notification_facility.h"
#include "services/platform/platform_notification_service.h"
#include "test_registry.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// The notification service over a facility that only records: scheduling, repeats, cancel and taps.
class TstPlatformNotificationService : public QObject {
    Q_OBJECT

    struct Fixture {
        // The clock stands at 9:00 on 7 March 2025; the fixed dates in the tests count as past or
        // future against that.
        FakeClock clock{FakeClock::at(2025, 3, 7, 9, 0)};
        // The service takes ownership through the unique_ptr, and this raw pointer is for looking
        // inside. Members are initialised in the order declared, so it must stay above service.
        FakeNotificationFacility* facility = new FakeNotificationFacility;
        PlatformNotificationService service{std::unique_ptr<NotificationFacility>(facility)};
    };

    // The first occurrence keeps the id itself; the six after it get ids derived from it by
    // occurrenceId.
    static QSet<int> sevenIds(int id)
    {
        QSet<int> ids{id};
        for (int i = 1; i <= 6; ++i)
            ids.insert(NotificationService::occurrenceId(id, i));
        return ids;
    }

private slots:
    void initHandsOverTheApplicationIdentity()
    {
        Fixture f;
        // Health reads as good before init(), so the false in the next test comes from the failed
        // attempt, not from a service that has yet to start.
        QCOMPARE(f.service.checkHealth(), (ReminderHealth{true, true, true}));
        f.service.init();
        QVERIFY(f.service.isReady());
        QCOMPARE(f.facility->settings.appName, QStringLiteral("Plindo"));
        QCOMPARE(f.facility->settings.appUserModelId, QStringLiteral("Norvane.App"));
        // Lower-case hex in groups of 8-4-4-4-12, without the braces QUuid puts around its default
        // text.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(f.facility->settings.activatorId)
                    .hasMatch());
    }

    void failedInitLeavesEverythingOff()
    {
        Fixture f;
        // Has to be set before init(), which is the call that meets it.
        f.facility->initError = QStringLiteral("no bus");
        f.service.init();
        QCOMPARE(f.service.checkHealth(), (ReminderHealth{false, true, true}));
        QVERIFY(!f.service.schedule(1, "t", "b", f.clock.now().addSecs(60), "today"));
        QVERIFY(!f.service.scheduleDaily(2, "t", "b", f.clock.now().addSecs(60), "today"));
        // After a failed init() cancels must not reach the facility either, and none of these
        // refused calls may leave an error behind.
        f.service.cancel(1);
        f.service.cancelAll();
        QVERIFY(f.facility->scheduled.isEmpty());
        QVERIFY(f.facility->cancelCalls.isEmpty());
        QCOMPARE(f.facility->cancelAllCalls, 0);
        QCOMPARE(f.service.lastError(), std::nullopt);
    }

    void scheduleBuildsTheToast()
    {
        Fixture f;
        f.service.init();
        const int id = NotificationService::idFor(u"dl:a1");
        const DateTime at = FakeClock::at(2025, 3, 7, 18, 30);
        QVERIFY(f.service.schedule(id, "交报告", "今天 18:30 截止", at, "item:a1", NotificationService::itemActions()));

        const PendingNotification toast = f.facility->scheduled.value(id);
        QCOMPARE(toast.title, QStringLiteral("交报告"));
        QCOMPARE(toast.body, QStringLiteral("今天 18:30 截止"));
        QCOMPARE(toast.launchArgument, QStringLiteral("item:a1"));
        QCOMPARE(toast.at, at);
        QVERIFY(toast.at.isUtc());
        // A button's argument is act:, the action, the id and the payload, parted by bars. With
        // the id and payload inside, one string is enough to tell which notification was pressed
        // and what it was about.
        const QList<ToastButton> buttons{{"完成", QStringLiteral("act:done|%1|item:a1").arg(id)},
                                         {"改到明天", QStringLiteral("act:tomorrow|%1|item:a1").arg(id)}};
        QCOMPARE(toast.buttons, buttons);
    }

    void pastTimesAreRefusedQuietly()
    {
        Fixture f;
        f.service.init();
        // An error is planted first, so the end of the test can show that refusing a past time
        // neither clears nor replaces it.
        f.facility->scheduleError = QStringLiteral("earlier failure");
        QVERIFY(!f.service.schedule(1, "t", "b", f.clock.now().addSecs(60), "today"));
        f.facility->scheduleError.reset();
        QVERIFY(!f.service.schedule(1, "t", "b", f.clock.now().addSecs(-1), "today"));
        // The present moment is refused too: a time has to be strictly later than the clock.
        QVERIFY(!f.service.schedule(1, "t", "b", f.clock.now(), "today"));
        QVERIFY(f.facility->scheduled.isEmpty());
        QCOMPARE(f.service.lastError(), QStringLiteral("earlier failure"));
    }

    void failureIsRecordedUntilTheNextSuccess()
    {
        Fixture f;
        f.service.init();
        QSignalSpy changed(&f.service, &NotificationService::lastErrorChanged);
        f.facility->scheduleError = QStringLiteral("磁盘已满");
        QVERIFY(!f.service.schedule(1, "t", "b", f.clock.now().addSecs(60), "today"));
        QCOMPARE(f.service.lastError(), QStringLiteral("磁盘已满"));
        QCOMPARE(changed.count(), 1);

        f.facility->scheduleError.reset();
        // A success under another id clears the error: it belongs to the service as a whole, not
        // to one notification. Clearing it emits the signal as well, hence a count of 2.
        QVERIFY(f.service.schedule(2, "t", "b", f.clock.now().addSecs(60), "today"));
        QCOMPARE(f.service.lastError(), std::nullopt);
        QCOMPARE(changed.count(), 2);

        // A notification that could not be shown when due counts as a failure too.
        f.facility->failDelivery(QStringLiteral("没有通知服务"));
        QCOMPARE(f.service.lastError(), QStringLiteral("没有通知服务"));
    }

    void dailyFromTomorrowGivesSevenAndCancelRemovesThem()
    {
        Fixture f;
        f.service.init();
        const int id = NotificationService::idFor(u"daily-digest");
        QVERIFY(f.service.scheduleDaily(id, "今日", "看看今天", FakeClock::at(2025, 3, 8, 8, 0), "today"));
        QCOMPARE(QSet<int>(f.facility->scheduled.keyBegin(), f.facility->scheduled.keyEnd()), sevenIds(id));
        // Occurrence 6 falls six days after the first: 8 March + 6 = 14 March, at the same hour.
        QCOMPARE(f.facility->scheduled.value(NotificationService::occurrenceId(id, 6)).at,
                 FakeClock::at(2025, 3, 14, 8, 0));
        QVERIFY(f.facility->scheduled.value(id).buttons.isEmpty());

        // The base id is enough to remove the whole series; the caller need not know the derived
        // ids.
        f.service.cancel(id);
        QVERIFY(f.facility->scheduled.isEmpty());
    }

    void dailyStartingEarlierTodaySkipsThePastOccurrence()
    {
        Fixture f;
        f.service.init();
        const int id = 4242;
        // 8:00 today is an hour ago, so occurrence 0 is left out and not made up at the end: six
        // remain, and the base id is not among them.
        QVERIFY(f.service.scheduleDaily(id, "t", "b", FakeClock::at(2025, 3, 7, 8, 0), "today"));
        QCOMPARE(f.facility->scheduled.size(), 6);
        QVERIFY(!f.facility->scheduled.contains(id));
        // The map is ordered by id, not by time, so the earliest has to be searched for.
        DateTime earliest = f.facility->scheduled.first().at;
        for (const PendingNotification& n : std::as_const(f.facility->scheduled))
            earliest = std::min(earliest, n.at);
        QCOMPARE(earliest, FakeClock::at(2025, 3, 8, 8, 0));
    }

    void weeklyGivesFourAWeekApart()
    {
        Fixture f;
        f.service.init();
        QVERIFY(f.service.scheduleWeekly(77, "计划体检", "b", FakeClock::at(2025, 3, 9, 20, 0), "plan:p"));
        QCOMPARE(f.facility->scheduled.size(), 4);
        // Occurrence 3 is three weeks on: 9 March + 21 days = 30 March.
        QCOMPARE(f.facility->scheduled.value(NotificationService::occurrenceId(77, 3)).at,
                 FakeClock::at(2025, 3, 30, 20, 0));
    }

    void recurringReportsAFailureButTriesEveryOccurrence()
    {
        Fixture f;
        f.service.init();
        f.facility->scheduleError = QStringLiteral("refused");
        QVERIFY(!f.service.scheduleDaily(5, "t", "b", FakeClock::at(2025, 3, 8, 8, 0), "today"));
        QVERIFY(f.service.lastError().has_value());
        // All skipped is still a success.
        f.facility->scheduleError.reset();
        // The four dates are 1, 8, 15 and 22 January, all before the clock. Unlike schedule(),
        // which returns false for a past time, a series with nothing left to schedule returns
        // true.
        QVERIFY(f.service.scheduleWeekly(6, "t", "b", FakeClock::at(2025, 1, 1, 8, 0), "today"));
        QVERIFY(f.facility->scheduled.isEmpty());
    }

    void oneFailingCancelDoesNotStopTheOthers()
    {
        Fixture f;
        f.service.init();
        const int id = 900;
        QVERIFY(f.service.scheduleDaily(id, "t", "b", FakeClock::at(2025, 3, 8, 8, 0), "today"));
        // The first id and one from the middle fail. All seven must still be asked for, and
        // exactly these two stay scheduled.
        f.facility->failingCancelIds = {id, NotificationService::occurrenceId(id, 2)};
        f.service.cancel(id);
        QCOMPARE(f.facility->cancelCalls.size(), 7);
        QCOMPARE(QSet<int>(f.facility->scheduled.keyBegin(), f.facility->scheduled.keyEnd()),
                 QSet<int>({id, NotificationService::occurrenceId(id, 2)}));
    }

    void tapsReachTheCallbackNormalised()
    {
        Fixture f;
        f.service.init();
        QList<NotificationResponse> taps;
        // The callback receives payload, action, id, while NotificationResponse is filled as
        // action, id, payload; mind the order when changing either.
        f.service.onNotificationTap = [&](const auto& payload, const auto& action, auto id) {
            taps.append({action, id, payload});
        };
        // The payload holds a bar of its own. Only the first two bars part the fields, giving
        // tomorrow, 123 and item:a|b.
        const QString press = QStringLiteral("act:tomorrow|123|item:a|b");
        f.facility->respond({press, std::nullopt, press});
        // Without the act: prefix the text is a click on the body: the action handed over by the
        // facility is dropped and the payload stays whole.
        f.facility->respond({QStringLiteral("item:a|b"), std::nullopt, QStringLiteral("item:a|b")});
        QCOMPARE(taps.size(), 2);
        QCOMPARE(taps[0], (NotificationResponse{"tomorrow", 123, "item:a|b"}));
        QCOMPARE(taps[1], (NotificationResponse{std::nullopt, std::nullopt, "item:a|b"}));

        f.service.onNotificationTap = nullptr;
        f.facility->respond({press, std::nullopt, press}); // dropped, no crash
        QCOMPARE(taps.size(), 2);
    }

    void launchClickIsKeptNormalised()
    {
        Fixture f;
        const QString press = QStringLiteral("act:done|55|item:z");
        // The launch click must be in place before init(), after which the service holds it in its
        // launch fields, split like a tap.
        f.facility->launch = NotificationResponse{press, std::nullopt, press};
        f.service.init();
        QCOMPARE(f.service.launchPayload, QStringLiteral("item:z"));
        QCOMPARE(f.service.launchActionId, QStringLiteral("done"));
        QCOMPARE(f.service.launchNotificationId, 55);
    }

    void focusNotificationsUseTheFixedIds()
    {
        Fixture f;
        f.service.init();
        QVERIFY(f.service.scheduleFocusFinish("专注结束", "休息一下", f.clock.now().addSecs(1500)));
        QCOMPARE(f.facility->scheduled.value(970001).launchArgument, QStringLiteral("focus"));
        // The live notification is refused here, yet cancelling it still sends 970002 to the
        // facility, as the last check shows.
        QVERIFY(!f.service.showFocusLive("专注中", "b", f.clock.now().addSecs(60)));
        f.service.cancelFocusFinish();
        f.service.cancelFocusLive();
        QVERIFY(f.facility->scheduled.isEmpty());
        QVERIFY(f.facility->cancelCalls.contains(970002));
    }
};

// The class has Q_OBJECT inside a .cpp, so the moc output has to be included in this same file,
// after the class.
PLINDO_TEST(TstPlatformNotificationService)
#include "tst_platform_notification_service.moc"
