/*
 * Checks that a focus run survives closing and reopening the app, and that each owner's run is
 * kept apart when accounts switch. Many tests drive a timer through the fixture, destroy it, move
 * the fake clock and restart, then compare the restored timer with storage, the recorded sessions,
 * the finish signals and the notification log. Others write a FocusRun straight into storage to
 * reach states that are awkward to produce by use. The owner tests bind one id after another, and
 * close the fixture's gate to hold a session's recording open while the owner changes.
 */
#include "fakes/log_capture.h"
#include "focus_fixture.h"
#include "models/focus_run.h"
#include "test_registry.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

// The owner before anything is bound, and the one a blank id falls back to.
const QString kLocal = QStringLiteral("local");
const QString kAlice = QStringLiteral("u-alice");
const QString kBob = QStringLiteral("u-bob");
const FocusTarget kWriteFocusTimerPersistence(FocusTargetKind::item, QStringLiteral("i1"), QStringLiteral("Write"));

} // namespace

// Each slot builds its own fixture, so no stored run or clock setting passes between tests. The
// fixture's clock starts at 09:00: a default focus ends at 09:25 and a default countdown at 09:30.
class TstFocusTimerPersistence : public QObject {
    Q_OBJECT
private slots:
    // A run is stored only when it differs from a default idle timer: starting saves one,
    // resetting removes it, and choosing a target while idle saves one that isn't running.
    void idleDefaultTimerKeepsNoRun()
    {
        FocusFixture f;
        f.timer->start();
        QVERIFY(f.storage->loadFocusRun(kLocal));
        // This is the timer's own reset. With a dot instead of an arrow it would destroy the
        // object through its smart pointer, which other tests use to close the app.
        f.timer->reset();
        QVERIFY(!f.storage->loadFocusRun(kLocal));
        f.timer->setFocusTarget(kWriteFocusTimerPersistence);
        const auto run = f.storage->loadFocusRun(kLocal);
        QVERIFY(run);
        QCOMPARE(run->target, std::optional(kWriteFocusTimerPersistence));
        QVERIFY(!run->running);
    }

    // Closed at 09:10, opened at 10:00: recorded 09:00 to 09:30 at its planned end, no bar, idle again.
    void countdownThatEndedWhileClosed()
    {
        FocusFixture f;
        f.timer->setMode(FocusMode::countdown);
        f.timer->start();
        f.runMinutes(10);
        // Destroys the timer as closing the app would. The run it saved stays in storage with its
        // end time, which is what restart() works from.
        f.timer.reset();
        f.clock.set(FocusFixture::at(10, 0));
        // Emptied so that the check for a cancel below sees only what the restart does.
        f.notifications.clearLog();
        f.restart();
        QCOMPARE(f.sessions.size(), 1);
        QCOMPARE(f.sessions.last().startedAt, FocusFixture::at(9, 0));
        QCOMPARE(f.sessions.last().completedAt, FocusFixture::at(9, 30));
        // Only 10 minutes passed while the timer existed, but a countdown keeps counting while
        // closed, so the whole 30 are recorded.
        QCOMPARE(f.sessions.last().minutes, 30);
        QVERIFY(f.finishes.isEmpty());
        QCOMPARE(f.timer->mode(), FocusMode::countdown);
        QVERIFY(f.timer->atStart());
        QVERIFY(!f.timer->running());
        QCOMPARE(f.timers.pendingCount(), 0);
        QVERIFY(!f.notifications.log().contains(QStringLiteral("cancel:970001"))); // left alone
        // The settled state is what is saved now: a second restart records nothing more.
        f.restart();
        QCOMPARE(f.sessions.size(), 1);
    }

    // The same settling for a pomodoro, started at 09:00 and due at 09:25. Only the stored phase
    // is settled: the focus is counted and the short break comes up at its start, although it is
    // already 11:00.
    void pomodoroFocusThatEndedWhileClosed()
    {
        FocusFixture f;
        f.timer->setFocusTarget(kWriteFocusTimerPersistence);
        f.timer->start();
        f.timer.reset();
        f.clock.set(FocusFixture::at(11, 0));
        f.restart();
        QCOMPARE(f.sessions.size(), 1);
        QCOMPARE(f.sessions.last().completedAt, FocusFixture::at(9, 25));
        QCOMPARE(f.sessions.last().target, std::optional(kWriteFocusTimerPersistence));
        QCOMPARE(f.timer->completedInRound(), 1);
        QCOMPARE(f.timer->phase(), FocusPhase::shortBreak);
        QVERIFY(!f.timer->running()); // the break waits
        QVERIFY(f.timer->atStart());
        QVERIFY(f.finishes.isEmpty());
    }

    // A break that ran out while closed is settled too, but records no session: the two counted
    // are the focuses before it.
    void longBreakThatEndedWhileClosed()
    {
        FocusFixture f;
        f.timer->updateConfig(f.timer->config().copyWith({.roundLength = 2}));
        for (int i = 0; i < 2; ++i) {
            f.timer->start();
            f.runMinutes(25);
            // Skipping the first break lets the next start() begin a focus. The second focus fills
            // the round of two, so the break after it is the long one and is left running.
            if (i == 0)
                f.timer->skipBreak();
        }
        QCOMPARE(f.timer->phase(), FocusPhase::longBreak);
        QVERIFY(f.timer->running());
        f.timer.reset();
        f.clock.advanceMinutes(30);
        f.restart();
        QCOMPARE(f.sessions.size(), 2);
        QCOMPARE(f.timer->phase(), FocusPhase::focus);
        // The end of the long break closes the round, so the count goes from 2 back to 0.
        QCOMPARE(f.timer->completedInRound(), 0);
        QVERIFY(f.timer->atStart());
        QVERIFY(!f.storage->loadFocusRun(kLocal)); // back to the default idle timer
    }

    // A round of yesterday starts over when restored today, before its focus is counted.
    void restoredRoundFollowsTodaysDate()
    {
        FocusFixture f;
        f.clock.set(FocusFixture::at(22, 0));
        f.timer->start();
        f.runMinutes(25);
        f.timer->skipBreak();
        // This second focus starts at 22:25 and would end at 22:50, so it has run out by the
        // restart a day later.
        f.timer->start();
        QCOMPARE(f.timer->completedInRound(), 1);
        f.timer.reset();
        f.clock.advanceDays(1);
        f.restart();
        QCOMPARE(f.sessions.size(), 2);
        // A count carried over from yesterday would give 2 here. The round is cleared first, then
        // the restored focus is counted as the first of today's.
        QCOMPARE(f.timer->completedInRound(), 1);
        QCOMPARE(f.timer->roundDay(), std::optional(QDate(2025, 3, 11)));
    }

    // A countdown whose end is still ahead goes on as if the app had stayed open, with its
    // reminder and live notification put back.
    void runningCountdownResumes()
    {
        FocusFixture f;
        f.timer->setMode(FocusMode::countdown);
        f.timer->start();
        f.runMinutes(5);
        f.timer.reset();
        f.clock.advanceMinutes(5);
        f.notifications.clearLog();
        f.restart();
        QVERIFY(f.timer->running());
        QCOMPARE(*f.timer->endAt(), FocusFixture::at(9, 30));
        // Worked out from the stored end, not from the remaining time at closing: the clock reads
        // 09:10, so 20 minutes are left until 09:30. The five minutes closed count as elapsed.
        QCOMPARE(f.timer->remaining(), 20min);
        QCOMPARE(f.timer->segment(), 30min);
        QCOMPARE(f.timer->elapsed(), 10min);
        QCOMPARE(f.timer->startedAt(), std::optional(FocusFixture::at(9, 0)));
        QCOMPARE(f.finishNotification()->time, FocusFixture::at(9, 30));
        QCOMPARE(f.notifications.lastLiveCall()->countDownTo, std::optional(FocusFixture::at(9, 30)));
        f.runMinutes(20);
        QCOMPARE(f.sessions.size(), 1);
        QCOMPARE(f.lastMessage(), QStringLiteral("倒计时结束，专注了 30 分钟"));
    }

    void pausedCountdownIsRestoredPaused()
    {
        FocusFixture f;
        f.timer->setMode(FocusMode::countdown);
        f.timer->start();
        // 22 min 30 s is 1350 s, which leaves 1800 - 1350 = 450 s of the 30 minutes.
        f.run(22 * 60 + 30);
        f.timer->pause();
        f.timer.reset();
        // A paused run has no end to pass, so even two days closed neither shorten it nor record a
        // session.
        f.clock.advanceDays(2);
        f.restart();
        QVERIFY(f.sessions.isEmpty());
        QVERIFY(!f.timer->running());
        QCOMPARE(f.timer->remaining(), 450s);
        QCOMPARE(f.timer->segment(), 30min);
        QVERIFY(f.timer->inFocusSegment());
        QCOMPARE(f.timer->startedAt(), std::optional(FocusFixture::at(9, 0)));
    }

    // A segment length the settings no longer give stays the run's own.
    void restoredSegmentKeepsItsLength()
    {
        FocusFixture f;
        f.timer->start();
        f.runMinutes(5);
        f.timer->pause();
        // Saved behind the timer's back, so the paused run still holds its 25-minute segment when
        // the restart reads the new 50.
        f.storage->saveFocusConfig(f.timer->config().copyWith({.focusMinutes = 50}));
        f.restart();
        QCOMPARE(f.timer->segment(), 25min);
        QCOMPARE(f.timer->remaining(), 20min);
        QCOMPARE(f.timer->phaseDuration(), 50min);
        // Progress is measured against the run's own segment: 5 of 25 minutes is 0.2, where the
        // configured 50 would give 0.1.
        QCOMPARE(f.timer->progress(), 0.2);
    }

    // resumedAt 08:00 with 20 minutes kept, opened at 09:00: 1 h 20 min, reminder at 10:40.
    void runningStopwatchResumesWithItsReminder()
    {
        FocusFixture f;
        FocusRun run;
        run.mode = FocusMode::stopwatch;
        run.running = true;
        run.elapsed = 20min;
        run.resumedAt = FocusFixture::at(8, 0);
        run.startedAt = FocusFixture::at(7, 0);
        f.storage->saveFocusRun(run);
        f.restart();
        QVERIFY(f.timer->running());
        QCOMPARE(f.timer->elapsed(), 80min);
        // The reminder falls where the elapsed total reaches 180 minutes: 80 by now and 100 more
        // make 10:40.
        QCOMPARE(f.finishNotification()->time, FocusFixture::at(10, 40));
        // The live notification counts from now less the elapsed time, 09:00 - 80 min = 07:40.
        // Using startedAt, 07:00, would add the time spent paused.
        QCOMPARE(f.notifications.lastLiveCall()->countUpFrom, std::optional(FocusFixture::at(7, 40)));
        QCOMPARE(f.timers.pendingCount(), 1);
        f.timer->reset();
        QVERIFY(!f.finishNotification());
    }

    void stopwatchPastItsReminderSchedulesNone()
    {
        FocusFixture f;
        // A leftover reminder is planted first, so the last check proves that the restore removes
        // an old one and doesn't merely schedule none.
        f.notifications.scheduleFocusFinish(QStringLiteral("旧的"), QStringLiteral("旧的"), FocusFixture::at(12, 0));
        FocusRun run;
        run.mode = FocusMode::stopwatch;
        run.running = true;
        run.elapsed = 200min;
        run.resumedAt = FocusFixture::at(8, 30);
        f.storage->saveFocusRun(run);
        f.restart();
        QVERIFY(f.timer->running());
        // 200 minutes kept plus the 30 since 08:30, which is already beyond the 180 of the
        // reminder.
        QCOMPARE(f.timer->elapsed(), 230min);
        QVERIFY(!f.finishNotification());
    }

    void stopwatchRunsThatCannotResume()
    {
        FocusFixture f;
        FocusRun run;
        run.mode = FocusMode::stopwatch;
        run.running = true;
        run.elapsed = 10min;
        run.resumedAt = FocusFixture::at(9, 30); // later than now: the clock went back
        run.startedAt = FocusFixture::at(8, 0);
        f.storage->saveFocusRun(run);
        f.restart();
        // Counting on from a resume time in the future would give 10 - 30 = -20 minutes. The run
        // comes back paused instead, with the 10 minutes it had kept.
        QVERIFY(!f.timer->running());
        QCOMPARE(f.timer->elapsed(), 10min);
        QCOMPARE(f.timer->startedAt(), std::optional(FocusFixture::at(8, 0)));

        // With nothing elapsed there is no progress to keep, so the same run comes back as a fresh
        // timer and its start time is dropped.
        run.elapsed = 0s;
        f.storage->saveFocusRun(run);
        f.restart();
        QVERIFY(f.timer->atStart());
        QCOMPARE(f.timer->startedAt(), std::nullopt);
    }

    // Odd stored runs: no remaining time takes the configured length, a missing segment the longer of both.
    void restoreFillsGaps()
    {
        FocusFixture f;
        FocusRun run;
        run.mode = FocusMode::countdown;
        run.remaining = 0s;
        run.target = kWriteFocusTimerPersistence;
        f.storage->saveFocusRun(run);
        f.restart();
        QCOMPARE(f.timer->remaining(), 30min);
        QCOMPARE(f.timer->segment(), 30min);
        QVERIFY(f.timer->atStart());

        // The same run is reused, so each case builds on the fields set before it. Here 45 minutes
        // remain and no segment is stored: 45 is longer than the configured 30 and becomes the
        // segment.
        run.remaining = 45min;
        f.storage->saveFocusRun(run);
        f.restart();
        QCOMPARE(f.timer->segment(), 45min);
        QCOMPARE(f.timer->remaining(), 45min);

        run.phase = FocusPhase::longBreak; // only pomodoro keeps a break
        run.running = true;
        run.endAt = FocusFixture::at(8, 0);
        run.segment = 20min;
        run.remaining = 5min;
        f.storage->saveFocusRun(run);
        f.restart();
        QCOMPARE(f.sessions.size(), 1);
        // For a running countdown the end time and the segment decide, so the 5 minutes remaining
        // play no part and the full 20 are recorded.
        QCOMPARE(f.sessions.last().minutes, 20);
        // No start was stored, so it is taken as the end less the segment: 08:00 - 20 min = 07:40.
        QCOMPARE(f.sessions.last().startedAt, FocusFixture::at(7, 40));
        QCOMPARE(f.timer->phase(), FocusPhase::focus);
    }

    void unreadableStoredValues()
    {
        // Passing false holds back the load, so the bad values are in place before the timer first
        // reads them.
        FocusFixture f(false);
        f.prefs->setText(QStringLiteral("focus_config_v1"), QStringLiteral(R"({"autoStartBreak": "yes"})"));
        f.prefs->setText(QStringLiteral("focus_run_v1"), QStringLiteral(R"({"mode": 3})"));
        // Must exist before load(), or the warnings would be written uncaptured.
        LogCapture log("plindo.storage");
        f.load();
        QCOMPARE(f.timer->config(), FocusConfig());
        QVERIFY(f.timer->atStart());
        QCOMPARE(log.linesStartingWith(QStringLiteral("读取番茄钟设置失败，用默认值：")).size(), 1);
        QCOMPARE(log.linesStartingWith(QStringLiteral("读取番茄钟进度失败，已忽略：")).size(), 1);
        // Nothing else is touched.
        QCOMPARE(f.prefs->text(QStringLiteral("focus_run_v1")), std::optional<QString>(R"({"mode": 3})"));
    }

    // Loading applies the stored settings without emitting changed, so code that shows the timer
    // has to read its state after the load and can't wait for a signal.
    void loadDoesNotNotify()
    {
        FocusFixture f(false);
        f.storage->saveFocusConfig(FocusConfig().copyWith({.focusMinutes = 40}));
        QSignalSpy changed(f.timer.get(), &FocusTimerState::changed);
        f.load();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.timer->remaining(), 40min);
    }

    // Binding an account removes the signed-out device's run; binding back restores nothing for it.
    void bindingAnAccountDropsTheLocalRun()
    {
        FocusFixture f;
        f.timer->setMode(FocusMode::countdown);
        f.timer->start();
        f.notifications.clearLog();
        f.bind(kAlice);
        QCOMPARE(f.timer->ownerId(), kAlice);
        QVERIFY(!f.storage->loadFocusRun(kLocal));
        QVERIFY(!f.timer->running());
        QCOMPARE(f.timer->mode(), FocusMode::pomodoro);
        QCOMPARE(f.timers.pendingCount(), 0);
        // The switch cancels these two in this order and schedules nothing, because Alice has no
        // run to restore.
        QCOMPARE(f.notifications.log(), QStringList({QStringLiteral("cancel:970001"), QStringLiteral("cancel:970002")}));
        f.bind(kLocal);
        QVERIFY(f.timer->atStart());
        QCOMPARE(f.timer->mode(), FocusMode::pomodoro);
    }

    // Another account's run stays saved and goes on when that account comes back, or is settled at its end.
    void accountsKeepTheirRuns()
    {
        FocusFixture f;
        f.bind(kAlice);
        f.timer->setMode(FocusMode::countdown);
        f.timer->setFocusTarget(kWriteFocusTimerPersistence);
        f.timer->start();
        f.runMinutes(10);
        f.bind(kBob);
        QVERIFY(f.timer->atStart());
        QCOMPARE(f.timer->target(), std::nullopt);
        // Leaving Alice doesn't pause her run: it stays stored as running, with its end at 09:30.
        QVERIFY(f.storage->loadFocusRun(kAlice)->running);
        f.timer->setMode(FocusMode::stopwatch);
        f.timer->start();

        f.bind(kAlice); // still within Alice's countdown
        QVERIFY(f.timer->running());
        QCOMPARE(f.timer->mode(), FocusMode::countdown);
        QCOMPARE(*f.timer->endAt(), FocusFixture::at(9, 30));
        QCOMPARE(f.timer->target(), std::optional(kWriteFocusTimerPersistence));
        QVERIFY(f.storage->loadFocusRun(kBob)->running);

        f.bind(kBob);
        // The clock jumps while Bob's timer is the live one, so Alice's countdown runs out in
        // storage only and is settled when she is bound again.
        f.clock.set(FocusFixture::at(12, 0));
        f.bind(kAlice); // past its end: recorded at 09:30
        QCOMPARE(f.sessions.size(), 1);
        QCOMPARE(f.sessions.last().completedAt, FocusFixture::at(9, 30));
        QVERIFY(!f.timer->running());
        QVERIFY(f.finishes.isEmpty());
        f.bind(kBob); // Bob's stopwatch counted on meanwhile
        QVERIFY(f.timer->running());
        // Started at 09:10 and read at 12:00, so the time spent under Alice is included.
        QCOMPARE(f.timer->elapsed(), 170min);
    }

    void sameOwnerTwiceRunsOneSwitch()
    {
        FocusFixture f;
        QSignalSpy changed(f.timer.get(), &FocusTimerState::changed);
        // Both calls are made before either is awaited. The second id equals the first once
        // trimmed, so it must not lead to another switch.
        auto first = f.timer->bindOwner(kAlice);
        auto second = f.timer->bindOwner(QStringLiteral("  u-alice "));
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.notifications.log().count(QStringLiteral("cancel:970002")), 1);
        // Only blanks are left of this id, so the timer goes back to the local owner.
        f.bind(QStringLiteral("  "));
        QCOMPARE(f.timer->ownerId(), kLocal);
    }

    // A switch waits for the one before it, here held in its restore's recording.
    void switchesRunOneAfterAnother()
    {
        FocusFixture f;
        f.bind(kAlice);
        f.timer->setMode(FocusMode::countdown);
        f.timer->start();
        f.bind(kBob);
        f.clock.set(FocusFixture::at(10, 0));
        f.gate.closed = true;
        // Alice's countdown ran out at 09:30, so this switch has a session to record and stops at
        // the closed gate. The switch to Bob is queued behind it.
        auto toAlice = f.timer->bindOwner(kAlice);
        auto toBob = f.timer->bindOwner(kBob);
        // The owner changes before the restore is done, so ownerId() alone doesn't tell that a
        // switch has finished.
        QCOMPARE(f.timer->ownerId(), kAlice);
        QCOMPARE(f.sessions.size(), 1);
        f.gate.open();
        awaitTask(std::move(toAlice));
        awaitTask(std::move(toBob));
        QCOMPARE(f.timer->ownerId(), kBob);
        // Alice's run was settled and saved before Bob came.
        const auto aliceRun = f.storage->loadFocusRun(kAlice);
        QVERIFY(aliceRun);
        QVERIFY(!aliceRun->running);
        QCOMPARE(aliceRun->remaining, 30min);
    }

    // A run-out phase whose recording spans an owner switch stops once recorded: the new owner's restored
    // run stays as it was.
    void settleAcrossAnOwnerSwitch()
    {
        FocusFixture f;
        // A paused run for Bob, 450 s before the end of a countdown. It differs from the local
        // pomodoro in mode and remaining time, so a late write by the old owner's settling would
        // show.
        FocusRun bobs;
        bobs.mode = FocusMode::countdown;
        bobs.remaining = 450s;
        bobs.segment = 30min;
        bobs.startedAt = FocusFixture::at(8, 0);
        f.storage->saveFocusRun(bobs, kBob);

        f.timer->start();
        // Closed before the 25 minutes are up, so the recording of the finished focus can't
        // complete until the gate opens.
        f.gate.closed = true;
        f.runMinutes(25);
        QVERIFY(f.timer->settling());
        f.bind(kBob);
        // The switch has to clear this itself, since the recording that set it is still waiting.
        QVERIFY(!f.timer->settling());
        f.notifications.clearLog();
        // Lets the held recording finish under the new owner. The session is kept, but the steps
        // that would follow it, a finish signal, notifications and the next phase, must not
        // happen.
        f.gate.open();
        QCOMPARE(f.sessions.size(), 1);
        QVERIFY(f.finishes.isEmpty());
        QVERIFY(f.notifications.log().isEmpty());
        QCOMPARE(f.timer->mode(), FocusMode::countdown);
        QCOMPARE(f.timer->phase(), FocusPhase::focus);
        QCOMPARE(f.timer->remaining(), 450s);
        QVERIFY(!f.timer->running());
        QCOMPARE(f.storage->loadFocusRun(kBob)->remaining, 450s);
        f.timer->start(); // Bob's timer is free to go
        QVERIFY(f.timer->running());
    }

    // Finishing early across a switch still gives its caller the 12-minute result, while Bob's
    // running stopwatch and his stored run stay untouched.
    void earlyFinishAcrossAnOwnerSwitch()
    {
        FocusFixture f;
        f.bind(kAlice);
        f.timer->start();
        f.runMinutes(12);
        f.gate.closed = true;
        auto early = f.timer->finishEarly();
        f.bind(kBob);
        f.timer->setMode(FocusMode::stopwatch);
        f.timer->start();
        f.notifications.clearLog();
        f.gate.open();
        const auto result = awaitTask(std::move(early));
        QCOMPARE(result->minutes, 12);
        QCOMPARE(f.sessions.size(), 1);
        QVERIFY(f.notifications.log().isEmpty());
        QCOMPARE(f.timer->mode(), FocusMode::stopwatch);
        QVERIFY(f.timer->running());
        QCOMPARE(f.storage->loadFocusRun(kBob)->mode, FocusMode::stopwatch);
    }

    // After dispose() a bind still completes, so whoever awaits it isn't stuck, but the owner
    // doesn't change.
    void disposedTimerIgnoresQueuedSwitches()
    {
        FocusFixture f;
        f.timer->dispose();
        f.bind(kAlice);
        QCOMPARE(f.timer->ownerId(), kLocal);
    }

    void failedSwitchIsLoggedAndNotified()
    {
        FocusFixture f;
        // The local run is stored under this key, so the switch to Alice fails on its way.
        f.failing.failingKeys.insert(QStringLiteral("focus_run_v1"));
        QSignalSpy changed(f.timer.get(), &FocusTimerState::changed);
        LogCapture log("plindo.focus");
        f.bind(kAlice);
        QCOMPARE(log.linesStartingWith(QStringLiteral("切换专注计时的归属失败：")).size(), 1);
        // The failure is caught inside the switch: it is logged, changed is still emitted once,
        // and the timer already belongs to Alice.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.timer->ownerId(), kAlice);
        // The chain goes on.
        f.failing.failingKeys.clear();
        f.bind(kBob);
        QCOMPARE(f.timer->ownerId(), kBob);
    }

    void reattachAfterAReminderRebuild()
    {
        FocusFixture f;
        // Nothing is running yet, so there is no reminder to put back and the call leaves no
        // trace.
        f.timer->reattachFocusNotification();
        QVERIFY(f.notifications.log().isEmpty());
        f.timer->start();
        // Wipes the timer's reminder along with the others. The timer isn't told, so it has to be
        // asked to put its own back.
        f.notifications.cancelAll();
        f.notifications.clearLog();
        f.timer->reattachFocusNotification();
        QCOMPARE(f.notifications.log(), QStringList({QStringLiteral("schedule:970001"), QStringLiteral("live")}));
        QCOMPARE(f.finishNotification()->time, FocusFixture::at(9, 25));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included below, after
// the class.
PLINDO_TEST(TstFocusTimerPersistence)
#include "tst_focus_timer_persistence.moc"
