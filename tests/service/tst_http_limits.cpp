/*
 * Checks how the HTTP side treats requests that are malformed, too large, too slow or too many.
 * One table test calls parseRequestHead directly; the others start a LocalServiceFixture and
 * mostly talk to it through RawHttp, which can send half a head or several requests at once. Tests
 * of timeouts and connection caps change the running service's settings before they open the
 * connections in question. Several also send an ordinary request through the fixture, to show that
 * other clients are still served.
 */
#include "fakes/local_service_fixture.h"
#include "http/http_request_head.h"
#include "raw_http.h"
#include "service_limits.h"
#include "test_registry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <chrono>
#include <qcoro/qcoronetworkreply.h>

using namespace std::chrono_literals;

// Lets HeadParse be used as a column type in the test tables. The macro has to stand outside any
// namespace and after the type is defined.
Q_DECLARE_METATYPE(HeadParse)

// The HTTP side under abuse: heads and bodies too large or too slow, too many connections.
class TstHttpLimits : public QObject {
    Q_OBJECT
private slots:
    void headsAreReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<HeadParse>("result");
        QTest::addColumn<qint64>("contentLength"); // -1: none
        QTest::addRow("plain") << QByteArray("POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 12\r\n\r\n")
                               << HeadParse::Complete << 12ll;
        QTest::addRow("blank lines first") << QByteArray("\r\n\r\nGET /a HTTP/1.0\r\n\r\n") << HeadParse::Complete
                                           << -1ll;
        QTest::addRow("not ended yet") << QByteArray("POST /a HTTP/1.1\r\nHost: x\r\n") << HeadParse::Incomplete
                                       << -1ll;
        QTest::addRow("HTTP/2 line") << QByteArray("GET /a HTTP/2.0\r\n\r\n") << HeadParse::Malformed << -1ll;
        QTest::addRow("no path") << QByteArray("GET a HTTP/1.1\r\n\r\n") << HeadParse::Malformed << -1ll;
        QTest::addRow("header without colon") << QByteArray("GET /a HTTP/1.1\r\nHost x\r\n\r\n")
                                              << HeadParse::Malformed << -1ll;
        QTest::addRow("folded header") << QByteArray("GET /a HTTP/1.1\r\nX: a\r\n b\r\n\r\n") << HeadParse::Malformed
                                       << -1ll;
        QTest::addRow("bare line feed") << QByteArray("GET /a HTTP/1.1\nHost: x\r\n\r\n") << HeadParse::Malformed
                                        << -1ll;
        QTest::addRow("negative length") << QByteArray("POST /a HTTP/1.1\r\nContent-Length: -1\r\n\r\n")
                                         << HeadParse::Malformed << -1ll;
        // The two names differ in case, so the repeat is noticed only if header names are compared
        // without regard to case.
        QTest::addRow("two lengths") << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 1\r\nContent-length: 2\r\n\r\n")
                                     << HeadParse::Malformed << -1ll;
        // Twenty nines are more than a signed 64-bit number can hold, so the length must be
        // rejected and not wrap round to some smaller value.
        QTest::addRow("huge length") << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n")
                                     << HeadParse::Malformed << -1ll;
        QTest::addRow("chunked") << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                                 << HeadParse::Unsupported << -1ll;
        // This head has no end and is already longer than the limit, so it must be TooLarge.
        // Calling it Incomplete would mean waiting, and storing, without bound.
        QTest::addRow("endless header")
            << ("GET /a HTTP/1.1\r\nX: " + QByteArray(ServiceLimits::kMaxHeadBytes, 'a')) << HeadParse::TooLarge << -1ll;
    }
    void headsAreReadStrictly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(HeadParse, result);
        QFETCH(qint64, contentLength);
        HttpRequestHead head;
        qsizetype consumed = 0;
        QCOMPARE(parseRequestHead(bytes, ServiceLimits::kMaxHeadBytes, head, consumed), result);
        // The length and the bytes consumed are checked only for a complete head; in the other
        // rows -1 is just a filler. Consumed must cover the whole input, including blank lines
        // before the request line.
        if (result == HeadParse::Complete) {
            QCOMPARE(consumed, bytes.size());
            QCOMPARE(head.contentLength.value_or(-1), contentLength);
        }
    }

    // A body above the route's limit is refused from its Content-Length alone: the client has sent none
    // of it, yet has its answer, and the handler never ran.
    void oversizedBodyIsRefusedBeforeItIsRead()
    {
        LocalServiceFixture fixture;
        RawHttp client(fixture.service().port());
        client.send("POST /auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                    "Content-Length: 104857600\r\n\r\n{\"email\":");
        QVERIFY(client.waitForReply());
        QCOMPARE(client.status(), 413);
        QCOMPARE(client.json().value(QStringLiteral("code")).toString(), QStringLiteral("payload_too_large"));
        QCOMPARE(client.json().value(QStringLiteral("error")).toString(), QStringLiteral("请求内容过大"));
        QVERIFY(client.received().contains("Connection: close"));
        QVERIFY(fixture.service().requests(QStringLiteral("/auth/login")).isEmpty());

        // The sync routes take more, but not without bound.
        RawHttp push(fixture.service().port());
        // One byte over the limit, and again announced without being sent, so the answer can
        // depend only on the header.
        push.send("POST /sync/push HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                  QByteArray::number(ServiceLimits::kMaxSyncBodyBytes + 1) + "\r\n\r\n");
        QVERIFY(push.waitForReply());
        QCOMPARE(push.status(), 413);
    }

    // An ordinary client that sends the whole oversized body still reads the refusal, not a reset.
    void clientSendingTheBodyReadsTheRefusal()
    {
        LocalServiceFixture fixture;
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(fixture.baseUrl() + QStringLiteral("/auth/register")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // Sends four megabytes of spaces. The QPointer becomes null if the reply is deleted during
        // the wait, which the check below tests before using it.
        QPointer<QNetworkReply> reply = network.post(request, QByteArray(4 * 1024 * 1024, ' '));
        QCoro::waitFor(qCoro(reply.data()).waitForFinished(10s));
        QVERIFY(reply && reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 413);
        reply->deleteLater();
        // The service goes on serving.
        QCOMPARE(fixture.registerPhoneAccount().userId.isEmpty(), false);
    }

    // The rows stop at three stages: before the first byte, inside the head and inside the body.
    // Each must end in a closed connection.
    void slowClientsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addRow("nothing") << QByteArray();
        QTest::addRow("half a head") << QByteArray("POST /sync/pull HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le");
        QTest::addRow("half a body") << QByteArray("POST /sync/pull HTTP/1.1\r\nContent-Length: 40\r\n\r\n{\"since\":");
    }
    void slowClientsAreDropped()
    {
        QFETCH(QByteArray, sent);
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        // Shortened after the account is registered and before the slow client connects, so the
        // timeouts run out within the test's three-second wait.
        auto& settings = fixture.service().settings();
        settings.idleTimeout = 300ms;
        settings.headTimeout = 300ms;
        settings.bodyTimeout = 300ms;
        RawHttp slow(fixture.service().port());
        QVERIFY(slow.isConnected());
        slow.send(sent);
        // Others are served meanwhile, and the slow one is gone once its time is up.
        QCOMPARE(fixture.post(QStringLiteral("/sync/pull"), {}, account.token).status, 200);
        QVERIFY(slow.waitForClose(3000));
        // Status 0 means that the connection was closed without any HTTP answer.
        QCOMPARE(slow.status(), 0);
    }

    // At the cap, a new connection closes the one that has waited longest for a request, so that a
    // crowd of idle or half-sent connections cannot keep a real request out.
    void crowdOfIdleConnectionsDoesNotLockOthersOut()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        // Lowered only after the account exists, so registering it is not affected by the cap.
        fixture.service().settings().maxConnections = 8;
        std::vector<std::unique_ptr<RawHttp>> crowd;
        for (int i = 0; i < 20; ++i) {
            crowd.push_back(std::make_unique<RawHttp>(fixture.service().port()));
            crowd.back()->send("POST /sync/pull HTTP/1.1\r\n");
        }
        QTest::qWait(50);
        QCOMPARE(fixture.post(QStringLiteral("/sync/pull"), {}, account.token).status, 200);
        int closed = 0;
        for (const auto& client : crowd) {
            closed += client->waitForClose(10) ? 1 : 0;
        }
        // Twenty idle connections and the one for the pull make 21; with room for 8, at least 13
        // have to be closed.
        QVERIFY2(closed >= 13, qPrintable(QString::number(closed)));
    }

    // When every connection is busy with a request, a new one is told so at once.
    void busyServiceRefusesNewConnectionsWithAnAnswer()
    {
        LocalServiceFixture fixture;
        fixture.service().settings().maxConnections = 3;
        // Holds each of three requests for 1.5 seconds, which keeps all three places taken. The
        // route does not exist, so they end with 404 once the delay is over.
        fixture.service().injectFaults(QStringLiteral("/slow"), 3, InjectedFault::delayed(1500ms));
        std::vector<std::unique_ptr<RawHttp>> busy;
        for (int i = 0; i < 3; ++i) {
            busy.push_back(std::make_unique<RawHttp>(fixture.service().port()));
            busy.back()->send(RawHttp::post("/slow", "{}"));
        }
        QTest::qWait(100);
        RawHttp late(fixture.service().port());
        // The late client sends nothing and must still get its answer. The limit of one second is
        // shorter than the delay, so the refusal has to come while the others are still busy.
        QVERIFY(late.waitForReply(1000));
        QCOMPARE(late.status(), 503);
        QCOMPARE(late.json().value(QStringLiteral("code")).toString(), QStringLiteral("busy"));
        for (const auto& client : busy) {
            QVERIFY(client->waitForReply());
            QCOMPARE(client->status(), 404);
        }
    }

    // Requests sent back to back on one connection are answered in order.
    void pipelinedRequestsAreAnsweredInOrder()
    {
        LocalServiceFixture fixture;
        RawHttp client(fixture.service().port());
        // All three go out in one write, and each answer has its own mark: an invalid phone, an
        // unknown route and a code sent. Their order can therefore be read from the received
        // bytes.
        client.send(RawHttp::post("/auth/sms/send", R"({"phone":"12"})") +
                    RawHttp::post("/nowhere", "{}") + RawHttp::post("/auth/sms/send", R"({"phone":"13800001111"})"));
        QTRY_COMPARE_WITH_TIMEOUT(client.received().count("HTTP/1.1 "), 3, 5000);
        const QByteArray all = client.received();
        const qsizetype invalid = all.indexOf("invalid_phone");
        const qsizetype missing = all.indexOf("not_found");
        const qsizetype sent = all.indexOf("\"sent\":true");
        // indexOf gives -1 for text that is not found, so the chain of comparisons also proves
        // that all three answers are there.
        QVERIFY(invalid > 0 && missing > invalid && sent > missing);
    }

    // Covers over a real connection what headsAreReadStrictly checks in the parser: a malformed
    // head gives 400, an unsupported transfer encoding 411 and too large a head 431. The last row
    // does not end its head, so the answer must come from the size alone.
    void malformedHeadsGetAClearAnswer_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("status");
        QTest::addRow("not HTTP") << QByteArray("HELLO\r\n\r\n") << 400;
        QTest::addRow("chunked body") << QByteArray("POST /sync/push HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                                      << 411;
        QTest::addRow("head too large")
            << ("GET /a HTTP/1.1\r\nX-Filler: " + QByteArray(ServiceLimits::kMaxHeadBytes + 10, 'a')) << 431;
    }
    void malformedHeadsGetAClearAnswer()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, status);
        LocalServiceFixture fixture;
        RawHttp client(fixture.service().port());
        client.send(sent);
        QVERIFY(client.waitForReply());
        QCOMPARE(client.status(), status);
        QVERIFY(!client.json().value(QStringLiteral("error")).toString().isEmpty());
    }
};

PLINDO_TEST(TstHttpLimits)
#include "tst_http_limits.moc"
