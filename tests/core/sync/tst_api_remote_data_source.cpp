/*
 * Runs ApiRemoteDataSource against the in-process service and checks what it sends and how it
 * reads the replies. The usual test queues faults for a path, makes a call through runTask, and
 * compares its result with the requests the service recorded. A queued fault answers one request,
 * in the order queued, and the service answers normally once none are left, so the number injected
 * decides which attempt gets through. Retries, reply parsing, clock drift and the allowed service
 * addresses are covered.
 */
#include "fake_clock.h"
#include "fakes/task_result.h"
#include "sync/sync_exception.h"
#include "sync_harness.h"
#include "test_registry.h"
#include "utils/error_text.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kPull = QStringLiteral("/sync/pull");
const QString kPush = QStringLiteral("/sync/push");
const QString kNetworkFailed = QStringLiteral("网络连接失败");
const QString kSessionExpired = QStringLiteral("登录已失效，请重新登录");

// The record's key is "item:" plus the id, the form in which accepted, purged and rejected records
// are named below. The default time, 18:00 on the device, is 10:00 UTC.
SyncRecord item(const QString& id, const DateTime& updatedAt = FakeClock::at(2024, 5, 1, 18), bool deleted = false)
{
    return SyncRecord(id, SyncEntity::Item, QJsonObject{{QStringLiteral("id"), id}}, updatedAt, deleted);
}

// Ids run from i0 to i(count - 1), so the last of 1201 records is i1200.
QList<SyncRecord> items(int count)
{
    QList<SyncRecord> out;
    for (int i = 0; i < count; ++i) {
        out.append(item(QStringLiteral("i%1").arg(i)));
    }
    return out;
}

QByteArray json(const char* text)
{
    return QByteArray(text);
}

} // namespace

class TstApiRemoteDataSource : public QObject {
    Q_OBJECT
private slots:
    // Some tests expect certain debug messages through ignoreMessage, which fails a test when the
    // message never comes. The category must therefore be on before the first of them runs.
    void initTestCase() { enableSyncDebugLog(); }

    void serverErrorThenSuccessUsesTheSecondReply()
    {
        SyncHarness h;
        // Stored through the fixture and not through the source under test, so the pull has one
        // record to bring back and the client's own push plays no part.
        h.fixture.post(
            kPush,
            QJsonObject{{QStringLiteral("records"), QJsonArray{QJsonDocument::fromJson(item("a").toJson()).object()}}},
            h.account.token);
        h.inject(kPull, 1, InjectedFault::reply(503));
        const auto result = runTask(h.source.pull(std::nullopt, h.account.token));
        QVERIFY(result.ok());
        QCOMPARE(result.value->records.size(), 1);
        const auto pulls = h.requests(kPull);
        QCOMPARE(pulls.size(), 2);
        QVERIFY(pulls[1].receivedAtMs - pulls[0].receivedAtMs >= 500);
    }

    // The message is the reply's own "error" text when it has one; otherwise it is a general text
    // with the status in it, also when the body is not JSON.
    void threeServerErrorsFailWithTheLastReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addRow("error text") << 503 << json(R"({"error":"服务维护中"})") << "服务维护中";
        QTest::addRow("no error text") << 503 << json("{}") << "同步失败（503）";
        QTest::addRow("html page") << 502 << json("<html>bad gateway</html>") << "同步失败（502）";
    }
    void threeServerErrorsFailWithTheLastReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        SyncHarness h;
        // Exactly three faults: a fourth attempt would get a normal reply and succeed, so the
        // error also proves that the client stops after three.
        h.inject(kPull, 3, InjectedFault::reply(status, body));
        const auto result = runTask(h.source.pull(std::nullopt, h.account.token));
        QCOMPARE(result.error, message);
        const auto pulls = h.requests(kPull);
        QCOMPARE(pulls.size(), 3);
        // Back-off: 500–749 ms, then 1,000–1,249 ms (plus scheduling slack on a busy machine).
        const qint64 firstWait = pulls[1].receivedAtMs - pulls[0].receivedAtMs;
        const qint64 secondWait = pulls[2].receivedAtMs - pulls[1].receivedAtMs;
        QVERIFY2(firstWait >= 500 && firstWait < 749 + 400, qPrintable(QString::number(firstWait)));
        QVERIFY2(secondWait >= 1000 && secondWait < 1249 + 400, qPrintable(QString::number(secondWait)));
    }

    void threeTimeoutsFailWithNetworkError()
    {
        SyncHarness h;
        h.source.setAttemptTimeout(200ms);
        // The reply is held for 1500 ms against a limit of 200 ms, so each attempt is given up
        // well before its answer could come.
        h.inject(kPull, 3, InjectedFault::delayed(1500ms));
        QElapsedTimer clock;
        clock.start();
        const auto result = runTask(h.source.pull(std::nullopt, h.account.token));
        QCOMPARE(result.error, kNetworkFailed);
        QCOMPARE(h.requests(kPull).size(), 3);
        // Three full limits and the two shortest waits: 600 + 500 + 1000 = 2100 ms. There is no
        // upper bound, since a busy machine may take longer.
        QVERIFY(clock.elapsed() >= 3 * 200 + 500 + 1000);
    }

    void timeoutThenSuccess()
    {
        SyncHarness h;
        h.source.setAttemptTimeout(200ms);
        h.inject(kPull, 1, InjectedFault::delayed(1500ms));
        QVERIFY(runTask(h.source.pull(std::nullopt, h.account.token)).ok());
        // The attempt that timed out still counts as a request the service received, so the retry
        // makes two.
        QCOMPARE(h.requests(kPull).size(), 2);
    }

    void brokenConnectionsAreRetried_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("dropped") << static_cast<int>(InjectedFault::Kind::Drop);
        QTest::addRow("truncated") << static_cast<int>(InjectedFault::Kind::Truncate);
    }
    void brokenConnectionsAreRetried()
    {
        QFETCH(int, kind);
        const InjectedFault fault =
            kind == static_cast<int>(InjectedFault::Kind::Drop) ? InjectedFault::drop() : InjectedFault::truncate();
        SyncHarness h;
        h.inject(kPull, 1, fault);
        const auto recovered = runTask(h.source.pull(std::nullopt, h.account.token));
        QVERIFY(recovered.ok());
        // At least two and not exactly two, because a resend by the network layer, described
        // below, would add to the count.
        QVERIFY(h.requests(kPull).size() >= 2);

        // The network layer may resend once on its own, so queue more than three attempts can use.
        h.inject(kPull, 6, fault);
        const auto failed = runTask(h.source.pull(std::nullopt, h.account.token));
        QCOMPARE(failed.error, kNetworkFailed);
    }

    // A 401 ends the call without a retry, even though the refresh callback reports success. The
    // refresh is started once for each failed call, and the caller has to call again with a new
    // token.
    void unauthorizedStartsRefreshAndFailsAtOnce()
    {
        SyncHarness h;
        const auto result = runTask(h.source.pull(std::nullopt, QStringLiteral("stale-token")));
        QCOMPARE(result.error, kSessionExpired);
        QCOMPARE(h.refreshCalls, 1);
        QCOMPARE(h.requests(kPull).size(), 1);

        // Here the token is valid and the 401 is injected with its own error text. The session
        // message must win over that text, unlike with other error replies.
        h.inject(kPush, 1, InjectedFault::reply(401, json(R"({"error":"别的说法"})")));
        QCOMPARE(runTask(h.source.push(items(1), h.account.token)).error, kSessionExpired);
        QCOMPARE(h.refreshCalls, 2);
        QCOMPARE(h.requests(kPush).size(), 1);
        // Screens show the message as it stands.
        QCOMPARE(friendlyError(SyncException(kSessionExpired, {}, 401)), kSessionExpired);
    }

    // A 200 is not enough for success: the body must be a JSON object, and "records", "cursor" and
    // "serverTime" must have the right type when they hold a value. The general message then shows
    // the status, even when it is 200 or 201.
    void unreadableRepliesFailWithoutRetry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addRow("not json") << 200 << json("<html>ok</html>") << "同步失败（200）";
        QTest::addRow("empty body") << 200 << QByteArray() << "同步失败（200）";
        QTest::addRow("json list") << 200 << json("[]") << "同步失败（200）";
        QTest::addRow("error text") << 400 << json(R"({"error":"请求格式错误","code":"bad_request"})")
                                    << "请求格式错误";
        QTest::addRow("no error text") << 404 << json(R"({"code":"x"})") << "同步失败（404）";
        QTest::addRow("records not a list") << 200 << json(R"({"records":{}})") << "同步失败（200）";
        QTest::addRow("cursor as text") << 200 << json(R"({"records":[],"cursor":"5"})") << "同步失败（200）";
        QTest::addRow("serverTime a number") << 200 << json(R"({"records":[],"serverTime":5})") << "同步失败（200）";
        QTest::addRow("created") << 201 << json("oops") << "同步失败（201）";
    }
    void unreadableRepliesFailWithoutRetry()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        SyncHarness h;
        // Only one fault is queued, so a retry would meet a normal reply and the expected error
        // would not appear.
        h.inject(kPull, 1, InjectedFault::reply(status, body));
        QCOMPARE(runTask(h.source.pull(std::nullopt, h.account.token)).error, message);
        QCOMPARE(h.requests(kPull).size(), 1);
    }

    void pullSendsTheCursorAndReadsThePage()
    {
        SyncHarness h;
        QVERIFY(runTask(h.source.pull(std::nullopt, h.account.token)).ok());
        QVERIFY(runTask(h.source.pull(42, h.account.token)).ok());
        const auto pulls = h.requests(kPull);
        // Compared byte for byte: a first pull sends an explicit null and does not leave the key
        // out.
        QCOMPARE(pulls[0].body, QByteArray(R"({"since":null})"));
        QCOMPARE(pulls[1].body, QByteArray(R"({"since":42})"));
        QCOMPARE(pulls[0].authorization, "Bearer " + h.account.token.toUtf8());

        // Of the four records, the number 7 and "b" with its unreadable time are skipped and
        // counted. "c" is kept, and so is "d", although its entity is not a known one. The cursor
        // 12.9 is cut to 12, and "hasMore" as text counts as false.
        h.inject(kPull, 1,
                 InjectedFault::reply(
                     200, json(R"({"records":[7,{"id":"b","entity":"item","data":{},"updatedAt":"someday"},)"
                               R"({"id":"c","entity":"item","data":{},"updatedAt":"2024-05-01T10:00:00Z"},)"
                               R"({"id":"d","entity":"futureKind","data":{},"updatedAt":"2024-05-01T10:00:00Z"}],)"
                               R"("cursor":12.9,"hasMore":"true"})")));
        QTest::ignoreMessage(QtDebugMsg, "跳过无法解析的远端同步记录：不是对象");
        QTest::ignoreMessage(QtDebugMsg, "跳过无法解析的远端同步记录：\"updatedAt\" 不是有效的时间");
        const auto page = runTask(h.source.pull(std::nullopt, h.account.token));
        QVERIFY(page.ok());
        QCOMPARE(page.value->skipped, 2);
        QCOMPARE(page.value->records.size(), 2);
        QCOMPARE(page.value->records[0].key(), QStringLiteral("item:c"));
        QCOMPARE(page.value->records[1].key(), QStringLiteral("futureKind:d"));
        QCOMPARE(page.value->cursor, std::optional<qint64>(12));
        QVERIFY(!page.value->hasMore);

        // A null list reads as an empty one, while an object in its place makes the whole reply
        // fail. A null cursor gives no cursor, and hasMore is still taken as sent.
        h.inject(kPull, 1, InjectedFault::reply(200, json(R"({"records":null,"cursor":null,"hasMore":true})")));
        const auto empty = runTask(h.source.pull(3, h.account.token));
        QVERIFY(empty.ok());
        QVERIFY(empty.value->records.isEmpty());
        QVERIFY(!empty.value->cursor);
        QVERIFY(empty.value->hasMore);
    }

    void pushCutsChunksOf500()
    {
        SyncHarness h;
        // 1201 records make chunks of 500, 500 and 201. The accepted keys of the three replies are
        // joined into one result.
        const auto result = runTask(h.source.push(items(1201), h.account.token));
        QVERIFY(result.ok());
        QCOMPARE(result.value->accepted.size(), 1201);
        const auto chunks = h.sentRecords(kPush);
        QCOMPARE(chunks.size(), 3);
        QCOMPARE(chunks[0].size(), 500);
        QCOMPARE(chunks[1].size(), 500);
        QCOMPARE(chunks[2].size(), 201);
        QCOMPARE(chunks[2].last().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("i1200"));

        QVERIFY(runTask(h.source.push({}, h.account.token)).ok());
        QCOMPARE(h.requests(kPush).size(), 3); // nothing to push: no request
    }

    void pushReadsAcceptedPurgedAndRejected()
    {
        SyncHarness h;
        const QList<SyncRecord> records = {item("a"), item("b"), item("c")};
        // "accepted" absent: the whole chunk; an empty list: none.
        h.inject(kPush, 1, InjectedFault::reply(200, json(R"({"purged":["item:c"]})")));
        auto result = runTask(h.source.push(records, h.account.token));
        QCOMPARE(result.value->accepted, QSet<QString>({"item:a", "item:b", "item:c"}));
        // item:c is in both sets: being purged does not take a key out of the accepted ones.
        QCOMPARE(result.value->purged, QSet<QString>({"item:c"}));
        h.inject(kPush, 1, InjectedFault::reply(200, json(R"({"accepted":[]})")));
        result = runTask(h.source.push(records, h.account.token));
        QVERIFY(result.value->accepted.isEmpty());

        // The 5 in "accepted" is dropped. item:b is worth retrying both with "permanent" false and
        // without it, and is listed once. item:c and item:d are permanent, so they are only
        // logged, with "unknown" for the missing reason. The text "true" is not the boolean, so
        // item:a counts as worth retrying. Entries with a null key, no key, or no object at all
        // are passed over.
        h.inject(kPush, 1,
                 InjectedFault::reply(200, json(R"({"accepted":["item:a",5],"rejected":[)"
                                                R"({"key":"item:b","permanent":false},{"key":"item:b"},)"
                                                R"({"key":"item:c","permanent":true,"reason":"stale"},)"
                                                R"({"key":"item:d","permanent":true},)"
                                                R"({"key":"item:a","permanent":"true"},)"
                                                R"({"key":null},{"permanent":false},3]})")));
        QTest::ignoreMessage(QtDebugMsg, "同步被服务端拒绝（不再重试也无用）：item:c 原因=stale");
        QTest::ignoreMessage(QtDebugMsg, "同步被服务端拒绝（不再重试也无用）：item:d 原因=unknown");
        result = runTask(h.source.push(records, h.account.token));
        QVERIFY(result.ok());
        QCOMPARE(result.value->accepted, QSet<QString>({"item:a"}));
        // item:a is both accepted and worth retrying, as the service said.
        QCOMPARE(h.source.lastRejected(), QStringList({"item:b", "item:a"}));
    }

    // The list of rejected keys belongs to the latest push alone and is filled only when all of
    // its chunks succeed.
    void lastRejectedIsEmptiedWhenAPushStartsAndStaysEmptyAfterAFailure()
    {
        SyncHarness h;
        h.inject(kPush, 1, InjectedFault::reply(200, json(R"({"rejected":[{"key":"item:a","permanent":false}]})")));
        QVERIFY(runTask(h.source.push(items(1), h.account.token)).ok());
        QCOMPARE(h.source.lastRejected(), QStringList({"item:a"}));

        h.inject(kPush, 1, InjectedFault::reply(200, json(R"({"rejected":[{"key":"item:b","permanent":false}]})")));
        h.inject(kPush, 1, InjectedFault::reply(400, json(R"({"error":"坏请求"})")));
        // 501 records make two chunks: the first reply rejects item:b, the second fails with 400.
        // Afterwards neither item:a from the earlier push nor item:b from the first chunk may be
        // in the list.
        QCOMPARE(runTask(h.source.push(items(501), h.account.token)).error, QStringLiteral("坏请求"));
        QVERIFY(h.source.lastRejected().isEmpty());

        // A number as key makes the whole reply unreadable, whereas a null or absent key is just
        // passed over.
        h.inject(kPush, 1, InjectedFault::reply(200, json(R"({"rejected":[{"key":7}]})")));
        QCOMPARE(runTask(h.source.push(items(1), h.account.token)).error, QStringLiteral("同步失败（200）"));
    }

    void clockDriftFollowsServerTime()
    {
        SyncHarness h;
        // The drift is device time minus service time: 10:20 - 10:00 = 20 minutes. The service's
        // clock is fixed, so the result is exact.
        FakeClock device(FakeClock::at(2024, 5, 1, 18, 20)); // 10:20 UTC
        h.fixture.service().setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC); });
        QSignalSpy changed(&h.source, &ApiRemoteDataSource::clockDriftChanged);
        QVERIFY(!h.source.clockDrift());

        QVERIFY(runTask(h.source.pull(std::nullopt, h.account.token)).ok());
        QCOMPARE(h.source.clockDrift(), std::optional(std::chrono::milliseconds(20min)));
        QCOMPARE(changed.size(), 1);

        // Without a readable time in the reply the last known drift stays and the pull still
        // succeeds. Text that is no time is tolerated here, while a number as "serverTime" fails
        // the call. Three of these bodies have no "records" either, which is no error.
        for (const char* body :
             {R"({"records":[]})", R"({"serverTime":""})", R"({"serverTime":"soon"})", R"({"serverTime":null})"}) {
            h.inject(kPull, 1, InjectedFault::reply(200, json(body)));
            QVERIFY(runTask(h.source.pull(std::nullopt, h.account.token)).ok());
            QCOMPARE(h.source.clockDrift(), std::optional(std::chrono::milliseconds(20min)));
        }
        // An error reply does not move it either.
        h.inject(kPull, 1, InjectedFault::reply(400, json(R"({"serverTime":"2024-05-01T12:00:00Z"})")));
        QVERIFY(!runTask(h.source.pull(std::nullopt, h.account.token)).ok());
        // A device behind the service gives a negative drift.
        device.set(FakeClock::at(2024, 5, 1, 17, 55));
        QVERIFY(runTask(h.source.pull(std::nullopt, h.account.token)).ok());
        QCOMPARE(h.source.clockDrift(), std::optional(std::chrono::milliseconds(-5min)));
        // One signal for 20 minutes and one for -5. Had the error reply's 12:00 been used, the
        // drift would have moved in between and added another.
        QCOMPARE(changed.size(), 2);
    }

    void purgeSendsEntityAndIdOfEachKeyWithAColon()
    {
        SyncHarness h;
        // With no keys there is nothing to send, and the call succeeds without a request.
        QVERIFY(runTask(h.source.purge({})).ok());
        QVERIFY(h.requests(QStringLiteral("/sync/purge")).isEmpty());

        // "bad" has no colon to split at, so it is left out while the other two keys still go, in
        // one request. A later pull brings both back, the first checked to be marked as purged.
        QVERIFY(runTask(h.source.purge({"item:a", "bad", "routine:b"})).ok());
        const auto sent = h.sentRecords(QStringLiteral("/sync/purge"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0], QJsonArray({QJsonObject{{"entity", "item"}, {"id", "a"}},
                                      QJsonObject{{"entity", "routine"}, {"id", "b"}}}));
        const auto pulled = runTask(h.source.pull(std::nullopt, h.account.token));
        QCOMPARE(pulled.value->records.size(), 2);
        QVERIFY(pulled.value->records[0].purged());
    }

    void saveTrashAutoCleanSendsDaysOrNull()
    {
        SyncHarness h;
        QVERIFY(runTask(h.source.saveTrashAutoClean(90)).ok());
        QVERIFY(runTask(h.source.saveTrashAutoClean(std::nullopt)).ok());
        // 45 is not an accepted number of days, and the call fails with a message of its own.
        QCOMPARE(runTask(h.source.saveTrashAutoClean(45)).error, QStringLiteral("自动清理天数无效"));
        const auto sent = h.requests(QStringLiteral("/me/trash-settings"));
        QCOMPARE(sent[0].body, QByteArray(R"({"autoCleanDays":90})"));
        QCOMPARE(sent[1].body, QByteArray(R"({"autoCleanDays":null})"));
        // This call takes no token argument, so the header has to come from the harness's token
        // callback.
        QCOMPARE(sent[0].authorization, "Bearer " + h.account.token.toUtf8());
    }

    void aCallKeepsTheTokenItWasGivenAcrossRetries()
    {
        SyncHarness h;
        // The callback would now give a different token from the one passed in. If the source
        // asked it again before the retry, the second request's header would show that.
        h.currentToken = QStringLiteral("someone-else");
        h.inject(kPull, 1, InjectedFault::reply(503));
        QVERIFY(runTask(h.source.pull(std::nullopt, h.account.token)).ok());
        for (const RecordedRequest& request : h.requests(kPull)) {
            QCOMPARE(request.authorization, "Bearer " + h.account.token.toUtf8());
        }
        // The callback was not used even once: a pull relies on its argument alone.
        QCOMPARE(h.tokenReads, 0);
    }

    void serviceUrlMustBeHttpsOrLoopback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::addRow("https") << "https://sync.example.com/api/sync/pull" << true;
        QTest::addRow("loopback v4") << "http://127.0.0.1:8787/sync/pull" << true;
        QTest::addRow("localhost") << "http://localhost:8787/sync/pull" << true;
        QTest::addRow("loopback v6") << "http://[::1]:8787/sync/pull" << true;
        QTest::addRow("plain http elsewhere") << "http://sync.example.com/sync/pull" << false;
        QTest::addRow("private address") << "http://192.168.1.2/sync/pull" << false;
        QTest::addRow("localhost lookalike") << "http://localhost.example.com/sync/pull" << false;
        QTest::addRow("ftp") << "ftp://127.0.0.1/sync/pull" << false;
        QTest::addRow("no host") << "/sync/pull" << false;
    }
    void serviceUrlMustBeHttpsOrLoopback()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(ApiRemoteDataSource::isAllowedServiceUrl(QUrl(url)), allowed);
    }

    void plainHttpToAnotherHostIsNeverSent()
    {
        ApiRemoteDataSource source([]() -> QCoro::Task<bool> { co_return false; },
                                   [] { return AccessToken(QStringLiteral("t")); },
                                   QStringLiteral("http://sync.example.com"));
        // A refused address gives the same message as a broken connection, so the text alone does
        // not tell the two apart.
        QCOMPARE(runTask(source.pull(std::nullopt, QStringLiteral("t"))).error, kNetworkFailed);
    }
};

PLINDO_TEST(TstApiRemoteDataSource)
#include "tst_api_remote_data_source.moc"
