/*
 * Drives a local service over HTTP with wrong SMS codes, passwords, registrations and invite codes
 * until it refuses, then checks who is held back and who still gets through. Most tests build a
 * ClockedService, whose clock stands still until the test moves it, so windows of an hour or a day
 * pass at once. FromAddress sends requests from a chosen loopback address, which lets a test tell
 * a limit per address from one per number or account. The usual path fills a count to its
 * ServiceLimits value, sees the right answer refused, then tries again from another address,
 * another account or a later time. The last test is the exception: it uses real hashing and
 * measures real time.
 */
#include "fakes/local_service_fixture.h"
#include "raw_http.h"
#include "service_limits.h"
#include "sms_codes.h"
#include "test_registry.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>

namespace {

const QString kSendGuessingLimits = QStringLiteral("/auth/sms/send");
const QString kSmsLoginGuessingLimits = QStringLiteral("/auth/sms/login");
const QString kBindGuessingLimits = QStringLiteral("/auth/phone/bind");
const QString kLogin = QStringLiteral("/auth/login");

// Leaves the "code" key out when the code is empty, so the same helper builds the body of a send
// request, which has just a phone, and that of a login or a bind.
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

// Gives a code sure to differ from the real one: "000000" becomes "111111", and anything else, say
// "482913", becomes "000000". One fixed wrong guess would now and then hit the real code and make
// a test fail at random.
QString otherCodeGuessingLimits(const QString& code)
{
    return code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
}

// Reads the reply's "code" field, a word such as "sms_too_frequent" and not an SMS code. A reply
// without that field gives an empty string, so a comparison with an expected word fails cleanly.
QString codeOf(const LocalServiceFixture::HttpResult& reply)
{
    return reply.json.value(QStringLiteral("code")).toString();
}

// A service whose clock the test moves.
struct ClockedService {
    LocalServiceFixture fixture;
    // Starts at the real time and then moves only when a test assigns it. However long a loop of
    // requests takes, all of them fall on the same instant, so no counted attempt ages out
    // halfway.
    QDateTime now = QDateTime::currentDateTimeUtc();
    ClockedService()
    {
        // The lambda reads now each time the service asks for the time, so assigning now is enough
        // and setClock is called once. It holds this, so the object must stay where it was built
        // for as long as the service uses the clock.
        fixture.service().setClock([this] { return now; });
    }
    // Asks for a code through the fixture and then reads it from the service itself. A refused
    // send gives an empty string, so a code remembered from an earlier send is not taken for a new
    // one.
    QString sendCode(const QString& phone)
    {
        const auto reply = fixture.post(kSendGuessingLimits, phoneBodyGuessingLimits(phone));
        return reply.status == 200 ? fixture.service().lastSmsCode(phone).value_or(QString()) : QString();
    }
};

// Requests from one client address of the loopback network, one after another on a kept connection.
class FromAddress final {
public:
    FromAddress(LocalServiceFixture& fixture, const QString& address)
        : m_http(fixture.service().port(), QHostAddress(address))
    {
    }
    // The defaults stand for "no answer": exchange returns them when the connection fails. Status
    // 0 and an empty code match none of the statuses or words the tests expect, so a broken
    // connection shows up as a failed comparison.
    struct Answer {
        int status = 0;
        QString code;
    };
    Answer post(const QByteArray& path, const QJsonObject& body, const QString& token = {})
    {
        // The header goes to RawHttp::post as a complete line with its own line end. Without a
        // token nothing is added, which is how the login, send and register requests go out.
        const QByteArray auth = token.isEmpty() ? QByteArray() : "Authorization: Bearer " + token.toUtf8() + "\r\n";
        return exchange(RawHttp::post(path, QJsonDocument(body).toJson(QJsonDocument::Compact), auth));
    }
    Answer get(const QByteArray& pathAndQuery, const QString& token)
    {
        // The path and query are pasted in as they stand, so the caller must pass text that needs
        // no escaping; the invite codes used here are plain letters and digits. The empty line at
        // the end closes the head, and no body follows.
        return exchange("GET " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                        token.toUtf8() + "\r\n\r\n");
    }
    // Asks for a code for the phone; the code sent, or empty when refused.
    QString sendCode(LocalServiceFixture& fixture, const QString& phone)
    {
        return post("/auth/sms/send", phoneBodyGuessingLimits(phone)).status == 200
                   ? fixture.service().lastSmsCode(phone).value_or(QString())
                   : QString();
    }

private:
    Answer exchange(const QByteArray& request)
    {
        if (!m_http.exchange(request)) {
            return {};
        }
        return {m_http.status(), m_http.json().value(QStringLiteral("code")).toString()};
    }

    RawHttp m_http;
};

// The invite code of a new shared list or circle of this account.
QString inviteCodeOf(LocalServiceFixture& fixture, const QString& token, bool circle)
{
    // Indexing a missing JSON key gives an undefined value, and in the end an empty string, so a
    // refused creation comes back as an empty code. The callers check the length or the emptiness
    // before they rely on it.
    if (!circle) {
        return fixture.post(QStringLiteral("/shared/create"), QJsonObject{{QStringLiteral("title"), QStringLiteral("家里")}}, token)
            .json[u"list"][u"inviteCode"]
            .toString();
    }
    // The LL suffix on colorValue makes it a 64-bit signed number, which QJsonValue has a
    // constructor for. Without the suffix the hex literal is an unsigned int, and the choice
    // between the constructors would be ambiguous.
    const QJsonObject goal{{QStringLiteral("title"), QStringLiteral("早起")},
                           {QStringLiteral("icon"), QString()},
                           {QStringLiteral("colorValue"), 0xFF4DABF7LL},
                           {QStringLiteral("freqType"), QStringLiteral("daily")},
                           {QStringLiteral("weekdays"), QJsonArray()},
                           {QStringLiteral("shared"), true}};
    return fixture.post(QStringLiteral("/checkin/create"), goal, token).json[u"goal"][u"inviteCode"].toString();
}

// Pads n to eight digits, so 7 gives "13700000007" and different values of n give different
// numbers. Above 99999999 the result would grow past eleven digits.
QString phoneNumber(int n)
{
    return QStringLiteral("137%1").arg(n, 8, 10, QLatin1Char('0'));
}

// Takes the list by value, so sorting leaves the caller's order alone. With an even count it picks
// the upper of the two middle values: 80, 400, 85, 90 gives 90, and the one slow outlier has no
// effect. The list must not be empty.
qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

// Guessing SMS codes, passwords, registered e-mail addresses and invite codes: each stops within its
// limits, the owner gets back in afterwards, and no stranger can lock out everyone.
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

        // Counts just the 400 answers, so the guess that first meets 429 is left out and the total
        // must equal the limit exactly, neither more nor less. The four rounds are an upper bound:
        // a service that did not refuse would still end the loop and fail on the count.
        int wrongAnswers = 0;
        bool refused = false;
        for (int round = 0; round < 4 && !refused; ++round) {
            // A second code for the same number within a minute would be refused as too soon,
            // hence 61 seconds before each send. Even four rounds move the clock by just 244
            // seconds, so the earlier wrong guesses are still recent when the later ones are made.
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
        // The status alone would not prove that the owner is back: a right code also signs in a
        // number that has no account yet, as guessesAcrossNumbersAreLimitedPerAddress shows. The
        // same user id does.
        QCOMPARE(back.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                 owner.userId);
    }

    // Binding someone else's number by guessing the code sent to it stops the same way.
    void phoneBindingGuessingStops()
    {
        ClockedService s;
        const auto attacker = s.fixture.registerAccount();
        const QString victim = QStringLiteral("13922223333");
        // Makes exactly as many wrong guesses as one number allows, and each must still be
        // answered as a wrong code. The refusal has to begin with the next try, which carries the
        // right code.
        for (int i = 0; i < ServiceLimits::kSmsWrongCodesPerPhone; ++i) {
            // Each code is dropped after its fifth wrong try; the victim asks for another.
            if (i % SmsCodeBook::kMaxWrongAttempts == 0) {
                s.now = s.now.addSecs(61);
                QVERIFY(!s.sendCode(victim).isEmpty());
            }
            // The code is read again for each guess, so the wrong one differs from whichever code
            // is current. Dereferencing the optional relies on the send at the start of each
            // batch, which was checked to have given a code.
            QCOMPARE(codeOf(s.fixture.post(kBindGuessingLimits, phoneBodyGuessingLimits(victim, otherCodeGuessingLimits(*s.fixture.service().lastSmsCode(victim))),
                                           attacker.token)),
                     QStringLiteral("wrong_code"));
        }
        s.now = s.now.addSecs(61);
        const auto right = s.fixture.post(kBindGuessingLimits, phoneBodyGuessingLimits(victim, s.sendCode(victim)), attacker.token);
        QCOMPARE(right.status, 429);
        QCOMPARE(codeOf(right), QStringLiteral("sms_too_frequent"));
    }

    // Every code sent is written to the log: thousands of them here.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("plindo.service.sms.info=false")); }
    // Filter rules hold for the whole process, so this one is taken back for whatever runs later.
    // Qt Test calls initTestCase before the first test and cleanupTestCase after the last,
    // wherever they are declared in the class.
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }

    // Spreading guesses over numbers with live codes meets the limit per client address; another address
    // is not held.
    void guessesAcrossNumbersAreLimitedPerAddress()
    {
        ClockedService s;
        FromAddress guesser(s.fixture, QStringLiteral("127.0.0.1"));
        // Each number takes the guesses of one code, so filling the address count needs this many
        // numbers. With a limit of 50 and 5 tries per code, for example, it would be 10. The
        // division must leave no remainder, or the loop would stop short of the limit and the
        // refusal below would not come.
        const int codes = ServiceLimits::kSmsWrongCodesPerAddress / SmsCodeBook::kMaxWrongAttempts;
        for (int p = 0; p < codes; ++p) {
            const QString code = guesser.sendCode(s.fixture, phoneNumber(p));
            QVERIFY(!code.isEmpty());
            for (int i = 0; i < SmsCodeBook::kMaxWrongAttempts; ++i) {
                QCOMPARE(guesser.post("/auth/sms/login", phoneBodyGuessingLimits(phoneNumber(p), otherCodeGuessingLimits(code))).code,
                         QStringLiteral("wrong_code"));
            }
        }
        // The index must lie beyond those used in the loop. The clock does not move in this test,
        // so a number that already had a code would be refused a second one as too soon.
        const QString fresh = phoneNumber(99);
        const QString code = guesser.sendCode(s.fixture, fresh);
        QCOMPARE(guesser.post("/auth/sms/login", phoneBodyGuessingLimits(fresh, code)).code, QStringLiteral("sms_too_frequent"));
        // The same code then works from another address, so the refused try must not use it up. It
        // also shows that the refusal came from the address and not from the number.
        FromAddress elsewhere(s.fixture, QStringLiteral("127.0.0.2"));
        QCOMPARE(elsewhere.post("/auth/sms/login", phoneBodyGuessingLimits(fresh, code)).status, 200);
    }

    // A guess at a number that has no live code has nothing to find: it is answered like a wrong code and
    // fills no counter, so a stranger guessing at random numbers blocks nobody, not even their own address.
    void guessesAtNumbersWithoutACodeCountNowhere()
    {
        ClockedService s;
        FromAddress stranger(s.fixture, QStringLiteral("127.0.0.1"));
        const QString owner = phoneNumber(0);
        // Even rounds guess at the owner's number and odd ones at other numbers, so both the count
        // per number and the count per address would fill if these guesses were counted. Going ten
        // past the address limit would then bring a refusal inside the loop, and the sign-in at
        // the end would fail too.
        for (int i = 0; i < ServiceLimits::kSmsWrongCodesPerAddress + 10; ++i) {
            QCOMPARE(stranger.post("/auth/sms/login", phoneBodyGuessingLimits(i % 2 == 0 ? owner : phoneNumber(i), QStringLiteral("123456"))).code,
                     QStringLiteral("wrong_code"));
        }
        const QString code = stranger.sendCode(s.fixture, owner);
        QCOMPARE(stranger.post("/auth/sms/login", phoneBodyGuessingLimits(owner, code)).status, 200);
    }

    // Filling the overall counts takes a few dozen addresses. Past them, only an address that has already
    // had its small share is refused; a caller from any other address still gets and uses a code.
    void overallLimitsHoldOnlyTheBusyAddresses_data()
    {
        // The rows choose which overall count the shared test body fills: true for the codes sent,
        // false for the wrong codes.
        QTest::addColumn<bool>("sends");
        QTest::addRow("codes sent") << true;
        QTest::addRow("wrong codes") << false;
    }
    void overallLimitsHoldOnlyTheBusyAddresses()
    {
        QFETCH(bool, sends);
        ClockedService s;
        // Runs on through the whole test, so each code goes to a number not used before and limits
        // per number play no part in the result.
        int phones = 0;
        if (sends) {
            const int perAddress = ServiceLimits::kSmsSendsPerAddress;
            for (int a = 0; a < ServiceLimits::kSmsSendsOverall / perAddress; ++a) {
                FromAddress flood(s.fixture, QStringLiteral("127.0.1.%1").arg(a + 1));
                for (int i = 0; i < perAddress; ++i) {
                    QVERIFY(!flood.sendCode(s.fixture, phoneNumber(phones++)).isEmpty());
                }
            }
        } else {
            // Filling the wrong-code count needs live codes, because a guess at a number without
            // one is not counted. So each address first has a code sent and then spends all its
            // tries on it, for as many numbers as its own limit allows.
            const int codesPerAddress = ServiceLimits::kSmsWrongCodesPerAddress / SmsCodeBook::kMaxWrongAttempts;
            for (int a = 0; a < ServiceLimits::kSmsWrongCodesOverall / ServiceLimits::kSmsWrongCodesPerAddress; ++a) {
                FromAddress flood(s.fixture, QStringLiteral("127.0.1.%1").arg(a + 1));
                for (int c = 0; c < codesPerAddress; ++c) {
                    const QString phone = phoneNumber(phones++);
                    const QString code = flood.sendCode(s.fixture, phone);
                    QVERIFY(!code.isEmpty());
                    for (int i = 0; i < SmsCodeBook::kMaxWrongAttempts; ++i) {
                        QCOMPARE(flood.post("/auth/sms/login", phoneBodyGuessingLimits(phone, otherCodeGuessingLimits(code))).code,
                                 QStringLiteral("wrong_code"));
                    }
                }
            }
        }

        // A newcomer who mistypes once still signs in.
        FromAddress newcomer(s.fixture, QStringLiteral("127.0.2.1"));
        const QString phone = phoneNumber(phones++);
        const QString code = newcomer.sendCode(s.fixture, phone);
        QVERIFY(!code.isEmpty());
        // The overall count is already full here, so in the "wrong codes" row this miss counts
        // towards the small share. That share must therefore be larger than one, or the right code
        // on the next line would be refused.
        QCOMPARE(newcomer.post("/auth/sms/login", phoneBodyGuessingLimits(phone, otherCodeGuessingLimits(code))).code, QStringLiteral("wrong_code"));
        QCOMPARE(newcomer.post("/auth/sms/login", phoneBodyGuessingLimits(phone, code)).status, 200);

        // An address that has had its small share meanwhile waits.
        FromAddress busy(s.fixture, QStringLiteral("127.0.2.2"));
        if (sends) {
            for (int i = 0; i < ServiceLimits::kSmsSendsPerAddressWhenBusy; ++i) {
                QVERIFY(!busy.sendCode(s.fixture, phoneNumber(phones++)).isEmpty());
            }
            // Posts directly because the word in the refusal matters here; sendCode would turn the
            // refusal into an empty string.
            QCOMPARE(busy.post("/auth/sms/send", phoneBodyGuessingLimits(phoneNumber(phones++))).code,
                     QStringLiteral("sms_too_frequent"));
        } else {
            const QString guessed = phoneNumber(phones++);
            const QString guessedCode = busy.sendCode(s.fixture, guessed);
            // All these guesses go to one code, so the small share must not be larger than
            // SmsCodeBook::kMaxWrongAttempts. Beyond that the code is dropped, further guesses
            // count nowhere, and the address would not reach its share.
            for (int i = 0; i < ServiceLimits::kSmsWrongCodesPerAddressWhenBusy; ++i) {
                QCOMPARE(busy.post("/auth/sms/login", phoneBodyGuessingLimits(guessed, otherCodeGuessingLimits(guessedCode))).code,
                         QStringLiteral("wrong_code"));
            }
            // A new number with its own right code leaves the address as the one thing that can be
            // refused.
            const QString own = phoneNumber(phones++);
            QCOMPARE(busy.post("/auth/sms/login", phoneBodyGuessingLimits(own, busy.sendCode(s.fixture, own))).code,
                     QStringLiteral("sms_too_frequent"));
        }
    }

    // Whether a number already belongs to an account is told only to a caller who has its code.
    void takenNumberIsToldOnlyWithItsCode_data()
    {
        QTest::addColumn<QString>("sent");  // "none", "wrong" or "right"
        QTest::addColumn<QString>("bindAnswer");
        QTest::addColumn<QString>("changeAnswer");
        // The first two rows expect the same answers, so a caller without the right code cannot
        // tell whether a code was sent at all. The change route has its own word for a wrong code
        // because its request carries two of them.
        QTest::addRow("no code sent") << "none" << "wrong_code" << "wrong_new_code";
        QTest::addRow("wrong code") << "wrong" << "wrong_code" << "wrong_new_code";
        QTest::addRow("right code") << "right" << "phone_taken" << "phone_taken";
    }
    void takenNumberIsToldOnlyWithItsCode()
    {
        QFETCH(QString, sent);
        QFETCH(QString, bindAnswer);
        QFETCH(QString, changeAnswer);
        ClockedService s;
        const QString taken = phoneNumber(1);
        QVERIFY(!s.fixture.registerPhoneAccount(taken).userId.isEmpty());
        const auto binder = s.fixture.registerAccount();
        const auto changer = s.fixture.registerPhoneAccount(phoneNumber(2));
        s.now = s.now.addSecs(61);

        // Called once for the bind and once for the change. In the rows that send, each call moves
        // the clock by 61 seconds and asks for a new code, since the number has had one shortly
        // before. In the "none" row it neither sends nor moves the clock.
        const auto codeFor = [&] {
            if (sent == u"none") {
                return QStringLiteral("123456");
            }
            s.now = s.now.addSecs(61);
            const QString code = s.sendCode(taken);
            return sent == u"right" ? code : otherCodeGuessingLimits(code);
        };
        QCOMPARE(codeOf(s.fixture.post(kBindGuessingLimits, phoneBodyGuessingLimits(taken, codeFor()), binder.token)), bindAnswer);

        // Asked for before codeFor runs, which may move the clock by 61 seconds, so the old code
        // has to stay valid for longer than that.
        const QString oldCode = s.sendCode(changer.phone);
        const QJsonObject change{{QStringLiteral("oldCode"), oldCode},
                                 {QStringLiteral("newPhone"), taken},
                                 {QStringLiteral("newCode"), codeFor()}};
        QCOMPARE(codeOf(s.fixture.post(QStringLiteral("/auth/phone/change"), change, changer.token)), changeAnswer);
    }

    // Guessing invite codes: a list preview, a list join and a circle join count the codes that match
    // nothing per account and per client address; past either, the right code is refused too.
    void inviteCodeGuessingStops_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addRow("list preview") << "/shared/invite";
        QTest::addRow("list join") << "/shared/join";
        QTest::addRow("circle join") << "/checkin/join";
    }
    void inviteCodeGuessingStops()
    {
        QFETCH(QString, route);
        ClockedService s;
        const auto owner = s.fixture.registerAccount();
        const QString code = inviteCodeOf(s.fixture, owner.token, route.startsWith(u"/checkin"));
        QCOMPARE(code.size(), ServiceLimits::kInviteCodeLength);
        // Hides the difference between the routes: the preview is a GET with the code in the
        // query, the joins are POSTs with it in a JSON body. Both give an Answer, so the rest of
        // the test is the same for each row.
        const auto lookUp = [&](FromAddress& from, const LocalServiceFixture::Account& who, const QString& tried) {
            if (route == u"/shared/invite") {
                return from.get("/shared/invite?code=" + tried.toUtf8(), who.token);
            }
            return from.post(route.toUtf8(), QJsonObject{{QStringLiteral("inviteCode"), tried}}, who.token);
        };
        // Fills the number up to eight places with '2' behind four fixed letters, so guess(7) is
        // "ABCD22222227", twelve characters long.
        const auto guess = [](int i) { return QStringLiteral("ABCD%1").arg(i, 8, 10, QLatin1Char('2')); };

        FromAddress here(s.fixture, QStringLiteral("127.0.0.1"));
        const auto guesser = s.fixture.registerAccount();
        for (int i = 0; i < ServiceLimits::kInviteMissesPerAccount; ++i) {
            QCOMPARE(lookUp(here, guesser, guess(i)).status, 404);
        }
        const auto refused = lookUp(here, guesser, code);
        QCOMPARE(refused.status, 429);
        QCOMPARE(refused.code, QStringLiteral("too_many_attempts"));
        // A new account from the same address gets through with the same code, so the refusal
        // above was for the account. This needs the limit per address to be higher than the one
        // per account.
        QCOMPARE(lookUp(here, s.fixture.registerAccount(), code).status, 200);

        // More accounts from the same address fill its own count.
        const int perAddress = ServiceLimits::kInviteMissesPerAddress;
        LocalServiceFixture::Account helper;
        // Starts at the misses the guesser has already added to the address count. This works
        // because neither the refused right code nor the successful look-up counts as a miss; if
        // one did, the last guess here would get 429 instead of 404.
        for (int i = ServiceLimits::kInviteMissesPerAccount; i < perAddress; ++i) {
            // Changes the account before it goes over its own share, so just the address count can
            // run full. The first pass starts at a multiple of that share, so helper is set before
            // it is used. With 20 per account and 60 per address, for example, new helpers come at
            // 20 and 40.
            if (i % ServiceLimits::kInviteMissesPerAccount == 0) {
                helper = s.fixture.registerAccount();
            }
            QCOMPARE(lookUp(here, helper, guess(i)).status, 404);
        }
        const auto another = s.fixture.registerAccount();
        QCOMPARE(lookUp(here, another, code).status, 429);
        FromAddress elsewhere(s.fixture, QStringLiteral("127.0.0.2"));
        QCOMPARE(lookUp(elsewhere, another, code).status, 200);

        // The clock has stood still since the first miss, so this puts the misses exactly one
        // window back. They must no longer count at that age, for the account and for the address
        // alike.
        s.now = s.now.addSecs(std::chrono::seconds(ServiceLimits::kInviteMissWindow).count());
        QCOMPARE(lookUp(here, guesser, code).status, 200);
    }

    // New codes are longer; the codes handed out before (8 characters) keep working.
    void earlierShortCodesStillWork()
    {
        ClockedService s;
        const auto owner = s.fixture.registerAccount();
        QVERIFY(!inviteCodeOf(s.fixture, owner.token, false).isEmpty());
        QVERIFY(!inviteCodeOf(s.fixture, owner.token, true).isEmpty());
        {
            // Uses a named connection of its own and keeps it in a block, because Qt wants the
            // database and query objects gone before removeDatabase is called; otherwise it warns
            // that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier-codes"));
            db.setDatabaseName(s.fixture.dataDir() + QStringLiteral("/plindo-service.sqlite"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // No WHERE is needed: the two calls above made one list and one circle in a new
            // service. The service is running meanwhile, so the look-ups below pass only if it
            // finds codes that were changed in the database behind its back.
            QVERIFY(q.exec(QStringLiteral("UPDATE shared_lists SET invite_code = 'ABCD2345'")));
            QVERIFY(q.exec(QStringLiteral("UPDATE checkin_goals SET invite_code = 'WXYZ6789'")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("earlier-codes"));
        const auto joiner = s.fixture.registerAccount();
        // The code is stored in capitals and asked for in small letters, so this also checks that
        // the case of an invite code does not matter.
        QCOMPARE(s.fixture.get(QStringLiteral("/shared/invite?code=abcd2345"), joiner.token).status, 200);
        QCOMPARE(s.fixture.post(QStringLiteral("/shared/join"), QJsonObject{{QStringLiteral("inviteCode"), QStringLiteral("ABCD2345")}}, joiner.token).status, 200);
        QCOMPARE(s.fixture.post(QStringLiteral("/checkin/join"), QJsonObject{{QStringLiteral("inviteCode"), QStringLiteral("WXYZ6789")}}, joiner.token).status, 200);
    }

    // Registration answers "already registered" for a taken address, so attempts are paced per client
    // address, those that create an account included; another address is not held, and the window passes.
    void registrationsArePacedPerAddress()
    {
        ClockedService s;
        FromAddress from(s.fixture, QStringLiteral("127.0.0.1"));
        const auto attempt = [](FromAddress& who, const QString& email) {
            return who.post("/auth/register", credentialsGuessingLimits(email, QStringLiteral("secret-1")));
        };
        QCOMPARE(attempt(from, QStringLiteral("taken@example.com")).status, 200);
        // Begins at 1 because the registration above was the first attempt. Odd attempts create an
        // account (new1 gives 200) and even ones meet the taken address (409), so the limit is
        // reached only if both kinds are counted.
        for (int i = 1; i < ServiceLimits::kRegistrationsPerAddress; ++i) {
            const auto answer = attempt(from, i % 2 == 0 ? QStringLiteral("taken@example.com")
                                                         : QStringLiteral("new%1@example.com").arg(i));
            QCOMPARE(answer.status, i % 2 == 0 ? 409 : 200);
        }
        // A taken and a free address get the same refusal, so it does not tell which of them is
        // registered. The free one then registers from elsewhere with 200, which shows that the
        // refused attempt created nothing.
        for (const char* email : {"taken@example.com", "fresh@example.com"}) {
            const auto refused = attempt(from, QLatin1String(email));
            QCOMPARE(refused.status, 429);
            QCOMPARE(refused.code, QStringLiteral("too_many_attempts"));
        }
        FromAddress elsewhere(s.fixture, QStringLiteral("127.0.0.2"));
        QCOMPARE(attempt(elsewhere, QStringLiteral("fresh@example.com")).status, 200);
        s.now = s.now.addSecs(std::chrono::seconds(ServiceLimits::kRegistrationWindow).count());
        QCOMPARE(attempt(from, QStringLiteral("later@example.com")).status, 200);
    }

    // Fills the failure count of one account from one client address. The other account signs in
    // right afterwards from that same address, so the count per account must be reached before the
    // one per address.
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
            // The address is written in capitals here, while the failures were made in small
            // letters. Both must share one count, or changing the case would give a fresh set of
            // guesses.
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

    // Uses a different unregistered e-mail address for each guess, so no single account gathers
    // failures and the count per client address is the one that fills. The owner, who has no
    // failure of their own, is then refused from that address, gets in from another, and gets in
    // from the first once the window has passed.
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
            // Takes turns between the two addresses, so a machine that slows down during the test
            // affects both lists alike. Each address gets four failures, eight in all from one
            // client, which has to stay below the login limits or the answer would be 429.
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
        // Neither median may be more than three times the other. With 90 ms for the known address,
        // 40 ms for the unknown one passes (120 is at least 90), while 25 ms fails (75 is not).
        QVERIFY2(unknownMs * 3 >= knownMs && knownMs * 3 >= unknownMs,
                 qPrintable(QStringLiteral("known %1 ms, unknown %2 ms").arg(knownMs).arg(unknownMs)));

        // A crowd of guesses from as many addresses (no limit holds them back), then a pull.
        QElapsedTimer storm;
        storm.start();
        std::vector<std::unique_ptr<RawHttp>> guesses;
        // Sends exactly as many logins as the password queue holds, without waiting for answers.
        // One more could be turned away, and the loop below expects 401 from each of them.
        for (int i = 0; i < ServiceLimits::kMaxQueuedPasswordJobs; ++i) {
            guesses.push_back(std::make_unique<RawHttp>(fixture.service().port(),
                                                        QHostAddress(QStringLiteral("127.0.1.%1").arg(i + 1))));
            guesses.back()->send(
                RawHttp::post("/auth/login", QStringLiteral(R"({"email":"u%1@example.com","password":"x"})")
                                                 .arg(i)
                                                 .toUtf8()));
        }
        // Runs the event loop for a moment, so the logins go out and hashing can begin before the
        // pull is timed.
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
        // The pull must take less than a quarter of the time of all the logins, and less than a
        // second in any case. With 2000 ms of logins, 100 ms passes and 600 ms fails, since 4 ×
        // 600 is 2400.
        QVERIFY2(pullMs * 4 < stormMs && pullMs < 1000,
                 qPrintable(QStringLiteral("pull %1 ms during %2 ms of logins").arg(pullMs).arg(stormMs)));
    }
};

PLINDO_TEST(TstGuessingLimits)
#include "tst_guessing_limits.moc"
