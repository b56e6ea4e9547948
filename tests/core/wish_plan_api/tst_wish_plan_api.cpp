/*
 * Drives the wish plan HTTP client against a service run by the test rig and checks both what is
 * sent and what comes back. A test makes a rig, may change its token, settings or time limits or
 * queue a faulty reply, then waits for a call and reads either a value or an error with message,
 * code and status. The rig also records requests per path, which lets tests prove body order, the
 * token used and that nothing was repeated. Faults and tokens must be set before the call they are
 * meant for. Each test builds its own rig, so queued faults and recorded requests do not carry
 * over.
 */
#include "models/wish_plan.h"
#include "test_registry.h"
#include "utils/error_text.h"
#include "wish_plan_rig.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

namespace {

// These paths serve both to queue faults and to look up recorded requests, so they must match the
// paths the client really calls.
const QString kStatus = QStringLiteral("/ai/wish-plan/status");
const QString kQuestions = QStringLiteral("/ai/wish-plan/questions");
const QString kGenerate = QStringLiteral("/ai/wish-plan/generate");
const QString kAdjust = QStringLiteral("/ai/wish-plan/adjust");
// The same text covers two cases: a 504 reply without a readable error, and the client's own time
// limit running out.
const QString kTooSlow = QStringLiteral("等的时间太长了，稍后再试一次");
const QString kNetwork = QStringLiteral("网络连接失败，请检查网络后重试");
const QString kNoDraft = QStringLiteral("暂时没排好，稍后再试一次");

// Listening without a port number lets the system pick a free one. The port must be read before
// close(), since a server that no longer listens reports 0. After closing, a connection to that
// address finds no listener.
QString closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// All dates are fixed, so the body can be compared byte for byte and a repeated request can be
// expected to give an equal draft. The busy minutes are entered morning first, although they are
// sent with evening first.
PlanGenerateRequest generateRequest()
{
    PlanGenerateRequest request;
    request.today = QDate(2025, 3, 10);
    request.startDate = QDate(2025, 3, 10);
    request.targetDate = QDate(2025, 6, 10);
    request.weeklyBudgetMinutes = 120;
    request.preferredSlots = {QStringLiteral("morning"), QStringLiteral("evening")};
    request.answers = {PlanAnswer{QStringLiteral("现在的运动习惯是？"), QStringLiteral("偶尔运动")}};
    request.busy[3][QStringLiteral("morning")] = 15;
    request.busy[3][QStringLiteral("evening")] = 30;
    return request;
}

// The phases follow each other without a gap and the last one ends on the target date. The budget
// of 90 minutes matches the routine in the task specs, 30 minutes on 3 weekdays.
WishPlan runningPlan()
{
    WishPlan plan(QStringLiteral("plan-1"), QStringLiteral("wish-1"), FakeClock::at(2025, 3, 1, 9, 0));
    plan.startDate = QDate(2025, 3, 1);
    plan.targetDate = QDate(2025, 4, 30);
    plan.weeklyBudgetMinutes = 90;
    plan.preferredSlots = {QStringLiteral("evening")};
    plan.summary = QStringLiteral("两个阶段");
    plan.phases = {PlanPhase{0, QStringLiteral("适应起步"), QString(), QDate(2025, 3, 1), QDate(2025, 3, 31)},
                   PlanPhase{1, QStringLiteral("巩固成果"), QString(), QDate(2025, 4, 1), QDate(2025, 4, 30)}};
    return plan;
}

// Holds one task of each kind, since they carry different fields: the routine has its recurrence,
// weekdays and time, the item its date, milestone and done flags. The adjust test expects this
// array back unchanged in the sent body.
QJsonArray runningTaskSpecs()
{
    return QJsonArray{QJsonObject{{"key", "p0-evening"},
                                  {"kind", "routine"},
                                  {"phase", 0},
                                  {"title", "锻炼 30 分钟"},
                                  {"minutes", 30},
                                  {"recurrence", "weekly"},
                                  {"weekdays", QJsonArray{1, 3, 5}},
                                  {"monthDay", 1},
                                  {"time", "20:00"},
                                  {"edited", false}},
                      QJsonObject{{"key", "p1-milestone"},
                                  {"kind", "item"},
                                  {"phase", 1},
                                  {"title", "实现「跑一次半程马拉松」"},
                                  {"minutes", 0},
                                  {"date", "2025-04-30"},
                                  {"milestone", true},
                                  {"done", false},
                                  {"edited", false}}};
}

// Leaves the new target date and the new weekly budget unset, so a test that wants one must add it
// itself.
PlanAdjustRequest adjustRequest(PlanAdjustMode mode)
{
    PlanAdjustRequest request;
    request.today = QDate(2025, 3, 12);
    request.mode = mode;
    request.tasks = runningTaskSpecs();
    return request;
}

} // namespace

class TstWishPlanApi : public QObject {
    Q_OBJECT
private slots:
    void statusFollowsTheServiceSwitch()
    {
        WishPlanRig rig;
        const auto open = waitPlan(rig.api.status());
        // The value is checked before it is used. A failing QVERIFY2 returns from the test, so the
        // lines below never read a missing value, and the error text is printed instead.
        QVERIFY2(open.value, qPrintable(open.otherError));
        QVERIFY(open.value->enabled);
        QCOMPARE(open.value->provider, QStringLiteral("本地规划服务"));
        const RecordedRequest sent = rig.requests(kStatus).constLast();
        QCOMPARE(sent.authorization, "Bearer " + rig.account.token.toUtf8());
        QCOMPARE(sent.contentType, QByteArray("application/json"));

        // The switch acts on the running service. Status still answers, now with enabled false,
        // while a call that would do work is refused with 403.
        rig.fixture.service().settings().wishPlanEnabled = false;
        QVERIFY(!waitPlan(rig.api.status()).value->enabled);
        const auto refused = waitPlan(rig.api.questions(QStringLiteral("3 个月"), testWish()));
        QCOMPARE(refused.error->code(), QStringLiteral("wish_plan_disabled"));
        QCOMPARE(refused.error->statusCode(), 403);
    }

    void questionsAreAskedByCategory()
    {
        WishPlanRig rig;
        const auto result = waitPlan(rig.api.questions(QStringLiteral("3 个月"), testWish()));
        QVERIFY2(result.value, qPrintable(result.otherError));
        QCOMPARE(result.value->questions.size(), 3);
        QCOMPARE(result.value->questions[0].id, QStringLiteral("1"));
        QCOMPARE(result.value->questions[0].text, QStringLiteral("现在的运动习惯是？"));
        QVERIFY(result.value->questions[0].options.contains(QStringLiteral("偶尔运动")));
        QVERIFY(!result.value->fallback);
        // The whole body is compared as bytes, which fixes the order of the fields as well as
        // their values.
        QCOMPARE(
            rig.requests(kQuestions).constLast().body,
            QByteArray(R"({"wish":{"title":"跑一次半程马拉松","category":"health","note":""},"timeLeft":"3 个月"})"));

        // The same service asks two questions for a career wish where a health wish got three,
        // which shows that the category reaches it and is used.
        const auto career = waitPlan(rig.api.questions(
            QStringLiteral("1 年"), testWish(QStringLiteral("转行做设计"), LifeGoalCategory::career)));
        QCOMPARE(career.value->questions.size(), 2);
    }

    void generateSendsItsBodyInOrderAndReadsTheDraft()
    {
        WishPlanRig rig;
        const auto result = waitPlan(rig.api.generate(testWish(), generateRequest()));
        // Both error texts are joined because a failed call may have filled either one: the API
        // error, or some other exception.
        QVERIFY2(result.value, qPrintable(result.otherError + (result.error ? result.error->message() : QString())));
        const PlanDraft& draft = result.value->draft;
        QCOMPARE(draft.phases.size(), 3);
        QVERIFY(!draft.tasks.isEmpty());
        // The outer fields are not in alphabetical order, so a plain QJsonObject, which sorts its
        // keys, could not have produced this body. Inside busy the slots are sorted, evening
        // before morning, while preferredSlots keeps the order of the list.
        QCOMPARE(
            rig.requests(kGenerate).constLast().body,
            QByteArray(R"({"wish":{"title":"跑一次半程马拉松","category":"health","note":""},"today":"2025-03-10",)"
                       R"("startDate":"2025-03-10","targetDate":"2025-06-10","weeklyBudgetMinutes":120,)"
                       R"("preferredSlots":["morning","evening"],)"
                       R"("answers":[{"question":"现在的运动习惯是？","answer":"偶尔运动"}],)"
                       R"("busy":{"3":{"evening":30,"morning":15}}})"));
        // The same request, the same draft.
        QCOMPARE(waitPlan(rig.api.generate(testWish(), generateRequest())).value->draft, draft);
    }

    // Three calls share one rig, so each check of the sent body must come right after its own
    // call, before the next request becomes the last one.
    void adjustSendsOptionalFieldsOnlyWhenGiven()
    {
        WishPlanRig rig;
        const auto replan = waitPlan(rig.api.adjust(testWish(), runningPlan(), adjustRequest(PlanAdjustMode::replan)));
        QVERIFY2(replan.value, qPrintable(replan.error ? replan.error->message() : replan.otherError));
        // With no new values in the request, the result carries the plan's own target date and
        // budget.
        QCOMPARE(replan.value->targetDate, QDate(2025, 4, 30));
        QCOMPARE(replan.value->weeklyBudgetMinutes, 90);
        QJsonObject body = rig.lastBody(kAdjust);
        QVERIFY(!body.contains(QStringLiteral("newTargetDate")));
        QVERIFY(!body.contains(QStringLiteral("newWeeklyBudgetMinutes")));
        // A missing key would read as an undefined value, which is not equal to a string value, so
        // this proves that the note is sent even when it was not set.
        QCOMPARE(body.value("note"), QJsonValue(QString()));
        QCOMPARE(body.value("mode").toString(), QStringLiteral("replan"));
        QCOMPARE(body.value("plan").toObject().value("tasks").toArray(), runningTaskSpecs());
        // Only the start is compared: up to the opening of the phase list the bytes and their
        // order are fixed, and the tasks inside the plan were compared as JSON just before.
        QVERIFY(rig.requests(kAdjust).constLast().body.startsWith(
            R"({"wish":{"title":"跑一次半程马拉松","category":"health","note":""},"today":"2025-03-12","targetDate":"2025-04-30","weeklyBudgetMinutes":90,"preferredSlots":["evening"],"mode":"replan","plan":{"summary":"两个阶段","phases":[)"));

        PlanAdjustRequest extend = adjustRequest(PlanAdjustMode::extend);
        extend.newTargetDate = QDate(2025, 5, 31);
        const auto later = waitPlan(rig.api.adjust(testWish(), runningPlan(), extend));
        QCOMPARE(later.value->targetDate, QDate(2025, 5, 31));
        QCOMPARE(rig.lastBody(kAdjust).value("newTargetDate").toString(), QStringLiteral("2025-05-31"));

        PlanAdjustRequest more = adjustRequest(PlanAdjustMode::more);
        more.newWeeklyBudgetMinutes = 180;
        const auto bigger = waitPlan(rig.api.adjust(testWish(), runningPlan(), more));
        QCOMPARE(bigger.value->weeklyBudgetMinutes, 180);
        QCOMPARE(rig.lastBody(kAdjust).value("newWeeklyBudgetMinutes").toInt(), 180);
    }

    // A target or budget that is missing or unreadable does not fail the reply; the plan's own 30
    // April and 90 minutes are kept. A date-time is cut to its date, 150.7 minutes become 150
    // where rounding would give 151, and a number sent as text is not converted.
    void adjustRepliesAreReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QDate>("target");
        QTest::addColumn<int>("budget");
        QTest::addRow("neither") << QByteArray() << QDate(2025, 4, 30) << 90;
        QTest::addRow("text that is no date") << QByteArray(R"(,"targetDate":"下个月")") << QDate(2025, 4, 30) << 90;
        QTest::addRow("null target") << QByteArray(R"(,"targetDate":null)") << QDate(2025, 4, 30) << 90;
        QTest::addRow("date-time target")
            << QByteArray(R"(,"targetDate":"2025-05-20T08:00:00")") << QDate(2025, 5, 20) << 90;
        QTest::addRow("fraction of a minute")
            << QByteArray(R"(,"weeklyBudgetMinutes":150.7)") << QDate(2025, 4, 30) << 150;
        QTest::addRow("budget as text") << QByteArray(R"(,"weeklyBudgetMinutes":"150")") << QDate(2025, 4, 30) << 90;
    }
    void adjustRepliesAreReadLeniently()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QDate, target);
        QFETCH(int, budget);
        WishPlanRig rig;
        const QByteArray plan =
            R"({"summary":"s","phases":[{"index":0,"start":"2025-03-01","end":"2025-04-30"}],"tasks":[{"key":"a","kind":"item"}]})";
        // Each extra starts with its own comma because it is spliced in behind the plan object,
        // before the closing brace. An empty extra therefore still leaves valid JSON.
        rig.inject(kAdjust, 1, InjectedFault::reply(200, R"({"plan":)" + plan + extra + "}"));
        const auto result = waitPlan(rig.api.adjust(testWish(), runningPlan(), adjustRequest(PlanAdjustMode::replan)));
        QVERIFY(result.value);
        QCOMPARE(result.value->targetDate, target);
        QCOMPARE(result.value->weeklyBudgetMinutes, budget);
        QCOMPARE(result.value->draft.tasks.size(), 1);
    }

    // Every row of the failure table, played by the service on the status call.
    void failuresCarryReadyMessages_data()
    {
        QTest::addColumn<int>("status");
        // Body cells must be built as QByteArray, because Qt Test stores a bare literal streamed
        // into a row as a QString. That same conversion is what lets message and code be written
        // as plain literals.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("statusCode");
        // A 504 without a JSON error counts as a timeout, but when the service sends its own error
        // text and code, as in the next row, those win over the general ones.
        QTest::addRow("504 html") << 504 << QByteArray("<html>gateway</html>") << kTooSlow << "timeout" << 504;
        QTest::addRow("504 json error") << 504 << QByteArray(R"({"error":"模型忙","code":"busy"})") << "模型忙"
                                        << "busy" << 504;
        // A list is valid JSON but not an object, so even a 200 counts as unreadable. The HTTP
        // status is kept in both the message and the error.
        QTest::addRow("200 list") << 200 << QByteArray("[1,2]") << "服务器无响应（200）"
                                  << "bad_response" << 200;
        QTest::addRow("200 html") << 200 << QByteArray("<html>ok</html>") << "服务器无响应（200）"
                                  << "bad_response" << 200;
        QTest::addRow("500 text") << 500 << QByteArray("boom") << "服务器无响应（500）"
                                  << "bad_response" << 500;
        // The JSON is well formed apart from two bytes that cannot occur in UTF-8. The whole reply
        // is rejected rather than read with replacement characters.
        QTest::addRow("200 not utf-8") << 200 << QByteArray("{\"provider\":\"\xff\xfe\"}") << "服务器无响应（200）"
                                       << "bad_response" << 200;
        // The reply is a readable object, so this is not a bad_response. A null error falls back
        // to the general text with the status, and a code that is a number is dropped, leaving the
        // code empty. An error of blanks is treated like a missing one in the next row.
        QTest::addRow("error without texts") << 418 << QByteArray(R"({"code":5,"error":null})") << "请求失败（418）"
                                             << "" << 418;
        QTest::addRow("blank error") << 400 << QByteArray(R"({"error":"  "})") << "请求失败（400）"
                                     << "" << 400;
        QTest::addRow("error with texts")
            << 429 << QByteArray(R"({"error":"太频繁了","code":"rate_limited"})") << "太频繁了"
            << "rate_limited" << 429;
    }
    void failuresCarryReadyMessages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(int, statusCode);
        WishPlanRig rig;
        rig.inject(kStatus, 1, InjectedFault::reply(status, body));
        const auto result = waitPlan(rig.api.status());
        QVERIFY(result.error);
        QCOMPARE(result.error->message(), message);
        QCOMPARE(result.error->code(), code);
        QCOMPARE(result.error->statusCode(), statusCode);
        // One recorded request means that the client does not try again by itself after these
        // failures, not even after a 504.
        QCOMPARE(rig.requests(kStatus).size(), 1);
    }

    void oversizedReplyIsUnreadable()
    {
        WishPlanRig rig;
        // The text is well-formed JSON of a little over 2 MiB, so its size is what makes it
        // unreadable. The status stays 200 because the reply itself was a success.
        rig.inject(kStatus, 1, InjectedFault::reply(200, "{\"x\":\"" + QByteArray(2 * 1024 * 1024, 'a') + "\"}"));
        const auto result = waitPlan(rig.api.status());
        QCOMPARE(result.error->code(), QStringLiteral("bad_response"));
        QCOMPARE(result.error->statusCode(), 200);
    }

    // A usable draft needs at least one phase and at least one task. The last two rows each fill
    // one list and leave the other empty, so a check of only one of them would be noticed.
    void replyWithoutAUsableDraftFails_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("no plan") << QByteArray("{}");
        QTest::addRow("plan not an object") << QByteArray(R"({"plan":[1]})");
        QTest::addRow("phases without tasks")
            << QByteArray(R"({"plan":{"phases":[{"index":0,"start":"2025-03-10","end":"2025-04-10"}],"tasks":[]}})");
        QTest::addRow("tasks without phases")
            << QByteArray(R"({"plan":{"phases":[],"tasks":[{"key":"a","kind":"item"}]}})");
    }
    void replyWithoutAUsableDraftFails()
    {
        QFETCH(QByteArray, body);
        WishPlanRig rig;
        rig.inject(kGenerate, 1, InjectedFault::reply(200, body));
        const auto result = waitPlan(rig.api.generate(testWish(), generateRequest()));
        QCOMPARE(result.error->message(), kNoDraft);
        QCOMPARE(result.error->code(), QStringLiteral("bad_response"));
        // The HTTP call succeeded with 200, so the status is 0 here, unlike the unreadable replies
        // above, which share the code bad_response but keep their HTTP status.
        QCOMPARE(result.error->statusCode(), 0);
    }

    void slowReplyHitsTheShortenedLimit()
    {
        WishPlanRig rig;
        WishPlanApi::TimeLimits limits;
        // Only the generate limit is shortened; the others keep their defaults. With 300 ms
        // allowed and the reply held for 3000 ms, ending in under 2000 ms shows that the limit cut
        // the wait and not the late reply.
        limits.generate = std::chrono::milliseconds(300);
        rig.api.setTimeLimits(limits);
        rig.inject(kGenerate, 1, InjectedFault::delayed(std::chrono::milliseconds(3000)));
        QElapsedTimer clock;
        clock.start();
        const auto result = waitPlan(rig.api.generate(testWish(), generateRequest()));
        QCOMPARE(result.error->message(), kTooSlow);
        QCOMPARE(result.error->code(), QStringLiteral("timeout"));
        // No reply arrived, so the status is 0, while a timeout reported by the service as 504 has
        // the same code but keeps 504.
        QCOMPARE(result.error->statusCode(), 0);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(rig.requests(kGenerate).size(), 1);
    }

    // Status has the shortest limit at 15 seconds, questions get 45, and the two calls that return
    // a whole draft get 110.
    void defaultLimitsPerEndpoint()
    {
        WishPlanRig rig;
        QCOMPARE(rig.api.timeLimits().status, std::chrono::milliseconds(15'000));
        QCOMPARE(rig.api.timeLimits().questions, std::chrono::milliseconds(45'000));
        QCOMPARE(rig.api.timeLimits().generate, std::chrono::milliseconds(110'000));
        QCOMPARE(rig.api.timeLimits().adjust, std::chrono::milliseconds(110'000));
    }

    void transportFailuresAreNetworkFailures()
    {
        // The client takes its address, a function that gives the current token and a coroutine
        // that tries to refresh it. Here there is no token and refreshing always fails, so the
        // closed port alone decides the result.
        WishPlanApi nobody(
            closedPortUrl(), [] { return std::optional<QString>(); }, []() -> QCoro::Task<bool> { co_return false; });
        const auto closed = waitPlan(nobody.status());
        QCOMPARE(closed.error->message(), kNetwork);
        QCOMPARE(closed.error->code(), QStringLiteral("network"));
        QCOMPARE(closed.error->statusCode(), 0);

        WishPlanRig rig;
        // A reply that breaks off is a transport failure and gives the code network, not
        // bad_response, which stands for replies that arrived but could not be read.
        rig.inject(kStatus, 1, InjectedFault::truncate());
        QCOMPARE(waitPlan(rig.api.status()).error->code(), QStringLiteral("network"));

        // A bearer token never travels over plain http to another machine.
        WishPlanApi elsewhere(
            QStringLiteral("http://example.com"), [] { return std::optional<QString>(u"secret"_qs); },
            []() -> QCoro::Task<bool> { co_return false; });
        QCOMPARE(waitPlan(elsewhere.status()).error->code(), QStringLiteral("network"));
    }

    void unauthorizedRefreshesOnceAndRepeats()
    {
        WishPlanRig rig;
        // The service rejects the stale token with 401, and the refresh then supplies nextToken.
        // The token has to be read again for the second request, or it would go out stale once
        // more.
        rig.token = QStringLiteral("stale");
        rig.nextToken = rig.account.token;
        const auto result = waitPlan(rig.api.generate(testWish(), generateRequest()));
        QVERIFY(result.value);
        QCOMPARE(rig.refreshCalls, 1);
        const auto sent = rig.requests(kGenerate);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].authorization, QByteArray("Bearer stale"));
        QCOMPARE(sent[1].authorization, "Bearer " + rig.account.token.toUtf8());
        // The repeated request must carry exactly the same body, so that the refresh changes
        // nothing but the authorization.
        QCOMPARE(sent[1].body, sent[0].body);
    }

    void secondUnauthorizedIsNotRefreshed_data()
    {
        QTest::addColumn<QByteArray>("secondBody");
        QTest::addColumn<QString>("message");
        QTest::addRow("service's error") << QByteArray(R"({"error":"登录已失效","code":"invalid_token"})")
                                         << "登录已失效";
        QTest::addRow("no error text") << QByteArray("{}") << "请求失败（401）";
    }
    void secondUnauthorizedIsNotRefreshed()
    {
        QFETCH(QByteArray, secondBody);
        QFETCH(QString, message);
        WishPlanRig rig;
        rig.nextToken = rig.account.token;
        // The rig's token is valid here, so both 401 replies come from the queue, one per request
        // and in the order they were added. The text of the first must not show up in the result,
        // because the error is read from the second reply.
        rig.inject(kStatus, 1, InjectedFault::reply(401, R"({"error":"first","code":"token_expired"})"));
        rig.inject(kStatus, 1, InjectedFault::reply(401, secondBody));
        const auto result = waitPlan(rig.api.status());
        QCOMPARE(rig.refreshCalls, 1);
        QCOMPARE(result.error->statusCode(), 401);
        QCOMPARE(result.error->message(), message);
        QCOMPARE(rig.requests(kStatus).size(), 2);
    }

    // No nextToken is set, so the refresh fails. The request is then not repeated, and the caller
    // gets the error of the first reply.
    void refusedRefreshKeepsTheFirstReply()
    {
        WishPlanRig rig;
        rig.token = QStringLiteral("stale");
        const auto result = waitPlan(rig.api.status());
        QCOMPARE(rig.refreshCalls, 1);
        QCOMPARE(result.error->statusCode(), 401);
        QCOMPARE(result.error->code(), QStringLiteral("invalid_token"));
        QCOMPARE(rig.requests(kStatus).size(), 1);
    }

    // Without a token the call is still made, but with no authorization header, and it is the
    // service that answers with missing_token.
    void withoutATokenNoAuthorizationIsSent()
    {
        WishPlanRig rig;
        rig.token.reset();
        const auto result = waitPlan(rig.api.status());
        QCOMPARE(result.error->code(), QStringLiteral("missing_token"));
        QVERIFY(rig.requests(kStatus).constLast().authorization.isEmpty());
    }

    // The title is what gets the wish refused. The status is 422, isRefused() tells this case from
    // other errors, and the reason has to mention the word from the title so that it can be shown
    // to the user.
    void refusedWishCarriesTheServiceReason()
    {
        WishPlanRig rig;
        const auto result = waitPlan(rig.api.generate(testWish(QStringLiteral("靠赌博翻身")), generateRequest()));
        QVERIFY(result.error);
        QVERIFY(result.error->isRefused());
        QCOMPARE(result.error->statusCode(), 422);
        QVERIFY(result.error->message().contains(QStringLiteral("赌博")));
    }

    // The general error helper gives its own neutral sentence, not the message in the exception,
    // and what() returns the type name. Code that wants to show the service's text must therefore
    // read message() itself.
    void generalErrorTextsDoNotShowItsMessage()
    {
        const WishPlanApiException failure(QStringLiteral("模型忙"), QStringLiteral("busy"), 503);
        QCOMPARE(friendlyError(failure), QStringLiteral("出了点小问题，请稍后再试"));
        QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("WishPlanApiException"));
    }
};

// The generated moc code is included after the class because Q_OBJECT stands in a source file, and
// it needs the complete definition above it.
PLINDO_TEST(TstWishPlanApi)
#include "tst_wish_plan_api.moc"
