/*
 * Drives the focus timer through focus phases, breaks, countdowns and stopwatch runs on a
 * hand-moved clock, and checks the sessions, finish messages, notifications and saved state that
 * result. Each test builds its own fixture, which starts at 09:00. Moving time with run() or
 * runMinutes() lets the ticker fire every second, while moving f.clock alone leaves the timer
 * without a tick, as after a sleep; many tests rest on that difference. The AppLifecycle instance
 * is shared between tests, so a test that reports a background state to it must report resumed
 * again before it ends.
 */
#include "focus_fixture.h"
#include "test_registry.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

const FocusTarget kWrite(FocusTargetKind::item, QStringLiteral("i1"), QStringLiteral("Write"));
// The blanks around the name must not reach the user: the tests expect 「Read」 in titles and
// messages.
const FocusTarget kRead(FocusTargetKind::checkin, QStringLiteral("g1"), QStringLiteral(" Read "));

// The finish notification has one fixed id, which the tests use to find its cancel in the
// notification log.
constexpr int kFinishId = NotificationService::kFocusFinishId;

} // namespace

// The early finish rows carry FocusMode through Qt's meta type system. The macro specialises a
// template, so it has to stand outside the class and the unnamed namespace.
Q_DECLARE_METATYPE(FocusMode)

class TstFocusTimer : public QObject {
    Q_OBJECT
private slots:
    // Four focus phases with the defaults: short, short, short, long breaks, each break starting at once;
    // the end of the long break starts a new round.
    void pomodoroRoundWithMessagesAndNotifications()
    {
        FocusFixture f;
        f.timer->start();
        QVERIFY(f.timer->running());
        QCOMPARE(*f.timer->endAt(), FocusFixture::at(9, 25));
        auto finish = f.finishNotification();
        QVERIFY(finish);
        QCOMPARE(finish->title, QStringLiteral("专注结束"));
        QCOMPARE(finish->body, QStringLiteral("起身活动 5 分钟再继续。"));
        QCOMPARE(finish->time, FocusFixture::at(9, 25));
        QCOMPARE(finish->payload, QStringLiteral("focus"));
        // The last two fields of a live call are the time to count down to and the time to count
        // up from. A focus has an end, so only the first is set; a running stopwatch sets only the
        // second.
        QCOMPARE(*f.notifications.lastLiveCall(),
                 (FakeNotificationService::LiveCall{QStringLiteral("专注中"), QStringLiteral("到点会提醒你休息"),
                                                    FocusFixture::at(9, 25), std::nullopt}));

        const QStringList focusMessages{
            QStringLiteral("完成了一个番茄钟（今天第 1 个），休息 5 分钟"),
            QStringLiteral("完成了一个番茄钟（今天第 2 个），休息 5 分钟"),
            QStringLiteral("完成了一个番茄钟（今天第 3 个），休息 5 分钟"),
            QStringLiteral("完成了一个番茄钟（今天第 4 个），完成一轮，长休 15 分钟"),
        };
        for (int round = 0; round < 4; ++round) {
            // Read from the clock because each round starts later: the focus phases begin at 9:00,
            // 9:30, 10:00 and 10:30, and the long break then runs from 10:55 to 11:10.
            const DateTime focusStart = f.clock.now();
            f.runMinutes(25);
            QCOMPARE(f.sessions.size(), round + 1);
            const FocusSessionReport& session = f.sessions.last();
            QCOMPARE(session.minutes, 25);
            QCOMPARE(session.startedAt, focusStart);
            QCOMPARE(session.completedAt, focusStart.addMinutes(25));
            QCOMPARE(session.mode, FocusMode::pomodoro);
            QCOMPARE(f.lastMessage(), focusMessages.at(round));
            QCOMPARE(f.finishes.last().minutes, 25);
            QCOMPARE(f.timer->completedInRound(), round + 1);
            QVERIFY(f.timer->running()); // the break started by itself
            // With the default round of four, the break after the fourth focus, round 3 here, is
            // the long one.
            const bool longBreak = round == 3;
            QCOMPARE(f.timer->phase(), longBreak ? FocusPhase::longBreak : FocusPhase::shortBreak);
            finish = f.finishNotification();
            QCOMPARE(finish->title, longBreak ? QStringLiteral("长休结束") : QStringLiteral("短休结束"));
            QCOMPARE(finish->body, longBreak ? QStringLiteral("休息够了，开始新的一轮。")
                                             : QStringLiteral("回来继续下一个 25 分钟。"));
            QCOMPARE(f.notifications.lastLiveCall()->title,
                     longBreak ? QStringLiteral("长休息中") : QStringLiteral("短休息中"));
            QCOMPARE(f.notifications.lastLiveCall()->body, QStringLiteral("休息结束会提醒你"));

            f.runMinutes(longBreak ? 15 : 5);
            QCOMPARE(f.lastMessage(), longBreak ? QStringLiteral("长休结束，新的一轮开始")
                                                : QStringLiteral("短休结束，准备下一个番茄钟"));
            // A break reports no minutes, and the session count below stays as it was: only focus
            // time is recorded.
            QCOMPARE(f.finishes.last().minutes, 0);
            QCOMPARE(f.timer->phase(), FocusPhase::focus);
            QVERIFY(!f.timer->running()); // a break never starts the next focus
            QVERIFY(f.timer->atStart());
            QCOMPARE(f.sessions.size(), round + 1);
            // The finish text is set when a focus starts, so it must already know which break will
            // follow. This start is the fourth focus, and its text announces the long break 25
            // minutes ahead.
            if (round == 2) {
                f.timer->start();
                QCOMPARE(f.finishNotification()->body, QStringLiteral("完成一轮，去长休 15 分钟吧。"));
            } else if (round < 3) {
                f.timer->start();
            }
        }
        // No focus was started after the long break, so the zero comes from the end of that break
        // and not from a new start.
        QCOMPARE(f.timer->completedInRound(), 0);
        f.timer->start();
        f.runMinutes(25);
        // The number in the message comes from the round count, so the first focus of the new
        // round gives the first text again.
        QCOMPARE(f.lastMessage(), focusMessages.at(0));
    }

    void targetNamesMessagesAndNotifications()
    {
        FocusFixture f;
        f.timer->setFocusTarget(kWrite);
        f.timer->start();
        QCOMPARE(f.finishNotification()->title, QStringLiteral("「Write」专注结束"));
        QCOMPARE(f.notifications.lastLiveCall()->body, QStringLiteral("正在专注：Write"));
        // A target chosen mid-focus names the notifications at once and the session at its end.
        f.timer->setFocusTarget(kRead);
        // No time has passed since the target was changed, so the pending notification must be
        // replaced by the change itself.
        QCOMPARE(f.finishNotification()->title, QStringLiteral("「Read」专注结束"));
        QCOMPARE(f.notifications.lastLiveCall()->body, QStringLiteral("正在专注：Read"));
        f.runMinutes(25);
        QCOMPARE(f.sessions.last().target, std::optional<FocusTarget>(kRead));
        QCOMPARE(f.lastMessage(), QStringLiteral("完成了对「Read」的一个番茄钟（今天第 1 个），休息 5 分钟"));
        QCOMPARE(f.finishes.last().target, std::optional<FocusTarget>(kRead));
    }

    // In the background the session is recorded and the break starts, but no bar is shown and the finish
    // notification is left to ring.
    void runningOutInTheBackground()
    {
        FocusFixture f;
        f.timer->start();
        f.timer->didChangeAppLifecycleState(AppLifecycleState::inactive);
        // Stops one second before the end. With the log cleared here, the last second leaves only
        // what settling the phase wrote, and no cancel of the finish notification may be among it.
        f.run(24 * 60 + 59);
        f.notifications.clearLog();
        f.run(1);
        QCOMPARE(f.sessions.size(), 1);
        QVERIFY(f.finishes.isEmpty());
        QCOMPARE(f.timer->phase(), FocusPhase::shortBreak);
        QVERIFY(f.timer->running());
        QVERIFY(!f.notifications.log().contains(QStringLiteral("cancel:%1").arg(kFinishId)));

        // Back in front during the break: nothing is shown late, and in front the notification goes.
        f.timer->didChangeAppLifecycleState(AppLifecycleState::resumed);
        // The focus that ended in the background is already settled; coming back must not report
        // it a second time.
        QVERIFY(f.finishes.isEmpty());
        f.notifications.clearLog();
        f.runMinutes(5);
        QCOMPARE(f.lastMessage(), QStringLiteral("短休结束，准备下一个番茄钟"));
        // In front the message takes the place of the notification, so the cancel has to be the
        // first thing logged when the break runs out.
        QCOMPARE(f.notifications.log().first(), QStringLiteral("cancel:%1").arg(kFinishId));
    }

    // Coming back to the front ticks at once: a segment that ended meanwhile settles without waiting.
    void resumingTicksAtOnce()
    {
        FocusFixture f;
        QVERIFY(f.timer->setMode(FocusMode::countdown));
        f.timer->start();
        // Reported through the shared AppLifecycle rather than by calling the timer, which also
        // proves that the timer listens to it.
        AppLifecycle::instance().report(AppLifecycleState::hidden);
        QVERIFY(!f.timer->foreground());
        f.clock.advanceMinutes(40); // no tick came (the machine slept)
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        QCOMPARE(f.sessions.size(), 1);
        // The session ends when its 30 minutes were up, at 9:30, not at 9:40 when the timer
        // noticed.
        QCOMPARE(f.sessions.last().completedAt, FocusFixture::at(9, 30));
        QCOMPARE(f.lastMessage(), QStringLiteral("倒计时结束，专注了 30 分钟"));
    }

    void countdownRunsOut()
    {
        FocusFixture f;
        QVERIFY(f.timer->setMode(FocusMode::countdown));
        QCOMPARE(f.timer->remaining(), 30min);
        f.timer->setFocusTarget(kRead);
        f.timer->start();
        QCOMPARE(f.finishNotification()->title, QStringLiteral("「Read」倒计时结束"));
        QCOMPARE(f.finishNotification()->body, QStringLiteral("专注了 30 分钟，起来活动一下吧。"));
        QCOMPARE(f.notifications.lastLiveCall()->title, QStringLiteral("倒计时中"));
        f.runMinutes(10);
        QCOMPARE(f.timer->elapsed(), 10min);
        // 10 of 30 minutes. QCOMPARE allows doubles a small relative difference, so the division
        // need not match to the last bit.
        QCOMPARE(f.timer->progress(), 1.0 / 3.0);
        f.runMinutes(20);
        QCOMPARE(f.sessions.size(), 1);
        QCOMPARE(f.sessions.last().minutes, 30);
        QCOMPARE(f.sessions.last().mode, FocusMode::countdown);
        QCOMPARE(f.lastMessage(), QStringLiteral("倒计时结束，为「Read」专注了 30 分钟"));
        QCOMPARE(f.timer->phase(), FocusPhase::focus);
        QVERIFY(f.timer->atStart());
        QVERIFY(!f.timer->running());
        QCOMPARE(f.timer->remaining(), 30min);
        // Only pomodoros count towards a round, so a finished countdown leaves the count at 0.
        QCOMPARE(f.timer->completedInRound(), 0);
        // An idle timer keeps no ticker alive.
        QCOMPARE(f.timers.pendingCount(), 0);
    }

    void countdownWithoutTargetLiveTexts()
    {
        FocusFixture f;
        f.timer->setMode(FocusMode::countdown);
        f.timer->start();
        QCOMPARE(f.finishNotification()->title, QStringLiteral("倒计时结束"));
        QCOMPARE(f.notifications.lastLiveCall()->body, QStringLiteral("到点会提醒你"));
        // Paused at 7:30 left: the live texts show the paused state without a clock.
        f.run(22 * 60 + 30);
        f.timer->pause();
        // 30:00 less 22:30 leaves 7:30, which is 450 seconds.
        QCOMPARE(f.timer->remaining(), 450s);
        QVERIFY(!f.finishNotification());
        QCOMPARE(*f.notifications.lastLiveCall(),
                 (FakeNotificationService::LiveCall{QStringLiteral("倒计时中 · 已暂停"),
                                                    QStringLiteral("还剩 7 分 30 秒"), std::nullopt, std::nullopt}));
        // Resuming continues from the time left.
        f.clock.advanceMinutes(3);
        // Resumed at 9:25:30, the countdown now ends at 9:33:00: the three paused minutes push the
        // end back and use up none of the time left. The start time stays that of the first start.
        f.timer->start();
        QCOMPARE(*f.timer->endAt(), f.clock.now().addSecs(450));
        QCOMPARE(f.timer->startedAt(), std::optional(FocusFixture::at(9, 0)));
    }

    void stopwatchReminderLiveAndFinish()
    {
        FocusFixture f;
        QVERIFY(f.timer->setMode(FocusMode::stopwatch));
        QVERIFY(f.timer->atStart());
        f.timer->start();
        auto reminder = f.finishNotification();
        QVERIFY(reminder);
        QCOMPARE(reminder->title, QStringLiteral("正计时已经 3 小时了"));
        QCOMPARE(reminder->body, QStringLiteral("还在专注吗？不在的话回来点「结束」，按实际时长记下。"));
        // A stopwatch has no end, so the finish notification serves as a reminder, by default
        // three hours of counted time after the start.
        QCOMPARE(reminder->time, FocusFixture::at(12, 0));
        QCOMPARE(*f.notifications.lastLiveCall(),
                 (FakeNotificationService::LiveCall{QStringLiteral("正计时中"),
                                                    QStringLiteral("按实际时长记，回到应用点「结束」"), std::nullopt,
                                                    FocusFixture::at(9, 0)}));
        f.runMinutes(20);
        QCOMPARE(f.timer->elapsed(), 20min);
        // Progress is measured against an hour here: 20 of 60 minutes.
        QCOMPARE(f.timer->progress(), 1.0 / 3.0);
        f.timer->pause();
        QVERIFY(!f.finishNotification());
        QCOMPARE(f.notifications.lastLiveCall()->title, QStringLiteral("正计时中 · 已暂停"));
        QCOMPARE(f.notifications.lastLiveCall()->body, QStringLiteral("已专注 20 分钟"));

        // Resumed an hour later with a target: the reminder counts the time already kept.
        f.timer->setFocusTarget(kWrite);
        f.clock.advanceMinutes(60);
        f.timer->start();
        // 20 of the 180 minutes were already counted before the pause, so 160 remain and the
        // reminder falls at 13:00.
        QCOMPARE(f.finishNotification()->time, FocusFixture::at(10, 20).addMinutes(160));
        QCOMPARE(f.finishNotification()->title, QStringLiteral("「Write」已经计时 3 小时"));
        QCOMPARE(f.notifications.lastLiveCall()->body, QStringLiteral("为「Write」计时，回到应用点「结束」"));
        // The start shown to the live clock is moved back by the time already counted: 10:20 less
        // 20 minutes is 10:00. The display then goes on from 20 minutes and leaves the pause out.
        QCOMPARE(f.notifications.lastLiveCall()->countUpFrom, std::optional(FocusFixture::at(10, 0)));
        f.runMinutes(5);
        const auto result = f.finishEarly();
        QVERIFY(result);
        QCOMPARE(result->message, QStringLiteral("正计时结束，为「Write」记下 25 分钟"));
        // 20 minutes before the pause and 5 after it. Start and end of the session lie 85 minutes
        // apart, so the length can't be worked out from them.
        QCOMPARE(f.sessions.last().minutes, 25);
        QCOMPARE(f.sessions.last().startedAt, FocusFixture::at(9, 0));
        QCOMPARE(f.sessions.last().completedAt, FocusFixture::at(10, 25));
        QCOMPARE(f.sessions.last().mode, FocusMode::stopwatch);
        QVERIFY(f.timer->atStart());
        QVERIFY(!f.finishNotification());
    }

    // Seconds are cut to whole minutes: 59 s gives 0 and is not recorded, 61 s gives 1, and 750 s
    // gives 12. A stopwatch is capped at 720 minutes, so 15 hours count as 12 while exactly 12
    // pass unchanged.
    void earlyFinishes_data()
    {
        QTest::addColumn<FocusMode>("mode");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("withTarget");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("message");
        QTest::addRow("59 s") << FocusMode::pomodoro << 59 << false << 0 << "不足 1 分钟，这次没有记下";
        QTest::addRow("60 s") << FocusMode::pomodoro << 60 << false << 1 << "提前完成，记下 1 分钟（不算一个完整番茄）";
        QTest::addRow("61 s") << FocusMode::countdown << 61 << false << 1 << "提前完成，记下 1 分钟";
        QTest::addRow("pomodoro 12 min") << FocusMode::pomodoro << 12 * 60 + 30 << true << 12
                                         << "提前完成，为「Write」记下 12 分钟（不算一个完整番茄）";
        QTest::addRow("countdown with target") << FocusMode::countdown << 95 * 60 << true << 95
                                               << "提前完成，为「Write」记下 1 小时 35 分";
        QTest::addRow("stopwatch 59 s") << FocusMode::stopwatch << 59 << false << 0 << "不足 1 分钟，这次没有记下";
        QTest::addRow("stopwatch 15 h") << FocusMode::stopwatch << 15 * 3600 << false << 720
                                        << "正计时结束，记下 12 小时";
        QTest::addRow("stopwatch 12 h") << FocusMode::stopwatch << 12 * 3600 << false << 720
                                        << "正计时结束，记下 12 小时";
    }
    void earlyFinishes()
    {
        QFETCH(FocusMode, mode);
        QFETCH(int, seconds);
        QFETCH(bool, withTarget);
        QFETCH(int, minutes);
        QFETCH(QString, message);
        FocusFixture f;
        QVERIFY(f.timer->setMode(mode));
        // The 95-minute row would run past the default 30-minute countdown and no longer be an
        // early finish, so the length is raised before the start.
        if (mode == FocusMode::countdown)
            f.timer->updateConfig(f.timer->config().copyWith({.countdownMinutes = 180}));
        if (withTarget)
            f.timer->setFocusTarget(kWrite);
        f.timer->start();
        f.clock.advanceSecs(seconds); // no tick needed: elapsed reads the clock
        const auto result = f.finishEarly();
        QVERIFY(result);
        QCOMPARE(result->message, message);
        QCOMPARE(result->minutes, minutes);
        QCOMPARE(result->target, withTarget ? std::optional(kWrite) : std::nullopt);
        // Below one minute the finish still returns a result with its message, but no session is
        // reported.
        QCOMPARE(f.sessions.size(), minutes > 0 ? 1 : 0);
        if (minutes > 0) {
            QCOMPARE(f.sessions.last().minutes, minutes);
            QCOMPARE(f.sessions.last().startedAt, FocusFixture::at(9, 0));
            // The end is the moment of finishing, even where the stopwatch cap makes the minutes
            // fewer than the span.
            QCOMPARE(f.sessions.last().completedAt, f.clock.now());
        }
        QCOMPARE(f.timer->completedInRound(), 0); // never a pomodoro
        QCOMPARE(f.timer->phase(), FocusPhase::focus);
        QVERIFY(f.timer->atStart());
        QVERIFY(!f.timer->running());
        QCOMPARE(f.timers.pendingCount(), 0);
        QVERIFY(!f.finishNotification());
        // Only the last two log entries are compared, because starting the timer and setting a
        // target write entries of their own before them.
        QCOMPARE(f.notifications.log().mid(f.notifications.log().size() - 2),
                 QStringList({QStringLiteral("cancel:970001"), QStringLiteral("cancel:970002")}));
    }

    void earlyFinishOfAPausedFocus()
    {
        FocusFixture f;
        f.timer->start();
        f.runMinutes(10);
        f.timer->pause();
        // Paused at 9:10 and finished at 9:40: the session ends at 9:40 but holds only the 10
        // minutes that ran.
        f.clock.advanceMinutes(30); // a pause does not count
        const auto result = f.finishEarly();
        QCOMPARE(result->minutes, 10);
        QCOMPARE(f.sessions.last().completedAt, FocusFixture::at(9, 40));
    }

    void noEarlyFinishOutsideAFocus()
    {
        FocusFixture f;
        QVERIFY(!f.finishEarly()); // idle
        f.timer->start();
        f.runMinutes(25);
        QCOMPARE(f.timer->phase(), FocusPhase::shortBreak);
        f.runMinutes(1);
        // A refused finish must leave the break alone: it keeps running and no second session
        // appears.
        QVERIFY(!f.finishEarly()); // a break
        QCOMPARE(f.sessions.size(), 1);
        QVERIFY(f.timer->running());
    }

    void setModeRules()
    {
        FocusFixture f;
        // Manual is a mode for sessions, not one the timer can be switched to.
        QVERIFY(!f.timer->setMode(FocusMode::manual));
        f.timer->start();
        QVERIFY(f.timer->setMode(FocusMode::pomodoro)); // the current one, even while running
        // Switching to another mode is refused while a segment runs or is paused, so started focus
        // time can't vanish with a change of mode; reset() has to come first.
        QVERIFY(!f.timer->setMode(FocusMode::countdown));
        f.run(30);
        f.timer->pause();
        QVERIFY(!f.timer->setMode(FocusMode::stopwatch)); // paused
        QCOMPARE(f.timer->mode(), FocusMode::pomodoro);
        f.timer->reset();
        QVERIFY(f.timer->atStart());
        // The spy is set after the reset, so it counts only the one signal of the mode change.
        QSignalSpy changed(f.timer.get(), &FocusTimerState::changed);
        QVERIFY(f.timer->setMode(FocusMode::countdown));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.timer->segment(), 30min);
        QCOMPARE(f.timer->phaseDuration(), 30min);
    }

    void setModeLeavingAPendingLongBreak()
    {
        FocusFixture f;
        f.timer->updateConfig(f.timer->config().copyWith({.roundLength = 2}));
        for (int i = 0; i < 2; ++i) {
            f.timer->start();
            f.runMinutes(25);
            // The short break is run out so that the second focus can start. The long break after
            // the second focus is left running for the checks below.
            if (i == 0) {
                f.runMinutes(5);
            }
        }
        QCOMPARE(f.timer->phase(), FocusPhase::longBreak);
        // Without the reset the running break would make setMode refuse.
        f.timer->reset(); // the long break's segment starts over, still pending
        QCOMPARE(f.timer->phase(), FocusPhase::longBreak);
        QCOMPARE(f.timer->remaining(), 15min);
        // Leaving a pending long break closes the round: the count goes from 2 to 0, and the timer
        // stands at a focus rather than a break.
        QVERIFY(f.timer->setMode(FocusMode::stopwatch));
        QCOMPARE(f.timer->completedInRound(), 0);
        QCOMPARE(f.timer->phase(), FocusPhase::focus);
    }

    void skipBreak()
    {
        FocusFixture f;
        f.timer->skipBreak(); // in a focus: nothing
        QCOMPARE(f.timer->phase(), FocusPhase::focus);
        f.timer->updateConfig(f.timer->config().copyWith({.roundLength = 2}));
        f.timer->start();
        f.runMinutes(25);
        f.timer->skipBreak();
        QCOMPARE(f.timer->phase(), FocusPhase::focus);
        // Skipping a short break keeps the round going with its count of 1, while skipping the
        // long break further down ends the round and sets the count to 0.
        QCOMPARE(f.timer->completedInRound(), 1);
        QVERIFY(!f.timer->running());
        QVERIFY(f.timer->atStart());
        QVERIFY(!f.finishNotification());
        f.timer->start();
        f.runMinutes(25);
        QCOMPARE(f.timer->phase(), FocusPhase::longBreak);
        f.timer->skipBreak();
        QCOMPARE(f.timer->completedInRound(), 0);
    }

    void updateConfig()
    {
        FocusFixture f;
        f.timer->start();
        f.runMinutes(5);
        // A running segment keeps its end; new lengths apply from the next segment.
        f.timer->updateConfig(f.timer->config().copyWith({.focusMinutes = 50, .shortBreakMinutes = 10}));
        QCOMPARE(*f.timer->endAt(), FocusFixture::at(9, 25));
        // segment() is the length the current segment was started with, phaseDuration() the length
        // now set for this phase. They differ only because the settings changed while the segment
        // ran.
        QCOMPARE(f.timer->segment(), 25min);
        QCOMPARE(f.timer->phaseDuration(), 50min);
        // The new settings are in the store at once, without waiting for the segment to end.
        QCOMPARE(f.storage->loadFocusConfig().focusMinutes, 50);
        f.runMinutes(20);
        QCOMPARE(f.sessions.last().minutes, 25);
        // The break began after the change, so it already has the new 10 minutes, while the focus
        // before it was recorded with its old 25.
        QCOMPARE(f.timer->remaining(), 10min);
        // At the start of a segment the new lengths apply at once.
        f.timer->reset();
        f.timer->updateConfig(f.timer->config().copyWith({.shortBreakMinutes = 3}));
        QCOMPARE(f.timer->remaining(), 3min);
    }

    void updateConfigShortensTheRound()
    {
        FocusFixture f;
        for (int i = 0; i < 3; ++i) {
            f.timer->start();
            f.runMinutes(25);
            f.timer->skipBreak();
        }
        QCOMPARE(f.timer->completedInRound(), 3);
        f.timer->updateConfig(f.timer->config().copyWith({.roundLength = 2}));
        // Three finished focus phases don't fit a round of two, so the count starts over.
        QCOMPARE(f.timer->completedInRound(), 0);
    }

    void updateConfigNotifications()
    {
        FocusFixture f;
        f.timer->setMode(FocusMode::stopwatch);
        f.timer->start();
        f.timer->updateConfig(f.timer->config().copyWith({.stopwatchRemindHours = 5}));
        // The pending reminder moves with the setting: 9:00 plus five hours is 14:00.
        QCOMPARE(f.finishNotification()->time, FocusFixture::at(14, 0));
        QCOMPARE(f.finishNotification()->title, QStringLiteral("正计时已经 5 小时了"));
        f.notifications.clearLog();
        f.timer->updateConfig(f.timer->config().copyWith({.liveNotification = false}));
        // Only the live notification is cancelled; the reminder of the running stopwatch stays
        // untouched.
        QCOMPARE(f.notifications.log(), QStringList{QStringLiteral("cancel:970002")});
        f.timer->pause();
        QCOMPARE(f.notifications.liveCalls().size(), 0); // switched off: only cancels
        f.timer->start();
        f.notifications.clearLog();
        f.timer->updateConfig(f.timer->config().copyWith({.liveNotification = true}));
        // Switched back on during a run, the live notification is shown straight away, and nothing
        // else is sent again.
        QCOMPARE(f.notifications.log(), QStringList{QStringLiteral("live")});
    }

    void targets()
    {
        FocusFixture f;
        QSignalSpy changed(f.timer.get(), &FocusTimerState::changed);
        f.timer->setFocusItem(QStringLiteral("i1"), QStringLiteral("Write"));
        QCOMPARE(f.timer->target(), std::optional(kWrite));
        QCOMPARE(f.timer->itemId(), std::optional<QString>(QStringLiteral("i1")));
        f.timer->setFocusTarget(kWrite);
        // Two calls, one signal: the first set the target through setFocusItem and the second
        // brought an equal one.
        QCOMPARE(changed.count(), 1); // the same target again changes nothing
        f.timer->setFocusTarget(kRead);
        // A check-in goal is a target without an item id, so the id is empty although a target is
        // set.
        QCOMPARE(f.timer->itemId(), std::nullopt);
        f.timer->setFocusItem(std::nullopt);
        QCOMPARE(f.timer->target(), std::nullopt);

        // A gone item is dropped from an idle timer, kept while its focus runs or is paused.
        const auto gone = [](const QString&) { return false; };
        f.timer->setFocusItem(QStringLiteral("i1"), QStringLiteral("Write"));
        f.timer->start();
        f.timer->clearFocusItemIfGone(gone);
        QCOMPARE(f.timer->target(), std::optional(kWrite));
        f.run(10);
        f.timer->pause();
        f.timer->clearFocusItemIfGone(gone);
        QCOMPARE(f.timer->target(), std::optional(kWrite));
        f.timer->reset();
        // The timer is idle here, but the predicate says that "i1" exists, so the target stays;
        // the next call with the other predicate drops it.
        f.timer->clearFocusItemIfGone([](const QString& id) { return id == u"i1"; });
        QCOMPARE(f.timer->target(), std::optional(kWrite));
        f.timer->clearFocusItemIfGone(gone);
        QCOMPARE(f.timer->target(), std::nullopt);
        // A check-in goal is never an item that can be gone.
        f.timer->setFocusTarget(kRead);
        f.timer->clearFocusItemIfGone(gone);
        QCOMPARE(f.timer->target(), std::optional(kRead));
    }

    // The round follows the calendar date: yesterday's count starts over with the first start of today, or
    // with the first focus that ends today.
    void roundsFollowTheCalendarDate()
    {
        FocusFixture f;
        // Two focus phases run from 23:00 to 23:50 with their breaks skipped, so the third one
        // crosses midnight.
        f.clock.set(FocusFixture::at(23, 0));
        for (int i = 0; i < 2; ++i) {
            f.timer->start();
            f.runMinutes(25);
            f.timer->skipBreak();
        }
        QCOMPARE(f.timer->completedInRound(), 2);
        QCOMPARE(f.timer->roundDay(), std::optional(QDate(2025, 3, 10)));
        // Started 23:50 yesterday, ends 00:15 today: today's first.
        f.timer->start();
        f.runMinutes(25);
        // Without the change of date this would be 3. The new day clears the old two before the
        // finished focus is counted.
        QCOMPARE(f.timer->completedInRound(), 1);
        QCOMPARE(f.timer->roundDay(), std::optional(QDate(2025, 3, 11)));
        QCOMPARE(f.lastMessage(), QStringLiteral("完成了一个番茄钟（今天第 1 个），休息 5 分钟"));
        f.timer->skipBreak();
        // Only the clock moves, so the count of 1 is still the old day's when start() compares the
        // dates and clears it.
        f.clock.advanceDays(1);
        f.timer->start();
        QCOMPARE(f.timer->completedInRound(), 0);
    }

    void pauseAfterTheEndSettlesInsteadOfLosingTheFocus()
    {
        FocusFixture f;
        f.timer->setMode(FocusMode::countdown);
        f.timer->start();
        f.clock.advanceMinutes(31); // ended, no tick yet
        // At 9:31 the end has passed but no tick has settled it. pause() has to notice this and
        // record the 30 minutes instead of keeping a paused segment with no time left.
        f.timer->pause();
        QCOMPARE(f.sessions.size(), 1);
        QCOMPARE(f.sessions.last().minutes, 30);
        QVERIFY(f.timer->atStart());
    }

    // A phase that runs out is recorded once, and no command slips in while its callback is pending.
    void commandsWaitWhileARunOutPhaseSettles()
    {
        FocusFixture f;
        f.timer->start();
        // With the gate closed the session is noted, but its callback doesn't return, which holds
        // the timer in its settling state for the commands below.
        f.gate.closed = true;
        f.runMinutes(25);
        QCOMPARE(f.sessions.size(), 1);
        QVERIFY(f.timer->settling());

        // The task is kept and awaited only after the gate opens, so the test holds whether the
        // answer comes at once or after settling.
        auto early = f.timer->finishEarly();
        f.timer->start();
        f.timer->reset();
        f.timer->skipBreak();
        QVERIFY(!f.timer->setMode(FocusMode::countdown));
        QVERIFY(!f.timer->running());
        // The ticker is already stopped, so no further tick can settle the same phase twice.
        QCOMPARE(f.timers.pendingCount(), 0);

        f.gate.open();
        QVERIFY(!f.timer->settling());
        // The early finish finds no focus left to end: the phase ran out by itself and was
        // recorded once.
        QCOMPARE(awaitTask(std::move(early)), std::nullopt);
        QCOMPARE(f.sessions.size(), 1);
        QCOMPARE(f.timer->phase(), FocusPhase::shortBreak);
        QVERIFY(f.timer->running());
        // The break begins at 9:25 as if nothing had been called meanwhile, and the run saved for
        // the owner carries the same end.
        QCOMPARE(*f.timer->endAt(), FocusFixture::at(9, 30));
        QCOMPARE(f.finishes.size(), 1);
        QCOMPARE(f.storage->loadFocusRun(QStringLiteral("local"))->endAt, f.timer->endAt());
    }

    void startWhileSettlingWithoutAutoBreakLeavesTheBreakWaiting()
    {
        FocusFixture f;
        f.timer->updateConfig(f.timer->config().copyWith({.autoStartBreak = false}));
        f.timer->start();
        f.gate.closed = true;
        f.runMinutes(25);
        // This start is dropped, not remembered. Otherwise the break would begin by itself once
        // the gate opens, although automatic breaks are switched off.
        f.timer->start();
        f.gate.open();
        QCOMPARE(f.timer->phase(), FocusPhase::shortBreak);
        QVERIFY(!f.timer->running());
        QVERIFY(f.timer->atStart());
        QCOMPARE(f.timer->endAt(), std::nullopt);
        f.timer->start(); // now it is taken
        QCOMPARE(*f.timer->endAt(), f.clock.now().addMinutes(5));
    }

    void disposeStopsEverything()
    {
        FocusFixture f;
        f.timer->start();
        // The spy is in place before dispose(), so neither dispose() nor the calls after it may
        // signal a change.
        QSignalSpy changed(f.timer.get(), &FocusTimerState::changed);
        f.timer->dispose();
        QCOMPARE(f.timers.pendingCount(), 0);
        f.timer->pause();
        f.timer->setFocusTarget(kWrite);
        AppLifecycle::instance().report(AppLifecycleState::inactive);
        // Still true after the inactive report, which shows that the timer no longer listens to
        // AppLifecycle.
        QVERIFY(f.timer->foreground());
        // Puts the shared lifecycle back in front for the tests that follow.
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        QCOMPARE(changed.count(), 0);
    }
};

PLINDO_TEST(TstFocusTimer)
#include "tst_focus_timer.moc"
