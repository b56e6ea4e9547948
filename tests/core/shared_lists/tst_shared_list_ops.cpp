/*
 * Runs the shared-list state of two users, an owner and a guest, against one in-process service
 * and checks what each sees, stores and sends. Each user has a client and a store of their own, so
 * a change by one reaches the other only through the service, usually by an explicit `refresh`.
 * Several tests leave that refresh out on purpose, to make one side act on an outdated copy.
 * Others plant faults to see which local changes are kept, queued, undone or dropped.
 */
#include "fakes/fake_secure_store.h"
#include "fakes/memory_prefs_store.h"
#include "services/storage/storage_service.h"
#include "shared_rig.h"
#include "state/shared_list_state.h"
#include "test_registry.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

using Account = LocalServiceFixture::Account;

const QString kDone = QStringLiteral("/shared/task/done");

// One user's state, with its own client and store, against a service shared with other users.
struct Member {
    Account account;
    SharedListApi api;
    MemoryPrefsStore prefs;
    FakeSecureStore secure;
    StorageService storage{prefs, secure};
    // The order of the fields matters: `storage` is built on the two stores and `state` on `api`
    // and `storage`, so each must come after what it uses.
    SharedListState state{api, storage};

    // The token callback holds `this`, so a Member must not be moved or copied. It reads
    // `account`, which stays the same even when a test binds the state to another user. The
    // refresh always refuses, so a 401 would be final here.
    Member(LocalServiceFixture& fixture, Account who)
        : account(std::move(who)), api([]() -> QCoro::Task<bool> { co_return false; },
                                       [this] { return std::optional<QString>(account.token); }, fixture.baseUrl())
    {
        // Binding ties the state to one account's stored data. A state that was never bound knows
        // no lists, as the `nobody` state further down shows.
        QCoro::waitFor(state.bindOwner(account.userId));
    }
    void refresh() { QCoro::waitFor(state.refresh()); }
    // The list must already be known to the state, since the result of `taskMap` is dereferenced
    // unchecked.
    SharedTask task(const QString& listId, const QString& id) const { return state.taskMap(listId)->value(id); }
    // Reads the queue as stored text and not from memory, so a test can tell whether ticks not yet
    // sent would outlast the state object.
    std::optional<QString> queueText() { return storage.loadSharedPending(account.userId); }
};

struct OpsRig {
    // The fixture comes first because both members register with it while being built. It is also
    // destroyed last, after the clients that talk to it.
    LocalServiceFixture fixture;
    Member owner{fixture, fixture.registerPhoneAccount()};
    Member guest{fixture, fixture.registerPhoneAccount()};

    // A list of the owner's that the guest joined, both states up to date.
    SharedList sharedList(const QString& title = QStringLiteral("家里"))
    {
        // The returned list is the copy from the moment of creation, so it does not show the guest
        // as a member. Tests that need the current members ask the state instead.
        const SharedList list = *waitShared(owner.state.createList(title)).value;
        waitShared(guest.state.join(list.inviteCode));
        owner.refresh();
        return list;
    }
    SharedTask add(Member& who, const QString& listId, const QString& title, std::optional<QString> due = std::nullopt,
                   std::optional<QString> assignee = std::nullopt)
    {
        // Meant for adds that have to succeed, since the value is taken without looking at the
        // error. The new task is known to `who` at once, to the other user only after a refresh.
        return *waitShared(who.state.addTask(listId, title, std::move(due), std::nullopt, std::move(assignee))).value;
    }
};

SharedTask task(const QString& id, std::optional<QString> due, std::optional<qint64> createdMs,
                std::optional<qint64> doneMs = std::nullopt)
{
    // Built by hand and never sent to the service, so creation and completion times can be exact
    // or missing altogether, which real tasks would not allow.
    SharedTask t;
    t.id = id;
    t.listId = QStringLiteral("l");
    t.dueDay = std::move(due);
    if (createdMs)
        t.createdAt = DateTime::localFromMSecs(*createdMs);
    if (doneMs)
        t.doneAt = DateTime::localFromMSecs(*doneMs);
    return t;
}

} // namespace

class TstSharedListOps : public QObject {
    Q_OBJECT
private slots:
    void tickShowsAtOnceAndSettlesWithTheService()
    {
        OpsRig rig;
        const SharedList list = rig.sharedList();
        const SharedTask added = rig.add(rig.guest, list.id, QStringLiteral("买菜"));
        rig.owner.refresh();

        // The same state again sends nothing.
        waitShared(rig.owner.state.setDone(added, false));
        // The task is already open, so setting it to not done is no change and must not cost a
        // request.
        QCOMPARE(rig.fixture.service().requests(kDone).size(), 0);

        QSignalSpy notified(&rig.owner.state, &SharedListState::changed);
        // A QCoro task starts running when it is called and goes on until it first has to wait.
        // The local tick is therefore in place when the call returns, before the event loop has
        // run and an answer could come in.
        QCoro::Task<void> ticking = rig.owner.state.setDone(rig.owner.task(list.id, added.id), true);
        QVERIFY(rig.owner.task(list.id, added.id).isDone()); // before the service answered
        QCOMPARE(rig.owner.task(list.id, added.id).doneBy, rig.owner.account.userId);
        QVERIFY(waitShared(std::move(ticking)).value);
        // Two signals cover the whole tick, from the change shown at once to the settled answer.
        QCOMPARE(notified.size(), 2);
        rig.guest.refresh();
        QCOMPARE(rig.guest.task(list.id, added.id).doneBy, rig.owner.account.userId);
    }

    void offlineTicksQueueOnePerTaskAndReplay()
    {
        OpsRig rig;
        const SharedList list = rig.sharedList();
        const SharedTask added = rig.add(rig.guest, list.id, QStringLiteral("交电费"));
        rig.owner.refresh();
        // Nine faults are exactly enough for the three ticks below, because the client tries a 503
        // three times before it gives up.
        rig.fixture.service().injectFaults(kDone, 9, InjectedFault::reply(503));
        // A tick that could not be delivered still counts as success for the caller: it stays
        // visible and waits in the queue.
        QVERIFY(waitShared(rig.owner.state.setDone(rig.owner.task(list.id, added.id), true)).value);
        QCOMPARE(rig.owner.state.pending().size(), 1);
        QVERIFY(rig.owner.task(list.id, added.id).isDone());
        QVERIFY(waitShared(rig.owner.state.setDone(rig.owner.task(list.id, added.id), false)).value);
        // The second tick replaces the first in the queue. Only the latest wish per task matters,
        // so done, open, done ends as one entry with `done` true and not as three to replay.
        QCOMPARE(rig.owner.state.pending().size(), 1);
        QCOMPARE(rig.owner.state.pending()[0].done, false);
        // The replaced entry has reached the store as well, not just the list in memory.
        QVERIFY(rig.owner.queueText()->contains(u"false"));
        QVERIFY(!rig.owner.task(list.id, added.id).isDone());
        QVERIFY(waitShared(rig.owner.state.setDone(rig.owner.task(list.id, added.id), true)).value);
        QCOMPARE(rig.owner.state.pending().size(), 1);
        QCOMPARE(rig.owner.state.pending()[0].done, true);

        // The next refresh sends the tick; the list ends as the user left it.
        rig.fixture.service().clearFaults();
        // The faults are cleared first so that the queued tick can get through. After it is
        // accepted the queue is empty, and the guest's refresh proves that the service has it.
        rig.owner.refresh();
        QVERIFY(rig.owner.state.pending().isEmpty());
        rig.guest.refresh();
        QVERIFY(rig.guest.task(list.id, added.id).isDone());
    }

    void refusedTicksAreUndoneOrRemoved()
    {
        OpsRig rig;
        const SharedList list = rig.sharedList();
        SharedTask gone = rig.add(rig.guest, list.id, QStringLiteral("已删"));
        const SharedTask doneByGuest = rig.add(rig.guest, list.id, QStringLiteral("已勾"));
        waitShared(rig.guest.state.setDone(doneByGuest, true));
        // The owner refreshes before the guest deletes, so the owner's copy still holds a task the
        // service no longer has.
        rig.owner.refresh();
        waitShared(rig.guest.state.deleteTask(gone));

        const SharedOutcome<Done> missing = waitShared(rig.owner.state.setDone(rig.owner.task(list.id, gone.id), true));
        QVERIFY(missing.error);
        QCOMPARE(missing.error->code(), QStringLiteral("not_found"));
        // A missing task cannot be restored to an earlier state, so its local copy is removed
        // altogether.
        QVERIFY(!rig.owner.state.taskMap(list.id)->contains(gone.id));

        // Any other refusal restores the task exactly as it was.
        const SharedTask before = rig.owner.task(list.id, doneByGuest.id);
        // A 403 is an answer, not a failure to reach the service. One fault is enough because it
        // is not repeated, and the tick must not be queued for later either.
        rig.fixture.service().injectFaults(kDone, 1,
                                           InjectedFault::reply(403, R"({"error":"没有权限","code":"forbidden"})"));
        const SharedOutcome<Done> refused = waitShared(rig.owner.state.setDone(before, false));
        QVERIFY(refused.error);
        QCOMPARE(refused.error->code(), QStringLiteral("forbidden"));
        const SharedTask after = rig.owner.task(list.id, doneByGuest.id);
        QCOMPARE(after.doneAt, before.doneAt);
        // The guest had ticked this task. Undoing the owner's change must bring back the guest's
        // name and time, not just the done flag, which a fresh tick by the owner would get wrong.
        QCOMPARE(after.doneBy, rig.guest.account.userId);
        QVERIFY(rig.owner.state.pending().isEmpty());
    }

    void editsDeletesAndVersionConflicts()
    {
        OpsRig rig;
        const SharedList list = rig.sharedList();
        const SharedTask added = rig.add(rig.guest, list.id, QStringLiteral("买牛奶"), QStringLiteral("2026-03-01"),
                                         rig.owner.account.userId);
        QCOMPARE(added.assigneeId, rig.owner.account.userId);
        QCOMPARE(rig.guest.task(list.id, added.id).title, QStringLiteral("买牛奶"));
        rig.owner.refresh();

        // The edit replaces all fields, so giving no due day removes the one set above, as the
        // check on `dueDay` shows.
        const SharedTask first = *waitShared(rig.guest.state.updateTask(added, QStringLiteral("买两盒牛奶"),
                                                                         QStringLiteral("全脂"), std::nullopt,
                                                                         std::nullopt))
                                      .value;
        QCOMPARE(first.version, 2);
        QVERIFY(!rig.guest.task(list.id, added.id).dueDay);

        // An edit of the old copy: the service's copy is stored and the edit fails as a conflict.
        const SharedOutcome<SharedTask> conflict = waitShared(
            rig.guest.state.updateTask(added, QStringLiteral("x"), std::nullopt, std::nullopt, std::nullopt));
        QVERIFY(conflict.error);
        QVERIFY(conflict.error->isConflict());
        // `added` still carries version 1 while the service is at 2, so the title "x" is refused.
        // The local copy keeps the title and note of the accepted edit.
        QCOMPARE(rig.guest.task(list.id, added.id).title, QStringLiteral("买两盒牛奶"));
        QCOMPARE(rig.guest.task(list.id, added.id).note, QStringLiteral("全脂"));

        // Deleted meanwhile: the owner's copy goes.
        waitShared(rig.guest.state.deleteTask(first));
        QVERIFY(rig.guest.state.taskMap(list.id)->isEmpty());
        // The owner has not refreshed since the deletion and still holds the task. The edit below
        // relies on that to meet `not_found`.
        QCOMPARE(rig.owner.state.taskMap(list.id)->size(), 1);
        const SharedOutcome<SharedTask> missing = waitShared(rig.owner.state.updateTask(
            rig.owner.task(list.id, added.id), QStringLiteral("y"), std::nullopt, std::nullopt, std::nullopt));
        QCOMPARE(missing.error->code(), QStringLiteral("not_found"));
        QVERIFY(rig.owner.state.taskMap(list.id)->isEmpty());
    }

    void listLifecycle()
    {
        OpsRig rig;
        const SharedList list = *waitShared(rig.owner.state.createList(QStringLiteral("周末采购"))).value;
        QVERIFY(rig.owner.state.taskMap(list.id)); // cached and known in full
        // The stored sequence number starts at that of the new list, so the next pull can ask for
        // changes only.
        QCOMPARE(rig.owner.state.storedSeq(list.id), list.seq);

        const SharedInvite invite = *waitShared(rig.guest.state.invitePreview(list.inviteCode)).value;
        QCOMPARE(invite.title, QStringLiteral("周末采购"));
        QVERIFY(!invite.alreadyMember);
        // Added before the guest joins, so that joining has a task to bring along.
        rig.add(rig.owner, list.id, QStringLiteral("米"));
        const SharedList joined = *waitShared(rig.guest.state.join(list.inviteCode)).value;
        QCOMPARE(joined.members.size(), 2);
        QCOMPARE(rig.guest.state.taskMap(list.id)->size(), 1); // pulled in full at once
        // The pulled task is in the guest's store too, not just in memory.
        QVERIFY(rig.guest.storage.loadSharedCache(rig.guest.account.userId)->contains(u"米"));

        waitShared(rig.owner.state.rename(list.id, QStringLiteral("家")));
        QCOMPARE(rig.owner.state.listById(list.id)->title, QStringLiteral("家"));

        waitShared(rig.owner.state.kick(list.id, rig.guest.account.userId));
        // The new code is read from the owner's state without a refresh, so the reply to the kick
        // must have updated it.
        const QString newCode = rig.owner.state.listById(list.id)->inviteCode;
        QVERIFY(newCode != list.inviteCode);
        QCOMPARE(rig.owner.state.listById(list.id)->members.size(), 1);
        QVERIFY(waitShared(rig.guest.state.join(list.inviteCode)).error); // the old code is gone

        waitShared(rig.guest.state.join(newCode));
        // The guest came back by the new code, but the owner's state learns of it only here, ahead
        // of handing the list over.
        rig.owner.refresh();
        waitShared(rig.owner.state.transfer(list.id, rig.guest.account.userId));
        QVERIFY(!rig.owner.state.listById(list.id)->isOwner());
        // By now the owner is an ordinary member. Leaving has to drop both the list and its tasks
        // from the local state.
        waitShared(rig.owner.state.leave(list.id));
        QVERIFY(!rig.owner.state.listById(list.id));
        QVERIFY(!rig.owner.state.taskMap(list.id));
        // Before this refresh the guest's state does not yet show who owns the list now, and only
        // the owner may disband it below.
        rig.guest.refresh();
        QVERIFY(rig.guest.state.listById(list.id)->isOwner());
        waitShared(rig.guest.state.disband(list.id));
        QVERIFY(rig.guest.state.lists().isEmpty());
        // The stored text is searched for the list's id, so a leftover in the cache would be
        // noticed even if the state no longer showed it.
        QVERIFY(!rig.guest.storage.loadSharedCache(rig.guest.account.userId)->contains(list.id));
    }

    void markSeenOnlyWhenUnseen()
    {
        OpsRig rig;
        const SharedList list = rig.sharedList();
        const QString seen = QStringLiteral("/shared/seen");
        // This first call only brings the list to a known seen state, whether or not it was unseen
        // before. Clearing the recorded requests then lets the counts below start from zero.
        waitShared(rig.owner.state.markSeen(list.id));
        QVERIFY(!rig.owner.state.listById(list.id)->unseen);
        rig.fixture.service().clearRequests();
        waitShared(rig.owner.state.markSeen(list.id));
        QCOMPARE(rig.fixture.service().requests(seen).size(), 0);
        rig.add(rig.guest, list.id, QStringLiteral("新的"));
        rig.owner.refresh();
        QVERIFY(rig.owner.state.listById(list.id)->unseen);
        QCOMPARE(rig.owner.state.unseenCount(), 1);
        waitShared(rig.owner.state.markSeen(list.id));
        QVERIFY(!rig.owner.state.listById(list.id)->unseen);
        // Exactly one request: the call on a list already seen sent none, and neither does the one
        // for an unknown id that follows.
        QCOMPARE(rig.fixture.service().requests(seen).size(), 1);
        waitShared(rig.owner.state.markSeen(QStringLiteral("nope")));
        QCOMPARE(rig.fixture.service().requests(seen).size(), 1);
    }

    void tasksOfOrder()
    {
        OpsRig rig;
        SharedListCache cache;
        SharedList list;
        list.id = QStringLiteral("l");
        cache.lists = {list};
        // The tasks go in out of order, and `mar1` was created before `feb28`, so neither
        // insertion nor creation order can pass for the due-day order.
        for (const SharedTask& t : {task("undated-late", std::nullopt, 2000), task("undated-none", std::nullopt, std::nullopt),
                                    task("mar1", QStringLiteral("2026-03-01"), 1), task("feb28", QStringLiteral("2026-02-28"), 5),
                                    task("done-old", std::nullopt, 1, 100), task("done-new", QStringLiteral("2026-01-01"), 1, 900),
                                    task("undated-early", std::nullopt, 1000)})
            cache.tasks[list.id].insert(t.id, t);
        // The cache is planted in the store first and read by a fresh state when it binds. The
        // rig's own state was bound before and would not pick it up.
        rig.owner.storage.saveSharedCache(rig.owner.account.userId, encodeSharedCache(cache));
        SharedListState state(rig.owner.api, rig.owner.storage);
        QCoro::waitFor(state.bindOwner(rig.owner.account.userId));
        QStringList ids;
        for (const SharedTask& t : state.tasksOf(list.id))
            ids.append(t.id);
        // Open tasks come before done ones. Among the open, those with a due day lead, earliest
        // first. Undated ones follow by creation, with a missing time ahead of 1000 and 2000. Done
        // tasks are sorted by completion, latest first, so 900 precedes 100, and the due day of
        // `done-new`, the earliest of all, plays no part.
        QCOMPARE(ids, (QStringList{"feb28", "mar1", "undated-none", "undated-early", "undated-late", "done-new",
                                   "done-old"}));
        QVERIFY(state.tasksOf(QStringLiteral("unknown")).isEmpty());
    }

    void summaryPermissionsAndNames()
    {
        OpsRig rig;
        const SharedList list = rig.sharedList();
        const QString me = rig.owner.account.userId;
        const QString other = rig.guest.account.userId;
        // The day is fixed, so the result does not depend on when the test runs. Against it, two
        // tasks were due the day before, one is due that day, one a week later, and the last is
        // already done.
        const QDate day(2026, 3, 10);
        rig.add(rig.guest, list.id, QStringLiteral("别人的昨天"), QStringLiteral("2026-03-09"), other);
        rig.add(rig.guest, list.id, QStringLiteral("无人昨天"), QStringLiteral("2026-03-09"));
        rig.add(rig.guest, list.id, QStringLiteral("我的下周"), QStringLiteral("2026-03-17"), me);
        rig.add(rig.guest, list.id, QStringLiteral("我的今天"), QStringLiteral("2026-03-10"), me);
        const SharedTask doneMine = rig.add(rig.guest, list.id, QStringLiteral("做完"), QStringLiteral("2026-03-01"), me);
        waitShared(rig.guest.state.setDone(doneMine, true));
        rig.owner.refresh();
        QCOMPARE(rig.owner.state.todaySummary(day), std::make_pair(2, 2));
        // This state shares the owner's store but is never bound to an account, so it has neither
        // tasks to count nor a user who could be allowed anything.
        SharedListState nobody(rig.owner.api, rig.owner.storage);
        QCOMPARE(nobody.todaySummary(day), std::make_pair(0, 0));

        const SharedTask mine = rig.add(rig.owner, list.id, QStringLiteral("我加的"));
        const SharedTask theirs = rig.add(rig.guest, list.id, QStringLiteral("他加的"));
        rig.owner.refresh();
        // The same list as each side sees it: the copies differ in whether the viewer is the
        // owner, which the permission checks depend on.
        const SharedList owned = *rig.owner.state.listById(list.id);
        const SharedList joined = *rig.guest.state.listById(list.id);
        QVERIFY(rig.owner.state.canEdit(owned, mine));
        QVERIFY(!rig.owner.state.canEdit(owned, theirs)); // the author is still a member
        // Owning the list is enough to delete another member's task but not to edit it while its
        // author is still there. An ordinary member can do neither to a task of someone else's.
        QVERIFY(rig.owner.state.canDelete(owned, theirs));
        QVERIFY(!rig.guest.state.canEdit(joined, mine));
        QVERIFY(!rig.guest.state.canDelete(joined, mine));
        QVERIFY(rig.guest.state.canDelete(joined, theirs));
        QVERIFY(!nobody.canEdit(owned, mine));
        SharedTask orphan = theirs;
        // A task without an author has nobody left to edit it, so that right falls to the list's
        // owner.
        orphan.authorId.reset();
        QVERIFY(rig.owner.state.canEdit(owned, orphan));

        // Three cases get three texts: no user id at all, a known member's name, and an id the
        // list has never heard of.
        QCOMPARE(rig.owner.state.nameOf(list.id, std::nullopt), QStringLiteral("已注销用户"));
        QCOMPARE(rig.owner.state.nameOf(list.id, other), QStringLiteral("成员"));
        QCOMPARE(rig.owner.state.nameOf(list.id, QStringLiteral("stranger")), QStringLiteral("已离开的成员"));

        // Once the guest has left, the owner looks after their tasks; the name stays known from pulls.
        waitShared(rig.guest.state.leave(list.id));
        rig.owner.refresh();
        // The list is read again because `owned` is a copy from before the guest left and still
        // counts them as a member, which would deny the edit.
        const SharedList afterLeave = *rig.owner.state.listById(list.id);
        QVERIFY(rig.owner.state.canEdit(afterLeave, rig.owner.task(list.id, theirs.id)));
        QCOMPARE(rig.owner.state.nameOf(list.id, other), QStringLiteral("成员"));
    }

    void accountChangeDuringAnOperationLeavesTheNewOwnerAlone()
    {
        OpsRig rig;
        const SharedList list = rig.sharedList();
        const SharedTask added = rig.add(rig.guest, list.id, QStringLiteral("买菜"));
        rig.owner.refresh();
        const auto delayed = InjectedFault::delayed(std::chrono::milliseconds(300));

        // A tick that cannot be sent, an add and a leave all come back after the account changed.
        rig.fixture.service().injectFaults(kDone, 3, InjectedFault::reply(503));
        rig.fixture.service().injectFaults(QStringLiteral("/shared/task/create"), 1, delayed);
        rig.fixture.service().injectFaults(QStringLiteral("/shared/leave"), 1, delayed);
        // The three calls are started but not awaited, so all of them are still under way when the
        // account changes below.
        QCoro::Task<void> tick = rig.owner.state.setDone(rig.owner.task(list.id, added.id), true);
        QCoro::Task<SharedTask> add = rig.owner.state.addTask(list.id, QStringLiteral("新"), std::nullopt);
        QCoro::Task<void> leave = rig.owner.state.leave(list.id);
        // Taken after the calls have started, so whatever they write at once is included. A later
        // difference can then only come from their answers.
        const std::optional<QString> cache = rig.owner.storage.loadSharedCache(rig.owner.account.userId);
        const std::optional<QString> queue = rig.owner.queueText();
        // Only the bound account changes; the store remains the owner's and holds nothing under
        // the guest's id.
        QCoro::waitFor(rig.owner.state.bindOwner(rig.guest.account.userId));
        QCOMPARE(rig.owner.state.lists().size(), 0); // the guest's store of this state is empty
        waitShared(std::move(tick));
        // The caller still receives the added task, because the service did create it. It is only
        // kept out of the state, which now belongs to someone else.
        QVERIFY(waitShared(std::move(add)).value);
        waitShared(std::move(leave));

        QVERIFY(rig.owner.state.lists().isEmpty());
        QVERIFY(rig.owner.state.pending().isEmpty());
        // Nothing may be stored under the new account, not even an empty entry.
        QVERIFY(!rig.owner.storage.loadSharedCache(rig.guest.account.userId));
        QVERIFY(!rig.owner.storage.loadSharedPending(rig.guest.account.userId));
        // The earlier account's cache and queue are unchanged too, so late answers are written
        // neither to the new account nor back to the old one.
        QCOMPARE(rig.owner.storage.loadSharedCache(rig.owner.account.userId), cache);
        QCOMPARE(rig.owner.queueText(), queue);
    }
};

PLINDO_TEST(TstSharedListOps)
#include "tst_shared_list_ops.moc"
