/*
 * Tests the account endpoints by posting JSON through a LocalServiceFixture and comparing the
 * status, the machine-readable code and the Chinese message of the replies. Each test function
 * builds its own fixture, so accounts and tokens from one test don't reach another. Tokens flow
 * from registration or login into later calls, either as the request's token or in the body of a
 * refresh. One test goes past the API and reads the service's SQLite file to see what was stored.
 * Another replaces the service's clock, so that expiry is reached without waiting.
 */
#include "fakes/local_service_fixture.h"
#include "test_registry.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

// Reads one column of every row straight from the service's database file.
QStringList columnValues(const QString& dataDir, const QString& sql)
{
    // Stays empty when the database can't be opened or the query fails, so callers compare the
    // size before they look at the content.
    QStringList values;
    {
        // The connection has its own name, which leaves Qt's default connection alone. The inner
        // block matters: the query and the database handle must be destroyed before
        // removeDatabase(), or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(dataDir + QStringLiteral("/plindo-service.sqlite"));
        db.open();
        QSqlQuery query(db);
        query.exec(sql);
        while (query.next()) {
            values.append(query.value(0).toString());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return values;
}

// Builds the body shared by register and login. It is returned by value, so a test can add further
// fields such as displayName.
QJsonObject credentials(const QString& email, const QString& password)
{
    return QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named with the suffix _data supplies the
// rows for the slot it is named after. Because this Q_OBJECT class lives in a .cpp file, the moc
// output has to be included after it.
class TstAuthApi : public QObject {
    Q_OBJECT
private slots:
    void registerReturnsSessionAndTrimmedProfile()
    {
        LocalServiceFixture fixture;
        QVERIFY(fixture.isRunning());
        auto body = credentials(QStringLiteral("  Mei@Example.com "), QStringLiteral("secret-1"));
        body.insert(QStringLiteral("displayName"), QStringLiteral("  小美 "));
        const auto reply = fixture.post(QStringLiteral("/auth/register"), body);
        QCOMPARE(reply.status, 200);
        const QString token = reply.json.value(QStringLiteral("token")).toString();
        const QString refresh = reply.json.value(QStringLiteral("refreshToken")).toString();
        // 256 random bits in unpadded base64url.
        QCOMPARE(QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
        // 32 bytes take 43 base64url characters: 43 × 6 = 258 bits, of which 256 are data and two
        // are padding bits.
        QCOMPARE(QByteArray::fromBase64(refresh.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
        QVERIFY(token != refresh);
        const QJsonObject user = reply.json.value(QStringLiteral("user")).toObject();
        QVERIFY(!user.value(QStringLiteral("id")).toString().isEmpty());
        QCOMPARE(user.value(QStringLiteral("email")).toString(), QStringLiteral("mei@example.com"));
        QCOMPARE(user.value(QStringLiteral("displayName")).toString(), QStringLiteral("小美"));
        // No phone yet: the account must bind one before use.
        QCOMPARE(user.value(QStringLiteral("status")).toString(), QStringLiteral("pending_phone"));
        // The keys must be present with an explicit null, not left out. The key is passed as the
        // failure message, as the line alone wouldn't tell which of the three failed.
        for (const char* key : {"phone", "avatar", "avatarUrl"}) {
            QVERIFY2(user.contains(QLatin1String(key)) && user.value(QLatin1String(key)).isNull(), key);
        }
    }

    void registerRefusals_data()
    {
        // Names and types must match the QFETCH calls in registerRefusals(), and each row streams
        // its values in this column order.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addRow("taken, other case") << "TAKEN@example.com"
                                           << "secret-1" << 409 << "email_taken"
                                           << "该邮箱已注册，请直接登录";
        QTest::addRow("no at sign") << "example.com"
                                    << "secret-1" << 400 << "invalid_email"
                                    << "请输入有效的邮箱地址";
        QTest::addRow("blank e-mail") << "   "
                                      << "secret-1" << 400 << "invalid_email"
                                      << "请输入有效的邮箱地址";
        // One character below the minimum of six. The address is valid and unused, which leaves
        // the password as the sole reason to refuse.
        QTest::addRow("five characters") << "new@example.com"
                                         << "12345" << 400 << "weak_password"
                                         << "密码需要至少 6 位";
    }
    void registerRefusals()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        LocalServiceFixture fixture;
        // Runs for every row, since each row gets a new fixture; only the first row depends on
        // this account.
        fixture.registerAccount(QStringLiteral("taken@example.com"));
        const auto reply = fixture.post(QStringLiteral("/auth/register"), credentials(email, password));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.json.value(QStringLiteral("code")).toString(), code);
        QCOMPARE(reply.json.value(QStringLiteral("error")).toString(), message);
    }

    void loginChecksThePassword()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerAccount(QStringLiteral("lin@example.com"), QStringLiteral("right-pass"));

        // The address has a leading blank and another case than at registration, so login has to
        // normalise it the same way to find the account.
        const auto ok = fixture.post(QStringLiteral("/auth/login"),
                                     credentials(QStringLiteral(" LIN@example.com"), QStringLiteral("right-pass")));
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                 account.userId);
        // Login issues a token of its own and doesn't hand out the one from registration again.
        QVERIFY(ok.json.value(QStringLiteral("token")).toString() != account.token);

        // A wrong password and an unknown address get the same answer.
        for (const auto& [email, password] :
             {std::pair{"lin@example.com", "wrong-pass"}, std::pair{"nobody@example.com", "right-pass"}}) {
            // The first pair has a known address with a wrong password, the second an unknown
            // address with a password that is right for another account. Status, code and text
            // must all agree, or the reply would reveal which addresses are registered.
            const auto refused =
                fixture.post(QStringLiteral("/auth/login"), credentials(QLatin1String(email), QLatin1String(password)));
            QCOMPARE(refused.status, 401);
            QCOMPARE(refused.json.value(QStringLiteral("code")).toString(), QStringLiteral("invalid_credentials"));
            QCOMPARE(refused.json.value(QStringLiteral("error")).toString(), QStringLiteral("邮箱或密码错误"));
        }
    }

    void secretsAreNeverStoredInTheClear()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerAccount(QStringLiteral("x@example.com"), QStringLiteral("plain-secret"));
        const QStringList hashes = columnValues(fixture.dataDir(), QStringLiteral("SELECT password_hash FROM users"));
        QCOMPARE(hashes.size(), 1);
        // The prefix of an encoded Argon2id hash, which carries its parameters and salt along with
        // the hash.
        QVERIFY(hashes.first().startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!hashes.first().contains(QStringLiteral("plain-secret")));
        // UNION ALL keeps duplicates, so the count below is the true number of rows in both
        // tables: one access and one refresh token from the registration.
        const QStringList digests = columnValues(fixture.dataDir(), QStringLiteral("SELECT digest FROM access_tokens"
                                                                                   " UNION ALL SELECT digest FROM"
                                                                                   " refresh_tokens"));
        QCOMPARE(digests.size(), 2);
        QVERIFY(!digests.contains(account.token));
        QVERIFY(!digests.contains(account.refreshToken));
    }

    void refreshRotatesTheRefreshToken()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        // Posted twice below, unchanged: the first use must succeed and the second must fail.
        const QJsonObject body{{QStringLiteral("refreshToken"), account.refreshToken}};

        const auto first = fixture.post(QStringLiteral("/auth/token/refresh"), body);
        QCOMPARE(first.status, 200);
        const QString newToken = first.json.value(QStringLiteral("token")).toString();
        const QString newRefresh = first.json.value(QStringLiteral("refreshToken")).toString();
        QVERIFY(!newToken.isEmpty() && newToken != account.token);
        QVERIFY(!newRefresh.isEmpty() && newRefresh != account.refreshToken);
        QCOMPARE(first.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                 account.userId);
        // Shows that the new access token really opens a signed endpoint and isn't just a
        // different string.
        QCOMPARE(fixture.post(QStringLiteral("/sync/pull"), {}, newToken).status, 200);

        // The used refresh token is spent.
        const auto reused = fixture.post(QStringLiteral("/auth/token/refresh"), body);
        QCOMPARE(reused.status, 401);
        QCOMPARE(reused.json.value(QStringLiteral("code")).toString(), QStringLiteral("invalid_refresh_token"));
        QCOMPARE(reused.json.value(QStringLiteral("error")).toString(), QStringLiteral("登录已失效，请重新登录"));
        // A body without any refresh token is answered with 401 too, not with 400.
        QCOMPARE(fixture.post(QStringLiteral("/auth/token/refresh"), {}).status, 401);
    }

    void signedEndpointsRefuseMissingUnknownAndExpiredTokens()
    {
        LocalServiceFixture fixture;
        QDateTime now = QDateTime::currentDateTimeUtc();
        // The lambda holds now by reference, so assigning to now moves the service's clock with no
        // further call. Clock and lifetimes are set before the account is registered, so its
        // tokens are issued under them.
        fixture.service().setClock([&now] { return now; });
        fixture.service().settings().accessTokenLifetime = std::chrono::hours(1);
        fixture.service().settings().refreshTokenLifetime = std::chrono::hours(24);
        const auto account = fixture.registerPhoneAccount();

        struct Case {
            const char* name;
            QString token;
            const char* code;
            const char* message;
        };
        const QList<Case> refused = {
            {"missing", QString(), "missing_token", "未登录"},
            {"unknown", QStringLiteral("not-a-token"), "invalid_token", "登录已失效，请重新登录"},
        };
        // Four paths with two cases each make eight requests. The status check uses QVERIFY2 to
        // name the path and case that failed.
        for (const QString& path : {QStringLiteral("/sync/pull"), QStringLiteral("/sync/push"),
                                    QStringLiteral("/sync/purge"), QStringLiteral("/me/trash-settings")}) {
            for (const Case& c : refused) {
                const auto reply = fixture.post(path, {}, c.token);
                QVERIFY2(reply.status == 401, qPrintable(path + u' ' + QLatin1String(c.name)));
                QCOMPARE(reply.json.value(QStringLiteral("code")).toString(), QLatin1String(c.code));
                QCOMPARE(reply.json.value(QStringLiteral("error")).toString(), QString::fromUtf8(c.message));
            }
        }

        // 3599 seconds after the start is one second short of the one-hour lifetime, so the token
        // still works.
        now = now.addSecs(3599);
        QCOMPARE(fixture.post(QStringLiteral("/sync/pull"), {}, account.token).status, 200);
        // At exactly 3600 seconds the token has expired: the end of the lifetime is exclusive. The
        // code differs from that of an unknown token, so a client can tell when a refresh is worth
        // trying.
        now = now.addSecs(1);
        const auto expired = fixture.post(QStringLiteral("/sync/pull"), {}, account.token);
        QCOMPARE(expired.status, 401);
        QCOMPARE(expired.json.value(QStringLiteral("code")).toString(), QStringLiteral("token_expired"));

        // Now 3600 + 86400 = 90000 seconds after the start, past the refresh token's 86400, so the
        // refresh is refused as well.
        now = now.addSecs(24 * 3600);
        QCOMPARE(fixture
                     .post(QStringLiteral("/auth/token/refresh"),
                           QJsonObject{{QStringLiteral("refreshToken"), account.refreshToken}})
                     .status,
                 401);
    }
};

PLINDO_TEST(TstAuthApi)
#include "tst_auth_api.moc"
