/*
 * Follows check-ins from the moment they are made offline to the refresh that sends them, and
 * compares three views of them: the pending list in memory, the stored entries and the bodies the
 * service received. Most tests create goals on the service, bind and refresh first, since a goal
 * has to be in the list before it can be queued offline. The replay tests instead store a queue
 * before the bind, which loads it. The tests of failed saves make writes of the queue's key fail
 * and link the state to an AppState through watchSave, which has to happen before the failing
 * check-in.
 */
#include "checkin_state_rig.h"
#include "fakes/manual_timer_source.h"
#include "state/app_state.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString kCheckCheckinStateQueue = QStringLiteral("/checkin/check");

// Builds an entry without a note; day is the day it counts for and at the moment it was made.
PendingCheckin queued(const QString& goalId, const QString& day, const DateTime& at)
{
    return PendingCheckin{goalId, day, at, std::nullopt};
}

// (goal id, day) of every check-in the service received, in order.
QStringList sentChecks(CheckinStateRig& rig)
{
    QStringList out;
    // Attempts are listed, not check-ins: one that was tried three times appears three times.
    for (const QJsonObject& body : rig.sentBodies(kCheckCheckinStateQueue))
        out << body.value(QStringLiteral("goalId")).toString() + u'@' + body.value(QStringLiteral("day")).toString();
    return out;
}

} // namespace

// The offline queue: check-ins made without a network are kept per owner, shown as done at once and sent
// by the next refresh, oldest first; what the service refuses or what is too old to make up is dropped
// with a message.
class TstCheckinStateQueue : public QObject {
    Q_OBJECT
private slots:
    void offlineCheckArrivesWithTheNextRefresh()
    {
        CheckinStateRig rig;
        const QString run = rig.createGoal(rig.me, QStringLiteral("跑步"), 21 * 60);
        rig.bind(rig.me);
        rig.refresh();
        QCOMPARE(rig.titles(), QStringList{QStringLiteral("跑步")});
        QCOMPARE(rig.notifications.reminderFor(QString(u"ck:" + run + u":d"))->time, FakeClock::at(2024, 3, 10, 21, 0));

        rig.goOffline();
        // Half an hour before the reminder, so its move to the 11th can only come from the
        // check-in and not from 21:00 having passed.
        rig.clock.set(FakeClock::at(2024, 3, 10, 20, 30));
        const auto first = outcomeOf(rig.state.check(run, QStringLiteral("第一次")));
        QVERIFY(first.value);
        QVERIFY(first.value->checkedToday);
        QCOMPARE(first.value->checkedAt, std::optional(QStringLiteral("20:30")));
        QVERIFY(rig.state.isPendingSync(run));
        // Checked in today: the reminder waits for tomorrow.
        QCOMPARE(rig.notifications.reminderFor(QString(u"ck:" + run + u":d"))->time, FakeClock::at(2024, 3, 11, 21, 0));

        // A second check-in of the day replaces the queued one.
        rig.clock.set(FakeClock::at(2024, 3, 10, 20, 35));
        QVERIFY(outcomeOf(rig.state.check(run, QStringLiteral("改一下"))).value);
        const PendingCheckins stored = rig.storage.loadPendingCheckins();
        QCOMPARE(stored.ownerId, rig.me.userId);
        // One entry per goal and day. Entries of one goal for different days stay side by side, as
        // the replay tests show.
        QCOMPARE(stored.entries.size(), 1);
        QCOMPARE(stored.entries[0].day, QStringLiteral("2024-03-10"));
        QCOMPARE(stored.entries[0].at, FakeClock::at(2024, 3, 10, 20, 35));
        QCOMPARE(stored.entries[0].note, std::optional(QStringLiteral("改一下")));

        rig.comeBack();
        rig.refresh();
        QCOMPARE(sentChecks(rig), QStringList{run + u"@2024-03-10"});
        // The queued moment is sent as a UTC string, while the goal shows the same moment as local
        // time, 20:35.
        QCOMPARE(rig.sentBodies(kCheckCheckinStateQueue)[0].value(QStringLiteral("at")).toString(),
                 FakeClock::at(2024, 3, 10, 20, 35).toUtcIsoString());
        QVERIFY(!rig.state.isPendingSync(run));
        QVERIFY(rig.storage.loadPendingCheckins().entries.isEmpty());
        const CheckinGoal goal = *rig.state.goalById(run);
        QVERIFY(goal.checkedToday);
        QCOMPARE(goal.checkedAt, std::optional(QStringLiteral("20:35")));
        QCOMPARE(goal.todayNote, std::optional(QStringLiteral("改一下")));
        QVERIFY(!goal.checkedLate);
        QCOMPARE(rig.state.pendingError(), std::nullopt);
    }

    // A check-in queued offline whose write failed is not lost: the central state tells of it once, tries it
    // again, and writes it before the program ends; the check-in itself goes on.
    void aQueuedCheckinWhoseWriteFailedIsWrittenLater()
    {
        CheckinStateRig rig;
        const QString run = rig.createGoal(rig.me, QStringLiteral("跑步"));
        rig.bind(rig.me);
        rig.refresh();
        AppState central(rig.storage);
        // Reports the outcome of queue saves to the central state; set later, the failed save
        // below would go unnoticed there.
        rig.state.watchSave = central.valueSaveWatch();
        QSignalSpy told(&central, &AppState::saveFailed);

        rig.goOffline();
        // Only this key fails, so the one signal and the owed save below come from the queue.
        rig.failing.failingKeys.insert(StorageKeys::checkinPending);
        const auto checked = outcomeOf(rig.state.check(run, QStringLiteral("离线")));
        QVERIFY(checked.value);
        QVERIFY(rig.state.isPendingSync(run));
        QCOMPARE(told.count(), 1);
        QVERIFY(central.savesOwed());
        QVERIFY(rig.storage.loadPendingCheckins().entries.isEmpty());

        // The storage has to accept writes again before the flush, or the owed save could not
        // land.
        rig.failing.failingKeys.clear();
        QVERIFY(QCoro::waitFor(central.flushSaves(std::chrono::seconds(5))));
        QVERIFY(!central.savesOwed());
        const PendingCheckins stored = rig.storage.loadPendingCheckins();
        QCOMPARE(stored.ownerId, rig.me.userId);
        QCOMPARE(stored.entries.size(), 1);
        QCOMPARE(stored.entries[0].note, std::optional(QStringLiteral("离线")));
        // The retry that succeeds tells nothing more.
        QCOMPARE(told.count(), 1);
    }

    // A queue save that failed, then another account on this device whose own queue save lands: the retry
    // still writes the first account's queue, beside the other's, which it leaves alone.
    void aFailedQueueSaveStaysWithItsOwnerAcrossAnAccountSwitch()
    {
        CheckinStateRig rig;
        const QString run = rig.createGoal(rig.me, QStringLiteral("跑步"));
        const QString read = rig.createGoal(rig.other, QStringLiteral("读书"));
        // Both lists are loaded while online, because each account later checks in a goal offline
        // and that goal has to be known.
        rig.bind(rig.other);
        rig.refresh();
        rig.bind(rig.me);
        rig.refresh();
        AppState central(rig.storage);
        rig.state.watchSave = central.valueSaveWatch();

        rig.goOffline();
        rig.failing.failingKeys.insert(StorageKeys::checkinPending);
        QVERIFY(outcomeOf(rig.state.check(run, QStringLiteral("离线"))).value);
        QVERIFY(central.savesOwed());
        rig.failing.failingKeys.clear();

        rig.bind(rig.other);
        QVERIFY(outcomeOf(rig.state.check(read)).value);
        // The other account's save went through on the same key, yet the debt remains: a newer
        // save settles an older one only for the same owner.
        QVERIFY(central.savesOwed());
        QVERIFY(QCoro::waitFor(central.flushSaves(std::chrono::seconds(5))));
        // The retry wrote the first account's queue without displacing this one, which still
        // belongs to the account now bound.
        const PendingCheckins others = rig.storage.loadPendingCheckins();
        QCOMPARE(others.ownerId, rig.other.userId);
        QCOMPARE(others.entries.size(), 1);
        QCOMPARE(others.entries[0].goalId, read);

        rig.bind(rig.me);
        QCOMPARE(rig.state.pending().size(), 1);
        QCOMPARE(rig.state.pending()[0].goalId, run);
        QCOMPARE(rig.state.pending()[0].note, std::optional(QStringLiteral("离线")));
    }

    // A queue save that failed, then the account signs out and clears this device's data: the retry writes
    // nothing of the cleared account back. Clearing another account's data leaves the save owed, and it lands.
    void aClearedAccountsFailedQueueSaveIsNotWrittenBack_data()
    {
        // Both rows go through the same failed save; the flag only picks whose data is cleared,
        // and with it whether the retry must write nothing or must land.
        QTest::addColumn<bool>("clearsTheQueuesOwner");
        QTest::addRow("the queue's owner cleared") << true;
        QTest::addRow("another account cleared") << false;
    }
    void aClearedAccountsFailedQueueSaveIsNotWrittenBack()
    {
        QFETCH(bool, clearsTheQueuesOwner);
        CheckinStateRig rig;
        const QString run = rig.createGoal(rig.me, QStringLiteral("跑步"));
        rig.bind(rig.me);
        rig.refresh();
        AppState central(rig.storage);
        ManualTimerSource timers;
        // With timers moved by hand the retry cannot run before the clear, and the test need not
        // wait in real time.
        central.setSaveRetryTimers(&timers);
        rig.state.watchSave = central.valueSaveWatch();

        rig.goOffline();
        rig.failing.failingKeys.insert(StorageKeys::checkinPending);
        QVERIFY(outcomeOf(rig.state.check(run, QStringLiteral("离线"))).value);
        QVERIFY(central.savesOwed());
        rig.failing.failingKeys.clear();

        // As the account section signs out and clears: the check-ins let go of the account first.
        QCoro::waitFor(rig.state.detach());
        QCoro::waitFor(central.clearLocalData(clearsTheQueuesOwner ? rig.me.userId : rig.other.userId));
        // The longest delay is enough for the retry to fall due, whatever shorter delay it was
        // waiting for.
        timers.advance(AppState::kSaveRetryLongestDelay);
        // True for both rows: the save was either dropped with its account or written.
        QVERIFY(!central.savesOwed());
        if (clearsTheQueuesOwner) {
            // A queue can sit under the plain key or under the key with its owner's id added, so
            // both have to be gone.
            QVERIFY(!rig.prefs.contains(StorageKeys::checkinPending));
            QVERIFY(!rig.prefs.contains(StorageKeys::checkinPending + u':' + rig.me.userId));
        } else {
            const PendingCheckins stored = rig.storage.loadPendingCheckins();
            QCOMPARE(stored.ownerId, rig.me.userId);
            QCOMPARE(stored.entries.size(), 1);
            QCOMPARE(stored.entries[0].note, std::optional(QStringLiteral("离线")));
        }
    }

    // Which undo works offline depends on where the check-in is. The queued one is undone by
    // taking its entry out, with no request; the one the service has needs the network, so the
    // undo fails and the goal stays checked.
    void uncheckOfflineUndoesOnlyWhatTheServiceNeverGot()
    {
        CheckinStateRig rig;
        const QString read = rig.createGoal(rig.me, QStringLiteral("读书"));
        const QString walk = rig.createGoal(rig.me, QStringLiteral("散步"));
        rig.bind(rig.me);
        rig.refresh();
        QVERIFY(outcomeOf(rig.state.check(read)).value); // reaches the service
        rig.goOffline();
        QVERIFY(outcomeOf(rig.state.check(walk)).value); // queued

        const auto undoQueued = outcomeOf(rig.state.uncheck(walk));
        QVERIFY(undoQueued.value);
        QVERIFY(!undoQueued.value->checkedToday);
        QVERIFY(!rig.state.isPendingSync(walk));
        QVERIFY(rig.storage.loadPendingCheckins().entries.isEmpty());

        const auto undoSent = outcomeOf(rig.state.uncheck(read));
        QCOMPARE(codeOf(undoSent), QStringLiteral("network"));
        QVERIFY(rig.state.goalById(read)->checkedToday);
    }

    void refusalsAreNotQueued()
    {
        CheckinStateRig rig;
        const QString read = rig.createGoal(rig.me, QStringLiteral("读书"));
        rig.bind(rig.me);
        rig.refresh();
        rig.fixture.service().injectFaults(
            kCheckCheckinStateQueue, 1, InjectedFault::reply(403, R"({"error":"你已不在这个打卡圈","code":"not_member"})"));
        const auto refused = outcomeOf(rig.state.check(read));
        QCOMPARE(statusOf(refused), 403);
        // The message is the error text of the reply's body, passed on to the caller.
        QCOMPARE(refused.failure->message(), QStringLiteral("你已不在这个打卡圈"));
        QVERIFY(rig.state.pending().isEmpty());
        QVERIFY(!rig.state.goalById(read)->checkedToday);

        rig.goOffline();
        // Offline, a goal the list does not hold cannot be queued.
        const auto unknown = outcomeOf(rig.state.check(QStringLiteral("no-such-goal")));
        QCOMPARE(codeOf(unknown), QStringLiteral("network"));
        QVERIFY(rig.state.pending().isEmpty());

        // A make-up for the day before yesterday is queued without changing today's state.
        QSignalSpy changed(&rig.state, &CheckinState::changed);
        const auto makeUp = outcomeOf(rig.state.checkOn(read, QDate(2024, 3, 8)));
        QVERIFY(makeUp.value);
        QVERIFY(!makeUp.value->checkedToday);
        // The goal itself looks as before, but its pending mark is new, so listeners still have to
        // be told.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(rig.state.pending().size(), 1);
        QCOMPARE(rig.state.pending()[0].day, QStringLiteral("2024-03-08"));
        // The mark goes by goal, whatever day the queued entry is for.
        QVERIFY(rig.state.isPendingSync(read));
    }

    void replaySendsOldestFirstAndDropsWhatExpired()
    {
        CheckinStateRig rig;
        const QString a = rig.createGoal(rig.me, QStringLiteral("A"));
        const QString b = rig.createGoal(rig.me, QStringLiteral("B"));
        // Stored out of order and before the bind, so the order seen at the service can only come
        // from the replay's own sorting.
        rig.storage.savePendingCheckins({queued(a, QStringLiteral("2024-03-10"), FakeClock::at(2024, 3, 10, 8, 0)),
                                         queued(b, QStringLiteral("2024-03-10"), FakeClock::at(2024, 3, 10, 7, 0)),
                                         queued(a, QStringLiteral("2024-03-09"), FakeClock::at(2024, 3, 9, 21, 0)),
                                         queued(b, QStringLiteral("2024-03-08"), FakeClock::at(2024, 3, 8, 12, 0)),
                                         queued(a, QStringLiteral("2024-03-07"), FakeClock::at(2024, 3, 7, 9, 0))},
                                        rig.me.userId);
        rig.bind(rig.me);
        QCOMPARE(rig.state.pending().size(), 5);
        rig.refresh();
        // The two entries for the 10th show that the time decides within a day: 07:00 goes before
        // 08:00, though it was stored after it.
        QCOMPARE(sentChecks(rig),
                 (QStringList{b + u"@2024-03-08", a + u"@2024-03-09", b + u"@2024-03-10", a + u"@2024-03-10"}));
        // Today is the 10th. The 8th is exactly 2 days back and is still sent; the 7th is 3 days
        // back, so it is dropped unsent and named in the message.
        QCOMPARE(rig.state.pendingError(),
                 std::optional(QStringLiteral("3月7日的打卡没能补上：离线超过 2 天，补卡窗口已经过了")));
        QVERIFY(rig.state.pending().isEmpty());
        QVERIFY(rig.storage.loadPendingCheckins().entries.isEmpty());
        QVERIFY(rig.state.goalById(a)->checkedToday);
        // The time of the check-in itself, not that of the replay.
        QCOMPARE(rig.state.goalById(b)->checkedAt, std::optional(QStringLiteral("07:00")));

        QSignalSpy changed(&rig.state, &CheckinState::changed);
        rig.state.clearPendingError();
        QCOMPARE(rig.state.pendingError(), std::nullopt);
        QCOMPARE(changed.size(), 1);
    }

    void replayDropsRefusalsAndStopsOnServerErrors()
    {
        CheckinStateRig rig;
        const QString a = rig.createGoal(rig.me, QStringLiteral("A"));
        const QString b = rig.createGoal(rig.me, QStringLiteral("B"));
        rig.storage.savePendingCheckins({queued(a, QStringLiteral("2024-03-09"), FakeClock::at(2024, 3, 9, 22, 0)),
                                         queued(b, QStringLiteral("2024-03-10"), FakeClock::at(2024, 3, 10, 7, 0)),
                                         queued(a, QStringLiteral("2024-03-10"), FakeClock::at(2024, 3, 10, 8, 0))},
                                        rig.me.userId);
        rig.bind(rig.me);
        // Faults are used up in the order they are injected: the 404 meets the oldest entry, the
        // three 503 replies meet all attempts of the next.
        rig.fixture.service().injectFaults(
            kCheckCheckinStateQueue, 1, InjectedFault::reply(404, R"({"error":"打卡目标不存在","code":"goal_not_found"})"));
        rig.fixture.service().injectFaults(kCheckCheckinStateQueue, 3, InjectedFault::reply(503));
        rig.refresh();
        // The third entry is not tried at all, since the replay stops once the second has failed
        // for good.
        QCOMPARE(rig.sentBodies(kCheckCheckinStateQueue).size(), 4); // the refusal, then three attempts of the next one
        QCOMPARE(rig.state.pendingError(), std::optional(QStringLiteral("3月9日的打卡没能补上：打卡目标不存在")));
        // A refusal removes its entry and leaves a message; a server error keeps its entry and
        // those after it, without a message.
        QCOMPARE(rig.state.pending().size(), 2);
        QCOMPARE(rig.storage.loadPendingCheckins().entries.size(), 2);
        // The flag has to come down after an early stop too.
        QVERIFY(!rig.state.replaying());
        QCOMPARE(rig.state.error(), std::nullopt); // the list itself came

        rig.refresh();
        // Skips the four attempts of the first refresh; with the faults used up, the two kept
        // entries go out in their old order.
        QCOMPARE(sentChecks(rig).mid(4), (QStringList{b + u"@2024-03-10", a + u"@2024-03-10"}));
        QVERIFY(rig.state.pending().isEmpty());
        QVERIFY(rig.state.goalById(a)->checkedToday && rig.state.goalById(b)->checkedToday);
    }
};

PLINDO_TEST(TstCheckinStateQueue)
#include "tst_checkin_state_queue.moc"
