/*
 * Runs the account client against an in-process service and checks each operation from several
 * sides: the value or message it gives, the request the service received, what the secure store
 * holds and which session changes were emitted. A harness or client is built inside the test
 * itself, so no session, queued fault or log entry carries over to the next one. Faults are queued
 * per path and take the place of the service's own answers. Tests that begin with a phone sign-in
 * must allow for the one event and the store writes it causes, either by clearing the store's log
 * or by counting past them.
 */
#include "auth_harness.h"
#include "test_registry.h"
#include "utils/wire_limits.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// These must equal the keys the client uses, because tests look them up directly in the store's
// values. The harness spells the user key out once more in storedUser(), so a renamed key has to
// change there too.
const QString kTokenKey = QStringLiteral("api_token_v1");
const QString kRefreshKey = QStringLiteral("api_refresh_v1");
const QString kUserKey = QStringLiteral("api_user_v1");
// Shared by the different ways a request can fail to get a usable answer from the network:
// dropped, truncated or late replies, a closed port, and an address the client will not use.
const QString kNetworkFailed = QStringLiteral("网络连接失败，请检查网络后重试");

// Builds a successful session reply by hand. The extra text goes in unescaped just before the
// closing brace, so it has to start with a comma, as in ,"refreshToken":"r". With the default, the
// reply carries no refresh token, which is the case the phone binding test needs.
QByteArray sessionBody(const QString& token, const QString& userId, const char* extra = "")
{
    // The three-argument arg() fills every place in one pass, so a "%2" inside the token would not
    // be replaced a second time. Nothing is JSON-escaped, so the token and id must not contain
    // quotes or backslashes.
    return QStringLiteral(R"({"token":"%1","user":{"id":"%2","phone":"13800000000","status":"active"}%3})")
        .arg(token, userId, QString::fromUtf8(extra))
        .toUtf8();
}

// Signs in by SMS code as a new phone account (status "active").
AuthUser signInByPhone(AuthHarness& h, const QString& phone = QStringLiteral("13900001111"))
{
    // The code has to be requested first: the service creates it here, and smsCode() then reads
    // back the one it kept for this number.
    QCoro::waitFor(h.auth.sendSmsCode(phone));
    // The first value is the Outcome's field, the second is the optional's accessor. It throws if
    // the sign-in failed, so a test cannot go on with an empty user.
    return outcomeOf(h.auth.signInWithSms(phone, h.smsCode(phone))).value.value();
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data only fills the table
// for the slot of the same name, which then runs once per row.
class TstApiAuthService : public QObject {
    Q_OBJECT
private slots:
    void signUpStoresAndEmitsTheSession()
    {
        AuthHarness h;
        const auto result = outcomeOf(
            h.auth.signUp(QStringLiteral("  Lin@Example.com "), QStringLiteral(" pass-1 "), QStringLiteral("  小林 ")));
        QVERIFY(result.ok());
        const AuthUser& user = *result.value;
        QCOMPARE(user.email, QStringLiteral("lin@example.com"));
        QCOMPARE(user.displayName, QStringLiteral("小林"));
        // An account opened by e-mail has no phone number yet, so it starts out waiting for one.
        QVERIFY(user.needsPhoneBinding());
        QCOMPARE(h.auth.currentUser(), user);
        // Comparing the whole list also proves that signing up emits exactly one change, not one
        // per stored value.
        QCOMPARE(h.events, QList<std::optional<AuthUser>>{user});

        // Trimmed e-mail and nickname, the password as typed.
        const QJsonObject sent = h.lastBody(QStringLiteral("/auth/register"));
        QCOMPARE(sent.value(QStringLiteral("email")).toString(), QStringLiteral("Lin@Example.com"));
        QCOMPARE(sent.value(QStringLiteral("password")).toString(), QStringLiteral(" pass-1 "));
        QCOMPARE(sent.value(QStringLiteral("displayName")).toString(), QStringLiteral("小林"));

        // Pins the order of the writes as well as their number: token, then user, then refresh
        // token.
        QCOMPARE(h.store.calls(QStringLiteral("write")), (QStringList{kTokenKey, kUserKey, kRefreshKey}));
        QCOMPARE(h.store.values.value(kTokenKey), *h.auth.token());
        QVERIFY(!h.store.values.value(kRefreshKey).isEmpty());
        // The user exactly as the reply carried it.
        QCOMPARE(h.storedUser(), user.toJson());
    }

    void signUpLeavesOutABlankNickname()
    {
        AuthHarness h;
        // Three spaces trim to nothing, and the key is then left out of the request instead of
        // being sent as an empty text. The second sign-up checks that passing no nickname at all
        // has the same result.
        QVERIFY(
            outcomeOf(h.auth.signUp(QStringLiteral("a@b.c"), QStringLiteral("secret-1"), QStringLiteral("   "))).ok());
        QVERIFY(!h.lastBody(QStringLiteral("/auth/register")).contains(QStringLiteral("displayName")));
        QVERIFY(outcomeOf(h.auth.signUp(QStringLiteral("b@b.c"), QStringLiteral("secret-1"), std::nullopt)).ok());
        QVERIFY(!h.lastBody(QStringLiteral("/auth/register")).contains(QStringLiteral("displayName")));
    }

    // Both rows expect the same text, so the answer does not tell a caller whether an address has
    // an account.
    void serviceRefusalsCarryTheirMessage_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addRow("wrong password") << "known@example.com"
                                        << "wrong-pass"
                                        << "邮箱或密码错误";
        QTest::addRow("unknown address") << "nobody@example.com"
                                         << "secret-1"
                                         << "邮箱或密码错误";
    }
    void serviceRefusalsCarryTheirMessage()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        AuthHarness h;
        h.fixture.registerAccount(QStringLiteral("known@example.com"));
        const auto result = outcomeOf(h.auth.signIn(email, password));
        // A successful sign-in would leave message unset, so this comparison also fails if the
        // sign-in goes through.
        QCOMPARE(result.message, message);
        QVERIFY(!h.auth.currentUser() && !h.auth.token());
        // A refused sign-in must leave no trace: no user, no token, nothing stored and nothing
        // announced.
        QVERIFY(h.store.values.isEmpty());
        QVERIFY(h.events.isEmpty());
    }

    // The rows follow the order of the checks. A body that is not a JSON object gives the "no
    // response" text with its status, even for a 200. An object with an error status gives its
    // "error" text, or a general text with the status when that is missing or not a string. A
    // success must hold both a token and a user object. In the last row the padding alone is as
    // long as the limit, so the JSON around it pushes the body over.
    void repliesAreDecodedByTheirRules_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addRow("html page, 502") << 502 << QByteArray("<html>Bad Gateway</html>") << "服务器无响应（502）";
        QTest::addRow("html page, 200") << 200 << QByteArray("<html>ok</html>") << "服务器无响应（200）";
        QTest::addRow("json array") << 200 << QByteArray("[]") << "服务器无响应（200）";
        QTest::addRow("empty object, 400") << 400 << QByteArray("{}") << "请求失败（400）";
        QTest::addRow("error text, 400") << 400 << QByteArray(R"({"error":"账号已冻结","code":"frozen"})")
                                         << "账号已冻结";
        QTest::addRow("error not a text") << 409 << QByteArray(R"({"error":{"text":"x"}})") << "请求失败（409）";
        QTest::addRow("success without token") << 200 << QByteArray(R"({"user":{"id":"u"}})") << "服务器返回异常";
        QTest::addRow("success without user") << 200 << QByteArray(R"({"token":"t"})") << "服务器返回异常";
        QTest::addRow("user not an object") << 200 << QByteArray(R"({"token":"t","user":"u"})") << "服务器返回异常";
        // A good session reply, but longer than any account reply may be: cut off unread.
        QTest::addRow("past the reply limit")
            << 200
            << (QByteArray("{\"token\":\"t\",\"user\":{\"id\":\"u\"},\"pad\":\"") +
                QByteArray(WireLimits::kAccountReplyBytes, 'x') + "\"}")
            << "服务器无响应（200）";
    }
    void repliesAreDecodedByTheirRules()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        AuthHarness h;
        // The count of 1 means that only the next request to this path gets the prepared reply.
        h.inject(QStringLiteral("/auth/login"), 1, InjectedFault::reply(status, body));
        const auto result = outcomeOf(h.auth.signIn(QStringLiteral("a@b.c"), QStringLiteral("secret-1")));
        QCOMPARE(result.message, message);
        QVERIFY(h.store.values.isEmpty());
        QVERIFY(!h.auth.token());
    }

    // The reply passes the check for a token and a user object, but its phone is a number where a
    // text is expected. The failure is therefore not a client exception with a message: it lands
    // in the Outcome's other field and names the bad key. The user has to be decoded before
    // anything is replaced, or the token "other" would end up beside the old user.
    void anUnreadableUserIsAGeneralFailureAndKeepsTheSession()
    {
        AuthHarness h;
        const AuthUser before = signInByPhone(h);
        const QString token = *h.auth.token();
        // Drops the sign-in's own writes from the log, so that the last check sees only what the
        // failed attempt wrote.
        h.store.log.clear();
        h.inject(QStringLiteral("/auth/login"), 1,
                 InjectedFault::reply(200, R"({"token":"other","user":{"id":"x","phone":13800000000}})"));
        const auto result = outcomeOf(h.auth.signIn(QStringLiteral("a@b.c"), QStringLiteral("secret-1")));
        QVERIFY(!result.message);
        QVERIFY(result.other && result.other->contains(QStringLiteral("phone")));
        QCOMPARE(h.auth.currentUser(), before);
        QCOMPARE(h.auth.token(), token);
        QVERIFY(h.store.calls(QStringLiteral("write")).isEmpty());
    }

    void transportFailuresGiveTheNetworkMessage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("dropped") << static_cast<int>(InjectedFault::Kind::Drop);
        QTest::addRow("truncated") << static_cast<int>(InjectedFault::Kind::Truncate);
        QTest::addRow("too slow") << static_cast<int>(InjectedFault::Kind::Delay);
    }
    void transportFailuresGiveTheNetworkMessage()
    {
        QFETCH(int, kind);
        AuthHarness h;
        // Far below the 3 s delay used for the slow row, so the timeout ends that wait and not the
        // late reply.
        h.auth.setRequestTimeout(300ms);
        // Two faults are queued because a dropped request may be sent again. With only one, the
        // second attempt would reach the real service and could succeed.
        const auto fault = static_cast<InjectedFault::Kind>(kind);
        // The network layer resends once on its own after a connection closed without a reply.
        h.inject(QStringLiteral("/auth/sms/send"), 2,
                 fault == InjectedFault::Kind::Drop       ? InjectedFault::drop()
                 : fault == InjectedFault::Kind::Truncate ? InjectedFault::truncate()
                                                          : InjectedFault::delayed(3s));
        QElapsedTimer clock;
        clock.start();
        const auto result = outcomeOf(h.auth.sendSmsCode(QStringLiteral("13800001111")));
        QCOMPARE(result.message, kNetworkFailed);
        // With a 300 ms timeout and at most one resend, the call ends well before 2.5 s. Reaching
        // 3 s would mean that it had waited for the delayed reply.
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    }

    void onlyHttpsOrLoopbackIsUsed()
    {
        RecordingSecureStore store;
        // Plain http to a host other than this machine. The second client below also uses plain
        // http, but to the loopback address, where only the connection itself fails.
        ApiAuthService plain(QStringLiteral("http://example.com"), &store);
        QCOMPARE(outcomeOf(plain.signIn(QStringLiteral("a@b.c"), QStringLiteral("secret-1"))).message, kNetworkFailed);
        // Nothing listens there: the failure comes back as the same message, not a hang.
        ApiAuthService closed(QStringLiteral("http://127.0.0.1:1"), &store);
        QCOMPARE(outcomeOf(closed.signIn(QStringLiteral("a@b.c"), QStringLiteral("secret-1"))).message, kNetworkFailed);
    }

    void smsSignInSendsNormalisedNumbers()
    {
        AuthHarness h;
        // Full-width digits, a space and a hyphen all have to disappear: "１３９ 0000-2222" is sent
        // as "13900002222". The later calls write the same number with hyphens, and with a plus
        // sign and spaces.
        QVERIFY(outcomeOf(h.auth.sendSmsCode(QStringLiteral("１３９ 0000-2222"))).ok());
        QCOMPARE(h.lastBody(QStringLiteral("/auth/sms/send")).value(QStringLiteral("phone")).toString(),
                 QStringLiteral("13900002222"));
        const QString code = h.smsCode(QStringLiteral("13900002222"));

        // Picks a code that is certain to be wrong: "000000", or "111111" in the case where the
        // service happened to send "000000".
        const auto wrong =
            outcomeOf(h.auth.signInWithSms(QStringLiteral("139-0000-2222"), code == u"000000" ? "111111" : "000000"));
        QCOMPARE(wrong.message, QStringLiteral("验证码错误或已过期"));
        // This number has the right length of eleven digits, so it is refused for its prefix 129
        // and not for its length.
        QCOMPARE(outcomeOf(h.auth.sendSmsCode(QStringLiteral("12900002222"))).message,
                 QStringLiteral("请输入正确的手机号"));

        // The same code still works after the wrong attempt above, so one mistake does not use it
        // up. The spaces around it are trimmed before sending, as the check of the sent body
        // shows.
        const auto signedIn = outcomeOf(h.auth.signInWithSms(QStringLiteral("+ 139 0000 2222"), u' ' + code + u' '));
        QVERIFY(signedIn.ok());
        QCOMPARE(signedIn.value->phone, QStringLiteral("13900002222"));
        QVERIFY(!signedIn.value->needsPhoneBinding());
        const QJsonObject sent = h.lastBody(QStringLiteral("/auth/sms/login"));
        QCOMPARE(sent.value(QStringLiteral("phone")).toString(), QStringLiteral("13900002222"));
        QCOMPARE(sent.value(QStringLiteral("code")).toString(), code);
        // Sending codes and the refused sign-in emit nothing; the one event belongs to the
        // successful sign-in.
        QCOMPARE(h.events.size(), 1);
    }

    // The local service answers that there is no such endpoint. The test therefore covers what the
    // client does on its side: it passes the carrier's token on unchanged and hands back the
    // service's message.
    void oneclickSignInReportsTheServiceRefusal()
    {
        AuthHarness h;
        const auto result = outcomeOf(h.auth.signInWithOneclick(QStringLiteral("carrier-token")));
        QCOMPARE(result.message, QStringLiteral("接口不存在"));
        QCOMPARE(h.lastBody(QStringLiteral("/auth/oneclick/login")).value(QStringLiteral("token")).toString(),
                 QStringLiteral("carrier-token"));
    }

    void signedOperationsNeedASession()
    {
        AuthHarness h;
        QCOMPARE(outcomeOf(h.auth.bindPhone(QStringLiteral("13800001111"), QStringLiteral("123456"))).message,
                 QStringLiteral("未登录"));
        QCOMPARE(outcomeOf(h.auth.updateDisplayName(QStringLiteral("x"))).message, QStringLiteral("未登录"));
        QCOMPARE(outcomeOf(h.auth.deleteAccount()).message, QStringLiteral("未登录"));
        // Asks for the requests to every path. An empty list proves that the client refuses these
        // calls by itself, before anything is sent.
        QVERIFY(h.fixture.service().requests().isEmpty());
    }

    void bindingAPhoneReplacesTheSession()
    {
        // Starts from an e-mail account, since that is one still waiting for a phone. Binding
        // keeps the account's id but brings a new access token and a new refresh token, and the
        // store has to follow both.
        AuthHarness h;
        const AuthUser pending =
            *outcomeOf(h.auth.signUp(QStringLiteral("a@b.c"), QStringLiteral("secret-1"), std::nullopt)).value;
        // Both old tokens are read before binding, because afterwards neither the client nor the
        // store still has them.
        const QString oldToken = *h.auth.token();
        const QString oldRefresh = h.store.values.value(kRefreshKey);
        const QString phone = QStringLiteral("13700003333");
        QVERIFY(outcomeOf(h.auth.sendSmsCode(phone)).ok());

        const auto bound = outcomeOf(h.auth.bindPhone(phone, h.smsCode(phone)));
        QVERIFY(bound.ok());
        QCOMPARE(bound.value->id, pending.id);
        QVERIFY(!bound.value->needsPhoneBinding());
        QVERIFY(*h.auth.token() != oldToken);
        QCOMPARE(h.store.values.value(kTokenKey), *h.auth.token());
        QVERIFY(h.store.values.value(kRefreshKey) != oldRefresh);
        QCOMPARE(h.storedUser().value(QStringLiteral("phone")).toString(), phone);
        // One event for the sign-up and one for the binding. Requesting the code in between emits
        // nothing.
        QCOMPARE(h.events.size(), 2);
        QCOMPARE(h.events.last(), bound.value);
    }

    void aSessionReplyWithoutRefreshTokenKeepsTheStoredOne()
    {
        AuthHarness h;
        const AuthUser user = signInByPhone(h);
        const QString refresh = h.store.values.value(kRefreshKey);
        // The reply reuses the signed-in user's id, so it stays the same account, and it names no
        // refresh token. Overwriting the stored one with nothing would leave the client unable to
        // refresh later.
        h.inject(QStringLiteral("/auth/phone/bind"), 1, InjectedFault::reply(200, sessionBody("fresh-token", user.id)));
        // Any code will do here, because the prepared reply is given instead of the service
        // checking it.
        QVERIFY(outcomeOf(h.auth.bindPhone(QStringLiteral("13800000000"), QStringLiteral("123456"))).ok());
        QCOMPARE(h.auth.token(), QStringLiteral("fresh-token"));
        QCOMPARE(h.store.values.value(kTokenKey), QStringLiteral("fresh-token"));
        QCOMPARE(h.store.values.value(kRefreshKey), refresh);
        // The sign-in made the first three writes (token, user, refresh token), so mid(3) leaves
        // just those made by the binding.
        QVERIFY(!h.store.calls(QStringLiteral("write")).mid(3).contains(kRefreshKey));
    }

    void changingThePhoneNeedsBothCodes()
    {
        AuthHarness h;
        const QString oldPhone = QStringLiteral("13600001111");
        const QString newPhone = QStringLiteral("13600002222");
        const AuthUser user = signInByPhone(h, oldPhone);
        // Puts two minutes on the service's clock between the code used to sign in and the next
        // one for the same number. The time is worked out on each call, so this clock keeps
        // running.
        h.fixture.service().setClock([] { return QDateTime::currentDateTimeUtc().addSecs(120); });
        QVERIFY(outcomeOf(h.auth.sendSmsCode(oldPhone)).ok());
        QVERIFY(outcomeOf(h.auth.sendSmsCode(newPhone)).ok());
        const QString oldCode = h.smsCode(oldPhone);
        const QString newCode = h.smsCode(newPhone);

        // The new number's code is right and the old one's is wrong, so the message must name the
        // old number and the account must keep it.
        const auto wrongOld =
            outcomeOf(h.auth.changePhone(oldCode == u"000000" ? "111111" : "000000", newPhone, newCode));
        QCOMPARE(wrongOld.message, QStringLiteral("原手机号验证码错误或已过期"));
        QCOMPARE(h.auth.currentUser()->phone, oldPhone);

        // Both codes are used again after the failed attempt, so a refusal must not use up either
        // of them. The space before the old code and those inside the new number are removed
        // before sending.
        const auto changed = outcomeOf(h.auth.changePhone(u' ' + oldCode, QStringLiteral("136 0000 2222"), newCode));
        QVERIFY(changed.ok());
        QCOMPARE(changed.value->id, user.id);
        QCOMPARE(h.auth.currentUser()->phone, newPhone);
        const QJsonObject sent = h.lastBody(QStringLiteral("/auth/phone/change"));
        QCOMPARE(sent.value(QStringLiteral("oldCode")).toString(), oldCode);
        QCOMPARE(sent.value(QStringLiteral("newPhone")).toString(), newPhone);
    }

    void bindingAnEmailUpdatesOnlyTheUser()
    {
        AuthHarness h;
        signInByPhone(h);
        const QString token = *h.auth.token();
        h.store.log.clear();
        // The password is six spaces. It must arrive as typed, while the spaces around the address
        // are dropped.
        const auto bound = outcomeOf(h.auth.bindEmail(QStringLiteral(" Me@Example.com "), QStringLiteral("      ")));
        QVERIFY(bound.ok());
        QCOMPARE(bound.value->email, QStringLiteral("me@example.com"));
        QCOMPARE(h.auth.token(), token);
        // Binding an e-mail leaves the session's tokens as they are, so only the user is written
        // again. Clearing the log beforehand keeps the sign-in's writes out of this list.
        QCOMPARE(h.store.calls(QStringLiteral("write")), QStringList{kUserKey});
        const QJsonObject sent = h.lastBody(QStringLiteral("/auth/identity/bind"));
        QCOMPARE(sent.value(QStringLiteral("provider")).toString(), QStringLiteral("email"));
        QCOMPARE(sent.value(QStringLiteral("password")).toString(), QStringLiteral("      "));
        // An account takes one e-mail address; a second binding is refused with the service's
        // text.
        QCOMPARE(outcomeOf(h.auth.bindEmail(QStringLiteral("x@example.com"), QStringLiteral("secret-1"))).message,
                 QStringLiteral("账号已绑定邮箱"));
    }

    void profileChanges()
    {
        AuthHarness h;
        signInByPhone(h);
        const auto named = outcomeOf(h.auth.updateDisplayName(QStringLiteral("  小林  ")));
        QVERIFY(named.ok());
        QCOMPARE(named.value->displayName, QStringLiteral("小林"));
        QCOMPARE(h.storedUser().value(QStringLiteral("displayName")).toString(), QStringLiteral("小林"));
        // 21 characters, one past the limit of 20. The refusal must leave the earlier name in
        // place.
        QCOMPARE(outcomeOf(h.auth.updateDisplayName(QString(21, u'名'))).message,
                 QStringLiteral("昵称需为 1-20 个字符"));
        QCOMPARE(h.auth.currentUser()->displayName, QStringLiteral("小林"));

        QCOMPARE(outcomeOf(h.auth.updateAvatar(QStringLiteral(" sun "))).value->avatar, QStringLiteral("sun"));
        // Passing no avatar means clearing it. It is sent as an empty text and not left out of the
        // body, and the returned user then has no avatar.
        const auto cleared = outcomeOf(h.auth.updateAvatar(std::nullopt));
        QVERIFY(cleared.ok());
        QCOMPARE(h.lastBody(QStringLiteral("/me/profile")), (QJsonObject{{QStringLiteral("avatar"), QString()}}));
        QVERIFY(!cleared.value->avatar);
        // Sign-in, new name, avatar set and avatar cleared make four. The refused name adds none.
        QCOMPARE(h.events.size(), 4);
    }

    void avatarUpload()
    {
        AuthHarness h;
        signInByPhone(h);
        // The eight bytes of the PNG signature followed by 1000 bytes of filler, which is enough
        // for this upload to be accepted.
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        png.append(QByteArray(1000, 'p'));
        // The file name holds Chinese characters, a space and double quotes, none of which may
        // break the header of the multipart body.
        const auto uploaded = outcomeOf(h.auth.uploadAvatar(png, QStringLiteral("头像 \"1\".png")));
        QVERIFY(uploaded.ok());
        QVERIFY(uploaded.value->avatarUrl.value_or(QString()).startsWith(h.fixture.baseUrl() + "/avatar?id="));
        // Cuts the base address off the avatar's URL, since the fixture takes a path, and checks
        // that the service gives back the same bytes.
        QCOMPARE(h.fixture.get(uploaded.value->avatarUrl->mid(h.fixture.baseUrl().size())).body, png);
        // One file part with the bytes; the bearer token on the request.
        const RecordedRequest sent = h.requests(QStringLiteral("/me/avatar")).last();
        QCOMPARE(sent.authorization, "Bearer " + h.auth.token()->toUtf8());
        QVERIFY(sent.body.contains("name=\"file\""));
        QVERIFY(sent.body.contains("Content-Type: application/octet-stream"));

        // 2097153 bytes, one more than 2 MB allows.
        QCOMPARE(outcomeOf(h.auth.uploadAvatar(QByteArray(2 * 1024 * 1024 + 1, 'x'), QStringLiteral("a.png"))).message,
                 QStringLiteral("图片不能超过 2MB"));
        QCOMPARE(outcomeOf(h.auth.uploadAvatar(QByteArray("text"), QStringLiteral("a.txt"))).message,
                 QStringLiteral("请上传 PNG、JPEG、GIF 或 WebP 图片"));

        // Uploads have timeouts of their own, apart from setRequestTimeout(). Both are set far
        // below the 3 s delay so that the upload gives up first.
        h.auth.setUploadTimeouts(300ms, 300ms);
        h.inject(QStringLiteral("/me/avatar"), 1, InjectedFault::delayed(3s));
        QCOMPARE(outcomeOf(h.auth.uploadAvatar(png, QStringLiteral("a.png"))).message, kNetworkFailed);
    }

    void signOutEndsTheSessionHereAndThere()
    {
        AuthHarness h;
        signInByPhone(h);
        // The token, refresh token and epoch are read first, because signing out clears the tokens
        // and raises the epoch.
        const QString token = *h.auth.token();
        const QString refresh = h.store.values.value(kRefreshKey);
        const int epoch = h.auth.sessionEpoch();
        QVERIFY(outcomeOf(h.auth.signOut()).ok());

        const RecordedRequest sent = h.requests(QStringLiteral("/auth/logout")).last();
        QCOMPARE(sent.authorization, "Bearer " + token.toUtf8());
        // The refresh token has to travel in the body so that the service can end it too, which
        // the direct refresh request at the end confirms.
        QCOMPARE(QJsonDocument::fromJson(sent.body).object().value(QStringLiteral("refreshToken")).toString(), refresh);
        QVERIFY(!h.auth.currentUser() && !h.auth.token());
        QVERIFY(h.store.values.isEmpty());
        QCOMPARE(h.auth.sessionEpoch(), epoch + 1);
        QCOMPARE(h.events.last(), std::nullopt);
        // The service no longer honours the old refresh token.
        QCOMPARE(h.fixture.post(QStringLiteral("/auth/token/refresh"), QJsonObject{{"refreshToken", refresh}}).status,
                 401);
    }

    // Signing out has to work whatever happens to the request: no answer, a late answer or a
    // refusal. Otherwise a user without a connection could not leave the account on this device.
    void signOutSucceedsOffline_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("dropped") << static_cast<int>(InjectedFault::Kind::Drop);
        QTest::addRow("too slow") << static_cast<int>(InjectedFault::Kind::Delay);
        QTest::addRow("refused 401") << static_cast<int>(InjectedFault::Kind::Reply);
    }
    void signOutSucceedsOffline()
    {
        QFETCH(int, kind);
        AuthHarness h;
        signInByPhone(h);
        h.auth.setRequestTimeout(300ms);
        const auto fault = static_cast<InjectedFault::Kind>(kind);
        // Two faults, so that a resend after a dropped connection is dropped as well.
        h.inject(QStringLiteral("/auth/logout"), 2,
                 fault == InjectedFault::Kind::Drop    ? InjectedFault::drop()
                 : fault == InjectedFault::Kind::Delay ? InjectedFault::delayed(3s)
                                                       : InjectedFault::reply(401));
        QVERIFY(outcomeOf(h.auth.signOut()).ok());
        QVERIFY(!h.auth.currentUser() && !h.auth.token());
        QVERIFY(h.store.values.isEmpty());
        QCOMPARE(h.events.last(), std::nullopt);
        // A 401 normally leads to a token refresh. Signing out must not do that, since the session
        // is being given up anyway.
        QVERIFY(h.requests(QStringLiteral("/auth/token/refresh")).isEmpty());
    }

    void signOutWithoutATokenSendsNothing()
    {
        AuthHarness h;
        QVERIFY(outcomeOf(h.auth.signOut()).ok());
        QVERIFY(h.requests(QStringLiteral("/auth/logout")).isEmpty());
        // The change to "no user" is emitted even though nobody was signed in, so a listener hears
        // the result of every sign-out.
        QCOMPARE(h.events, QList<std::optional<AuthUser>>{std::nullopt});
    }

    void deletingTheAccount()
    {
        AuthHarness h;
        const AuthUser user = signInByPhone(h);
        // The first attempt fails on the service, so the account still exists and the client has
        // to keep its user and stored token. Only one fault is queued, so the second attempt
        // reaches the real service.
        h.inject(QStringLiteral("/auth/account/delete"), 1,
                 InjectedFault::reply(500, R"({"error":"服务暂时不可用，请稍后重试","code":"storage_failed"})"));
        QCOMPARE(outcomeOf(h.auth.deleteAccount()).message, QStringLiteral("服务暂时不可用，请稍后重试"));
        QCOMPARE(h.auth.currentUser(), user);
        QVERIFY(h.store.values.contains(kTokenKey));

        QVERIFY(outcomeOf(h.auth.deleteAccount()).ok());
        // The request has no body.
        QVERIFY(h.requests(QStringLiteral("/auth/account/delete")).last().body.isEmpty());
        QVERIFY(!h.auth.currentUser() && !h.auth.token());
        QVERIFY(h.store.values.isEmpty());
        QCOMPARE(h.events.last(), std::nullopt);
        // A new sign-in with the same phone opens a new account.
        QVERIFY(signInByPhone(h).id != user.id);
    }

    void accountStatusOfAnActiveAccount()
    {
        AuthHarness h;
        signInByPhone(h);
        // Waited on directly and not through outcomeOf(), because this call reports its problems
        // as an empty result instead of a failure.
        auto status = QCoro::waitFor(h.auth.fetchAccountStatus());
        QVERIFY(status);
        QVERIFY(!status->hasTrashSetting);
        QVERIFY(status->wishPlanEnabled);
        QCOMPARE(h.requests(QStringLiteral("/me/status")).last().authorization, "Bearer " + h.auth.token()->toUtf8());

        // Stores an explicit null straight on the service. The second fetch must report that a
        // setting exists but has no number of days, which is why the flag is kept apart from the
        // value.
        h.fixture.post(QStringLiteral("/me/trash-settings"), QJsonObject{{"autoCleanDays", QJsonValue()}},
                       *h.auth.token());
        status = QCoro::waitFor(h.auth.fetchAccountStatus());
        QVERIFY(status && status->hasTrashSetting && !status->trashAutoCleanDays);
    }

    // A 403 without the phone_required code is treated like the other problems: it gives no status
    // and leaves the user unmarked. In the last row, status 0 stands for a dropped connection.
    void accountStatusProblemsGiveNone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("other 403") << 403 << QByteArray(R"({"error":"禁止","code":"forbidden"})");
        QTest::addRow("500") << 500 << QByteArray(R"({"error":"x"})");
        QTest::addRow("html") << 200 << QByteArray("<html/>");
        QTest::addRow("dropped") << 0 << QByteArray();
    }
    void accountStatusProblemsGiveNone()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        AuthHarness h;
        const AuthUser user = signInByPhone(h);
        h.inject(QStringLiteral("/me/status"), 2,
                 status == 0 ? InjectedFault::drop() : InjectedFault::reply(status, body));
        QVERIFY(!QCoro::waitFor(h.auth.fetchAccountStatus()));
        QCOMPARE(h.auth.currentUser(), user);
        // The single event is the sign-in's own; a status that cannot be fetched is not announced.
        QCOMPARE(h.events.size(), 1);
    }

    void phoneRequiredMarksTheUserOnce()
    {
        AuthHarness h;
        signInByPhone(h);
        // Keys beyond the known ones stay in the stored text.
        h.store.values.insert(kUserKey, QStringLiteral(R"({"id":"%1","phone":"13900001111","status":"active","vip":3})")
                                            .arg(h.auth.currentUser()->id));
        h.store.log.clear();
        // One prepared refusal for each of the two fetches below.
        h.inject(QStringLiteral("/me/status"), 2,
                 InjectedFault::reply(403, R"({"error":"请先绑定手机号","code":"phone_required"})"));
        QVERIFY(!QCoro::waitFor(h.auth.fetchAccountStatus()));
        QVERIFY(h.auth.currentUser()->needsPhoneBinding());
        // Only the status changes in the stored text. The extra "vip" key survives, which it would
        // not if the text were written anew from the decoded user.
        QCOMPARE(h.storedUser().value(QStringLiteral("status")).toString(), QStringLiteral("pending_phone"));
        QCOMPARE(h.storedUser().value(QStringLiteral("vip")).toInt(), 3);
        QCOMPARE(h.events.size(), 2);
        QCOMPARE(h.events.last(), h.auth.currentUser());

        // The second refusal finds the user already marked, so it must cause neither a write nor
        // another event. Without this, repeated fetches would keep announcing the same user.
        h.store.log.clear();
        QVERIFY(!QCoro::waitFor(h.auth.fetchAccountStatus()));
        QVERIFY(h.store.calls(QStringLiteral("write")).isEmpty());
        QCOMPARE(h.events.size(), 2);
    }

    void phoneRequiredFromTheServiceItself()
    {
        AuthHarness h;
        // Here the refusal comes from the service and not from a prepared reply, because an
        // account opened by e-mail has no phone.
        QVERIFY(outcomeOf(h.auth.signUp(QStringLiteral("a@b.c"), QStringLiteral("secret-1"), std::nullopt)).ok());
        // Already pending: nothing to mark; the fetch gives none.
        QVERIFY(!QCoro::waitFor(h.auth.fetchAccountStatus()));
        QCOMPARE(h.events.size(), 1);
    }

    void accountStatusWithoutASessionSendsNothing()
    {
        AuthHarness h;
        QVERIFY(!QCoro::waitFor(h.auth.fetchAccountStatus()));
        QVERIFY(h.requests(QStringLiteral("/me/status")).isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// at the end, after the class.
PLINDO_TEST(TstApiAuthService)
#include "tst_api_auth_service.moc"
