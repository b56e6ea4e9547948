/*
 * Drives a locally run service over HTTP and checks how long its access and refresh tokens stay
 * valid. Every test builds its own fixture and account, so no tokens or rows carry over between
 * tests. Replies are reduced to a token pair: the access token is tried with a pull, the refresh
 * token with the refresh path. A refresh spends the token it is given, so the order of these
 * probes matters. The purge test also moves the service's clock and counts the rows in its SQLite
 * file.
 */
#include "fakes/local_service_fixture.h"
#include "test_registry.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <qcoro/qcoronetworkreply.h>

namespace {

const QString kRefresh = QStringLiteral("/auth/token/refresh");
const QString kPullSessionTokens = QStringLiteral("/sync/pull");

QJsonObject refreshBody(const QString& refreshToken)
{
    return QJsonObject{{QStringLiteral("refreshToken"), refreshToken}};
}

struct Session {
    QString token;
    QString refreshToken;
};

// The status is not looked at: members that are missing from the reply become empty strings.
Session sessionOf(const LocalServiceFixture::HttpResult& reply)
{
    return Session{reply.json.value(QStringLiteral("token")).toString(),
                   reply.json.value(QStringLiteral("refreshToken")).toString()};
}

// Signs in once more by SMS on an existing phone account: a second device.
Session signInAgain(LocalServiceFixture& fixture, const QString& phone)
{
    // The send has to come first, since the code for the login is read back from the service by
    // phone number.
    fixture.post(QStringLiteral("/auth/sms/send"), QJsonObject{{QStringLiteral("phone"), phone}});
    return sessionOf(fixture.post(QStringLiteral("/auth/sms/login"),
                                  QJsonObject{{QStringLiteral("phone"), phone},
                                              {QStringLiteral("code"), fixture.service().lastSmsCode(phone).value()}}));
}

bool signsIn(LocalServiceFixture& fixture, const Session& session)
{
    // A pull with an empty body is the probe. Only 200 counts as signed in; any other status gives
    // false.
    return fixture.post(kPullSessionTokens, {}, session.token).status == 200;
}

// Opens the service's own database file and adds up both token tables, because no reply shows
// these rows. A query without a result gives -1, which can't equal an expected count.
int tokenRows(const QString& dataDir)
{
    // The inner block destroys the query and the database handle before removeDatabase runs. Qt
    // requires that no open handle or query still uses a connection when it is removed.
    int rows = 0;
    {
        // A connection name of its own keeps this from replacing Qt's default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("token-peek"));
        db.setDatabaseName(dataDir + QStringLiteral("/plindo-service.sqlite"));
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM access_tokens) + (SELECT COUNT(*) FROM refresh_tokens)"));
        rows = query.next() ? query.value(0).toInt() : -1;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("token-peek"));
    return rows;
}

} // namespace

// Sign-ins as token families: a refresh ends the access token before it, a copied refresh token ends the
// whole sign-in, and a new credential ends every other sign-in of the account.
class TstSessionTokens : public QObject {
    Q_OBJECT
private slots:
    void refreshEndsThePreviousAccessToken()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const Session next = sessionOf(fixture.post(kRefresh, refreshBody(account.refreshToken)));
        QVERIFY(signsIn(fixture, next));
        // The new token has just been accepted, so a 401 here is down to the old token alone.
        const auto old = fixture.post(kPullSessionTokens, {}, account.token);
        QCOMPARE(old.status, 401);
        QCOMPARE(old.json.value(QStringLiteral("code")).toString(), QStringLiteral("invalid_token"));
    }

    // A spent refresh token presented again means someone else holds a copy: that sign-in ends for both.
    void reusedRefreshTokenEndsTheWholeSignIn()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const Session otherDevice = signInAgain(fixture, account.phone);
        // This first use spends the account's refresh token and is still allowed; the same token
        // is presented again below.
        const Session rotated = sessionOf(fixture.post(kRefresh, refreshBody(account.refreshToken)));
        QVERIFY(signsIn(fixture, rotated));

        // The refusal has a side effect that the next checks rely on: it ends the rotated pair,
        // which worked a moment ago.
        QCOMPARE(fixture.post(kRefresh, refreshBody(account.refreshToken)).status, 401);
        QVERIFY(!signsIn(fixture, rotated));
        QCOMPARE(fixture.post(kRefresh, refreshBody(rotated.refreshToken)).status, 401);
        // Another sign-in of the account is not touched.
        QVERIFY(signsIn(fixture, otherDevice));
        QCOMPARE(fixture.post(kRefresh, refreshBody(otherDevice.refreshToken)).status, 200);
    }

    // The change needs two codes, one sent to the old number and one to the new.
    void changingThePhoneEndsOtherSignIns()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount(QStringLiteral("13500000001"));
        const Session otherDevice = signInAgain(fixture, account.phone);
        fixture.post(QStringLiteral("/auth/sms/send"), QJsonObject{{QStringLiteral("phone"), account.phone}});
        const QString oldCode = fixture.service().lastSmsCode(account.phone).value();
        fixture.post(QStringLiteral("/auth/sms/send"), QJsonObject{{QStringLiteral("phone"), "13500000002"}});
        const auto changed = fixture.post(
            QStringLiteral("/auth/phone/change"),
            QJsonObject{{QStringLiteral("oldCode"), oldCode},
                        {QStringLiteral("newPhone"), QStringLiteral("13500000002")},
                        {QStringLiteral("newCode"), fixture.service().lastSmsCode(QStringLiteral("13500000002")).value()}},
            account.token);
        QCOMPARE(changed.status, 200);
        // The reply carries a fresh pair, and this device goes on with that one.
        QVERIFY(signsIn(fixture, sessionOf(changed)));
        QVERIFY(!signsIn(fixture, otherDevice));
        QCOMPARE(fixture.post(kRefresh, refreshBody(otherDevice.refreshToken)).status, 401);
        // The caller's own refresh token from before the change is refused as well, not just the
        // other device's.
        QCOMPARE(fixture.post(kRefresh, refreshBody(account.refreshToken)).status, 401);
    }

    void bindingAPhoneEndsOtherSignIns()
    {
        LocalServiceFixture fixture;
        // This account starts from an e-mail address, so its second device signs in with a
        // password instead of an SMS code.
        const auto account = fixture.registerAccount(QStringLiteral("two@example.com"));
        const Session otherDevice = sessionOf(fixture.post(
            QStringLiteral("/auth/login"), QJsonObject{{QStringLiteral("email"), QStringLiteral("two@example.com")},
                                                       {QStringLiteral("password"), QStringLiteral("secret-1")}}));
        const QString phone = QStringLiteral("13600000001");
        fixture.post(QStringLiteral("/auth/sms/send"), QJsonObject{{QStringLiteral("phone"), phone}});
        const auto bound =
            fixture.post(QStringLiteral("/auth/phone/bind"),
                         QJsonObject{{QStringLiteral("phone"), phone},
                                     {QStringLiteral("code"), fixture.service().lastSmsCode(phone).value()}},
                         account.token);
        QCOMPARE(bound.status, 200);
        QVERIFY(signsIn(fixture, sessionOf(bound)));
        // The ended access token is tried on a path other than the pull, and the exact status is
        // compared.
        QCOMPARE(fixture.post(QStringLiteral("/me/profile"), {{QStringLiteral("displayName"), "x"}}, otherDevice.token)
                     .status,
                 401);
        QCOMPARE(fixture.post(kRefresh, refreshBody(otherDevice.refreshToken)).status, 401);
    }

    // Binding an e-mail keeps this device signed in (its reply carries no new tokens) and ends the rest.
    void bindingAnEmailKeepsThisSignInOnly()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const Session otherDevice = signInAgain(fixture, account.phone);
        const auto bound = fixture.post(QStringLiteral("/auth/identity/bind"),
                                        QJsonObject{{QStringLiteral("provider"), QStringLiteral("email")},
                                                    {QStringLiteral("email"), QStringLiteral("new@example.com")},
                                                    {QStringLiteral("password"), QStringLiteral("secret-1")}},
                                        account.token);
        QCOMPARE(bound.status, 200);
        // The pair from before the binding is still the current one. The access token is tested
        // first because the refresh on the next line would end it.
        QVERIFY(signsIn(fixture, Session{account.token, account.refreshToken}));
        QCOMPARE(fixture.post(kRefresh, refreshBody(account.refreshToken)).status, 200);
        QVERIFY(!signsIn(fixture, otherDevice));
        QCOMPARE(fixture.post(kRefresh, refreshBody(otherDevice.refreshToken)).status, 401);
    }

    void bearerSchemeIsReadInAnyCase()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        QNetworkAccessManager network;
        // Besides the two spellings, the last entry puts two spaces between scheme and token.
        for (const QByteArray& scheme : {QByteArray("bearer "), QByteArray("BEARER "), QByteArray("Bearer  ")}) {
            // The request is built by hand because the fixture's post takes just the token, which
            // leaves no way to choose the scheme.
            QNetworkRequest request(QUrl(fixture.baseUrl() + kPullSessionTokens));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            request.setRawHeader("Authorization", scheme + account.token.toLatin1());
            QPointer<QNetworkReply> sent = network.post(request, QByteArrayLiteral("{}"));
            // Runs the event loop until the reply has finished; the status attribute is not set
            // before the response arrives.
            QCoro::waitFor(qCoro(sent.data()).waitForFinished());
            QCOMPARE(sent->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            // A failed comparison returns before this line; the reply is then freed with the
            // network manager, its parent.
            sent->deleteLater();
        }
    }

    void expiredTokenRowsArePurged()
    {
        LocalServiceFixture fixture;
        QDateTime now = QDateTime::currentDateTimeUtc();
        // The clock reads now by reference, so assigning to now later moves the service's time. It
        // is set before the registration so that the first tokens are dated by it too.
        fixture.service().setClock([&now] { return now; });
        const auto account = fixture.registerPhoneAccount();
        // The refresh drops the old access token and keeps the spent refresh token until it expires.
        fixture.post(kRefresh, refreshBody(account.refreshToken));
        // Registration stores 2 rows; the refresh removes 1 and adds 2, which makes 3: the spent
        // refresh token and the new pair.
        QCOMPARE(tokenRows(fixture.dataDir()), 3);

        // After 31 days all three rows have expired. The new sign-in adds 2; without a purge the
        // count would be 5.
        now = now.addDays(31);
        signInAgain(fixture, account.phone);
        QCOMPARE(tokenRows(fixture.dataDir()), 2);
    }
};

PLINDO_TEST(TstSessionTokens)
#include "tst_session_tokens.moc"
