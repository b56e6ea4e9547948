/*
 * Checks the account routes of the service through real requests: SMS codes, binding and changing
 * a phone, email passwords, profile and avatar, sign-out, deletion and opening an older database.
 * Each test builds its own fixture, so accounts, files and clock settings do not pass from one
 * test to the next. The helpers above the class build request bodies and pick fields out of
 * replies, and the tests compare them with the expected status, code or message. Where time
 * matters, the service's clock is replaced instead of waiting, usually to get past the pause
 * between two codes for one number.
 */
#include "fakes/local_service_fixture.h"
#include "test_registry.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

const QString kSend = QStringLiteral("/auth/sms/send");
const QString kSmsLogin = QStringLiteral("/auth/sms/login");
const QString kBind = QStringLiteral("/auth/phone/bind");
const QString kChange = QStringLiteral("/auth/phone/change");

// An empty code is left out of the body, so the same helper serves the send route, which takes
// only a phone, and the routes that need both.
QJsonObject phoneBody(const QString& phone, const QString& code = {})
{
    QJsonObject body{{QStringLiteral("phone"), phone}};
    if (!code.isEmpty()) {
        body.insert(QStringLiteral("code"), code);
    }
    return body;
}

QJsonObject userOf(const LocalServiceFixture::HttpResult& reply)
{
    return reply.json.value(QStringLiteral("user")).toObject();
}

// Empty when the reply has no code, which lets a test compare a success with an empty string.
QString errorCode(const LocalServiceFixture::HttpResult& reply)
{
    return reply.json.value(QStringLiteral("code")).toString();
}

// Sends a code to the phone and returns it as the service recorded it.
QString sendCode(LocalServiceFixture& fixture, const QString& phone)
{
    // The reply is not checked. A send refused for coming too soon leaves the earlier code on
    // record, and that one is then returned; with none on record the result is empty.
    fixture.post(kSend, phoneBody(phone));
    return fixture.service().lastSmsCode(phone).value_or(QString());
}

// A code that is well-formed but not the one sent.
QString otherCode(const QString& code)
{
    // Fixed values suffice: 000000 serves unless it is the code that was sent, and then 111111
    // does.
    return code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
}

// The size includes the eight signature bytes, so pngBytes(100) has 92 bytes of filler. A size
// below 8 still gives the whole signature. Only the start looks like a PNG; there is no image to
// decode.
QByteArray pngBytes(qsizetype size)
{
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}

// The two belong together: the content type names the boundary that the body was built with.
struct Upload {
    QByteArray body;
    QByteArray contentType;
};

// Builds a form with a single file part. The part is declared as application/octet-stream, so its
// declared type gives the service no hint that the bytes are a picture.
Upload multipart(const QByteArray& bytes, const QByteArray& partName = "file")
{
    // Must not occur in the bytes sent, or the part would end early. In the body each boundary
    // line starts with two more dashes, and the closing one also ends with two.
    const QByteArray boundary = "b0undary-xyz";
    QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + partName +
                      "\"; filename=\"me.png\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" +
                      boundary + "--\r\n";
    return Upload{body, "multipart/form-data; boundary=\"" + boundary + '"'};
}

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data supplies the rows for
// the slot named without that ending.
class TstAccountApi : public QObject {
    Q_OBJECT
private slots:
    void smsSendChecksTheNumberAndPacesResends()
    {
        LocalServiceFixture fixture;
        QDateTime now = QDateTime::currentDateTimeUtc();
        // The clock reads now by reference, so changing the local variable moves the service's
        // time.
        fixture.service().setClock([&now] { return now; });

        // The first number has the right eleven digits but a 2 in second place. The others are a
        // digit short, carry a country prefix, contain spaces or are empty; spaces and prefixes
        // are refused, not stripped.
        for (const QString& bad : {QStringLiteral("12800001111"), QStringLiteral("1380000111"),
                                   QStringLiteral("+8613800001111"), QStringLiteral("138 0000 1111"), QString()}) {
            const auto refused = fixture.post(kSend, phoneBody(bad));
            QCOMPARE(refused.status, 400);
            QCOMPARE(errorCode(refused), QStringLiteral("invalid_phone"));
            QCOMPARE(refused.json.value(QStringLiteral("error")).toString(), QStringLiteral("请输入正确的手机号"));
        }

        const QString phone = QStringLiteral("13800001111");
        QCOMPARE(fixture.post(kSend, phoneBody(phone)).status, 200);
        const QString first = fixture.service().lastSmsCode(phone).value_or(QString());
        QCOMPARE(first.size(), 6);

        // One second before the pause ends. The step of one more second below reaches exactly 60,
        // where sending is allowed again.
        now = now.addSecs(59);
        const auto tooSoon = fixture.post(kSend, phoneBody(phone));
        QCOMPARE(tooSoon.status, 429);
        QCOMPARE(errorCode(tooSoon), QStringLiteral("sms_too_frequent"));
        QCOMPARE(tooSoon.json.value(QStringLiteral("error")).toString(),
                 QStringLiteral("验证码发送太频繁，请稍后再试"));
        // The refused resend must not replace or drop the code the user already has.
        QCOMPARE(fixture.service().lastSmsCode(phone), first);

        now = now.addSecs(1);
        QCOMPARE(fixture.post(kSend, phoneBody(phone)).status, 200);
        // Only presence is checked; the new code is not required to differ from the first.
        QVERIFY(fixture.service().lastSmsCode(phone).has_value());
    }

    void smsLoginCreatesThenFindsTheAccount()
    {
        LocalServiceFixture fixture;
        const QString phone = QStringLiteral("13912345678");
        const QString code = sendCode(fixture, phone);
        const auto first = fixture.post(kSmsLogin, phoneBody(phone, code));
        QCOMPARE(first.status, 200);
        QVERIFY(!first.json.value(QStringLiteral("token")).toString().isEmpty());
        QVERIFY(!first.json.value(QStringLiteral("refreshToken")).toString().isEmpty());
        const QJsonObject user = userOf(first);
        QCOMPARE(user.value(QStringLiteral("phone")).toString(), phone);
        QCOMPARE(user.value(QStringLiteral("status")).toString(), QStringLiteral("active"));
        // A missing key gives an undefined value, for which isNull is false, so this also proves
        // that the field is sent.
        QVERIFY(user.value(QStringLiteral("email")).isNull());

        // The code was spent; a new one signs in to the same account.
        QCOMPARE(errorCode(fixture.post(kSmsLogin, phoneBody(phone, code))), QStringLiteral("wrong_code"));
        // Two minutes ahead, past the sixty-second pause; otherwise the next send would be refused
        // and sendCode would not get a new code.
        fixture.service().setClock([] { return QDateTime::currentDateTimeUtc().addSecs(120); });
        const auto second = fixture.post(kSmsLogin, phoneBody(phone, sendCode(fixture, phone)));
        QCOMPARE(second.status, 200);
        // The same id shows that the number found its account instead of opening a second one.
        QCOMPARE(userOf(second).value(QStringLiteral("id")), user.value(QStringLiteral("id")));
    }

    void smsCodeRefusals()
    {
        LocalServiceFixture fixture;
        QDateTime now = QDateTime::currentDateTimeUtc();
        fixture.service().setClock([&now] { return now; });
        const QString phone = QStringLiteral("13700000001");

        // Malformed codes are refused before any code is looked at.
        for (const QString& malformed : {QStringLiteral("12345"), QStringLiteral("1234567"), QStringLiteral("12a456"),
                                         QStringLiteral("１２３４５６")}) {
            // No code has been sent to this number yet, so the refusal rests on the form alone.
            // The last sample is six full-width digits: the length is right, but only ASCII digits
            // count.
            const auto refused = fixture.post(kSmsLogin, phoneBody(phone, malformed));
            QCOMPARE(refused.status, 400);
            QCOMPARE(errorCode(refused), QStringLiteral("invalid_code"));
            QCOMPARE(refused.json.value(QStringLiteral("error")).toString(), QStringLiteral("请输入 6 位数字验证码"));
        }
        // Well-formed but never sent. The message is the general one for a wrong or expired code
        // and does not say that none exists.
        const auto unsent = fixture.post(kSmsLogin, phoneBody(phone, QStringLiteral("123456")));
        QCOMPARE(unsent.status, 400);
        QCOMPARE(unsent.json.value(QStringLiteral("error")).toString(), QStringLiteral("验证码错误或已过期"));

        // Five wrong tries drop the code, so even the right one fails afterwards.
        const QString code = sendCode(fixture, phone);
        // otherCode keeps each try well-formed, so it is refused as wrong_code and counts as a
        // try, not as invalid_code.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(errorCode(fixture.post(kSmsLogin, phoneBody(phone, otherCode(code)))),
                     QStringLiteral("wrong_code"));
        }
        QCOMPARE(errorCode(fixture.post(kSmsLogin, phoneBody(phone, code))), QStringLiteral("wrong_code"));

        // A code lives five minutes.
        now = now.addSecs(60);
        // The minute just added gets past the pause after the earlier send, so this really is a
        // new code.
        const QString fresh = sendCode(fixture, phone);
        // Exactly 300 seconds after sending the code is already refused, so the end of its life is
        // not included.
        now = now.addSecs(5 * 60);
        QCOMPARE(errorCode(fixture.post(kSmsLogin, phoneBody(phone, fresh))), QStringLiteral("wrong_code"));
        // After expiry the service no longer reports the code either.
        QVERIFY(!fixture.service().lastSmsCode(phone));
    }

    void emailAccountsNeedAPhoneUntilOneIsBound()
    {
        LocalServiceFixture fixture;
        // An account made with email and password starts without a phone. Its token is accepted,
        // but the status route answers 403 until a number is bound.
        const auto account = fixture.registerAccount();
        const auto pending = fixture.get(QStringLiteral("/me/status"), account.token);
        QCOMPARE(pending.status, 403);
        QCOMPARE(errorCode(pending), QStringLiteral("phone_required"));
        QCOMPARE(pending.json.value(QStringLiteral("error")).toString(), QStringLiteral("请先绑定手机号"));

        const QString phone = QStringLiteral("13611112222");
        const QString code = sendCode(fixture, phone);
        // A single wrong try does not use up the code: the right one still binds in the next
        // request.
        QCOMPARE(errorCode(fixture.post(kBind, phoneBody(phone, otherCode(code)), account.token)),
                 QStringLiteral("wrong_code"));
        const auto bound = fixture.post(kBind, phoneBody(phone, code), account.token);
        QCOMPARE(bound.status, 200);
        QCOMPARE(userOf(bound).value(QStringLiteral("status")).toString(), QStringLiteral("active"));
        QCOMPARE(userOf(bound).value(QStringLiteral("phone")).toString(), phone);
        // Binding hands out a new token, and the test goes on with that one.
        const QString newToken = bound.json.value(QStringLiteral("token")).toString();
        QVERIFY(!newToken.isEmpty() && newToken != account.token);
        QCOMPARE(fixture.get(QStringLiteral("/me/status"), newToken).status, 200);

        // No code was sent to this second number, yet the answer is a conflict and not wrong_code:
        // an account that already has a phone is turned away before the code is judged.
        const auto again =
            fixture.post(kBind, phoneBody(QStringLiteral("13611113333"), QStringLiteral("123456")), newToken);
        QCOMPARE(again.status, 409);
        QCOMPARE(errorCode(again), QStringLiteral("phone_already_bound"));

        const auto other = fixture.registerAccount();
        // Without the number's code nothing is said about whose it is.
        const auto taken = fixture.post(kBind, phoneBody(phone, QStringLiteral("123456")), other.token);
        // The number belongs to the first account, but the reply is the one a free number would
        // get, so a guess reveals nothing about its owner.
        QCOMPARE(taken.status, 400);
        QCOMPARE(errorCode(taken), QStringLiteral("wrong_code"));
        // The same request without a token stops at 401, before phone or code matter.
        QCOMPARE(fixture.post(kBind, phoneBody(phone, QStringLiteral("123456"))).status, 401);
    }

    void changePhoneNeedsBothCodes()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount(QStringLiteral("13500000001"));
        // Moves past the pause, so that a code sent while the account was registered cannot hold
        // back the one needed now.
        fixture.service().setClock([] { return QDateTime::currentDateTimeUtc().addSecs(120); });
        const QString newPhone = QStringLiteral("13500000002");
        const QString oldCode = sendCode(fixture, account.phone);
        const QString newCode = sendCode(fixture, newPhone);
        // Takes all three values, so each call below can spoil one of them and keep the others
        // right.
        const auto change = [&](const QString& oldC, const QString& phone, const QString& newC) {
            return fixture.post(kChange,
                                QJsonObject{{QStringLiteral("oldCode"), oldC},
                                            {QStringLiteral("newPhone"), phone},
                                            {QStringLiteral("newCode"), newC}},
                                account.token);
        };

        // Four refusals come before the successful change, all with the same pair of codes, so
        // none of them may spend a code. The messages tell which of the two numbers had the wrong
        // one.
        QCOMPARE(change(otherCode(oldCode), newPhone, newCode).json.value(QStringLiteral("error")).toString(),
                 QStringLiteral("原手机号验证码错误或已过期"));
        QCOMPARE(change(oldCode, newPhone, otherCode(newCode)).json.value(QStringLiteral("error")).toString(),
                 QStringLiteral("新手机号验证码错误或已过期"));
        // newCode was sent to the other number, yet the answer is same_phone, so the two numbers
        // are compared before the new code is judged.
        QCOMPARE(errorCode(change(oldCode, account.phone, newCode)), QStringLiteral("same_phone"));
        QCOMPARE(errorCode(change(oldCode, QStringLiteral("02112345678"), newCode)), QStringLiteral("invalid_phone"));

        // Both codes are still good after the refusals, and each is used for the number it was
        // sent to.
        const auto changed = change(oldCode, newPhone, newCode);
        QCOMPARE(changed.status, 200);
        QCOMPARE(userOf(changed).value(QStringLiteral("phone")).toString(), newPhone);
        QCOMPARE(userOf(changed).value(QStringLiteral("id")).toString(), account.userId);

        // The new number signs in to the same account; the old one now opens a fresh account.
        QCOMPARE(fixture.registerPhoneAccount(newPhone).userId, account.userId);
        // The old number is free again after the change, so it no longer leads to the account that
        // gave it up.
        QVERIFY(fixture.registerPhoneAccount(account.phone).userId != account.userId);

        // There is no old number that could have received a code. The made-up codes are
        // well-formed, and the answer is no_phone, not wrong_code, so the missing phone is noticed
        // first.
        const auto emailOnly = fixture.registerAccount();
        QCOMPARE(errorCode(fixture.post(kChange,
                                        QJsonObject{{QStringLiteral("oldCode"), QStringLiteral("123456")},
                                                    {QStringLiteral("newPhone"), QStringLiteral("13500000009")},
                                                    {QStringLiteral("newCode"), QStringLiteral("123456")}},
                                        emailOnly.token)),
                 QStringLiteral("no_phone"));
    }

    void bindEmailAddsAPasswordLogin()
    {
        LocalServiceFixture fixture;
        // Occupies the address that the conflict check below tries to take.
        fixture.registerAccount(QStringLiteral("taken@example.com"));
        const auto account = fixture.registerPhoneAccount();
        // Sends each attempt with the phone account's token; a refused attempt leaves the account
        // without an email, so the later ones start from the same state.
        const auto bind = [&](const QString& provider, const QString& email, const QString& password) {
            return fixture.post(QStringLiteral("/auth/identity/bind"),
                                QJsonObject{{QStringLiteral("provider"), provider},
                                            {QStringLiteral("email"), email},
                                            {QStringLiteral("password"), password}},
                                account.token);
        };
        // The provider's name, not an address.
        const QString email = QStringLiteral("email");
        // Email and password would pass here, so only the provider can be the cause.
        QCOMPARE(errorCode(bind(QStringLiteral("wechat"), QStringLiteral("a@b.c"), QStringLiteral("secret-1"))),
                 QStringLiteral("invalid_provider"));
        QCOMPARE(errorCode(bind(email, QStringLiteral("no-at-sign"), QStringLiteral("secret-1"))),
                 QStringLiteral("invalid_email"));
        QCOMPARE(errorCode(bind(email, QStringLiteral("a@b.c"), QStringLiteral("12345"))),
                 QStringLiteral("weak_password"));
        // Differs from the registered address only in its capital letter, so letter case does not
        // make an address a new one.
        const auto taken = bind(email, QStringLiteral("Taken@example.com"), QStringLiteral("secret-1"));
        QCOMPARE(taken.status, 409);
        QCOMPARE(taken.json.value(QStringLiteral("error")).toString(), QStringLiteral("该邮箱已被其他账号使用"));

        // The spaces and capitals are there on purpose: the address is stored trimmed and in lower
        // case, and the login below uses that form.
        const auto bound = bind(email, QStringLiteral(" Mine@Example.com "), QStringLiteral("secret-1"));
        QCOMPARE(bound.status, 200);
        QCOMPARE(userOf(bound).value(QStringLiteral("email")).toString(), QStringLiteral("mine@example.com"));
        // Unlike binding a phone, this gives no new token; the account goes on with the one it
        // has.
        QVERIFY(!bound.json.contains(QStringLiteral("token")));
        const auto login = fixture.post(QStringLiteral("/auth/login"),
                                        QJsonObject{{QStringLiteral("email"), QStringLiteral("mine@example.com")},
                                                    {QStringLiteral("password"), QStringLiteral("secret-1")}});
        QCOMPARE(userOf(login).value(QStringLiteral("id")).toString(), account.userId);
        // The address is free, but an account holds one email at a time and a second is refused,
        // not swapped in.
        QCOMPARE(errorCode(bind(email, QStringLiteral("second@example.com"), QStringLiteral("secret-1"))),
                 QStringLiteral("email_already_bound"));
    }

    void phoneAccountsCannotLogInByPassword()
    {
        LocalServiceFixture fixture;
        fixture.registerPhoneAccount();
        // A phone account has neither email nor password. Empty text for both must not match those
        // missing values and sign somebody in.
        const auto refused =
            fixture.post(QStringLiteral("/auth/login"),
                         QJsonObject{{QStringLiteral("email"), QString()}, {QStringLiteral("password"), QString()}});
        QCOMPARE(refused.status, 401);
    }

    // A row is a request body, the expected status and the expected error code, which is empty
    // where the request should succeed.
    void profileChecksNicknameAndPreset_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // The emoji takes two UTF-16 units, so this string has a size of 21 but counts as 20
        // characters. A limit that used the QString size would wrongly refuse it.
        const QString twenty = QString(19, u'字') + QStringLiteral("🌱");
        QTest::addRow("nickname trimmed") << QJsonObject{{"displayName", "  小林 "}} << 200 << "";
        QTest::addRow("twenty characters, one an emoji") << QJsonObject{{"displayName", twenty}} << 200 << "";
        // One character more: 21 characters in 22 units.
        QTest::addRow("twenty-one characters")
            << QJsonObject{{"displayName", QString(twenty + u'字')}} << 400 << "invalid_display_name";
        QTest::addRow("blank nickname") << QJsonObject{{"displayName", "   "}} << 400 << "invalid_display_name";
        // A number is refused, not turned into the text "5".
        QTest::addRow("nickname not a text") << QJsonObject{{"displayName", 5}} << 400 << "invalid_display_name";
        QTest::addRow("preset") << QJsonObject{{"avatar", " sun "}} << 200 << "";
        // An empty preset is a valid request that clears the choice, while a blank nickname is an
        // error.
        QTest::addRow("clear preset") << QJsonObject{{"avatar", ""}} << 200 << "";
        QTest::addRow("path as preset") << QJsonObject{{"avatar", "../x"}} << 400 << "invalid_avatar";
        // At least one known field is needed; an unknown one alone does not pass as an empty
        // change.
        QTest::addRow("neither") << QJsonObject{{"other", 1}} << 400 << "bad_request";
    }
    void profileChecksNicknameAndPreset()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const auto reply = fixture.post(QStringLiteral("/me/profile"), body, account.token);
        QCOMPARE(reply.status, status);
        QCOMPARE(errorCode(reply), code);
        // Refused rows have no user to compare. An accepted row sets either the nickname or the
        // avatar, so one branch is enough.
        if (status == 200) {
            const QJsonObject user = userOf(reply);
            if (body.contains(QStringLiteral("displayName"))) {
                QCOMPARE(user.value(QStringLiteral("displayName")).toString(),
                         body.value(QStringLiteral("displayName")).toString().trimmed());
            } else {
                const QString preset = body.value(QStringLiteral("avatar")).toString().trimmed();
                // A cleared preset must come back as JSON null, which an empty QJsonValue stands
                // for, and not as an empty string.
                QCOMPARE(user.value(QStringLiteral("avatar")), preset.isEmpty() ? QJsonValue() : QJsonValue(preset));
            }
        }
    }

    void avatarUploadIsStoredServedAndReplaced()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const QString avatarPath = QStringLiteral("/me/avatar");
        // 2097152 bytes with the signature included, the largest size accepted; the refusal rows
        // start one byte above it.
        const QByteArray picture = pngBytes(2 * 1024 * 1024);

        Upload upload = multipart(picture);
        const auto stored = fixture.send("POST", avatarPath, upload.body, upload.contentType, account.token);
        QCOMPARE(stored.status, 200);
        const QString url = userOf(stored).value(QStringLiteral("avatarUrl")).toString();
        QVERIFY2(url.startsWith(fixture.baseUrl() + QStringLiteral("/avatar?id=")), qPrintable(url));
        // The address in the reply is absolute and the fixture adds its own base, so the base is
        // cut off. No token is passed: the picture is served without signing in.
        const auto served = fixture.get(url.mid(fixture.baseUrl().size()));
        QCOMPARE(served.status, 200);
        QCOMPARE(served.body, picture);
        const QDir avatars(fixture.dataDir() + QStringLiteral("/avatars"));
        // Exactly one file, so the upload leaves no temporary copy beside the picture.
        QCOMPARE(avatars.entryList(QDir::Files).size(), 1);

        // A preset replaces the picture, whose file goes.
        const auto preset = fixture.post(QStringLiteral("/me/profile"), QJsonObject{{"avatar", "moon"}}, account.token);
        QVERIFY(userOf(preset).value(QStringLiteral("avatarUrl")).isNull());
        QCOMPARE(avatars.entryList(QDir::Files).size(), 0);
        // The address handed out earlier stops working together with the file.
        QCOMPARE(fixture.get(url.mid(fixture.baseUrl().size())).status, 404);
        // The database does lie one level above the avatars folder, so this id would find a real
        // file if it were used as a path.
        QCOMPARE(fixture.get(QStringLiteral("/avatar?id=../plindo-service.sqlite")).status, 404);
    }

    // A row is the file's bytes, the name of the form part, the expected status and the message
    // shown to the user.
    void avatarUploadRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("partName");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addRow("one byte over 2 MB")
            << pngBytes(2 * 1024 * 1024 + 1) << QByteArray("file") << 413 << "图片不能超过 2MB";
        // Well over the limit the answer stays a readable 413 with the same message, not a dropped
        // connection.
        QTest::addRow("far too large") << pngBytes(5 * 1024 * 1024) << QByteArray("file") << 413 << "图片不能超过 2MB";
        QTest::addRow("not a picture") << QByteArray("#!/bin/sh\nrm -rf /\n") << QByteArray("file") << 400
                                       << "请上传 PNG、JPEG、GIF 或 WebP 图片";
        // The bytes would pass as a picture, so only the part name is at fault; the answer is the
        // same as for no file at all.
        QTest::addRow("other part name") << pngBytes(100) << QByteArray("picture") << 400 << "请选择要上传的图片";
        QTest::addRow("empty file") << QByteArray() << QByteArray("file") << 400 << "请选择要上传的图片";
    }
    void avatarUploadRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, partName);
        QFETCH(int, status);
        QFETCH(QString, message);
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const Upload upload = multipart(bytes, partName);
        const auto reply =
            fixture.send("POST", QStringLiteral("/me/avatar"), upload.body, upload.contentType, account.token);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.json.value(QStringLiteral("error")).toString(), message);
        // Nothing may be left on disk after a refusal. The list is also empty when the folder does
        // not exist, so the check holds either way.
        QVERIFY(QDir(fixture.dataDir() + QStringLiteral("/avatars")).entryList(QDir::Files).isEmpty());
    }

    // The setting has three states in the reply: absent while never set, null once set to no
    // cleaning, and a number of days.
    void statusCarriesTrashSettingOnlyOnceSet()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const auto before = fixture.get(QStringLiteral("/me/status"), account.token);
        QCOMPARE(before.status, 200);
        QVERIFY(!before.json.contains(QStringLiteral("trashAutoCleanDays")));
        QCOMPARE(before.json.value(QStringLiteral("wishPlan")).toObject().value(QStringLiteral("enabled")), true);

        fixture.post(QStringLiteral("/me/trash-settings"), QJsonObject{{"autoCleanDays", QJsonValue()}}, account.token);
        const auto never = fixture.get(QStringLiteral("/me/status"), account.token);
        // Presence is checked apart from the value, because null is a choice that was stored and
        // must not look like no choice.
        QVERIFY(never.json.contains(QStringLiteral("trashAutoCleanDays")));
        QVERIFY(never.json.value(QStringLiteral("trashAutoCleanDays")).isNull());

        fixture.post(QStringLiteral("/me/trash-settings"), QJsonObject{{"autoCleanDays", 90}}, account.token);
        // Changed on the running service, and the next status reply shows it without a restart.
        fixture.service().settings().wishPlanEnabled = false;
        const auto set = fixture.get(QStringLiteral("/me/status"), account.token);
        QCOMPARE(set.json.value(QStringLiteral("trashAutoCleanDays")).toInt(), 90);
        QCOMPARE(set.json.value(QStringLiteral("wishPlan")).toObject().value(QStringLiteral("enabled")), false);
    }

    void logoutRevokesBothTokens()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const auto other = fixture.registerPhoneAccount();
        // Both tokens are presented: the access token authorises the request and the refresh token
        // travels in the body.
        QCOMPARE(fixture
                     .post(QStringLiteral("/auth/logout"), QJsonObject{{"refreshToken", account.refreshToken}},
                           account.token)
                     .status,
                 200);
        QCOMPARE(fixture.get(QStringLiteral("/me/status"), account.token).status, 401);
        QCOMPARE(
            fixture.post(QStringLiteral("/auth/token/refresh"), QJsonObject{{"refreshToken", account.refreshToken}})
                .status,
            401);
        // Only the presented tokens end: the other account is untouched, and a repeated sign-out is harmless.
        QCOMPARE(fixture.get(QStringLiteral("/me/status"), other.token).status, 200);
        // Sent with an empty body and without a token, and still answered with 200.
        QCOMPARE(fixture.post(QStringLiteral("/auth/logout"), {}).status, 200);
    }

    void deletionRemovesTheAccountAndItsData()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const auto other = fixture.registerPhoneAccount();
        const QJsonObject record{{"id", "a"},
                                 {"entity", "item"},
                                 {"updatedAt", "2024-05-01T10:00:00.000Z"},
                                 {"deleted", false},
                                 {"data", QJsonObject{{"id", "a"}}}};
        // Both accounts push a record with the same id, so the single record left to the other one
        // later also shows that records are kept apart by account.
        for (const auto& who : {account, other}) {
            fixture.post(QStringLiteral("/sync/push"), QJsonObject{{"records", QJsonArray{record}}}, who.token);
        }
        // A small upload gives the account a file on disk that the deletion has to remove as well.
        const Upload upload = multipart(pngBytes(64));
        fixture.send("POST", QStringLiteral("/me/avatar"), upload.body, upload.contentType, account.token);

        QCOMPARE(fixture.post(QStringLiteral("/auth/account/delete"), {}, account.token).status, 200);
        QCOMPARE(fixture.get(QStringLiteral("/me/status"), account.token).status, 401);
        // The refresh token must end too, or it could be traded for a new access token after the
        // deletion.
        QCOMPARE(
            fixture.post(QStringLiteral("/auth/token/refresh"), QJsonObject{{"refreshToken", account.refreshToken}})
                .status,
            401);
        QVERIFY(QDir(fixture.dataDir() + QStringLiteral("/avatars")).entryList(QDir::Files).isEmpty());
        const auto pulled = fixture.post(QStringLiteral("/sync/pull"), {}, other.token);
        QCOMPARE(pulled.json.value(QStringLiteral("records")).toArray().size(), 1);

        // The phone opens a new, empty account.
        const auto again = fixture.registerPhoneAccount(account.phone);
        QVERIFY(again.userId != account.userId);
        // No records come back, so the old account's data did not return along with its number.
        QCOMPARE(fixture.post(QStringLiteral("/sync/pull"), {}, again.token)
                     .json.value(QStringLiteral("records"))
                     .toArray()
                     .size(),
                 0);
    }

    void accountsOfAnOlderDatabaseAreKept()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerAccount(QStringLiteral("old@example.com"), QStringLiteral("old-pass"));
        {
            // Put the accounts table back in the shape older builds wrote.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("downgrade"));
            // A second connection to the service's own file, under its own name so that it does
            // not clash with others in the process.
            db.setDatabaseName(fixture.dataDir() + QStringLiteral("/plindo-service.sqlite"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral(
                "CREATE TABLE users_old (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,"
                " display_name TEXT, created_at INTEGER NOT NULL, has_trash_setting INTEGER NOT NULL DEFAULT 0,"
                " trash_auto_clean_days INTEGER)")));
            // Copies only the columns the old table had, in the order of its definition. The
            // account is an email one, so the NOT NULL columns are filled.
            QVERIFY(query.exec(QStringLiteral("INSERT INTO users_old SELECT id, email, password_hash, display_name,"
                                              " created_at, has_trash_setting, trash_auto_clean_days FROM users")));
            // The table must be dropped before the rename, since its name would still be taken.
            QVERIFY(query.exec(QStringLiteral("DROP TABLE users")));
            QVERIFY(query.exec(QStringLiteral("ALTER TABLE users_old RENAME TO users")));
            db.close();
        }
        // Comes after the inner block so that db and query are gone; Qt warns when a connection is
        // removed while still in use.
        QSqlDatabase::removeDatabase(QStringLiteral("downgrade"));
        // Starting again makes the service open the changed file and meet the older table.
        QVERIFY(fixture.restart());

        const auto login = fixture.post(QStringLiteral("/auth/login"),
                                        QJsonObject{{"email", "old@example.com"}, {"password", "old-pass"}});
        QCOMPARE(login.status, 200);
        QCOMPARE(userOf(login).value(QStringLiteral("id")).toString(), account.userId);
        const QString phone = QStringLiteral("13322223333");
        // Binding a phone to the old row shows that what the older table lacked is there again and
        // can be written.
        const auto bound = fixture.post(kBind, phoneBody(phone, sendCode(fixture, phone)),
                                        login.json.value(QStringLiteral("token")).toString());
        QCOMPARE(userOf(bound).value(QStringLiteral("phone")).toString(), phone);
        // The older table demanded an email and a password hash; an account with only a phone must
        // be possible again after the restart.
        QCOMPARE(fixture.registerPhoneAccount(QStringLiteral("13322224444")).userId.isEmpty(), false);
    }
};

// The class is declared in a source file, so its Q_OBJECT code comes in through the .moc include
// that follows; without it the test would not link.
PLINDO_TEST(TstAccountApi)
#include "tst_account_api.moc"
