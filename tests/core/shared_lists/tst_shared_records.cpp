/*
 * Tests how shared-list records are read from JSON and written back, and how invite codes are
 * recognised in text. JSON literals go through the parse helpers into the fromJson readers, and
 * written text goes back through the same helpers to check the round trip. Absent values fall back
 * to defaults, the wrong types tabled here throw FormatException, and an unusable date merely
 * reads as absent. The three invite functions differ in strictness: one searches free text, one
 * only tidies what was typed, and one wants a link or label that fits the kind of invite.
 */
#include "checkins/invite_code.h"
#include "models/shared_list.h"
#include "test_registry.h"
#include "utils/app_exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Text that is not valid JSON, or whose top level is not an object, gives an empty object and no
// error, so a typo in a literal shows up as a record full of defaults.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QJsonObject parse(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

} // namespace

// Qt Test finds the private slots through the meta-object, hence the moc include at the end. A
// slot ending in _data is not run as a test itself; it fills the rows for its namesake, so the two
// must be renamed together.
class TstSharedRecords : public QObject {
    Q_OBJECT
private slots:
    void memberDefaults()
    {
        const SharedMember m = SharedMember::fromJson({});
        QCOMPARE(m.userId, QString());
        QCOMPARE(m.name, QStringLiteral("成员"));
        QCOMPARE(m.role, QStringLiteral("member"));
        QVERIFY(!m.avatar && !m.avatarUrl);
    }

    void listReadingRules()
    {
        // Three lenient cases at once: 12.9 is cut to 12, not rounded to 13; the entry 5 is no
        // object and is skipped, leaving one member; a null maxMembers gives the default of 20.
        const SharedList list = SharedList::fromJson(
            parse(R"({"id":"l","seq":12.9,"role":"owner","members":[5,{"userId":"u1","name":"小王"}],"maxMembers":null})"));
        QCOMPARE(list.seq, 12);
        QCOMPARE(list.maxMembers, 20);
        QCOMPARE(list.members.size(), 1);
        QVERIFY(list.isOwner());
        QCOMPARE(list.memberById(QStringLiteral("u1"))->name, QStringLiteral("小王"));
        QVERIFY(!list.memberById(std::nullopt));
        QVERIFY(!list.memberById(QStringLiteral("u2")));

        // The copy moves seenSeq from 3 to 9, level with seq, and its unseen comes out false
        // although the source said true.
        const SharedList seen = SharedList::fromJson(parse(R"({"seq":9,"seenSeq":3,"unseen":true})")).copyWith(9);
        QCOMPARE(seen.seenSeq, 9);
        QVERIFY(!seen.unseen);
        QCOMPARE(seen.seq, 9);
    }

    void wrongTypeFailsTheWholeRecord_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::addRow("seq as text") << "list" << R"({"seq":"12"})";
        QTest::addRow("title as number") << "list" << R"({"title":5})";
        QTest::addRow("members not a list") << "list" << R"({"members":{}})";
        // A bad field inside a member fails the whole list, unlike a member entry that is no
        // object at all, which is skipped.
        QTest::addRow("member name as number") << "list" << R"({"members":[{"name":1}]})";
        QTest::addRow("unseen as text") << "list" << R"({"unseen":"yes"})";
        QTest::addRow("task version as text") << "task" << R"({"version":"2"})";
        QTest::addRow("task deleted as number") << "task" << R"({"deleted":1})";
        QTest::addRow("tick done as text") << "tick" << R"({"taskId":"t","done":"true"})";
        QTest::addRow("invite code as number") << "invite" << R"({"code":5})";
    }
    void wrongTypeFailsTheWholeRecord()
    {
        QFETCH(QString, record);
        QFETCH(QString, json);
        const QJsonObject object = parse(json);
        bool threw = false;
        // Only FormatException counts as a refusal. Any record name other than list, task or tick
        // goes to SharedInvite, so rows for a further record type need their own branch here.
        try {
            if (record == u"list")
                SharedList::fromJson(object);
            else if (record == u"task")
                SharedTask::fromJson(object);
            else if (record == u"tick")
                SharedPendingDone::fromJson(object);
            else
                SharedInvite::fromJson(object);
        } catch (const FormatException&) {
            threw = true;
        }
        QVERIFY(threw);
    }

    void taskDatesAreInstantsWrittenInUtc()
    {
        const SharedTask task =
            SharedTask::fromJson(parse(R"({"id":"t","doneAt":"2024-05-01T10:00:00Z","createdAt":"","dueDay":"2024-05-03"})"));
        QCOMPARE(task.version, 1);
        QVERIFY(!task.createdAt);
        QVERIFY(task.doneAt && !task.doneAt->isUtc());
        // 10:00 UTC plus eight hours is 18, so this holds only when the process runs in a zone
        // eight hours ahead of UTC.
        QCOMPARE(task.doneAt->hour(), 18); // Asia/Shanghai
        QCOMPARE(task.due(), QDate(2024, 5, 3));
        const QJsonObject written = parse(task.toJson());
        QCOMPARE(written[u"doneAt"].toString(), QStringLiteral("2024-05-01T10:00:00.000Z"));
        // A missing key would read as undefined, for which isNull is false, so these two checks
        // need the keys to be present with an explicit null.
        QVERIFY(written[u"createdAt"].isNull());
        QVERIFY(written[u"note"].isNull());
        QCOMPARE(SharedTask::fromJson(written).doneAt, task.doneAt);

        QVERIFY(!SharedTask::fromJson(parse(R"({"doneAt":"yesterday"})")).doneAt);
        // A number is no error for a date, though it is one for a title: the date just reads as
        // absent. The same goes for a day that is not in the calendar, such as 30 February.
        QVERIFY(!SharedTask::fromJson(parse(R"({"doneAt":12})")).doneAt);
        QVERIFY(!SharedTask::fromJson(parse(R"({"dueDay":"2024-02-30"})")).due());
    }

    void keysAreWrittenInOrder()
    {
        SharedList list;
        list.members.append(SharedMember());
        // Compared as raw text because QJsonObject keeps its keys sorted, so a parsed object could
        // not show the order written.
        QVERIFY(list.toJson().startsWith(
            QStringLiteral(R"({"id":"","title":"","ownerId":"","role":null,"inviteCode":"","seq":0,"seenSeq":0,)")));
        QVERIFY(list.toJson().endsWith(
            QStringLiteral(R"("members":[{"userId":"","name":"成员","avatar":null,"avatarUrl":null,"role":"member"}]})")));
        QVERIFY(SharedTask().toJson().startsWith(QStringLiteral(R"({"id":"","listId":"","title":"","note":null,)")));

        // Quotes, control characters and a lone surrogate read back as the same text.
        SharedTask odd;
        // A lone surrogate has no UTF-8 form and would be lost in parse, so it survives only if
        // toJson writes it as an escape.
        odd.title = QStringLiteral("\"引号\"\n\t\\") + QChar(0x01) + QChar(0xD800) + QStringLiteral("😀");
        QCOMPARE(SharedTask::fromJson(parse(odd.toJson())).title, odd.title);
    }

    void copyWithDoneState()
    {
        SharedTask task;
        task.doneAt = DateTime::local(QDate(2024, 5, 1), QTime(9, 0));
        task.doneBy = QStringLiteral("a");
        // The clearing flag wins over the new values passed beside it: both doneAt and doneBy end
        // up empty.
        const SharedTask cleared = task.copyWith(DateTime::local(QDate(2024, 5, 2)), QStringLiteral("b"), true);
        QVERIFY(!cleared.doneAt && !cleared.doneBy);
        // An argument left out keeps the old value, so doneBy stays "a" while the day moves from 1
        // to 2.
        const SharedTask kept = task.copyWith(DateTime::local(QDate(2024, 5, 2)));
        QCOMPARE(kept.doneBy, QStringLiteral("a"));
        QCOMPARE(kept.doneAt->day(), 2);
    }

    void inviteCodeIn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code"); // empty: none
        QTest::addRow("lower case after words") << "快来加入 abcd2345 吧" << "ABCD2345";
        // A run of nine is not cut down to its first eight; only whole runs of eight or twelve
        // count.
        QTest::addRow("nine characters") << "ABCDEFGHJ" << "";
        QTest::addRow("contains the digit 1") << "ABCD1234" << "";
        QTest::addRow("letter I is not in the alphabet") << "ABCDEFGI" << "";
        // 0 is no code character, as the WXYZ7890 row shows, yet it still spoils the eight valid
        // ones that follow it.
        QTest::addRow("glued to a digit") << "0ABCD2345" << "";
        QTest::addRow("after a colon") << "邀请码：WXYZ7890" << "";
        QTest::addRow("valid after colon") << "邀请码：WXYZ6789" << "WXYZ6789";
        QTest::addRow("first of two") << "PQRS2345 then TUVW6789" << "PQRS2345";
        QTest::addRow("twelve characters") << "快来加入 abcd2345efgh 吧" << "ABCD2345EFGH";
        QTest::addRow("ten characters") << "ABCD2345EF" << "";
        QTest::addRow("thirteen characters") << "ABCD2345EFGHJ" << "";
        QTest::addRow("empty") << "" << "";
    }
    void inviteCodeIn()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        // The leading :: is needed because the slot of the same name hides the free function. An
        // absent result is compared as empty text.
        QCOMPARE(::inviteCodeIn(text).value_or(QString()), code);
    }

    // The field holds only a code: every white space inside it falls away, however the groups fall; what is
    // not a code stays one the service refuses.
    void typedInviteCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addRow("groups of four") << "X9RY KHN9 2X3Y" << "X9RYKHN92X3Y";
        QTest::addRow("letter-spaced, lower case") << " x 9 r y k h n 9 2 x 3 y " << "X9RYKHN92X3Y";
        QTest::addRow("two groups of six") << "X9RYKH N92X3Y" << "X9RYKHN92X3Y";
        QTest::addRow("eight in two groups") << "abcd 2345" << "ABCD2345";
        QTest::addRow("eight letter-spaced, last group short") << "ABC D23 45" << "ABCD2345";
        QTest::addRow("full-width and double spaces") << "X9RY\u3000KHN9  2X3Y" << "X9RYKHN92X3Y";
        QTest::addRow("plain code") << "  abcd2345 " << "ABCD2345";
        QTest::addRow("uneven groups") << "5T8S YQYCGB27" << "5T8SYQYCGB27";
        QTest::addRow("uneven gaps, tab and new line") << "X9R  YKHN9\t2X3\nY" << "X9RYKHN92X3Y";
        // Length and alphabet are not checked here: ten characters go through, where inviteCodeIn
        // finds no code.
        QTest::addRow("ten characters") << "ABCD 2345 EF" << "ABCD2345EF";
        QTest::addRow("digit one inside") << "ABCD 1234" << "ABCD1234";
        // Only white space is dropped; the comma stays and the letters are upper-cased.
        QTest::addRow("not a code at all") << "hello, world" << "HELLO,WORLD";
        QTest::addRow("blank") << "   " << "";
    }
    void typedInviteCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(::typedInviteCode(typed), sent);
    }

    void inviteCodeFromInviteText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("code");
        const QString message = QStringLiteral("我在「Plindo」建了共享清单「家里」，一起记待办吧。\n已装 App 的话，点这个链接直接加入：\n"
                                               "tavrel://shared?code=abcd2345\n（链接打不开就手动来）");
        QTest::addRow("shared link in lower case") << message << true << "ABCD2345";
        // The same message with the other kind gives nothing, so a shared-list link is never taken
        // for a check-in.
        QTest::addRow("shared link read as check-in") << message << false << "";
        QTest::addRow("check-in link") << "Tavrel://CheckIn?code=mnpq6789" << false << "MNPQ6789";
        QTest::addRow("labelled with full-width colon") << "共享清单「家」邀请码：RSTU2345" << true << "RSTU2345";
        QTest::addRow("labelled with spaces") << "一起打卡！邀请码 : \tRSTU2345" << false << "RSTU2345";
        // The label alone does not tell which kind of invite it is; the text must also name the
        // feature, as the two rows above do.
        QTest::addRow("labelled without the feature word") << "邀请码：RSTU2345" << true << "";
        // The feature word without a label or link is not enough, even before a well-formed code.
        QTest::addRow("bare code") << "共享清单 RSTU2345" << true << "";
        QTest::addRow("link code too long") << "tavrel://shared?code=ABCD23456" << true << "";
        QTest::addRow("twelve-character link") << "tavrel://shared?code=abcd2345efgh" << true << "ABCD2345EFGH";
        QTest::addRow("twelve-character label") << "一起打卡！邀请码：MNPQ6789RSTU" << false << "MNPQ6789RSTU";
        QTest::addRow("link code of eleven") << "tavrel://checkin?code=MNPQ6789RST" << false << "";
        QTest::addRow("none") << "" << true << "";
    }
    void inviteCodeFromInviteText()
    {
        QFETCH(QString, text);
        QFETCH(bool, shared);
        QFETCH(QString, code);
        QCOMPARE(::inviteCodeFromInviteText(text, shared ? InviteKind::shared : InviteKind::checkin).value_or(QString()),
                 code);
        QVERIFY(!::inviteCodeFromInviteText(std::nullopt, InviteKind::shared));
    }
};

PLINDO_TEST(TstSharedRecords)
#include "tst_shared_records.moc"
