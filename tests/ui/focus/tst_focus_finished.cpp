/*
 * Takes a finished focus from its FocusFinish to the bar that showFocusFinished puts up, then
 * clicks the bar's button and follows the check-in to the fixture's service or to the offline
 * queue. The offer depends on three things together: a check-in target, recorded minutes and a
 * goal that can be checked now; without one of them a plain success bar appears. What a click
 * causes arrives later and is awaited with the QTRY macros, while a bar shown by a direct call is
 * read at once. The window rule is also tested alone, without a rig.
 */
#include "focus/focus_finished.h"
#include "focus_ui_rig.h"
#include "models/focus_finish.h"
#include "test_registry.h"

namespace {

// The defaults describe a finish that earns the offer, so a test changes just the part it is
// about. The message stays the same whatever minutes is; noOffer compares the bar with
// finish.message, not with a text built from the minutes.
FocusFinish finishFor(const QString& goalId, int minutes = 25, FocusTargetKind kind = FocusTargetKind::checkin)
{
    FocusFinish finish;
    finish.message = QStringLiteral("专注 25 分钟完成");
    finish.minutes = minutes;
    finish.target = FocusTarget(kind, goalId, QStringLiteral("Read"));
    return finish;
}

} // namespace

class FocusFinishedTest final : public QObject {
    Q_OBJECT

private slots:
    // A pomodoro for a goal due and open ends in the foreground: the 6 s offer, and its tap checks in.
    void offerChecksInOnline()
    {
        FocusUiRig r;
        const QString goalId = r.createGoal(QStringLiteral("Read"));
        r.timer.setFocusTarget(FocusTarget(FocusTargetKind::checkin, goalId, QStringLiteral("Read")));
        r.timer.onPhaseFinished = [&r](const FocusFinish& finish) { showFocusFinished(r.root.get(), finish); };
        r.timer.start();
        // 25 × 60 = 1500 s is the whole default focus, so the phase ends within this call and the
        // callback above shows the bar. The callback holds r by reference and must not outlive it.
        r.run(25 * 60);
        QTRY_VERIFY(r.bar());
        QVERIFY(r.barText().endsWith(QStringLiteral("。顺手给「Read」打个卡？")));
        // The bar must be longer than the offer sentence: the finish message has to stand in front
        // of it, not be replaced by it.
        QVERIFY(r.barText().size() > QStringLiteral("。顺手给「Read」打个卡？").size());
        QCOMPARE(r.barAction(), QStringLiteral("打卡"));
        QCOMPARE(r.bar()->request().durationMs, 6000);
        QCOMPARE(r.barKind(), BarIconKind::info);

        r.bar()->actionButton()->click();
        QTRY_COMPARE(r.barText(), QStringLiteral("「Read」已打卡，连续 1 天"));
        QCOMPARE(r.barKind(), BarIconKind::success);
        QVERIFY(r.checkins.goalById(goalId)->checkedToday);
        // Counts the requests at the service, so a click that sent the check-in twice would fail
        // here although the bar looks right.
        QCOMPARE(r.fixture.service().requests(QStringLiteral("/checkin/check")).size(), 1);
    }

    // Offline the check-in waits in the queue and the bar says so; the calling screen may be gone by then.
    void offerWhileOfflineQueues()
    {
        FocusUiRig r;
        const QString goalId = r.createGoal(QStringLiteral("Read"));
        auto* caller = new QLabel(r.root.get());
        showFocusFinished(caller, finishFor(goalId));
        QCOMPARE(r.barAction(), QStringLiteral("打卡"));
        // The widget that asked for the bar goes before the tap. The action must therefore not
        // reach back to it; the bar is found through the root.
        delete caller;
        // The service stops after the offer is up and before the tap, so it is the check-in itself
        // that meets the missing connection.
        r.fixture.stop();
        r.bar()->actionButton()->click();
        QTRY_COMPARE(r.barText(), QStringLiteral("没网，「Read」的打卡已记在本机，联网后自动补上"));
        QVERIFY(r.checkins.isPendingSync(goalId));
        QVERIFY(r.fixture.resume());
    }

    void checkFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("lead");
        QTest::addRow("service refuses") << 409 << true << QString();
        QTest::addRow("reply of the wrong shape") << 200 << false << QStringLiteral("打卡失败，");
    }
    // A refusal shows the service's own message in a warning bar; any other failure the error bar.
    void checkFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, warning);
        QFETCH(QString, lead);
        FocusUiRig r;
        const QString goalId = r.createGoal(QStringLiteral("Read"));
        showFocusFinished(r.root.get(), finishFor(goalId));
        // The 200 reply is valid JSON but its title is a number and its id is not text, so the
        // request succeeds and reading the goal fails. The 409 reply carries an error text, which
        // the warning bar must repeat word for word.
        if (status == 200)
            r.fixture.service().injectFaults(QStringLiteral("/checkin/check"), 1, InjectedFault::reply(200, QByteArray(R"({"goal":{"id":5,"title":7}})")));
        else
            r.fixture.service().injectFaults(
                QStringLiteral("/checkin/check"), 1,
                InjectedFault::reply(status, QByteArray(R"({"code":"already_checked","error":"今天已经打过卡了"})")));
        r.bar()->actionButton()->click();
        // The offer is itself an info bar, so waiting for any bar would end too early. A change of
        // kind marks the answer's arrival.
        QTRY_VERIFY(r.bar() && r.barKind() != BarIconKind::info);
        if (warning) {
            QCOMPARE(r.barKind(), BarIconKind::warning);
            QCOMPARE(r.barText(), QStringLiteral("今天已经打过卡了"));
        } else {
            QCOMPARE(r.barKind(), BarIconKind::error);
            QVERIFY2(r.barText().startsWith(lead), qPrintable(r.barText()));
        }
        // Both failures came from a service that did answer, so neither may be kept for a later
        // retry as the offline case is.
        QVERIFY(!r.checkins.isPendingSync(goalId));
    }

    void noOffer_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addRow("window still ahead") << "window";
        QTest::addRow("already checked") << "checked";
        QTest::addRow("goal deleted") << "unknown";
        QTest::addRow("nothing recorded") << "short";
        QTest::addRow("item target") << "item";
        QTest::addRow("break ended") << "break";
    }
    // Every other finish shows its message alone in a success bar.
    void noOffer()
    {
        QFETCH(QString, situation);
        FocusUiRig r;
        // At 17:30 a window of 18:00 to 20:00 is still half an hour away. The other rows create a
        // goal without a window, so the time of day cannot be what stops their offer.
        r.clock.set(FakeClock::at(2025, 3, 10, 17, 30));
        const QString goalId = situation == u"window" ? r.createGoal(QStringLiteral("Read"), 18 * 60, 20 * 60)
                                                       : r.createGoal(QStringLiteral("Read"));
        FocusFinish finish = finishFor(goalId);
        // Each branch spoils one condition of an otherwise good finish. The check has to be
        // complete before the bar is asked for, because the goal's state at that moment decides
        // about the offer.
        if (situation == u"checked")
            QVERIFY(runTask(r.checkins.check(goalId)).ok());
        else if (situation == u"unknown")
            finish.target->id = QStringLiteral("no-such-goal");
        else if (situation == u"short")
            finish.minutes = 0;
        else if (situation == u"item")
            finish.target->kind = FocusTargetKind::item;
        else if (situation == u"break")
            finish = FocusFinish{QStringLiteral("休息结束"), 0, std::nullopt};
        showFocusFinished(r.root.get(), finish);
        QCOMPARE(r.barText(), finish.message);
        QCOMPARE(r.barKind(), BarIconKind::success);
        QVERIFY(r.barAction().isEmpty());
    }

    // The window rule on its own: not yet open refuses, open, passed and none qualify.
    void canCheckNowFollowsTheWindow()
    {
        CheckinGoal goal;
        goal.startMinute = 18 * 60;
        goal.endMinute = 20 * 60;
        QVERIFY(!FocusFinishedOffer::_canCheckNow(goal, FakeClock::at(2025, 3, 10, 17, 30)));
        QVERIFY(FocusFinishedOffer::_canCheckNow(goal, FakeClock::at(2025, 3, 10, 18, 0)));
        QVERIFY(FocusFinishedOffer::_canCheckNow(goal, FakeClock::at(2025, 3, 10, 21, 0)));
        // 19:00 lies inside the window, so the refusal can come from scheduledToday alone.
        goal.scheduledToday = false;
        QVERIFY(!FocusFinishedOffer::_canCheckNow(goal, FakeClock::at(2025, 3, 10, 19, 0)));
    }
};

PLINDO_TEST(FocusFinishedTest)
#include "tst_focus_finished.moc"
