#include "fakes/local_service_fixture.h"
#include "raw_http.h"
#include "service_limits.h"
#include "sms_codes.h"
#include "test_registry.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

namespace {

const QString kSendGuessingLimits = QStringLiteral("/auth/sms/send");
const QString kSmsLoginGuessingLimits = QStringLiteral("/auth/sms/login");
const QString kBindGuessingLimits = QStringLiteral("/auth/phone/bind");
const QString kLogin = QStringLiteral("/auth/login");

QJsonObject phoneBodyGuessingLimits(const QString& phone, const QString& code = {})
{
    QJsonObject body{{QStringLiteral("phone"), phone}};
    if (!code.isEmpty()) {
        body.insert(QStringLiteral("code"), code);
    }
    return body;
}

QJsonObject credentialsGuessingLimits(const QString& email, const QString& password)
{
    return QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
}

QString otherCodeGuessingLimits(const QString& code)
{
    return code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
}

QString codeOf(const LocalServiceFixture::HttpResult& reply)
{
    return reply.json.value(QStringLiteral("code")).toString();
}

// A service whose clock the test moves.
struct ClockedService {
    LocalServiceFixture fixture;
    QDateTime now = QDateTime::currentDateTimeUtc();
    ClockedService()
    {
        fixture.service().setClock([this] { return now; });
    }
    QString sendCode(const QString& phone)
    {
        const auto reply = fixture.post(kSendGuessingLimits, phoneBodyGuessingLimits(phone));
        return reply.status == 200 ? fixture.service().lastSmsCode(phone).value_or(QString()) : QString();
    }
};

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

// Guessing SMS codes and passwords: each stops within its limits, and the owner gets back in afterwards.
class TstGuessingLimits : public QObject {
    Q_OBJECT
private slots:
    // Asking for a new code resets nothing: the wrong guesses are counted per number, apart from the code.
    void smsCodeGuessingStopsAndTheOwnerSignsInLater()
    {
        ClockedService s;
        const QString phone = QStringLiteral("13811112222");
        const auto owner = s.fixture.registerPhoneAccount(phone);
        QVERIFY(!owner.userId.isEmpty());

        int wrongAnswers = 0;
        bool refused = false;
        for (int round = 0; round < 4 && !refused; ++round) {
            s.now = s.now.addSecs(61);
            const QString code = s.sendCode(phone);
            QVERIFY(!code.isEmpty());
            for (int i = 0; i < SmsCodeBook::kMaxWrongAttempts && !refused; ++i) {
                const auto reply = s.fixture.post(kSmsLoginGuessingLimits, phoneBodyGuessingLimits(phone, otherCodeGuessingLimits(code)));
                refused = reply.status == 429;
                wrongAnswers += reply.status == 400 ? 1 : 0;
            }
        }
        QCOMPARE(wrongAnswers, ServiceLimits::kSmsWrongCodesPerPhone);

        // Now even the right code is refused, with the same answer as a send too soon.
        s.now = s.now.addSecs(61);
        const QString code = s.sendCode(phone);
        const auto right = s.fixture.post(kSmsLoginGuessingLimits, phoneBodyGuessingLimits(phone, code));
        QCOMPARE(right.status, 429);
        QCOMPARE(codeOf(right), QStringLiteral("sms_too_frequent"));
        QCOMPARE(right.json.value(QStringLiteral("error")).toString(), QStringLiteral("验证码发送太频繁，请稍后再试"));

        // That was the fifth code within the hour: there is no sixth, however they are spaced.
        s.now = s.now.addSecs(61);
        QCOMPARE(codeOf(s.fixture.post(kSendGuessingLimits, phoneBodyGuessingLimits(phone))), QStringLiteral("sms_too_frequent"));

        s.now = s.now.addDays(1);
        const auto back = s.fixture.post(kSmsLoginGuessingLimits, phoneBodyGuessingLimits(phone, s.sendCode(phone)));
        QCOMPARE(back.status, 200);
        QCOMPARE(back.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                 owner.userId);
    }

    // Binding someone else's number by guessing the code sent to it stops the same way.
    void phoneBindingGuessingStops()
    {
        ClockedService s;
        const auto attacker = s.fixture.registerAccount();
        const QString victim = QStringLiteral("13922223333");
        const QString code = s.sendCode(victim);
        for (int i = 0; i < ServiceLimits::kSmsWrongCodesPerPhone; ++i) {
            QCOMPARE(codeOf(s.fixture.post(kBindGuessingLimits, phoneBodyGuessingLimits(victim, otherCodeGuessingLimits(code)), attacker.token)),
                     QStringLiteral("wrong_code"));
        }
        s.now = s.now.addSecs(61);
        const auto right = s.fixture.post(kBindGuessingLimits, phoneBodyGuessingLimits(victim, s.sendCode(victim)), attacker.token);
        QCOMPARE(right.status, 429);
        QCOMPARE(codeOf(right), QStringLiteral("sms_too_frequent"));
    }

    // Spreading guesses over many numbers meets the limit per client address; another address is not held.
    void guessesAcrossNumbersAreLimitedPerAddress()
    {
        ClockedService s;
        const int perPhone = ServiceLimits::kSmsWrongCodesPerPhone;
        const int phones = ServiceLimits::kSmsWrongCodesPerAddress / perPhone;
        for (int p = 0; p < phones; ++p) {
            const QString phone = QStringLiteral("1370000%1").arg(p, 4, 10, QLatin1Char('0'));
            for (int i = 0; i < perPhone; ++i) {
                QCOMPARE(s.fixture.post(kSmsLoginGuessingLimits, phoneBodyGuessingLimits(phone, QStringLiteral("123456"))).status, 400);
            }
        }
        const QString fresh = QStringLiteral("13799999999");
        QCOMPARE(codeOf(s.fixture.post(kSmsLoginGuessingLimits, phoneBodyGuessingLimits(fresh, QStringLiteral("123456")))),
                 QStringLiteral("sms_too_frequent"));
        RawHttp elsewhere(s.fixture.service().port(), QHostAddress(QStringLiteral("127.0.0.2")));
        elsewhere.send(RawHttp::post("/auth/sms/login", R"({"phone":"13799999999","code":"123456"})"));
        QVERIFY(elsewhere.waitForReply());
        QCOMPARE(elsewhere.json().value(QStringLiteral("code")).toString(), QStringLiteral("wrong_code"));
    }

    void wrongPasswordsSlowDownPerAccount()
    {
        ClockedService s;
        s.fixture.registerAccount(QStringLiteral("owner@example.com"), QStringLiteral("right-pass"));
        s.fixture.registerAccount(QStringLiteral("other@example.com"), QStringLiteral("right-pass"));
        for (int i = 0; i < ServiceLimits::kLoginFailuresPerAccount; ++i) {
            QCOMPARE(s.fixture.post(kLogin, credentialsGuessingLimits(QStringLiteral("owner@example.com"), QStringLiteral("guess")))
                         .status,
                     401);
        }
        // The right password now gets the same refusal as a wrong one: the refusal tells nothing.
        for (const char* password : {"right-pass", "guess"}) {
            const auto refused =
                s.fixture.post(kLogin, credentialsGuessingLimits(QStringLiteral("OWNER@example.com"), QLatin1String(password)));
            QCOMPARE(refused.status, 429);
            QCOMPARE(codeOf(refused), QStringLiteral("too_many_attempts"));
            QCOMPARE(refused.json.value(QStringLiteral("error")).toString(), QStringLiteral("尝试次数过多，请稍后再试"));
        }
        QCOMPARE(
            s.fixture.post(kLogin, credentialsGuessingLimits(QStringLiteral("other@example.com"), QStringLiteral("right-pass"))).status,
            200);

        s.now = s.now.addSecs(std::chrono::seconds(ServiceLimits::kLoginFailureWindow).count());
        QCOMPARE(
            s.fixture.post(kLogin, credentialsGuessingLimits(QStringLiteral("owner@example.com"), QStringLiteral("right-pass"))).status,
            200);
    }

    void wrongPasswordsSlowDownPerAddress()
    {
        ClockedService s;
        s.fixture.registerAccount(QStringLiteral("owner@example.com"), QStringLiteral("right-pass"));
        for (int i = 0; i < ServiceLimits::kLoginFailuresPerAddress; ++i) {
            const auto reply = s.fixture.post(
                kLogin, credentialsGuessingLimits(QStringLiteral("guess%1@example.com").arg(i), QStringLiteral("secret-1")));
            QCOMPARE(reply.status, 401);
        }
        const QJsonObject owner = credentialsGuessingLimits(QStringLiteral("owner@example.com"), QStringLiteral("right-pass"));
        QCOMPARE(s.fixture.post(kLogin, owner).status, 429);
        RawHttp elsewhere(s.fixture.service().port(), QHostAddress(QStringLiteral("127.0.0.3")));
        elsewhere.send(RawHttp::post("/auth/login", R"({"email":"owner@example.com","password":"right-pass"})"));
        QVERIFY(elsewhere.waitForReply());
        QCOMPARE(elsewhere.status(), 200);
        s.now = s.now.addSecs(std::chrono::seconds(ServiceLimits::kLoginFailureWindow).count());
        QCOMPARE(s.fixture.post(kLogin, owner).status, 200);
    }

    // With real hashing: an unknown address answers as slowly as a wrong password, and a crowd of logins
    // does not hold up a pull, since hashing runs beside the service thread.
    void passwordChecksTakeTheirTimeOffTheServiceThread()
    {
        LocalServiceFixture fixture(PasswordHashCost::Standard);
        fixture.registerAccount(QStringLiteral("known@example.com"), QStringLiteral("right-pass"));
        const auto reader = fixture.registerPhoneAccount();

        QList<qint64> known;
        QList<qint64> unknown;
        for (int i = 0; i < 4; ++i) {
            for (const char* email : {"known@example.com", "nobody@example.com"}) {
                QElapsedTimer timer;
                timer.start();
                const auto reply =
                    fixture.post(kLogin, credentialsGuessingLimits(QLatin1String(email), QStringLiteral("wrong-pass")));
                QCOMPARE(reply.status, 401);
                (email[0] == 'k' ? known : unknown).append(timer.elapsed());
            }
        }
        const qint64 knownMs = median(known);
        const qint64 unknownMs = median(unknown);
        QVERIFY2(unknownMs * 3 >= knownMs && knownMs * 3 >= unknownMs,
                 qPrintable(QStringLiteral("known %1 ms, unknown %2 ms").arg(knownMs).arg(unknownMs)));

        // A crowd of guesses from as many addresses (no limit holds them back), then a pull.
        QElapsedTimer storm;
        storm.start();
        std::vector<std::unique_ptr<RawHttp>> guesses;
        for (int i = 0; i < ServiceLimits::kMaxQueuedPasswordJobs; ++i) {
            guesses.push_back(std::make_unique<RawHttp>(fixture.service().port(),
                                                        QHostAddress(QStringLiteral("127.0.1.%1").arg(i + 1))));
            guesses.back()->send(
                RawHttp::post("/auth/login", QStringLiteral(R"({"email":"u%1@example.com","password":"x"})")
                                                 .arg(i)
                                                 .toUtf8()));
        }
        QTest::qWait(20);
        QElapsedTimer pull;
        pull.start();
        QCOMPARE(fixture.post(QStringLiteral("/sync/pull"), {}, reader.token).status, 200);
        const qint64 pullMs = pull.elapsed();
        for (const auto& guess : guesses) {
            QVERIFY(guess->waitForReply(30000));
            QCOMPARE(guess->status(), 401);
        }
        const qint64 stormMs = storm.elapsed();
        QVERIFY2(pullMs * 4 < stormMs && pullMs < 1000,
                 qPrintable(QStringLiteral("pull %1 ms during %2 ms of logins").arg(pullMs).arg(stormMs)));
    }
};

PLINDO_TEST(TstGuessingLimits)
#include "tst_guessing_limits.moc"
