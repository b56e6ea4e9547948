/*
 * Tests the check-in client over real HTTP against an in-process service. A test queues faults for
 * a path (an error status, a chosen body, a dropped reply), makes a call through outcomeOf, and
 * then looks at three things: the outcome, the requests the service recorded, and what the service
 * now holds. Queued faults are used up one request at a time, after which the service answers
 * normally, so the number and order of injections decide which attempt succeeds. Most of the cases
 * concern when a call may be repeated and how a repeat's answer is read.
 */
#include "checkin_api_harness.h"
#include "fake_clock.h"
#include "test_registry.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kList = QStringLiteral("/checkin/list");
const QString kCreate = QStringLiteral("/checkin/create");
const QString kCheck = QStringLiteral("/checkin/check");

// Runs a block with the machine in another time zone.
struct ZoneGuard {
    QByteArray saved = qgetenv("TZ");
    explicit ZoneGuard(const char* zone)
    {
        // Changing the variable is not enough: tzset() makes the C library read it again. The
        // destructor needs the same pair of calls to go back.
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard()
    {
        qputenv("TZ", saved);
        tzset();
    }
};

// Finds a port with nobody behind it: listening on port 0 lets the system choose a free one, and
// closing the server leaves its number unused. A connection there is refused quickly, unless
// another process takes the port in between.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// The coroutine keeps references to the client and the title, so both must live until the task
// ends. Passing a temporary title is fine inside outcomeOf(...), which waits for the task before
// the full expression is over.
QCoro::Task<CheckinGoal> createDaily(CheckinApi& api, const QString& title, bool shared = false)
{
    co_return co_await api.create(title, std::nullopt, 0xFF69DB7C, CheckinFreq::daily, {}, std::nullopt, std::nullopt,
                                  std::nullopt, shared);
}

} // namespace

// Tests that need the service build their own harness, so the token and the refresh count start
// afresh in each; within one test the refresh count keeps adding up.
class TstCheckinApi : public QObject {
    Q_OBJECT
private slots:
    // Two queued 503 replies use up the first two attempts and the third reaches the service,
    // hence three requests and a value.
    void serverErrorsThenSuccessWaitWithJitter()
    {
        CheckinApiHarness h;
        h.inject(kList, 2, InjectedFault::reply(503));
        const auto result = outcomeOf(h.api.list());
        QVERIFY(result.value);
        const auto sent = h.requests(kList);
        QCOMPARE(sent.size(), 3);
        // 500–749 ms, then 1,000–1,249 ms (plus scheduling slack on a busy machine).
        const qint64 firstWait = sent[1].receivedAtMs - sent[0].receivedAtMs;
        const qint64 secondWait = sent[2].receivedAtMs - sent[1].receivedAtMs;
        // Only the upper bounds have slack: a first wait of 1,100 ms still passes (limit 1,149),
        // one of 490 ms does not. The times are those at which the service received the requests.
        QVERIFY2(firstWait >= 500 && firstWait < 749 + 400, qPrintable(QString::number(firstWait)));
        QVERIFY2(secondWait >= 1000 && secondWait < 1249 + 400, qPrintable(QString::number(secondWait)));
    }

    // Three faults match the three attempts, so no attempt is left to reach the working service.
    // The failure is still marked retryable: the mark describes the kind of error, not whether the
    // client has attempts left.
    void threeServerErrorsPassTheLastOneOn()
    {
        CheckinApiHarness h;
        h.inject(kList, 3, InjectedFault::reply(503));
        const auto result = outcomeOf(h.api.list());
        QVERIFY(result.failure);
        QCOMPARE(result.failure->message(), u"服务暂时不可用，请稍后重试");
        QCOMPARE(result.failure->code(), u"unavailable");
        QCOMPARE(result.failure->statusCode(), 503);
        QVERIFY(result.failure->isRetryable());
        QCOMPARE(h.requests(kList).size(), 3);
    }

    // Replies that must not be retried. A 200 whose body is not a JSON object is a failure too,
    // and its message carries the status. The service's own error text and code are passed on only
    // when they are strings: {"error":5,"code":7} with status 400 gives the general message with
    // 400 in it and an empty code.
    void refusalsAndUnreadableRepliesEndAtOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("retryable");
        QTest::addRow("200 not JSON") << 200 << QByteArray("<html>oops</html>") << "服务器无响应（200）"
                                      << "" << false;
        QTest::addRow("200 JSON list") << 200 << QByteArray("[1,2]") << "服务器无响应（200）"
                                       << "" << false;
        QTest::addRow("404 with error") << 404 << QByteArray(R"({"error":"打卡目标不存在","code":"goal_not_found"})")
                                        << "打卡目标不存在"
                                        << "goal_not_found" << false;
        QTest::addRow("409 without error") << 409 << QByteArray("{}") << "请求失败（409）"
                                           << "" << false;
        QTest::addRow("error of wrong type") << 400 << QByteArray(R"({"error":5,"code":7})") << "请求失败（400）"
                                             << "" << false;
    }
    void refusalsAndUnreadableRepliesEndAtOnce()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(bool, retryable);
        CheckinApiHarness h;
        h.inject(kList, 1, InjectedFault::reply(status, body));
        const auto result = outcomeOf(h.api.list());
        QVERIFY(result.failure);
        QCOMPARE(result.failure->message(), message);
        QCOMPARE(result.failure->code(), code);
        QCOMPARE(result.failure->statusCode(), status);
        QCOMPARE(result.failure->isRetryable(), retryable);
        // Only one fault was queued, so a second attempt would have met the working service and
        // hidden the failure.
        QCOMPARE(h.requests(kList).size(), 1);
    }

    void createAgainstADeadPortFailsAfterOneAttempt()
    {
        CheckinApi api(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()),
                       [] { return std::optional<QString>(); });
        QElapsedTimer clock;
        clock.start();
        const auto result = outcomeOf(createDaily(api, QStringLiteral("早起")));
        QVERIFY(result.failure);
        QCOMPARE(result.failure->message(), u"网络连接失败，请检查网络后重试");
        QCOMPARE(result.failure->code(), u"network");
        // Status 0 means that no HTTP reply arrived at all.
        QCOMPARE(result.failure->statusCode(), 0);
        QVERIFY(result.failure->isRetryable());
        // The shortest first back-off is 500 ms, so ending sooner shows that the client did not
        // wait for another attempt.
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed()))); // no back-off wait

        // Other requests try three times before they give up.
        clock.restart();
        QCOMPARE(codeOf(outcomeOf(api.list())), u"network");
        // Three attempts have two waits between them, of at least 500 and 1,000 ms, which gives
        // the floor of 1,500 ms.
        QVERIFY(clock.elapsed() >= 1500);
    }

    void createIsSentExactlyOnce()
    {
        CheckinApiHarness h;
        // The service made the goal but the reply was lost: reported, never sent again (not even by the
        // HTTP client's own resend), so no second goal appears.
        h.inject(kCreate, 1, InjectedFault::drop());
        QCOMPARE(codeOf(outcomeOf(createDaily(h.api, QStringLiteral("早起")))), u"network");
        QCOMPARE(h.requests(kCreate).size(), 1);
        // The list comes from the service itself: one goal shows that the dropped request was
        // carried out, and carried out once.
        QCOMPARE(valueOf(outcomeOf(h.api.list())).goals.size(), 1);

        h.fixture.service().clearRequests();
        h.inject(kCreate, 1, InjectedFault::reply(503));
        const auto refused = outcomeOf(createDaily(h.api, QStringLiteral("读书")));
        QCOMPARE(statusOf(refused), 503);
        // A 503, which list() retries, ends a create as well. The records were cleared above, so
        // this counts the second create alone.
        QCOMPARE(h.requests(kCreate).size(), 1);
    }

    void changesWhoseReplyWasLostSucceedOnTheRetry()
    {
        CheckinApiHarness h;
        const QString goalId = valueOf(outcomeOf(createDaily(h.api, QStringLiteral("冥想")))).id;
        // The service took each change but the reply never came: the retry meets the change in place.
        h.inject(kCheck, 1, InjectedFault::drop());
        const CheckinGoal checked = valueOf(outcomeOf(h.api.check(goalId, QStringLiteral("十分钟"))));
        QVERIFY(checked.checkedToday);
        // One day, not two: the repeated check did not count again.
        QCOMPARE(checked.totalDays, 1);
        // At least two rather than exactly two, so a resend by the HTTP client itself on top of
        // the retry does not fail the test.
        QVERIFY(h.requests(kCheck).size() >= 2);
        const QString archive = QStringLiteral("/checkin/archive");
        h.inject(archive, 1, InjectedFault::drop());
        QVERIFY(outcomeOf(h.api.archive(goalId)).value);
        QVERIFY(h.requests(archive).size() >= 2);
        QCOMPARE(valueOf(outcomeOf(h.api.archivedList())).size(), 1);
    }

    void nudgeWhoseReplyWasLostIsNotReportedAsFailed()
    {
        CheckinApiHarness h;
        const auto partnerAccount = h.fixture.registerPhoneAccount();
        // The second client reads its token through a reference to partnerAccount, so the account
        // has to be declared before it and outlive it.
        CheckinApi partner(h.fixture.baseUrl(), [&partnerAccount] { return std::optional(partnerAccount.token); });
        // The goal is created as shared because only then is there an invite code for the partner
        // to join with, and the nudge needs another member to go to.
        const CheckinGoal circle = valueOf(outcomeOf(createDaily(h.api, QStringLiteral("跑步"), true)));
        QVERIFY(outcomeOf(partner.join(*circle.inviteCode)).value);

        // The service took the nudge but its reply was lost: the retry meets the day's limit, which is the
        // nudge already sent, not a failure; the partner holds one nudge.
        const QString nudge = QStringLiteral("/checkin/nudge");
        h.inject(nudge, 1, InjectedFault::drop());
        const auto sent = outcomeOf(h.api.nudge(circle.id, partnerAccount.userId));
        QVERIFY2(sent.value, qPrintable(sent.failure ? sent.failure->message() : sent.other));
        QCOMPARE(h.requests(nudge).size(), 2);
        QCOMPARE(valueOf(outcomeOf(partner.list())).pendingNudges.size(), 1);

        // Without a lost reply the limit is still the refusal the user sees.
        QCOMPARE(codeOf(outcomeOf(h.api.nudge(circle.id, partnerAccount.userId))), u"nudge_limit");
    }

    // The first reply was lost and the retry met an expired token: after the refresh, a refusal that says
    // the change is in place is still the lost reply's success, for each change that knows such a refusal.
    void lostReplyCountsAcrossTheTokenRefresh()
    {
        CheckinApiHarness h;
        const auto partnerAccount = h.fixture.registerPhoneAccount();
        CheckinApi partner(h.fixture.baseUrl(), [&partnerAccount] { return std::optional(partnerAccount.token); });
        const CheckinGoal circle = valueOf(outcomeOf(createDaily(h.api, QStringLiteral("跑步"), true)));
        QVERIFY(outcomeOf(partner.join(*circle.inviteCode)).value);
        const CheckinGoal own = valueOf(outcomeOf(createDaily(h.api, QStringLiteral("冥想"))));

        // Queues two faults on one path, used in this order: the first request is carried out but
        // its reply is lost, the second gets a 401. The third, sent after the refresh, meets the
        // service with the change already in place.
        const auto lostThenExpired = [&h](const QString& path) {
            h.inject(path, 1, InjectedFault::drop());
            h.inject(path, 1, InjectedFault::reply(401));
        };
        const QString nudge = QStringLiteral("/checkin/nudge");
        lostThenExpired(nudge);
        const auto nudged = outcomeOf(h.api.nudge(circle.id, partnerAccount.userId));
        QVERIFY2(nudged.value, qPrintable(nudged.failure ? nudged.failure->message() : nudged.other));
        QCOMPARE(h.refreshCalls, 1);
        // The dropped request, the 401 and the repeat after the refresh make three.
        QCOMPARE(h.requests(nudge).size(), 3);
        QCOMPARE(valueOf(outcomeOf(partner.list())).pendingNudges.size(), 1);

        const QString archive = QStringLiteral("/checkin/archive");
        lostThenExpired(archive);
        const auto archived = outcomeOf(h.api.archive(own.id));
        QVERIFY2(archived.value, qPrintable(archived.failure ? archived.failure->message() : archived.other));
        QCOMPARE(h.refreshCalls, 2);
        QCOMPARE(valueOf(outcomeOf(h.api.archivedList())).size(), 1);

        // A refresh with no lost reply before it: the refusal stays a refusal.
        h.inject(nudge, 1, InjectedFault::reply(401));
        // The earlier nudge call in this test did lose a reply, yet this one is refused: what the
        // client remembers about a lost reply belongs to a single call.
        QCOMPARE(codeOf(outcomeOf(h.api.nudge(circle.id, partnerAccount.userId))), u"nudge_limit");
        QCOMPARE(h.refreshCalls, 3);
    }

    void unauthorizedRefreshesOnceAndRepeats()
    {
        CheckinApiHarness h;
        h.token = QStringLiteral("stale-token");
        const auto result = outcomeOf(h.api.list());
        QVERIFY(result.value);
        QCOMPARE(h.refreshCalls, 1);
        const auto sent = h.requests(kList);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].authorization, QByteArray("Bearer stale-token"));
        // The repeat carries the token that the refresh callback stored, so the client has to ask
        // the token getter again for the second request instead of reusing the first value.
        QCOMPARE(sent[1].authorization, "Bearer " + h.account.token.toUtf8());
    }

    void secondUnauthorizedGoesToTheCaller()
    {
        CheckinApiHarness h;
        h.token = QStringLiteral("stale-token");
        // The refresh reports success but stores a token the service does not accept. The second
        // 401 must then end the call; refreshing again could go round without end.
        h.refreshedToken = QStringLiteral("still-wrong");
        const auto result = outcomeOf(h.api.list());
        QVERIFY(result.failure);
        QCOMPARE(result.failure->statusCode(), 401);
        QCOMPARE(result.failure->code(), u"invalid_token");
        QCOMPARE(result.failure->message(), u"登录已失效，请重新登录");
        QCOMPARE(h.refreshCalls, 1);
        QCOMPARE(h.requests(kList).size(), 2);

        // A refresh that fails: the first 401 goes to the caller.
        h.fixture.service().clearRequests();
        h.refreshSucceeds = false;
        // The harness still holds the refused token here. Since the refresh now reports failure,
        // the request is not repeated, and the count of 2 below includes the refresh from the
        // first half.
        QCOMPARE(statusOf(outcomeOf(h.api.list())), 401);
        QCOMPARE(h.refreshCalls, 2);
        QCOMPARE(h.requests(kList).size(), 1);

        // Without a token there is no Authorization header, and without a callback no refresh.
        CheckinApi plain(h.fixture.baseUrl(), [] { return std::optional<QString>(); });
        h.fixture.service().clearRequests();
        // The code differs from the invalid_token above, so a caller can tell a request without a
        // token from one whose token was refused.
        QCOMPARE(codeOf(outcomeOf(plain.list())), u"missing_token");
        QVERIFY(h.requests(kList).front().authorization.isEmpty());
    }

    // Two kinds of bad reply are kept apart. A field of the wrong type ends in a reading error,
    // while a 200 reply without any goal becomes a CheckinException with status 0 that is not
    // retryable.
    void repliesOfTheWrongShape()
    {
        CheckinApiHarness h;
        h.inject(kList, 1, InjectedFault::reply(200, R"({"goals":[{"id":"g1","title":5}]})"));
        const auto list = outcomeOf(h.api.list());
        QVERIFY2(list.formatError, qPrintable(list.other));
        QVERIFY(list.formatError->contains(u"title"));

        const QString goalId = valueOf(outcomeOf(createDaily(h.api, QStringLiteral("拉伸")))).id;
        h.inject(kCheck, 1, InjectedFault::reply(200, R"({"goal":{"id":7}})"));
        QVERIFY(outcomeOf(h.api.check(goalId)).formatError);
        h.inject(kCheck, 1, InjectedFault::reply(200, R"({"ok":true})"));
        const auto noGoal = outcomeOf(h.api.check(goalId));
        QVERIFY(noGoal.failure);
        QCOMPARE(noGoal.failure->message(), u"服务器返回异常");
        QCOMPARE(noGoal.failure->statusCode(), 0);
        QVERIFY(!noGoal.failure->isRetryable());

        h.inject(QStringLiteral("/checkin/archived"), 1, InjectedFault::reply(200, R"({"goals":"none"})"));
        QVERIFY(outcomeOf(h.api.archivedList()).formatError);
        h.inject(QStringLiteral("/checkin/settings"), 1, InjectedFault::reply(200, R"({"dayStartMinute":0})"));
        // The reply holds only dayStartMinute, so the first number is its 0 and the second falls
        // back to the 90 that was asked for.
        QCOMPARE(outcomeOf(h.api.setDayStart(90)).value, (std::pair{0, 90}));
    }

    void offsetHeaderWestOfGreenwich()
    {
        // Declared first so that the zone is set before the clock and the harness are made, and
        // put back only after they are gone. The January date matters: in daylight saving time the
        // offset would be -150.
        const ZoneGuard zone("America/St_Johns"); // UTC-03:30 in winter
        FakeClock clock(FakeClock::at(2024, 1, 9, 22, 30));
        QCOMPARE(CheckinApi::utcOffsetMinutes(), -210);
        CheckinApiHarness h;
        // The same moment as the fake clock's, in UTC: 22:30 on the 9th plus 3 h 30 min is 02:00
        // on the 10th. Taking the 210 minutes off again must lead the service back to the 9th.
        h.fixture.service().setClock([] { return QDateTime(QDate(2024, 1, 10), QTime(2, 0), Qt::UTC); });
        h.fixture.service().settings().accessTokenLifetime = std::chrono::hours(24 * 365 * 10);
        const auto list = outcomeOf(h.api.list());
        QCOMPARE(h.requests(kList).front().timeZoneOffset, QByteArray("-210"));
        // The service counts the day by it: still the 9th in Newfoundland.
        QCOMPARE(valueOf(list).serverDay, u"2024-01-09");
    }

    // Walks one goal through its whole life with two accounts. The steps build on each other: the
    // partner must join before reacting or being nudged, and the counts are read before the check
    // is undone.
    void everyEndpointAgainstTheService()
    {
        CheckinApiHarness h;
        const auto partnerAccount = h.fixture.registerPhoneAccount();
        CheckinApi partner(h.fixture.baseUrl(), [&partnerAccount] { return std::optional(partnerAccount.token); });

        const auto created = outcomeOf(h.api.create(QStringLiteral("早起"), std::nullopt, 0xFFF5B502,
                                                    CheckinFreq::weekly, {1, 3, 5}, 300, 540, std::nullopt, false));
        QVERIFY(created.value);
        const QJsonObject createBody = h.lastBody(kCreate);
        // The fallback text would show up if the icon were missing or null, so this proves that a
        // goal without an icon is sent with an empty string.
        QCOMPARE(createBody.value(QStringLiteral("icon")).toString(QStringLiteral("<none>")), QString());
        QVERIFY(createBody.contains(QStringLiteral("remindMinute")) &&
                createBody.value(QStringLiteral("remindMinute")).isNull());
        QCOMPARE(createBody.value(QStringLiteral("shared")), QJsonValue(false));
        const CheckinGoal goal = *created.value;
        QCOMPARE(goal.weekdays, (QList<int>{1, 3, 5}));
        QCOMPARE(goal.startMinute, 300);

        // Turning the goal into a circle; an update that keeps it personal never sends "shared".
        const auto kept = outcomeOf(h.api.update(goal.id, QStringLiteral("早起 5 点"), QStringLiteral("🌅"), 0xFFF5B502,
                                                 CheckinFreq::daily, {}, std::nullopt, std::nullopt, 420));
        QVERIFY(!h.lastBody(QStringLiteral("/checkin/update")).contains(QStringLiteral("shared")));
        QCOMPARE(valueOf(kept).remindMinute, 420);
        QCOMPARE(valueOf(kept).icon, u"🌅");
        const auto circle = outcomeOf(h.api.update(goal.id, QStringLiteral("早起 5 点"), std::nullopt, 0xFFF5B502,
                                                   CheckinFreq::daily, {}, std::nullopt, std::nullopt, 420, true));
        QVERIFY(valueOf(circle).shared);
        QCOMPARE(valueOf(circle).inviteCode->size(), 12);
        // The previous update had set an icon. Leaving it out here removes it, so an update
        // replaces the icon rather than keeping the old one; a caller has to pass the current icon
        // to keep it.
        QVERIFY(!valueOf(circle).icon);

        const auto joined = outcomeOf(partner.join(*valueOf(circle).inviteCode));
        QCOMPARE(valueOf(joined).memberCount, 2);
        QCOMPARE(valueOf(joined).role, u"member");

        const auto checked = outcomeOf(h.api.check(goal.id, QStringLiteral("五点起"), QString()));
        // With no day in the request the service decides which day the check belongs to, and
        // checkedToday confirms that it took the current one.
        QVERIFY(!h.lastBody(kCheck).contains(QStringLiteral("day")));
        QVERIFY(valueOf(checked).checkedToday);
        QCOMPARE(valueOf(checked).todayNote, u"五点起");
        QVERIFY(outcomeOf(partner.react(goal.id, h.account.userId, QStringLiteral("🔥"))).value);
        QVERIFY(outcomeOf(h.api.nudge(goal.id, partnerAccount.userId)).value);
        const auto twice = outcomeOf(h.api.nudge(goal.id, partnerAccount.userId));
        QCOMPARE(codeOf(twice), u"nudge_limit");
        QCOMPARE(statusOf(twice), 409);

        const auto partnerList = outcomeOf(partner.list());
        // One nudge, although two were tried: the refused one left nothing behind. Marking it as
        // seen takes it off the partner's next list.
        QCOMPARE(valueOf(partnerList).pendingNudges.size(), 1);
        QVERIFY(outcomeOf(partner.markNudgesSeen({valueOf(partnerList).pendingNudges.front().id})).value);
        QVERIFY(valueOf(outcomeOf(partner.list())).pendingNudges.isEmpty());

        const auto mine = outcomeOf(h.api.list());
        QCOMPARE(valueOf(mine).goals.size(), 1);
        // Relies on the goal's creator being the first of its members; the single reaction counted
        // here is the partner's.
        const CheckinMember self = valueOf(mine).goals.front().members.front();
        QCOMPARE(self.reactionCounts.value(QStringLiteral("🔥")), 1);

        // The later queries take their dates from the service's day and not from this machine's,
        // so they ask about the day the check was stored under. From "2024-01-09", left(7) gives
        // the month "2024-01" and left(4) the year.
        const QString today = *valueOf(mine).serverDay;
        const auto detail = outcomeOf(h.api.detail(goal.id, today.left(7)));
        QCOMPARE(valueOf(detail).month, today.left(7));
        QCOMPARE(valueOf(detail).members.size(), 2);
        const auto dayEntries = outcomeOf(h.api.day(QDate::fromString(today, Qt::ISODate)));
        QCOMPARE(valueOf(dayEntries).size(), 1);
        QCOMPARE(valueOf(dayEntries).front().note, u"五点起");
        QCOMPARE(valueOf(outcomeOf(h.api.calendar(today.left(7)))).monthChecks(), 1);
        QCOMPARE(valueOf(outcomeOf(h.api.stats())).checks, 1);
        QCOMPARE(valueOf(outcomeOf(h.api.annual(today.left(4).toInt()))).checks, 1);

        // Has to come after the calendar, stats and annual checks, which expect the one check
        // still to be there.
        const auto undone = outcomeOf(h.api.uncheck(goal.id));
        QVERIFY(!valueOf(undone).checkedToday);
        const auto kicked = outcomeOf(h.api.kick(goal.id, partnerAccount.userId));
        QCOMPARE(valueOf(kicked).memberCount, 1);
        // Removing a member also changes the invite code, so the code that the partner joined with
        // is no longer the circle's.
        QVERIFY(valueOf(kicked).inviteCode != valueOf(circle).inviteCode);
        QCOMPARE(outcomeOf(partner.leave(goal.id)).value, true); // already out: a repeat succeeds

        QVERIFY(outcomeOf(h.api.archive(goal.id)).value);
        QCOMPARE(valueOf(outcomeOf(h.api.archivedList())).size(), 1);
        QCOMPARE(valueOf(outcomeOf(h.api.restore(goal.id))).status, u"active");
        QCOMPARE(outcomeOf(h.api.setDayStart(90)).value, (std::pair{90, 90}));
        // A refused value comes back as a failure with the service's code, not as a corrected
        // number.
        const auto refused = outcomeOf(h.api.setDayStart(45));
        QCOMPARE(codeOf(refused), u"invalid_day_start");
        QCOMPARE(statusOf(refused), 400);
    }
};

PLINDO_TEST(TstCheckinApi)
#include "tst_checkin_api.moc"
