/*
 * Tests how a task title becomes suggested steps, from the plain helpers up to the central state.
 * Data-driven cases feed addresses, model replies and titles straight into the helpers. The
 * request tests run the service against a fake chat server and look at the steps with their
 * `fromAi` flag, at what reached the server and at what was logged. Where the AI gives nothing
 * usable, the expected result is the local template list, not an error. A log filter installed for
 * the whole run keeps debug output of the service's category switched on.
 */
#include "../state/app_state_fixture.h"
#include "fakes/fake_chat_server.h"
#include "fakes/log_capture.h"
#include "fakes/manual_timer_source.h"
#include "fakes/wait_outcome.h"
#include "services/breakdown_service.h"
#include "test_registry.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

namespace {

// Written once by initTestCase, then read by the filter below and by cleanupTestCase, which puts
// it back.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

// Runs the earlier filter first and then switches debug on for the one category, so the earlier
// filter cannot undo it. Other categories keep what the earlier filter decided.
void enableBreakdownDebug(QLoggingCategory* category)
{
    // Still null during the first pass: installFilter applies the new filter to the registered
    // categories before it returns the old one.
    if (g_previousFilter)
        g_previousFilter(category);
    if (qstrcmp(category->categoryName(), "plindo.ai") == 0)
        category->setEnabled(QtDebugMsg, true);
}

// The model stays empty, so these requests use the default model that configGetters checks.
AiConfig keyed(const QString& baseUrl, const QString& key = QStringLiteral("sk-test-123"))
{
    return AiConfig{baseUrl, key, QString()};
}

// What the templates give for the title 整理书架, which matches no keyword group. The first step
// quotes the title, so a test comparing with this list has to ask about exactly that title.
const QStringList kDefaultSteps{QStringLiteral("明确目标与范围：整理书架"), QStringLiteral("收集资料 / 做准备"),
                                QStringLiteral("执行核心工作"), QStringLiteral("检查、复盘与收尾")};

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase first and cleanupTestCase
// last. A slot ending in `_data` supplies the rows for the slot of the same name, which then runs
// once per row.
class TstBreakdownService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { g_previousFilter = QLoggingCategory::installFilter(enableBreakdownDebug); }
    void cleanupTestCase() { QLoggingCategory::installFilter(g_previousFilter); }

    // Cleaning an address and judging it are separate: the refused rows still expect their
    // effective address back unchanged, with only the verdict being false.
    void configGetters_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("effective");
        QTest::addColumn<bool>("acceptable");
        const QString fallback = AiConfig::defaultBaseUrl();
        QTest::addRow("empty is the default") << QString() << fallback << true;
        QTest::addRow("blank is the default") << QStringLiteral("   ") << fallback << true;
        // Surrounding blanks and all three closing slashes go, while the `/v1` path stays, so a
        // path can be appended with a single slash.
        QTest::addRow("trailing slashes") << QStringLiteral(" https://ai.example.com/v1/// ")
                                          << QStringLiteral("https://ai.example.com/v1") << true;
        // The scheme is accepted in capitals and is not rewritten to lower case.
        QTest::addRow("scheme case") << QStringLiteral("HTTPS://ai.example.com") << QStringLiteral("HTTPS://ai.example.com")
                                     << true;
        QTest::addRow("http") << QStringLiteral("http://ai.example.com/v1") << QStringLiteral("http://ai.example.com/v1")
                              << false;
        QTest::addRow("no host") << QStringLiteral("https:///v1") << QStringLiteral("https:///v1") << false;
        QTest::addRow("not a url") << QStringLiteral("ai.example.com") << QStringLiteral("ai.example.com") << false;
        // Ports end at 65535, so this address does not parse as a valid URL although its scheme
        // and host are fine.
        QTest::addRow("bad port") << QStringLiteral("https://ai.example.com:99999") << QStringLiteral("https://ai.example.com:99999")
                                  << false;
    }
    void configGetters()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, effective);
        QFETCH(bool, acceptable);
        // Key and model hold just blanks, which must count as absent: the model falls back to the
        // default, and the config is not configured even in rows with an acceptable address.
        const AiConfig config{baseUrl, QStringLiteral("  "), QStringLiteral("  ")};
        QCOMPARE(config.effectiveBaseUrl(), effective);
        QCOMPARE(AiConfig::isAcceptableBaseUrl(baseUrl), acceptable);
        QCOMPARE(config.effectiveModel(), QStringLiteral("gpt-4o-mini"));
        QVERIFY(!config.isConfigured());
        QVERIFY(AiConfig::isAcceptableBaseUrl(AiConfig::defaultBaseUrl()));
        QCOMPARE(AiConfig({}, QStringLiteral(" k "), QStringLiteral(" my-model ")).effectiveModel(),
                 QStringLiteral("my-model"));
    }

    // Replies are read in two ways: as a JSON array of strings found somewhere in the text, or
    // else line by line with list markers removed. The rows cover both ways and the cases where
    // the first gives way to the second.
    void parseSuggestions_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("steps");
        // Entries are trimmed, and one that is empty is dropped instead of becoming a blank step.
        QTest::addRow("array") << QStringLiteral("[\"买票\", \" 订酒店 \", \"\"]")
                               << QStringList{QStringLiteral("买票"), QStringLiteral("订酒店")};
        QTest::addRow("fenced") << QStringLiteral("```json\n[\"列提纲\",\"写初稿\"]\n```")
                                << QStringList{QStringLiteral("列提纲"), QStringLiteral("写初稿")};
        // Text around the brackets is ignored, and the entries 2 and null are skipped because they
        // are not strings.
        QTest::addRow("prose around array") << QStringLiteral("好的：[\"一\", 2, null, \"二\"] 完成")
                                            << QStringList{QStringLiteral("一"), QStringLiteral("二")};
        // Five numbering styles count as markers: a dot, 、, a full-width or an ordinary bracket
        // after the number, or merely a space.
        QTest::addRow("numbered") << QStringLiteral("1. 准备材料\n2、写大纲\n3）排练\n4) 上台\n5 收尾")
                                  << QStringList{QStringLiteral("准备材料"), QStringLiteral("写大纲"),
                                                 QStringLiteral("排练"), QStringLiteral("上台"), QStringLiteral("收尾")};
        QTest::addRow("bullets and fences") << QStringLiteral("```\n- 买菜\n• 洗菜\n* 炒菜\n```")
                                            << QStringList{QStringLiteral("买菜"), QStringLiteral("洗菜"),
                                                           QStringLiteral("炒菜")};
        // Just one marker is taken off per line, so `- - 两个横线` keeps its second dash. The other
        // line opens with a full-width space, which has to be trimmed before `12.` can be
        // recognised as a marker.
        QTest::addRow("marker removed once") << QStringLiteral("- - 两个横线\n　12. 全角空格开头")
                                             << QStringList{QStringLiteral("- 两个横线"), QStringLiteral("全角空格开头")};
        // Valid JSON, but without a single string in it. The text is then read as lines, and as it
        // has no list marker it comes back whole as one step.
        QTest::addRow("numbers only falls back to lines") << QStringLiteral("[1, 2, 3]")
                                                          << QStringList{QStringLiteral("[1, 2, 3]")};
        // The unquoted b makes the JSON invalid, so the text is split at its line break: two
        // lines, two steps, with the blank after the comma trimmed.
        QTest::addRow("broken json falls back") << QStringLiteral("[\"a\", \nb]")
                                                << QStringList{QStringLiteral("[\"a\","), QStringLiteral("b]")};
        // The closing bracket comes before the opening one, so there is no span to read as an
        // array.
        QTest::addRow("brackets reversed") << QStringLiteral("] 先这样 [") << QStringList{QStringLiteral("] 先这样 [")};
        QTest::addRow("empty") << QString() << QStringList{};
        // A lone dash is a marker with nothing behind it and leaves no step, just like the blank
        // lines.
        QTest::addRow("blank lines") << QStringLiteral("\n  \n-\n") << QStringList{};
        QStringList ten;
        QStringList lines;
        // Builds the same ten steps as quoted array entries and as numbered lines. QString::arg
        // replaces both `%1` in the line pattern, so i = 3 gives `3. 步骤3`.
        for (int i = 1; i <= 10; ++i) {
            ten.append(QStringLiteral("\"步骤%1\"").arg(i));
            lines.append(QStringLiteral("%1. 步骤%1").arg(i));
        }
        // At most eight steps are kept, in their order, whichever way the reply was read: steps 9
        // and 10 are dropped.
        QStringList eight;
        for (int i = 1; i <= 8; ++i)
            eight.append(QStringLiteral("步骤%1").arg(i));
        QTest::addRow("ten in an array") << (u'[' + ten.join(u',') + u']') << eight;
        QTest::addRow("ten lines") << lines.join(u'\n') << eight;
    }
    void parseSuggestions()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, steps);
        QCOMPARE(BreakdownService::parseSuggestions(content), steps);
    }

    // A title is matched against keyword groups, and the first matching group supplies five steps.
    // Without a match there are four general ones. The first step is enough to tell which group
    // was chosen.
    void localTemplates_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstStep");
        QTest::addColumn<int>("count");
        QTest::addRow("汇报 and ppt") << QStringLiteral("准备季度汇报PPT") << QStringLiteral("列提纲与要点") << 5;
        // The title speaks of both a meeting and a report but gets the report steps, so the order
        // of the groups matters.
        QTest::addRow("first group wins") << QStringLiteral("会议报告") << QStringLiteral("列提纲与要点") << 5;
        QTest::addRow("meeting") << QStringLiteral("周五开会") << QStringLiteral("确定议程与目标") << 5;
        QTest::addRow("travel") << QStringLiteral("五一出行") << QStringLiteral("定行程与日期") << 5;
        QTest::addRow("party") << QStringLiteral("妈妈生日") << QStringLiteral("定主题与时间") << 5;
        QTest::addRow("study") << QStringLiteral("备考驾照") << QStringLiteral("梳理知识范围") << 5;
        QTest::addRow("upper-case APP") << QStringLiteral("新APP") << QStringLiteral("梳理需求") << 5;
        QTest::addRow("moving") << QStringLiteral("搬家") << QStringLiteral("列清单与预算") << 5;
        // The title is trimmed but quoted with its capitals, so any case folding done for the
        // keyword match must not leak into the step text.
        QTest::addRow("none keeps its case") << QStringLiteral("  Read Dune  ")
                                             << QStringLiteral("明确目标与范围：Read Dune") << 4;
    }
    void localTemplates()
    {
        QFETCH(QString, title);
        QFETCH(QString, firstStep);
        QFETCH(int, count);
        const QStringList steps = BreakdownService::localSuggestions(title);
        // QCOMPARE leaves the slot when it fails, so an empty list stops here and `first()` is not
        // called on it.
        QCOMPARE(steps.size(), count);
        QCOMPARE(steps.first(), firstStep);
    }

    // Compares the raw text because parsing would lose the key order. QJsonObject sorts its keys
    // and would put `messages` before `model`, so a body built from one would fail the first
    // check.
    void requestBodyKeepsItsOrder()
    {
        const QByteArray body = BreakdownService::buildRequestBody(
            QStringLiteral(" 写周报 "), DateTime::local(QDate(2026, 3, 5), QTime(18, 0)), QStringLiteral("m1"),
            QStringLiteral("  附上数据 "));
        const QString text = QString::fromUtf8(body);
        QVERIFY(text.startsWith(QStringLiteral("{\"model\":\"m1\",\"temperature\":0.3,\"messages\":[{\"role\":\"system\",\"content\":\"你是日程规划助手。")));
        // The sample array in the prompt is text within a JSON string, hence its quotes appear
        // escaped in the body.
        QVERIFY(text.contains(QStringLiteral("例如 [\\\"子任务1\\\",\\\"子任务2\\\"]，不要输出任何其它内容。\"}")));
        const QJsonArray messages = QJsonDocument::fromJson(body).object().value(QStringLiteral("messages")).toArray();
        // The second message carries the task, one fact per line. Title and note were passed with
        // blanks around them and must arrive trimmed; the deadline is written with milliseconds.
        QCOMPARE(messages.at(1).toObject().value(QStringLiteral("content")).toString(),
                 QStringLiteral("任务：写周报\n备注：附上数据\n截止时间：2026-03-05T18:00:00.000"));
        // A UTC deadline is written as local wall-clock time without an offset; a blank note is left out.
        const QByteArray utc = BreakdownService::buildRequestBody(
            QStringLiteral("写周报"), DateTime::utcFromMSecs(DateTime::local(QDate(2026, 3, 5), QTime(18, 0)).toMSecsSinceEpoch()),
            QStringLiteral("m1"), QStringLiteral("   "));
        // The UTC value was derived from the same local time, so the expected text holds in
        // whatever time zone the test runs.
        QCOMPARE(QJsonDocument::fromJson(utc).object().value(QStringLiteral("messages")).toArray().at(1).toObject().value(
                     QStringLiteral("content")).toString(),
                 QStringLiteral("任务：写周报\n截止时间：2026-03-05T18:00:00.000"));
    }

    // The whole request as the chat service sees it, and the steps it answers with.
    void successOverHttps()
    {
        FakeChatServer server;
        server.replyWithContent(QStringLiteral("```json\n[\"定目标\", \"查资料\", \"动手做\"]\n```"));
        BreakdownService service;
        service.setSslConfiguration(FakeChatServer::clientSslConfiguration());
        LogCapture log("plindo.ai");
        // Untidy on purpose: the two closing slashes must not show up in the request path, nor the
        // blanks around the key in the Authorization header.
        AiConfig config = keyed(server.baseUrl() + QStringLiteral("/v1//"), QStringLiteral("  sk-test-123 "));
        config.model = QStringLiteral("my-model");
        const auto outcome = waitOutcome(service.suggest(QStringLiteral("整理书架"), config, std::nullopt, std::nullopt));
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->suggestions,
                 (QStringList{QStringLiteral("定目标"), QStringLiteral("查资料"), QStringLiteral("动手做")}));
        QVERIFY(outcome.value->fromAi);
        QCOMPARE(server.requests().size(), 1);
        const FakeChatServer::Request& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/v1/chat/completions"));
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer sk-test-123"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        // Both sides come from the same builder, so this shows that the model is passed on and
        // that note and deadline stay absent. The wording itself is checked in
        // requestBodyKeepsItsOrder.
        QCOMPARE(request.body, BreakdownService::buildRequestBody(QStringLiteral("整理书架"), std::nullopt,
                                                                  QStringLiteral("my-model"), std::nullopt));
        // The key appears once, in the Authorization header; nothing was logged.
        QCOMPARE(request.raw.count("sk-test-123"), 1);
        QVERIFY(log.lines().isEmpty());
    }

    // Every failure ends in the templates with one log line that never holds the key.
    void failuresFallBackToTemplates_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        // The reply body repeats the key, so a log line quoting the server's answer would be
        // caught by the key check.
        QTest::addRow("401") << 401 << QByteArray("{\"error\":\"bad key sk-test-123\"}") << QStringLiteral("HTTP 401（");
        QTest::addRow("500") << 500 << QByteArray() << QStringLiteral("HTTP 500（");
        // From here on the status is 200 and the reply itself is unusable. A missing `choices`
        // list and a list without usable text are logged with different wording.
        QTest::addRow("no choices") << 200 << QByteArray("{\"data\":[]}") << QStringLiteral("回复里没有 choices 列表");
        QTest::addRow("empty choices") << 200 << QByteArray("{\"choices\":[]}") << QStringLiteral("回复里没有文本内容");
        QTest::addRow("content not text") << 200 << QByteArray("{\"choices\":[{\"message\":{\"content\":[\"a\"]}}]}")
                                          << QStringLiteral("回复里没有文本内容");
        // Something that is not JSON is reported the same way as JSON without `choices`.
        QTest::addRow("not json") << 200 << QByteArray("<html>") << QStringLiteral("回复里没有 choices 列表");
    }
    void failuresFallBackToTemplates()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        FakeChatServer server;
        server.setReply({status, body, {}, false});
        BreakdownService service;
        service.setSslConfiguration(FakeChatServer::clientSslConfiguration());
        LogCapture log("plindo.ai");
        const auto outcome = waitOutcome(
            service.suggest(QStringLiteral("整理书架"), keyed(server.baseUrl() + QStringLiteral("/v1")), std::nullopt, std::nullopt));
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->suggestions, kDefaultSteps);
        QVERIFY(!outcome.value->fromAi);
        // One request per call: a failure is not retried, not even after a 500.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(log.lines().size(), 1);
        // Compares just the start, since the line goes on with details; for the HTTP statuses that
        // includes the address, which changes with the fake server.
        QVERIFY2(log.lines().first().startsWith(BreakdownService::kFailureLogPrefix + logged), qPrintable(log.lines().first()));
        QVERIFY(!log.lines().first().contains(QStringLiteral("sk-test")));
        if (status != 200)
            QVERIFY(log.lines().first().contains(server.baseUrl() + QStringLiteral("/v1/chat/completions")));
    }

    // The server answers properly, but blank and fence lines leave no steps after parsing. That
    // counts as an empty answer rather than a failure, so the templates are used silently.
    void emptyContentUsesTemplatesWithoutALogLine()
    {
        FakeChatServer server;
        server.replyWithContent(QStringLiteral("  \n```\n```"));
        BreakdownService service;
        service.setSslConfiguration(FakeChatServer::clientSslConfiguration());
        LogCapture log("plindo.ai");
        const auto outcome =
            waitOutcome(service.suggest(QStringLiteral("整理书架"), keyed(server.baseUrl()), std::nullopt, std::nullopt));
        QCOMPARE(outcome.value->suggestions, kDefaultSteps);
        QVERIFY(!outcome.value->fromAi);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(log.lines().isEmpty());
    }

    // A key of two blanks counts as no key. The title belongs to the report group, which shows
    // that the templates are still chosen by title when no request is made.
    void noKeySendsNothing()
    {
        FakeChatServer server;
        BreakdownService service;
        service.setSslConfiguration(FakeChatServer::clientSslConfiguration());
        const auto outcome = waitOutcome(service.suggest(QStringLiteral("季度汇报"), keyed(server.baseUrl(), QStringLiteral("  ")),
                                                         std::nullopt, std::nullopt));
        QCOMPARE(outcome.value->suggestions.first(), QStringLiteral("列提纲与要点"));
        QVERIFY(!outcome.value->fromAi);
        // Gives a connection started late the time to arrive; without the wait, a count of zero
        // could merely mean the check came too early.
        QTest::qWait(50);
        QCOMPARE(server.connectionCount(), 0);
    }

    // The key never travels over plain http: not even a connection is made.
    void httpAddressSendsNothing()
    {
        FakeChatServer plain(FakeChatServer::Scheme::http);
        BreakdownService service;
        LogCapture log("plindo.ai");
        const auto outcome =
            waitOutcome(service.suggest(QStringLiteral("整理书架"), keyed(plain.baseUrl()), std::nullopt, std::nullopt));
        QCOMPARE(outcome.value->suggestions, kDefaultSteps);
        QVERIFY(!outcome.value->fromAi);
        // Compares the complete list, so a second line or any added detail would fail the test.
        QCOMPARE(log.lines(), QStringList{BreakdownService::kFailureLogPrefix + BreakdownService::kHttpsRequired});
        QTest::qWait(50);
        QCOMPARE(plain.connectionCount(), 0);
    }

    // A redirect is a failure: the key never reaches the other address.
    void redirectIsNotFollowed()
    {
        FakeChatServer elsewhere;
        FakeChatServer server;
        // The target is a second running server, so following the redirect would show up there as
        // a connection. Qt 6 follows redirects from https to https unless told otherwise, so the
        // service has to refuse them itself.
        server.setReply({302, QByteArray(), {{"Location", (elsewhere.baseUrl() + QStringLiteral("/v1/chat/completions")).toUtf8()}}, false});
        BreakdownService service;
        service.setSslConfiguration(FakeChatServer::clientSslConfiguration());
        LogCapture log("plindo.ai");
        const auto outcome =
            waitOutcome(service.suggest(QStringLiteral("整理书架"), keyed(server.baseUrl()), std::nullopt, std::nullopt));
        QCOMPARE(outcome.value->suggestions, kDefaultSteps);
        QCOMPARE(server.requests().size(), 1);
        // `value(0)` yields an empty string when nothing was logged, so the check fails cleanly
        // instead of reading past the end of the list.
        QVERIFY(log.lines().value(0).startsWith(BreakdownService::kFailureLogPrefix + QStringLiteral("HTTP 302")));
        QTest::qWait(50);
        QCOMPARE(elsewhere.connectionCount(), 0);
    }

    // The test certificate is trusted only through the test's configuration: the default one refuses it.
    void untrustedCertificateFails()
    {
        FakeChatServer server;
        server.replyWithContent(QStringLiteral("[\"不该看到\"]"));
        // Deliberately left without the client configuration the other https tests set; adding it
        // would let the handshake succeed and defeat the test.
        BreakdownService service;
        LogCapture log("plindo.ai");
        const auto outcome =
            waitOutcome(service.suggest(QStringLiteral("整理书架"), keyed(server.baseUrl()), std::nullopt, std::nullopt));
        QCOMPARE(outcome.value->suggestions, kDefaultSteps);
        // Counts requests, not connections: the TCP connection is made before the TLS handshake
        // fails, but no HTTP request may follow it.
        QVERIFY(server.requests().isEmpty());
        QVERIFY2(log.lines().value(0).contains(QStringLiteral("SslHandshakeFailedError")), qPrintable(log.lines().value(0)));
    }

    // 12 s for the whole request: a stalled endpoint is given up at that moment, not before.
    void stallIsGivenUpAfterTwelveSeconds()
    {
        FakeChatServer server;
        // The last field makes the server hold back its answer, so nothing but the time limit can
        // end the call.
        server.setReply({200, QByteArray(), {}, true});
        // Time moves only through `advance`, which spares the test a real wait of 12 seconds.
        // Declared before the service that points to it, so it is destroyed after it.
        ManualTimerSource timers;
        BreakdownService service;
        service.setSslConfiguration(FakeChatServer::clientSslConfiguration());
        service.setTimerSource(&timers);
        LogCapture log("plindo.ai");
        bool finished = false;
        BreakdownResult result;
        // Kept in a named variable because the coroutine reaches its captures through the lambda
        // object. Calling a temporary lambda would leave them dangling after the first suspension.
        auto run = [&]() -> QCoro::Task<void> {
            QCoro::Task<BreakdownResult> suggesting =
                service.suggest(QStringLiteral("整理书架"), keyed(server.baseUrl()), std::nullopt, std::nullopt);
            result = co_await std::move(suggesting);
            finished = true;
        };
        QCoro::Task<void> running = run();
        // Waits until the request has arrived, so that the endpoint is really stalling when the
        // clock is moved.
        QTRY_COMPARE(server.requests().size(), 1);
        // 11,999 ms is one short of the limit. The short real wait lets an early give-up surface,
        // and the single millisecond added afterwards reaches exactly 12,000.
        timers.advance(std::chrono::milliseconds(11'999));
        QTest::qWait(30);
        QVERIFY(!finished);
        timers.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(finished);
        QCOMPARE(result.suggestions, kDefaultSteps);
        QVERIFY(!result.fromAi);
        QCOMPARE(log.lines(), QStringList{BreakdownService::kFailureLogPrefix + QStringLiteral("请求超时（12 秒）")});
        // Ties the constant to the 12 seconds named in the log text, so changing one without the
        // other fails here.
        QCOMPARE(BreakdownService::kTimeLimit, std::chrono::milliseconds(12'000));
    }

    // A key with a line break would add a header of its own: refused before anything is sent.
    void keyWithLineBreakIsRefused()
    {
        // The server is ready and its certificate accepted, so the missing connection can be put
        // down to the key alone.
        FakeChatServer server;
        server.replyWithContent(QStringLiteral("[\"a\"]"));
        BreakdownService service;
        service.setSslConfiguration(FakeChatServer::clientSslConfiguration());
        LogCapture log("plindo.ai");
        const auto outcome = waitOutcome(service.suggest(
            QStringLiteral("整理书架"), keyed(server.baseUrl(), QStringLiteral("sk\r\nX-Evil: 1")), std::nullopt, std::nullopt));
        QCOMPARE(outcome.value->suggestions, kDefaultSteps);
        QTest::qWait(50);
        QCOMPARE(server.connectionCount(), 0);
        // The exact match also shows that the refused key is not repeated in the log.
        QCOMPARE(log.lines(), QStringList{BreakdownService::kFailureLogPrefix + QStringLiteral("AI 密钥含有无效字符")});
    }

    // The central state passes the item and its own settings.
    void stateAsksWithTheItemAndItsSettings()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        FakeChatServer server;
        server.replyWithContent(QStringLiteral("1. 第一步\n2. 第二步"));
        // The state owns its service, so the test certificate has to be accepted there before
        // aiBreakdown makes its request.
        f.state->breakdownService().setSslConfiguration(FakeChatServer::clientSslConfiguration());
        await(f.state->setAiConfig(keyed(server.baseUrl())));
        NewItemFields fields;
        fields.note = QStringLiteral("带上相机");
        fields.deadline = DateTime::local(QDate(2025, 3, 20), QTime(18, 0));
        const Item item = await(f.state->addItem(QStringLiteral("去公园"), fields));
        // Only the item is passed. Address and key must come from the settings stored above,
        // title, note and deadline from the item.
        const auto outcome = waitOutcome(f.state->aiBreakdown(item));
        QCOMPARE(outcome.value->suggestions, (QStringList{QStringLiteral("第一步"), QStringLiteral("第二步")}));
        QVERIFY(outcome.value->fromAi);
        const QJsonArray messages = QJsonDocument::fromJson(server.requests().value(0).body)
                                        .object()
                                        .value(QStringLiteral("messages"))
                                        .toArray();
        QCOMPARE(messages.at(1).toObject().value(QStringLiteral("content")).toString(),
                 QStringLiteral("任务：去公园\n备注：带上相机\n截止时间：2025-03-20T18:00:00.000"));
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a source file has
// its generated code compiled as part of that file.
PLINDO_TEST(TstBreakdownService)
#include "tst_breakdown_service.moc"
