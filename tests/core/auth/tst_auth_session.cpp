/*
 * Follows a session through restarts, expired tokens, failed refreshes and a store that cannot
 * read, write or delete. Tokens are aged by moving the service's clock, so no test waits for a
 * real expiry. A 401 makes the client refresh and, for profile changes, repeat the request;
 * counting the requests per path shows how often each step happened. The rule behind many of the
 * checks is that a refused refresh ends the session, while one that merely fails leaves it
 * untouched. The last tests cover callbacks held longer than the client and what reaches the log.
 */
#include "auth_harness.h"
#include "sync/api_remote_data_source.h"
#include "test_registry.h"

#include <QLoggingCategory>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Tests also write under these keys directly, to set up stored sessions that no client would have
// left behind, such as a token without a user.
const QString kTokenKeyAuthSession = QStringLiteral("api_token_v1");
const QString kRefreshKeyAuthSession = QStringLiteral("api_refresh_v1");
const QString kUserKeyAuthSession = QStringLiteral("api_user_v1");
const QString kRefreshPath = QStringLiteral("/auth/token/refresh");
const QString kProfilePath = QStringLiteral("/me/profile");
// The service's text for a 401 on an expired token. The sync client's failed pass ends with the
// same message.
const QString kExpired = QStringLiteral("登录已失效，请重新登录");

// Needs a working service clock and store, so tests call it before moving the clock. It throws if
// the sign-in fails.
AuthUser signInByPhoneAuthSession(AuthHarness& h, const QString& phone = QStringLiteral("13900001111"))
{
    QCoro::waitFor(h.auth.sendSmsCode(phone));
    return outcomeOf(h.auth.signInWithSms(phone, h.smsCode(phone))).value.value();
}

// Moves the service's clock past the access tokens' two hours (and, when asked, the refresh tokens' 30 days).
void expireTokens(AuthHarness& h, std::chrono::hours by = 3h)
{
    // Taken once, so the service's clock then stands still at this moment. Tokens issued after the
    // jump therefore do not age while the test runs. The default of 3 h passes the two hours of an
    // access token but not the 30 days of a refresh token.
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(std::chrono::seconds(by).count());
    h.fixture.service().setClock([later] { return later; });
}

QByteArray bearer(const QString& token)
{
    return "Bearer " + token.toUtf8();
}

// Collects every message written while it lives, with the account client's debug lines switched on
// whatever QT_LOGGING_RULES says.
struct LogCapture {
    // Qt takes the message handler and the category filter as plain function pointers, so the
    // lambdas cannot capture and have to share static state. Two captures must therefore not be
    // alive at once.
    static inline QStringList lines;
    static inline QLoggingCategory::CategoryFilter previousFilter = nullptr;
    QtMessageHandler previousHandler;
    LogCapture()
    {
        lines.clear();
        // Messages are collected and not passed on to the previous handler. Each line starts with
        // its category, which lets a test tell the client's lines from the service's.
        previousHandler = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            lines.append(QString::fromUtf8(context.category ? context.category : "") + u' ' + text);
        });
        // Qt runs a new filter over the existing categories before installFilter() returns, when
        // previousFilter may still be unset; hence the null check inside.
        previousFilter = QLoggingCategory::installFilter([](QLoggingCategory* category) {
            if (previousFilter) {
                // The earlier filter goes first, so other categories keep their usual rules and
                // the account client's debug lines are switched on over whatever it decided.
                previousFilter(category);
            }
            if (qstrcmp(category->categoryName(), "plindo.auth") == 0) {
                category->setEnabled(QtDebugMsg, true);
            }
        });
    }
    ~LogCapture()
    {
        QLoggingCategory::installFilter(previousFilter);
        qInstallMessageHandler(previousHandler);
    }
};

} // namespace

class TstAuthSession : public QObject {
    Q_OBJECT
private slots:
    void aRestartRestoresTheSession()
    {
        AuthHarness h;
        const AuthUser user = signInByPhoneAuthSession(h);

        // A second client on the same store and service plays the restarted application. It never
        // signed in, so whatever it knows comes from the store.
        ApiAuthService restarted(h.fixture.baseUrl(), &h.store);
        QList<std::optional<AuthUser>> events;
        connect(&restarted, &AuthService::authStateChanges, this,
                [&events](const std::optional<AuthUser>& u) { events.append(u); });
        QCoro::waitFor(restarted.restore());
        QCOMPARE(restarted.currentUser(), user);
        QCOMPARE(restarted.token(), h.auth.token());
        QCOMPARE(events, QList<std::optional<AuthUser>>{user});
        // tokenGetter() returns a callable, hence the second pair of brackets.
        QCOMPARE(restarted.tokenGetter()(), h.auth.token());

        // The restored session signs requests and refreshes with the stored refresh token.
        QVERIFY(outcomeOf(restarted.updateDisplayName(QStringLiteral("回来了"))).ok());
        expireTokens(h);
        // The access token is three hours old by the service's clock, so the next update can only
        // succeed with the token this refresh brings.
        QVERIFY(QCoro::waitFor(restarted.tryRefresh()));
        QVERIFY(outcomeOf(restarted.updateDisplayName(QStringLiteral("又回来了"))).ok());
    }

    void restoreWithATokenButNoUserStaysSignedOut()
    {
        AuthHarness h;
        h.store.values.insert(kTokenKeyAuthSession, QStringLiteral("t"));
        h.store.values.insert(kRefreshKeyAuthSession, QStringLiteral("r"));
        QCoro::waitFor(h.auth.restore());
        QVERIFY(!h.auth.currentUser());
        QVERIFY(h.events.isEmpty());
        // A missing user is not treated like an unreadable one: nothing is deleted and nothing is
        // announced.
        QCOMPARE(h.store.values.size(), 2);
        QVERIFY(h.store.calls(QStringLiteral("remove")).isEmpty());
        // Without a user the application counts as signed out: no client gets the token.
        QCOMPARE(h.auth.tokenGetter()(), std::nullopt);
    }

    // Three ways to be unreadable: broken JSON, an id of the wrong type, and valid JSON that is
    // not an object.
    void restoreOfAnUnreadableUserClearsTheSession_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addRow("not json") << "{broken";
        QTest::addRow("numeric id") << R"({"id":7})";
        QTest::addRow("array") << "[]";
    }
    void restoreOfAnUnreadableUserClearsTheSession()
    {
        QFETCH(QString, stored);
        AuthHarness h;
        // The token and refresh token are present, so the user's text is the only reason to clear
        // the session.
        h.store.values = {{kTokenKeyAuthSession, QStringLiteral("t")}, {kRefreshKeyAuthSession, QStringLiteral("r")}, {kUserKeyAuthSession, stored}};
        QCoro::waitFor(h.auth.restore());
        QVERIFY(!h.auth.currentUser() && !h.auth.token());
        QVERIFY(h.store.values.isEmpty());
        QCOMPARE(h.store.calls(QStringLiteral("remove")), (QStringList{kTokenKeyAuthSession, kUserKeyAuthSession, kRefreshKeyAuthSession}));
        // Clearing raises the epoch from 0 to 1, yet emits nothing, because no user had been
        // announced.
        QCOMPARE(h.auth.sessionEpoch(), 1);
        QVERIFY(h.events.isEmpty());
    }

    void restoreAfterAFailedReadDeletesEachKey()
    {
        AuthHarness h;
        h.store.values = {{kTokenKeyAuthSession, QStringLiteral("t")},
                          {kRefreshKeyAuthSession, QStringLiteral("r")},
                          {kUserKeyAuthSession, QStringLiteral(R"({"id":"u"})")}};
        // The stored user is readable, so this failing read alone makes the restore give up. The
        // failing deletion is of the first key removed, which shows that the other two are still
        // tried.
        h.store.failingReads.insert(kRefreshKeyAuthSession);
        h.store.failingRemoves.insert(kTokenKeyAuthSession);
        QCoro::waitFor(h.auth.restore());
        QVERIFY(!h.auth.currentUser() && !h.auth.token());
        QVERIFY(h.events.isEmpty());
        // A failed deletion does not stop the next one.
        QCOMPARE(h.store.calls(QStringLiteral("remove")), (QStringList{kTokenKeyAuthSession, kUserKeyAuthSession, kRefreshKeyAuthSession}));
        // Only the token that could not be deleted remains. Without a user beside it, a later
        // restore stays signed out.
        QCOMPARE(h.store.values.keys(), QStringList{kTokenKeyAuthSession});
        // Nothing to refresh with.
        QVERIFY(!QCoro::waitFor(h.auth.tryRefresh()));
        QVERIFY(h.requests(kRefreshPath).isEmpty());
    }

    void concurrentUnauthorizedRequestsShareOneRefresh()
    {
        AuthHarness h;
        signInByPhoneAuthSession(h);
        const QString oldToken = *h.auth.token();
        // The sync client has no session of its own: it reads the token and asks for refreshes
        // through the account client's callbacks, so it has to join the same refresh.
        ApiRemoteDataSource sync(h.auth.refreshCallback(), h.auth.tokenGetter(), h.fixture.baseUrl());
        expireTokens(h);
        // The refresh is answered late, so every 401 meets it while it is still out.
        h.inject(kRefreshPath, 1, InjectedFault::delayed(400ms));

        // These tasks start running when they are called, not when they are waited on, so all four
        // are under way before the first wait.
        auto first = h.auth.updateDisplayName(QStringLiteral("甲"));
        auto second = h.auth.updateAvatar(QStringLiteral("sun"));
        auto pull = sync.pull(std::nullopt, sync.passToken());
        auto third = h.auth.tryRefresh();
        const auto firstResult = outcomeOf(std::move(first));
        const auto secondResult = outcomeOf(std::move(second));
        QVERIFY(firstResult.ok() && secondResult.ok());
        QVERIFY(QCoro::waitFor(std::move(third)));
        QCOMPARE(firstResult.value->displayName, QStringLiteral("甲"));
        QCOMPARE(secondResult.value->avatar, QStringLiteral("sun"));

        // Three requests answered with 401 and one direct call share a single refresh. A second
        // one would send a refresh token that the first may already have replaced.
        QCOMPARE(h.requests(kRefreshPath).size(), 1);
        const QString newToken = *h.auth.token();
        QVERIFY(newToken != oldToken);
        QCOMPARE(h.store.values.value(kTokenKeyAuthSession), newToken);
        const auto profiles = h.requests(kProfilePath);
        // Two updates, each sent once with the old token and repeated once with the new one, make
        // four. The order shows that both first attempts went out before either repeat.
        QCOMPARE(profiles.size(), 4);
        QCOMPARE(profiles[0].authorization, bearer(oldToken));
        QCOMPARE(profiles[1].authorization, bearer(oldToken));
        QCOMPARE(profiles[2].authorization, bearer(newToken));
        QCOMPARE(profiles[3].authorization, bearer(newToken));
        // The sync client fails that pass; the next one carries the new token.
        QCOMPARE(outcomeOf(std::move(pull)).message, kExpired);
        QCOMPARE(sync.passToken(), newToken);
    }

    void aRefusedRefreshSignsOut()
    {
        AuthHarness h;
        signInByPhoneAuthSession(h);
        const int epoch = h.auth.sessionEpoch();
        // 31 days is 744 h, past the 720 h of a refresh token, so the refresh is refused as well.
        expireTokens(h, std::chrono::hours(24 * 31));
        h.store.log.clear();

        const auto result = outcomeOf(h.auth.updateDisplayName(QStringLiteral("甲")));
        QCOMPARE(result.message, kExpired); // the first 401's own text
        // The update is not repeated after a refused refresh, since there is no new token to send
        // it with.
        QCOMPARE(h.requests(kProfilePath).size(), 1);
        QCOMPARE(h.requests(kRefreshPath).size(), 1);
        QVERIFY(!h.auth.currentUser() && !h.auth.token());
        QCOMPARE(h.auth.sessionEpoch(), epoch + 1);
        QCOMPARE(h.store.calls(QStringLiteral("remove")), (QStringList{kTokenKeyAuthSession, kUserKeyAuthSession, kRefreshKeyAuthSession}));
        QVERIFY(h.store.values.isEmpty());
        QCOMPARE(h.events.last(), std::nullopt);
    }

    void accountStatusOn401RefreshesOnceWithoutRepeating()
    {
        AuthHarness h;
        signInByPhoneAuthSession(h);
        expireTokens(h);
        // The refresh succeeds, but the fetch still gives nothing, because this request is not
        // sent again. The user stays signed in and the next fetch can use the new token.
        QVERIFY(!QCoro::waitFor(h.auth.fetchAccountStatus()));
        QCOMPARE(h.requests(kRefreshPath).size(), 1);
        QCOMPARE(h.requests(QStringLiteral("/me/status")).size(), 1);
        QVERIFY(h.auth.currentUser());

        // When that refresh is refused too, the user is signed out.
        expireTokens(h, std::chrono::hours(24 * 31));
        // The refresh token from the first half dates from 3 h ahead. The clock now stands at 744
        // h, which makes it 741 h old and still past its 720 h.
        QVERIFY(!QCoro::waitFor(h.auth.fetchAccountStatus()));
        QVERIFY(!h.auth.currentUser());
        QCOMPARE(h.events.last(), std::nullopt);
    }

    // None of these answers says that the refresh token is bad, so none may sign the user out. The
    // second row does bring a refresh token, but without an access token the reply counts as
    // failed. Status and body are unused in the slow row.
    void aFailedRefreshKeepsTheSession_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const int reply = static_cast<int>(InjectedFault::Kind::Reply);
        QTest::addRow("500") << reply << 500 << QByteArray(R"({"error":"x"})");
        QTest::addRow("200 without token") << reply << 200 << QByteArray(R"({"refreshToken":"r"})");
        QTest::addRow("200 not json") << reply << 200 << QByteArray("<html/>");
        QTest::addRow("too slow") << static_cast<int>(InjectedFault::Kind::Delay) << 0 << QByteArray();
    }
    void aFailedRefreshKeepsTheSession()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        AuthHarness h;
        const AuthUser user = signInByPhoneAuthSession(h);
        // A copy of the stored values, compared afterwards to show that nothing was written,
        // including the "r" from the second row.
        const auto stored = h.store.values;
        h.auth.setRequestTimeout(300ms);
        h.inject(kRefreshPath, 1,
                 kind == static_cast<int>(InjectedFault::Kind::Delay) ? InjectedFault::delayed(3s)
                                                                      : InjectedFault::reply(status, body));
        QVERIFY(!QCoro::waitFor(h.auth.tryRefresh()));
        QCOMPARE(h.auth.currentUser(), user);
        QCOMPARE(h.store.values, stored);
        QCOMPARE(h.events.size(), 1);
    }

    void aRefreshReplyKeepsWhatItLacks()
    {
        AuthHarness h;
        const AuthUser user = signInByPhoneAuthSession(h);
        const QString refresh = h.store.values.value(kRefreshKeyAuthSession);
        // An empty refresh token counts as none, so the stored one must stay. The reply has no
        // user either, so the current one is kept and no event follows.
        h.inject(kRefreshPath, 1, InjectedFault::reply(200, R"({"token":"next-token","refreshToken":""})"));
        QVERIFY(QCoro::waitFor(h.auth.tryRefresh()));
        QCOMPARE(h.auth.token(), QStringLiteral("next-token"));
        QCOMPARE(h.store.values.value(kTokenKeyAuthSession), QStringLiteral("next-token"));
        QCOMPARE(h.store.values.value(kRefreshKeyAuthSession), refresh);
        QCOMPARE(h.auth.currentUser(), user);
        QCOMPARE(h.events.size(), 1);

        // A user in the reply replaces the current one and is announced.
        h.inject(
            kRefreshPath, 1,
            InjectedFault::reply(
                200, QStringLiteral(R"({"token":"t3","user":{"id":"%1","displayName":"新"}})").arg(user.id).toUtf8()));
        QVERIFY(QCoro::waitFor(h.auth.tryRefresh()));
        QCOMPARE(h.auth.currentUser()->displayName, QStringLiteral("新"));
        QCOMPARE(h.events.size(), 2);
        QCOMPARE(h.storedUser().value(QStringLiteral("displayName")).toString(), QStringLiteral("新"));
    }

    void signOutWhileARefreshIsOut()
    {
        AuthHarness h;
        signInByPhoneAuthSession(h);
        // Keeps the refresh open long enough for the sign-out to begin while it is still
        // unanswered.
        h.inject(kRefreshPath, 1, InjectedFault::delayed(400ms));
        auto refresh = h.auth.tryRefresh();
        QVERIFY(outcomeOf(h.auth.signOut()).ok());
        // The late reply belongs to a session that has ended. The refresh must report failure and
        // must not put a token back, or the user would be signed in again after leaving.
        QVERIFY(!QCoro::waitFor(std::move(refresh)));
        QVERIFY(!h.auth.token() && !h.auth.currentUser());
        QVERIFY(h.store.values.isEmpty());
        QCOMPARE(h.events.size(), 2);
        QCOMPARE(h.events.last(), std::nullopt);
    }

    void aSessionTheStoreCannotKeepIsNotHalfStored()
    {
        AuthHarness h;
        // The token is written before the user, so this failure comes when one value is already in
        // the store. The empty store below shows that it was taken back out.
        h.store.failingWrites.insert(kUserKeyAuthSession);
        const AuthUser user = signInByPhoneAuthSession(h);
        // Signed in for this run; nothing left behind that a restart could pair with another account.
        QCOMPARE(h.auth.currentUser(), user);
        QVERIFY(h.store.values.isEmpty());
        QCOMPARE(h.events, QList<std::optional<AuthUser>>{user});
    }

    void callbacksOutliveTheService()
    {
        LocalServiceFixture fixture;
        RecordingSecureStore store;
        // Held by pointer so that it can be destroyed while the two callbacks are still kept.
        // Afterwards they must answer "no token" and "not refreshed" without touching the
        // destroyed client.
        auto auth = std::make_unique<ApiAuthService>(fixture.baseUrl(), &store);
        const auto token = auth->tokenGetter();
        const auto refresh = auth->refreshCallback();
        auth.reset();
        QCOMPARE(token(), std::nullopt);
        QVERIFY(!QCoro::waitFor(refresh()));
    }

    void secretsNeverReachTheLog()
    {
        // Created before the harness, so it sees the client's messages from the start and is
        // destroyed after it.
        LogCapture capture;
        AuthHarness h;
        const QString phone = QStringLiteral("13900004444");
        QCoro::waitFor(h.auth.sendSmsCode(phone));
        const QString code = h.smsCode(phone);
        QVERIFY(outcomeOf(h.auth.signInWithSms(phone, code)).ok());
        const QString firstToken = *h.auth.token();
        const QString firstRefresh = h.store.values.value(kRefreshKeyAuthSession);
        expireTokens(h);
        // The expired token makes this update refresh first, which gives a second pair of tokens
        // to look for.
        QVERIFY(outcomeOf(h.auth.updateDisplayName(QStringLiteral("甲"))).ok());
        const QString secondToken = *h.auth.token();
        const QString secondRefresh = h.store.values.value(kRefreshKeyAuthSession);
        // Both attempts at signing out are dropped, so the lines written for a failed request are
        // searched too.
        h.inject(QStringLiteral("/auth/logout"), 2, InjectedFault::drop());
        QVERIFY(outcomeOf(h.auth.signOut()).ok());

        QStringList clientLines;
        for (const QString& line : std::as_const(LogCapture::lines)) {
            // The in-process service writes to the same log. Its lines are left out, since the
            // test is about what the client writes.
            if (!line.startsWith(QStringLiteral("plindo.service"))) {
                clientLines.append(line);
            }
        }
        // Makes sure that something was captured. With an empty list the search below would pass
        // without checking anything.
        QVERIFY2(clientLines.join(u'\n').contains(QStringLiteral("/auth/logout")), qPrintable(clientLines.join(u'\n')));
        // An empty text is contained in every line, so a token that was never set would fail here
        // and not slip through.
        for (const QString& secret : {code, firstToken, firstRefresh, secondToken, secondRefresh}) {
            for (const QString& line : std::as_const(clientLines)) {
                QVERIFY2(!line.contains(secret), qPrintable(line));
            }
        }
    }
};

PLINDO_TEST(TstAuthSession)
#include "tst_auth_session.moc"
