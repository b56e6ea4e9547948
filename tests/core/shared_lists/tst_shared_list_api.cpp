/*
 * Checks the shared-list client over real HTTP, mostly against the in-process service and in two
 * tests against an address with no service behind it. A test plants faults for a path, makes a
 * call through `waitShared`, then compares the outcome with the requests the service recorded.
 * Faults planted for one path are used up in the order they were planted, one per request, and
 * later requests get the normal answer. Request counts are therefore as much a part of the
 * expectations as results: they show which calls are repeated, after what, and how often.
 */
#include "shared_rig.h"
#include "test_registry.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

namespace {

const QString kLists = QStringLiteral("/shared/lists");
const QString kCreate = QStringLiteral("/shared/create");
const QString kNetworkFailed = QStringLiteral("网络连接失败，请检查网络后重试");

// An address on this machine where nothing listens.
QString closedPortUrl()
{
    // Listening without a port number lets the system pick a free one. Closing the probe frees it
    // again, so a connection to that port is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

// Qt Test runs each private slot as a test of its own, except that a slot ending in `_data` feeds
// rows to its namesake. A failed QVERIFY or QCOMPARE returns from the slot at once, which is why
// an outcome's `value` or `error` is often checked before it is dereferenced.
class TstSharedListApi : public QObject {
    Q_OBJECT
private slots:
    void everyOperationRoundTrips()
    {
        SharedClientRig rig;
        const auto other = rig.fixture.registerAccount();
        const auto created = waitShared(rig.api.create(QStringLiteral("家里")));
        QVERIFY2(created.value, qPrintable(created.otherError));
        const SharedList list = *created.value;
        QVERIFY(list.isOwner());
        QCOMPARE(list.inviteCode.size(), 12);

        // The code is sent in lower case and still finds the list, so the service's lookup does
        // not depend on the case typed. The caller already belongs to the list, hence one member
        // and `alreadyMember`.
        const auto invite = waitShared(rig.api.invite(list.inviteCode.toLower()));
        QCOMPARE(invite.value->title, QStringLiteral("家里"));
        QCOMPARE(invite.value->memberCount, 1);
        QVERIFY(invite.value->alreadyMember);
        // The second account joins by a raw post with its own token, because `rig.api` speaks only
        // for the rig's account.
        rig.fixture.post(QStringLiteral("/shared/join"), QJsonObject{{QStringLiteral("inviteCode"), list.inviteCode}},
                         other.token);

        const auto task = waitShared(rig.api.createTask(QStringLiteral("t1"), list.id, QStringLiteral("买牛奶"),
                                                        std::nullopt, QStringLiteral("2026-03-01"), other.userId));
        QCOMPARE(task.value->assigneeId, other.userId);
        QCOMPARE(task.value->dueDay, QStringLiteral("2026-03-01"));
        // The 1 is the version this edit is based on, the one a new task starts with; the accepted
        // edit makes it 2. Passing no due day and no assignee clears them rather than leaving them
        // as they were.
        const auto updated = waitShared(rig.api.updateTask(QStringLiteral("t1"), 1, QStringLiteral("买两盒牛奶"),
                                                           QStringLiteral("全脂"), std::nullopt, std::nullopt));
        QCOMPARE(updated.value->version, 2);
        QVERIFY(!updated.value->assigneeId);
        const auto done = waitShared(rig.api.setDone(QStringLiteral("t1"), true));
        QVERIFY(done.value->isDone());
        QCOMPARE(done.value->doneBy, rig.account.userId);

        // Asking from 0 brings the whole list, marked `full`. The returned `seq` is then the
        // starting point for asking only for what changed later.
        const auto pulled = waitShared(rig.api.pull(list.id, 0));
        QVERIFY(pulled.value->full);
        QCOMPARE(pulled.value->tasks.size(), 1);
        QCOMPARE(pulled.value->list.members.size(), 2);
        QCOMPARE(pulled.value->people.size(), 2);
        const qint64 seq = pulled.value->seq;
        QVERIFY(waitShared(rig.api.deleteTask(QStringLiteral("t1"))).value);
        // A pull from a known `seq` has to report the deletion as a task marked `deleted`. If the
        // task were just left out, a client holding a copy could not tell that it is gone.
        const auto changes = waitShared(rig.api.pull(list.id, seq));
        QVERIFY(!changes.value->full);
        QCOMPARE(changes.value->tasks.size(), 1);
        QVERIFY(changes.value->tasks[0].deleted);

        QCOMPARE(waitShared(rig.api.rename(list.id, QStringLiteral("新家"))).value->title, QStringLiteral("新家"));
        // Removing a member also replaces the invite code, so the removed person cannot return
        // with the old one.
        const auto kicked = waitShared(rig.api.kick(list.id, other.userId));
        QVERIFY(kicked.value->inviteCode != list.inviteCode);
        QCOMPARE(kicked.value->members.size(), 1);
        QVERIFY(kicked.value->unseen); // the other member's changes
        // Marking seen up to the `seq` of the kick reply covers everything so far, which is why
        // the snapshot below shows the list as no longer unseen.
        QVERIFY(waitShared(rig.api.seen(list.id, kicked.value->seq)).value);

        const auto snapshot = waitShared(rig.api.lists());
        QCOMPARE(snapshot.value->maxLists, 5);
        QCOMPARE(snapshot.value->lists.size(), 1);
        QVERIFY(!snapshot.value->lists[0].unseen);
        QVERIFY(waitShared(rig.api.disband(list.id)).value);
        QCOMPARE(waitShared(rig.api.lists()).value->lists.size(), 0);
    }

    void timeoutsThenSuccessAfterGrowingWaits()
    {
        SharedClientRig rig;
        rig.api.setAttemptTimeout(std::chrono::milliseconds(300));
        // The service answers after 1500 ms but an attempt gives up after 300 ms, so the first two
        // attempts are bound to time out. The third finds no fault left.
        rig.inject(kLists, 2, InjectedFault::delayed(std::chrono::milliseconds(1500)));
        const auto result = waitShared(rig.api.lists());
        QVERIFY(result.value);
        const auto sent = rig.requests(kLists);
        QCOMPARE(sent.size(), 3);
        // Each gap is the attempt's time-out (a coarse timer, up to 5 % early) plus the wait: 500-749 ms,
        // then 1000-1249 ms. The service stamps a request once it has read it, which on a busy machine can
        // come tens of milliseconds after the client's timer started, so a gap may look that much shorter.
        constexpr qint64 kStampLag = 50;
        // With the numbers put in, the first gap must lie from 735 up to 1150 ms and the second
        // from 1235 up to 1650 ms. The longest regular gaps are 300 + 749 = 1049 and 300 + 1249 =
        // 1549 ms, so each upper limit leaves about 100 ms for a slow machine.
        const qint64 first = sent[1].receivedAtMs - sent[0].receivedAtMs;
        const qint64 second = sent[2].receivedAtMs - sent[1].receivedAtMs;
        QVERIFY2(first >= 285 + 500 - kStampLag && first < 300 + 850, qPrintable(QString::number(first)));
        QVERIFY2(second >= 285 + 1000 - kStampLag && second < 300 + 1350, qPrintable(QString::number(second)));
    }

    void connectionDropsThenSuccess()
    {
        // Qt's client sends a request once more by itself the first time its connection drops, so two
        // failed attempts of ours take three drops.
        SharedClientRig rig;
        rig.inject(kLists, 3, InjectedFault::drop());
        const auto result = waitShared(rig.api.lists());
        QVERIFY(result.value);
        const auto sent = rig.requests(kLists);
        // The first attempt accounts for two requests, the original and Qt's own repeat. The
        // second attempt accounts for the third, and the last attempt sends the fourth, which is
        // answered.
        QCOMPARE(sent.size(), 4);
        // Between three attempts lie two waits of at least 500 and 1000 ms, so first and last
        // request are at least 1500 ms apart.
        QVERIFY(sent[3].receivedAtMs - sent[0].receivedAtMs >= 1500);
    }

    void threeServerErrorsFailWithTheLastReply()
    {
        SharedClientRig rig;
        // The two kinds of reply differ in status, text and code, so the checks below can tell
        // that the error comes from the third attempt and not from the first.
        rig.inject(kLists, 2, InjectedFault::reply(502, R"({"error":"网关错误"})"));
        rig.inject(kLists, 1, InjectedFault::reply(503, R"({"error":"服务维护中","code":"maintenance"})"));
        const auto result = waitShared(rig.api.lists());
        QVERIFY(result.error);
        QCOMPARE(result.error->message(), QStringLiteral("服务维护中"));
        QCOMPARE(result.error->code(), QStringLiteral("maintenance"));
        QCOMPARE(result.error->statusCode(), 503);
        QVERIFY(result.error->isRetryable());
        // Three requests and no fourth: a server error is repeated until three attempts are used
        // up.
        QCOMPARE(rig.requests(kLists).size(), 3);
    }

    void noServiceFailsAsNetworkAfterThreeAttempts()
    {
        // This client is built without the rig, since no service may be running. It has no token
        // and its refresh refuses, so a failed connection is all it can report.
        SharedListApi api([]() -> QCoro::Task<bool> { co_return false; }, [] { return std::optional<QString>(); },
                          closedPortUrl());
        QElapsedTimer clock;
        clock.start();
        const auto result = waitShared(api.lists());
        QCOMPARE(result.error->message(), kNetworkFailed);
        QCOMPARE(result.error->code(), QStringLiteral("network"));
        // No HTTP reply ever arrived, so there is no status to report and 0 stands in its place.
        QCOMPARE(result.error->statusCode(), 0);
        QVERIFY(result.error->isRetryable());
        // The lower limit is the sum of the shortest waits, 500 + 1000 ms. A client that gave up
        // after the first refusal would be done far sooner.
        QVERIFY(clock.elapsed() >= 1500);
    }

    void plainHttpElsewhereIsNeverSent()
    {
        // Unlike the client in the test above, this one does have a token to hand out. The base
        // URL is plain HTTP to a host other than this machine, and the call has to end as a
        // network failure.
        SharedListApi api([]() -> QCoro::Task<bool> { co_return false; },
                          [] { return std::optional<QString>(QStringLiteral("secret")); },
                          QStringLiteral("http://example.com"));
        api.setAttemptTimeout(std::chrono::milliseconds(200));
        const auto result = waitShared(api.lists());
        QCOMPARE(result.error->code(), QStringLiteral("network"));
    }

    void unauthorizedRefreshesOnceAndRepeats()
    {
        SharedClientRig rig;
        // The service does not know this token and answers 401. The refresh then copies
        // `nextToken` into `token`, where the client's token callback picks it up for the repeat.
        rig.token = QStringLiteral("stale");
        rig.nextToken = rig.account.token;
        const auto result = waitShared(rig.api.lists());
        QVERIFY(result.value);
        QCOMPARE(rig.refreshCalls, 1);
        const auto sent = rig.requests(kLists);
        QCOMPARE(sent.size(), 2);
        // The recorded headers prove that the token is read afresh for the second request. A token
        // kept from the start of the call would show up twice.
        QCOMPARE(sent[0].authorization, QByteArray("Bearer stale"));
        QCOMPARE(sent[1].authorization, "Bearer " + rig.account.token.toUtf8());
    }

    void secondUnauthorizedIsNotRefreshedAgain()
    {
        SharedClientRig rig;
        rig.token = QStringLiteral("stale");
        // The refresh claims success but hands out another token the service refuses. One refresh
        // per call is the limit, otherwise this would go round without end: 401, refresh, 401, and
        // so on.
        rig.nextToken = QStringLiteral("also-stale");
        const auto result = waitShared(rig.api.lists());
        QCOMPARE(rig.refreshCalls, 1);
        QCOMPARE(result.error->statusCode(), 401);
        QCOMPARE(result.error->message(), QStringLiteral("登录已失效，请重新登录"));
        QCOMPARE(rig.requests(kLists).size(), 2);
    }

    void refusedRefreshKeepsTheUnauthorizedReply()
    {
        SharedClientRig rig;
        // `nextToken` stays empty, so the refresh returns false. Without a new token a repeat
        // would be pointless, hence one request, and the caller gets the original 401.
        rig.token = QStringLiteral("stale");
        const auto result = waitShared(rig.api.lists());
        QCOMPARE(rig.refreshCalls, 1);
        QCOMPARE(result.error->statusCode(), 401);
        QCOMPARE(rig.requests(kLists).size(), 1);
    }

    void unreadableReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        // The rows fall into three groups. A body that is not a JSON object gives the "no
        // response" text with the status, even for 200. A JSON object without an error text gives
        // the "request failed" text, and a `code` that is not a string, such as 5, counts as
        // empty. A proper error passes its own text and code through.
        QTest::addRow("html with 200") << 200 << QByteArray("<html>ok</html>") << "服务器无响应（200）" << "";
        QTest::addRow("json array") << 200 << QByteArray("[1]") << "服务器无响应（200）" << "";
        QTest::addRow("html with 404") << 404 << QByteArray("<html>nope</html>") << "服务器无响应（404）" << "";
        QTest::addRow("error without text") << 418 << QByteArray(R"({"code":5})") << "请求失败（418）" << "";
        QTest::addRow("error with text") << 409 << QByteArray(R"({"error":"清单人数已满","code":"list_full"})")
                                         << "清单人数已满" << "list_full";
    }
    void unreadableReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        SharedClientRig rig;
        rig.inject(kLists, 1, InjectedFault::reply(status, body));
        const auto result = waitShared(rig.api.lists());
        QVERIFY(result.error);
        QCOMPARE(result.error->message(), message);
        QCOMPARE(result.error->code(), code);
        QCOMPARE(result.error->statusCode(), status);
        // None of these replies is worth repeating, not even the unreadable 200. The single
        // request below shows that the client acts on this and does not merely report it.
        QVERIFY(!result.error->isRetryable());
        QCOMPARE(rig.requests(kLists).size(), 1);
    }

    void replyOfTheWrongShapeIsATypeError()
    {
        SharedClientRig rig;
        // The reply is valid JSON with status 200, but `list` is a string where an object is
        // needed. That surfaces as a different exception type from a refusal, so `waitShared`
        // files it under `otherError` and leaves `error` empty.
        rig.inject(kCreate, 1, InjectedFault::reply(200, R"({"list":"nope"})"));
        const auto result = waitShared(rig.api.create(QStringLiteral("家")));
        QVERIFY(!result.error);
        QVERIFY(!result.otherError.isEmpty());
    }

    void conflictCarriesTheCurrentTask()
    {
        SharedClientRig rig;
        const SharedList list = *waitShared(rig.api.create(QStringLiteral("家"))).value;
        waitShared(rig.api.createTask(QStringLiteral("t"), list.id, QStringLiteral("买菜"), std::nullopt, std::nullopt,
                                      std::nullopt));
        // This edit moves the task from version 1 to 2. The next one still names version 1 and is
        // therefore refused with 409.
        waitShared(rig.api.updateTask(QStringLiteral("t"), 1, QStringLiteral("买肉"), std::nullopt, std::nullopt,
                                      std::nullopt));
        const auto stale = waitShared(rig.api.updateTask(QStringLiteral("t"), 1, QStringLiteral("买鱼"), std::nullopt,
                                                         std::nullopt, std::nullopt));
        QVERIFY(stale.error);
        QVERIFY(stale.error->isConflict());
        QCOMPARE(stale.error->statusCode(), 409);
        // The refusal brings along the service's current copy, version 2 with the title of the
        // first edit, so the caller can show it without another request.
        QVERIFY(stale.error->task());
        QCOMPARE(stale.error->task()->title, QStringLiteral("买肉"));
        QCOMPARE(stale.error->task()->version, 2);
    }

    void lostCreateReplyIsReportedNotRepeated()
    {
        SharedClientRig rig;
        // A dropped request is still carried out; only its reply is lost. The list count below
        // confirms it: the call failed, yet one list exists.
        rig.inject(kCreate, 1, InjectedFault::drop());
        const auto result = waitShared(rig.api.create(QStringLiteral("家")));
        QVERIFY(result.error);
        QCOMPARE(result.error->code(), QStringLiteral("network"));
        // Creating a list sends no id of the caller's, so a repeat could leave two lists behind.
        // The client therefore reports the failure after a single request.
        QCOMPARE(rig.requests(kCreate).size(), 1);
        QCOMPARE(waitShared(rig.api.lists()).value->lists.size(), 1);

        rig.inject(kCreate, 1, InjectedFault::reply(503));
        QCOMPARE(waitShared(rig.api.create(QStringLiteral("家"))).error->statusCode(), 503);
        // The count includes the request from the first half of the test, so 2 means the 503 was
        // not repeated either.
        QCOMPARE(rig.requests(kCreate).size(), 2);
    }

    void retriedTaskChangesSucceedAfterLostReplies()
    {
        SharedClientRig rig;
        const SharedList list = *waitShared(rig.api.create(QStringLiteral("家"))).value;
        const QString taskCreate = QStringLiteral("/shared/task/create");
        // The first request creates the task and loses its reply. A repeat is harmless here
        // because the caller chose the id "t", so both requests speak of the same task.
        rig.inject(taskCreate, 1, InjectedFault::drop());
        const auto created = waitShared(rig.api.createTask(QStringLiteral("t"), list.id, QStringLiteral("买菜"),
                                                           std::nullopt, std::nullopt, std::nullopt));
        QVERIFY(created.value);
        // The exact count is left open, since Qt may or may not send a dropped request once more
        // by itself.
        QVERIFY(rig.requests(taskCreate).size() >= 2);
        rig.inject(QStringLiteral("/shared/task/done"), 1, InjectedFault::drop());
        QVERIFY(waitShared(rig.api.setDone(QStringLiteral("t"), true)).value->isDone());
        rig.inject(QStringLiteral("/shared/task/delete"), 1, InjectedFault::drop());
        QVERIFY(waitShared(rig.api.deleteTask(QStringLiteral("t"))).value);
        // A pull from 0 brings the list as it stands now, so the deleted task is absent, not
        // marked `deleted` as it would be in a pull of changes.
        const auto pulled = waitShared(rig.api.pull(list.id, 0));
        QCOMPARE(pulled.value->tasks.size(), 0);
    }

    void membershipChangesWhoseReplyWasLostAreTakenAsDone()
    {
        SharedClientRig rig;
        const auto second = rig.fixture.registerAccount();
        const auto third = rig.fixture.registerAccount();
        const SharedList list = *waitShared(rig.api.create(QStringLiteral("家"))).value;
        // With the caller these two make three members, so one can be removed and another is still
        // there to take over the list.
        for (const auto& member : {second, third}) {
            rig.fixture.post(QStringLiteral("/shared/join"), QJsonObject{{QStringLiteral("inviteCode"), list.inviteCode}},
                             member.token);
        }

        // Each change is carried out but its reply lost; the retry is refused because the change is in place,
        // which is the success it reports.
        const QString kick = QStringLiteral("/shared/kick");
        rig.inject(kick, 1, InjectedFault::drop());
        const auto kicked = waitShared(rig.api.kick(list.id, third.userId));
        QVERIFY2(kicked.value, qPrintable(kicked.error ? kicked.error->message() : kicked.otherError));
        // The call still yields a list with the third member gone, although the reply that would
        // have carried it never arrived.
        QCOMPARE(kicked.value->members.size(), 2);
        QCOMPARE(rig.requests(kick).size(), 2);

        const QString transfer = QStringLiteral("/shared/transfer");
        rig.inject(transfer, 1, InjectedFault::drop());
        // The caller hands the list over first and then leaves as an ordinary member, so the order
        // of these steps matters.
        const auto handed = waitShared(rig.api.transfer(list.id, second.userId));
        QVERIFY2(handed.value, qPrintable(handed.error ? handed.error->message() : handed.otherError));
        QCOMPARE(handed.value->ownerId, second.userId);
        QVERIFY(!handed.value->isOwner());

        const QString leave = QStringLiteral("/shared/leave");
        rig.inject(leave, 1, InjectedFault::drop());
        QVERIFY(waitShared(rig.api.leave(list.id)).value);
        QCOMPARE(rig.requests(leave).size(), 2);
        QCOMPARE(waitShared(rig.api.lists()).value->lists.size(), 0);

        // A refusal without a lost reply before it stays a refusal.
        const auto again = waitShared(rig.api.leave(list.id));
        // The account has already left and no fault is planted this time, so nothing suggests that
        // an earlier request of this call went through.
        QVERIFY(again.error);
        QCOMPARE(again.error->code(), QStringLiteral("not_member"));
    }

    // The first reply was lost and the retry met an expired token: after the refresh, the refusal that says
    // the change is in place is still the lost reply's success.
    void lostReplyCountsAcrossTheTokenRefresh()
    {
        SharedClientRig rig;
        // The refresh hands out the same token again. It is still valid, because the 401 replies
        // below are planted and not caused by the token.
        rig.nextToken = rig.account.token;
        const auto second = rig.fixture.registerAccount();
        const auto third = rig.fixture.registerAccount();
        const SharedList list = *waitShared(rig.api.create(QStringLiteral("家"))).value;
        for (const auto& member : {second, third}) {
            rig.fixture.post(QStringLiteral("/shared/join"),
                             QJsonObject{{QStringLiteral("inviteCode"), list.inviteCode}}, member.token);
        }
        // The order of the two faults is the point. The first request is carried out and its reply
        // dropped, the second gets 401, and after the refresh the third is refused because the
        // change is already in place.
        const auto lostThenExpired = [&rig](const QString& path) {
            rig.inject(path, 1, InjectedFault::drop());
            rig.inject(path, 1, InjectedFault::reply(401));
        };

        const QString kick = QStringLiteral("/shared/kick");
        lostThenExpired(kick);
        const auto kicked = waitShared(rig.api.kick(list.id, third.userId));
        QVERIFY2(kicked.value, qPrintable(kicked.error ? kicked.error->message() : kicked.otherError));
        QCOMPARE(kicked.value->members.size(), 2);
        QCOMPARE(rig.refreshCalls, 1);
        // Three requests match that course: dropped, 401, refused. The client must remember the
        // loss across the refresh, or the last refusal would reach the caller as an error.
        QCOMPARE(rig.requests(kick).size(), 3);

        const QString leave = QStringLiteral("/shared/leave");
        lostThenExpired(leave);
        const auto left = waitShared(rig.api.leave(list.id));
        QVERIFY2(left.value, qPrintable(left.error ? left.error->message() : left.otherError));
        // The counter runs on through the test: one refresh for the kick, one for this leave, and
        // a third for the leave at the end.
        QCOMPARE(rig.refreshCalls, 2);
        QCOMPARE(waitShared(rig.api.lists()).value->lists.size(), 0);

        // A refresh with no lost reply before it: the refusal stays a refusal.
        rig.inject(leave, 1, InjectedFault::reply(401));
        const auto again = waitShared(rig.api.leave(list.id));
        QVERIFY(again.error);
        QCOMPARE(again.error->code(), QStringLiteral("not_member"));
        QCOMPARE(rig.refreshCalls, 3);
    }

    void requestBodiesKeepTheirKeyOrderAndNulls()
    {
        SharedClientRig rig;
        const SharedList list = *waitShared(rig.api.create(QStringLiteral("家"))).value;
        waitShared(rig.api.createTask(QStringLiteral("t"), list.id, QStringLiteral("买菜"), std::nullopt, std::nullopt,
                                      std::nullopt));
        // The comparison is on raw bytes, as parsed JSON would hide both points under test.
        // QJsonObject keeps its keys sorted, which would put `assigneeId` first, so this order
        // cannot come from it. Empty values must appear as null and not be left out.
        const QByteArray expected = "{\"id\":\"t\",\"listId\":\"" + list.id.toUtf8() +
                                    "\",\"title\":\"买菜\",\"note\":null,\"dueDay\":null,\"assigneeId\":null}";
        QCOMPARE(rig.requests(QStringLiteral("/shared/task/create")).constLast().body, expected);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the generated .moc file has to be
// included after it.
PLINDO_TEST(TstSharedListApi)
#include "tst_shared_list_api.moc"
