/*
 * Checks how phone numbers, account users, account status and auth errors are read and shown,
 * using fixed inputs with no service or timers. Each table-driven test is a pair: the _data slot
 * fills the rows, and Qt Test then calls the slot of the same name once per row. JSON text is
 * parsed to an object, handed to the type's fromJson, and the fields, the label or the thrown
 * exception are compared. The tests share no state, so their order doesn't matter.
 */
#include "auth/account_status.h"
#include "auth/auth_exception.h"
#include "auth/auth_user.h"
#include "auth/phone_number.h"
#include "test_registry.h"
#include "utils/app_exception.h"
#include "utils/error_text.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Text that doesn't parse gives a null document and so an empty object: a typo in a literal shows
// up as missing keys, not as a parse error.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class TstAuthTypes : public QObject {
    Q_OBJECT
private slots:
    // The two results are checked apart because a refused number still has a normalized form.
    void phoneNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("valid");
        QTest::addRow("plain") << "13800138000"
                               << "13800138000" << true;
        QTest::addRow("full-width with space and dash") << "１３８ ００１３-８０００"
                                                        << "13800138000" << true;
        // The prefix digits are kept, not stripped: 2 + 11 gives 13 digits, so the number is
        // refused.
        QTest::addRow("country prefix") << "+86 138 0013 8000"
                                        << "8613800138000" << false;
        // Has the right length of 11, so only the second digit can make it fail.
        QTest::addRow("starts with 12") << "12800138000"
                                        << "12800138000" << false;
        QTest::addRow("ten digits") << "1380013800"
                                    << "1380013800" << false;
        // The Arabic-Indic digits are digits to Unicode too, so a general digit test would wrongly
        // keep them.
        QTest::addRow("other scripts dropped") << "١٣٨abc"
                                               << "" << false;
        QTest::addRow("empty") << ""
                               << "" << false;
    }
    void phoneNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, normalized);
        QFETCH(bool, valid);
        QCOMPARE(normalizePhone(typed), normalized);
        // Takes the typed text, not the normalized one, so the check has to cope with full-width
        // digits and separators itself.
        QCOMPARE(isValidPhone(typed), valid);
    }

    void userReadsTextsAndNulls()
    {
        const AuthUser user = AuthUser::fromJson(
            json(R"({"id":"u1","email":null,"phone":"13800138000","displayName":"小林","avatar":"sun","extra":5})"));
        QCOMPARE(user.id, QStringLiteral("u1"));
        QVERIFY(!user.email);
        QCOMPARE(user.phone, QStringLiteral("13800138000"));
        QCOMPARE(user.avatar, QStringLiteral("sun"));
        QVERIFY(!user.avatarUrl && !user.status);
        QVERIFY(!user.needsPhoneBinding());

        const QJsonObject written = user.toJson();
        // Five known keys were read and two were absent; seven written means absent values are
        // written as well, while "extra" is dropped.
        QCOMPARE(written.size(), 7);
        QVERIFY(written.value(QStringLiteral("email")).isNull() && written.contains(QStringLiteral("email")));
        // A missing key would read as undefined, for which isNull() is false, so this also proves
        // that the key is there.
        QVERIFY(written.value(QStringLiteral("status")).isNull());
        QCOMPARE(AuthUser::fromJson(written), user);
        QVERIFY(AuthUser::fromJson(json(R"({"id":"u","status":"pending_phone"})")).needsPhoneBinding());
    }

    void unreadableUsers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("no id") << QByteArray(R"({"email":"a@b.c"})");
        QTest::addRow("numeric id") << QByteArray(R"({"id":5})");
        // Null is fine for the e-mail but not for the id, which a user can't do without.
        QTest::addRow("null id") << QByteArray(R"({"id":null})");
        // A number isn't turned into text; a wrong type in an optional field refuses the whole
        // user.
        QTest::addRow("numeric phone") << QByteArray(R"({"id":"u","phone":13800138000})");
        QTest::addRow("status object") << QByteArray(R"({"id":"u","status":{}})");
    }
    void unreadableUsers()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(FormatException, AuthUser::fromJson(QJsonDocument::fromJson(text).object()));
    }

    void labels_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("label");
        QTest::addRow("nickname trimmed")
            << QByteArray(R"({"id":"u","displayName":" 小林 ","email":"a@b.c"})") << "小林";
        QTest::addRow("blank nickname, e-mail")
            << QByteArray(R"({"id":"u","displayName":"  ","email":"a@b.c"})") << "a@b.c";
        // The order is nickname, e-mail, phone, then a fixed word; an empty text is passed over
        // just like a missing one.
        QTest::addRow("blank nickname, no e-mail, phone")
            << QByteArray(R"({"id":"u","displayName":"   ","email":"","phone":"13800138000"})") << "13800138000";
        QTest::addRow("nothing") << QByteArray(R"({"id":"u","phone":""})") << "账号";
    }
    void labels()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, label);
        QCOMPARE(AuthUser::fromJson(QJsonDocument::fromJson(text).object()).label(), label);
    }

    void accountStatus_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("hasTrashSetting");
        QTest::addColumn<int>("days"); // -1: none
        QTest::addColumn<bool>("wishPlan");
        // A null value still counts as a setting, unlike an absent key in the next row.
        QTest::addRow("null days") << QByteArray(R"({"trashAutoCleanDays":null})") << true << -1 << false;
        QTest::addRow("absent days") << QByteArray(R"({"wishPlan":{"enabled":true}})") << false << -1 << true;
        // Cut towards zero; rounding would give 31.
        QTest::addRow("fraction cut") << QByteArray(R"({"trashAutoCleanDays":30.9})") << true << 30 << false;
        // Converting a double beyond the int range is undefined in C++, so the value must be
        // limited first.
        QTest::addRow("huge number held") << QByteArray(R"({"trashAutoCleanDays":1e300})") << true << INT_MAX << false;
        QTest::addRow("text days") << QByteArray(R"({"trashAutoCleanDays":"30"})") << true << -1 << false;
        QTest::addRow("enabled as text") << QByteArray(R"({"wishPlan":{"enabled":"true"}})") << false << -1 << false;
        QTest::addRow("enabled as 1") << QByteArray(R"({"wishPlan":{"enabled":1}})") << false << -1 << false;
        QTest::addRow("wish plan not an object") << QByteArray(R"({"wishPlan":true})") << false << -1 << false;
    }
    void accountStatus()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, hasTrashSetting);
        QFETCH(int, days);
        QFETCH(bool, wishPlan);
        const AccountStatus status = AccountStatus::fromJson(QJsonDocument::fromJson(text).object());
        QCOMPARE(status.hasTrashSetting, hasTrashSetting);
        // The column holds a plain int, so -1 is turned back into an empty optional before
        // comparing.
        QCOMPARE(status.trashAutoCleanDays, days < 0 ? std::nullopt : std::optional<int>(days));
        QCOMPARE(status.wishPlanEnabled, wishPlan);
    }

    void friendlyErrorShowsTheOwnMessage()
    {
        QCOMPARE(friendlyError(AuthException(QStringLiteral(" 邮箱或密码错误 "))), QStringLiteral("邮箱或密码错误"));
        // The text form is the kind's name, so a status inside a message is never taken for a marker.
        QCOMPARE(QString::fromUtf8(AuthException(QStringLiteral("请求失败（401）")).what()),
                 QStringLiteral("AuthException"));
    }
};

PLINDO_TEST(TstAuthTypes)
#include "tst_auth_types.moc"
