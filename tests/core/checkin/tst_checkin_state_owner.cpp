/*
 * Sets a late reply for one account against a check-in state that already belongs to another. A
 * test builds TwoAccounts, arms the service with a delay or with failures, and hands a call just
 * made for the first account to switchDuring, which binds the second and only then waits for the
 * call to end. expectTheirsUntouched compares memory, storage and reminders with what the second
 * account had before. Faults have to be injected before the call is made, because a QCoro task
 * starts running at once.
 */
#include "checkin_state_rig.h"
#include "test_registry.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kListCheckinStateOwner = QStringLiteral("/checkin/list");
const QString kCheckCheckinStateOwner = QStringLiteral("/checkin/check");

// For a goal id g1 this gives ck:g1:d, the key its daily reminder is looked up by.
QString dailyKey(const QString& goalId)
{
    return u"ck:" + goalId + u":d";
}

QStringList cachedTitles(const CheckinCache& cache)
{
    QStringList out;
    for (const CheckinGoal& goal : cache.goals)
        out << goal.title;
    return out;
}

// Binds the other account the slow way round: its list was loaded once, then the rig's own account is
// bound again (which parks the other's cache).
struct TwoAccounts {
    CheckinStateRig rig;
    QString theirs;
    QString mine;

    TwoAccounts()
    {
        // The last argument is a minute of the day: 21 * 60 + 30 is 1290, so 21:30.
        theirs = rig.createGoal(rig.other, QStringLiteral("别人的"), 21 * 60 + 30);
        mine = rig.createGoal(rig.me, QStringLiteral("我的"), 22 * 60);
        rig.bind(rig.other);
        // Fills the list, the stored cache and the reminder that are compared after the switch;
        // switchDuring itself does not refresh.
        rig.refresh();
        rig.bind(rig.me);
    }
    // Switches to the other account while `running` (work of the first account) waits for its reply.
    template <typename T> auto switchDuring(QCoro::Task<T>&& running)
    {
        rig.token = rig.other.token;
        QCoro::waitFor(rig.state.bindOwner(rig.other.userId));
        // Awaited only after the bind, so the checks that follow see the state once the late reply
        // has been dealt with.
        return outcomeOf(std::move(running));
    }
    // A failed QCOMPARE or QVERIFY returns from this method only; the test is marked as failed,
    // yet its later lines still run.
    void expectTheirsUntouched()
    {
        QCOMPARE(rig.state.ownerId(), rig.other.userId);
        QCOMPARE(rig.titles(), QStringList{QStringLiteral("别人的")});
        const CheckinCache cache = rig.storage.loadCheckinCache();
        QCOMPARE(cache.ownerId, rig.other.userId);
        QCOMPARE(cachedTitles(cache), QStringList{QStringLiteral("别人的")});
        QVERIFY(rig.notifications.reminderFor(dailyKey(theirs)));
        QVERIFY(!rig.notifications.reminderFor(dailyKey(mine)));
        QVERIFY(rig.state.pending().isEmpty());
        QVERIFY(rig.storage.loadPendingCheckins().entries.isEmpty());
        QVERIFY(!rig.state.loading());
        QVERIFY(!rig.state.replaying());
        QCOMPARE(rig.state.error(), std::nullopt);
        QCOMPARE(rig.state.pendingError(), std::nullopt);
    }
};

} // namespace

// One account's replies never reach another's memory, cache, queue, day start, seen time or reminders,
// whenever the account changes while they are on their way.
class TstCheckinStateOwner : public QObject {
    Q_OBJECT
private slots:
    void refreshAnsweredAfterASwitchLeavesTheNewOwnerAlone()
    {
        TwoAccounts t;
        CheckinStateRig& rig = t.rig;
        // Day start 120 is 02:00. With 0 on the service the checks for 0 below would hold even if
        // the late reply were applied.
        rig.fixture.post(QStringLiteral("/checkin/settings"), QJsonObject{{QStringLiteral("dayStartMinute"), 120}},
                         rig.me.token);
        rig.fixture.service().injectFaults(kListCheckinStateOwner, 1, InjectedFault::delayed(300ms));
        QVERIFY(t.switchDuring(rig.state.refresh()).value);

        QCOMPARE(rig.fixture.service().requests(kListCheckinStateOwner).size(), 2); // the other's earlier one and this one
        t.expectTheirsUntouched();
        QCOMPARE(rig.state.lastRefreshedAt(), std::nullopt);
        QCOMPARE(LogicalDay::dayStartMinute(), 0);
        QCOMPARE(rig.dayStartChanges, 0);
        QCOMPARE(rig.storage.loadDayStart(rig.other.userId), (DayStart{0, 0}));
        // The reply is not stored under its own account either.
        QCOMPARE(rig.storage.loadDayStart(rig.me.userId), (DayStart{0, 0}));
    }

    void checkAnsweredAfterASwitchIsDropped()
    {
        TwoAccounts t;
        CheckinStateRig& rig = t.rig;
        rig.refresh();
        rig.fixture.service().injectFaults(kCheckCheckinStateOwner, 1, InjectedFault::delayed(300ms));
        const auto checked = t.switchDuring(rig.state.check(t.mine));
        QVERIFY(checked.value);
        QVERIFY(checked.value->checkedToday); // the caller still hears how it went
        t.expectTheirsUntouched();
    }

    void offlineCheckFailingAfterASwitchIsNotQueued()
    {
        TwoAccounts t;
        CheckinStateRig& rig = t.rig;
        // The goal has to be in the list, or the check-in could not be queued in any case and the
        // test would prove nothing.
        rig.refresh();
        // Three attempts with two waits of 150 ms between them leave about 300 ms for the switch.
        rig.api.setRetryWait([](int) { return 150ms; });
        rig.fixture.service().injectFaults(kCheckCheckinStateOwner, 3, InjectedFault::reply(503));
        const auto checked = t.switchDuring(rig.state.check(t.mine));
        QCOMPARE(statusOf(checked), 503);
        t.expectTheirsUntouched();
        // Nor was it queued for its own account.
        rig.bind(rig.me);
        QVERIFY(rig.state.pending().isEmpty());
    }

    void replayOvertakenByASwitchKeepsBothQueues()
    {
        TwoAccounts t;
        CheckinStateRig& rig = t.rig;
        rig.refresh();
        rig.goOffline();
        QVERIFY(outcomeOf(rig.state.check(t.mine)).value);
        QCOMPARE(rig.state.pending().size(), 1);
        rig.comeBack();
        rig.fixture.service().injectFaults(kCheckCheckinStateOwner, 1, InjectedFault::delayed(300ms));
        // The refresh replays the queue, so the delayed request is the queued check-in's.
        QVERIFY(t.switchDuring(rig.state.refresh()).value);
        t.expectTheirsUntouched();
        // The check-in did reach the service; its account's queue still names it until its next replay.
        rig.bind(rig.me);
        QCOMPARE(rig.state.pending().size(), 1);
        // Sends a check-in the service already has: the entry must still leave the queue and the
        // goal stay checked.
        rig.refresh();
        QVERIFY(rig.state.pending().isEmpty());
        QVERIFY(rig.state.goalById(t.mine)->checkedToday);
    }

    void seenMarkAnsweredAfterASwitchStoresNothing()
    {
        TwoAccounts t;
        CheckinStateRig& rig = t.rig;
        rig.serveList({goalJson(t.mine, QStringLiteral("我的"))},
                      {QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("goalTitle"), QStringLiteral("我的")}}});
        rig.refresh();
        // There must be a nudge to mark, or the empty results below would say nothing.
        QCOMPARE(rig.state.pendingNudges().size(), 1);
        rig.fixture.service().injectFaults(QStringLiteral("/checkin/nudges/seen"), 1, InjectedFault::delayed(300ms));
        QVERIFY(t.switchDuring(rig.state.markCheckinPageSeen()).value);
        t.expectTheirsUntouched();
        QCOMPARE(rig.state.feedSeenAt(), QString());
        QCOMPARE(rig.storage.loadCheckinFeedSeenAt(rig.other.userId), QString());
        QCOMPARE(rig.storage.loadCheckinFeedSeenAt(rig.me.userId), QString());
        QVERIFY(rig.state.pendingNudges().isEmpty());
    }
};

PLINDO_TEST(TstCheckinStateOwner)
#include "tst_checkin_state_owner.moc"
