/*
 * Checks the shared list API from the view of several accounts: membership and ownership, limits,
 * input errors, task versions and incremental pulls. A rig per test holds a fresh service with two
 * accounts, and its helpers post JSON under the token of whichever account is passed in. Changes
 * to tasks move a list's seq forward, and a pull from a known seq reports what came after it. Many
 * tests therefore read the seq, make a change and compare. Codes in error replies are compared as
 * well as statuses, because one status can stand for several refusals.
 */
#include "fakes/local_service_fixture.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

namespace {

using Account = LocalServiceFixture::Account;
using Http = LocalServiceFixture::HttpResult;

// Lets tests write a body as key and value pairs in place. A key given twice keeps the later
// value, as insert replaces.
QJsonObject bodySharedApi(std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    QJsonObject out;
    for (const auto& [key, value] : members)
        out.insert(key, value);
    return out;
}

// Two or more accounts around one list.
struct SharedRig {
    // Must stay the first member: members are initialised in the order of declaration, and both
    // accounts below are registered through the fixture.
    LocalServiceFixture fixture;
    Account owner = fixture.registerAccount();
    Account member = fixture.registerAccount();

    // The token of who decides on whose behalf the service acts, so a test changes person by
    // passing another account.
    Http call(const QString& path, const QJsonObject& json, const Account& who)
    {
        return fixture.post(path, json, who.token);
    }
    // Gives the list from the reply, or an empty object when the reply has none, as after a
    // refusal. The limit test uses isEmpty on it as its success check.
    QJsonObject createList(const Account& who, const QString& title = QStringLiteral("家里"))
    {
        return call(QStringLiteral("/shared/create"), bodySharedApi({{"title", title}}), who).json[u"list"].toObject();
    }
    QJsonObject join(const Account& who, const QString& code)
    {
        return call(QStringLiteral("/shared/join"), bodySharedApi({{"inviteCode", code}}), who).json[u"list"].toObject();
    }
    // A list of the owner that the member has joined.
    QString sharedList()
    {
        const QJsonObject list = createList(owner);
        join(member, list[u"inviteCode"].toString());
        return list[u"id"].toString();
    }
    // The caller picks the task's id, which is what makes a repeated create recognisable. The
    // three basic members are inserted last, so they win over members of the same name in extra.
    Http addTask(const Account& who, const QString& listId, const QString& id,
                 const QString& title = QStringLiteral("买牛奶"), QJsonObject extra = {})
    {
        extra.insert(QStringLiteral("id"), id);
        extra.insert(QStringLiteral("listId"), listId);
        extra.insert(QStringLiteral("title"), title);
        return call(QStringLiteral("/shared/task/create"), extra, who);
    }
    // since is the seq the caller already has; 0 asks for the whole list.
    Http pull(const Account& who, const QString& listId, qint64 since)
    {
        return call(QStringLiteral("/shared/pull"), bodySharedApi({{"listId", listId}, {"since", since}}), who);
    }
    // Reads the seq by way of a pull as the owner, so it works only while the owner belongs to the
    // list.
    qint64 seqOf(const QString& listId)
    {
        return pull(owner, listId, 0).json[u"seq"].toInteger();
    }
};

// Keeps the order of the reply, so comparing the result checks the sorting as well as the content.
QStringList idsOf(const QJsonArray& tasks)
{
    QStringList ids;
    for (const QJsonValue& task : tasks)
        ids.append(task[u"id"].toString());
    return ids;
}

} // namespace

class TstSharedApi : public QObject {
    Q_OBJECT
private slots:
    void createdListHasOwnerAndCode()
    {
        SharedRig rig;
        // The spaces around the title are there to be trimmed by the service.
        const QJsonObject list = rig.createList(rig.owner, QStringLiteral("  周末采购  "));
        QCOMPARE(list[u"title"].toString(), QStringLiteral("周末采购"));
        QCOMPARE(list[u"role"].toString(), QStringLiteral("owner"));
        QCOMPARE(list[u"ownerId"].toString(), rig.owner.userId);
        // Twelve characters from an alphabet without I, L, O, 0 and 1.
        QVERIFY(QRegularExpression(QStringLiteral("^[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{12}$"))
                    .match(list[u"inviteCode"].toString())
                    .hasMatch());
        QCOMPARE(list[u"maxMembers"].toInt(), 20);
        // The creator counts as a member, so a new list already has one of its 20 places taken.
        QCOMPARE(list[u"members"].toArray().size(), 1);

        const Http overview = rig.fixture.get(QStringLiteral("/shared/lists"), rig.owner.token);
        QCOMPARE(overview.status, 200);
        QCOMPARE(overview.json[u"maxLists"].toInt(), 5);
        QCOMPARE(overview.json[u"lists"].toArray().size(), 1);
        // An account without lists gets an empty array and not an error; a request without a token
        // gets 401.
        QCOMPARE(rig.fixture.get(QStringLiteral("/shared/lists"), rig.member.token).json[u"lists"].toArray().size(), 0);
        QCOMPARE(rig.fixture.get(QStringLiteral("/shared/lists")).status, 401);
    }

    void joinOrderRepeatedJoinAndInvitePreview()
    {
        SharedRig rig;
        const Account third = rig.fixture.registerAccount();
        const QJsonObject created = rig.createList(rig.owner);
        const QString code = created[u"inviteCode"].toString();

        // The code is sent in lower case here and in the first join, so matching must ignore case.
        const Http preview =
            rig.fixture.get(QStringLiteral("/shared/invite?code=") + code.toLower(), rig.member.token);
        QCOMPARE(preview.status, 200);
        // Looking at an invitation must not join: the owner is still the only member.
        QCOMPARE(preview.json[u"invite"][u"memberCount"].toInt(), 1);
        QCOMPARE(preview.json[u"invite"][u"alreadyMember"].toBool(), false);

        rig.join(rig.member, code.toLower());
        rig.join(third, code);
        // A join repeated after a lost reply answers the list without joining twice.
        const QJsonObject again = rig.join(rig.member, code);
        const QJsonArray members = again[u"members"].toArray();
        // Members come in the order they joined, owner first, and the repeated join neither adds a
        // fourth nor moves the second to the end.
        QCOMPARE(members.size(), 3);
        QCOMPARE(members[0][u"userId"].toString(), rig.owner.userId);
        QCOMPARE(members[0][u"role"].toString(), QStringLiteral("owner"));
        QCOMPARE(members[1][u"userId"].toString(), rig.member.userId);
        QCOMPARE(members[2][u"userId"].toString(), third.userId);
        // The role in a list object is that of the account asking, here the member who joined
        // twice.
        QCOMPARE(again[u"role"].toString(), QStringLiteral("member"));
        QCOMPARE(rig.fixture.get(QStringLiteral("/shared/invite?code=") + code, rig.member.token)
                     .json[u"invite"][u"alreadyMember"]
                     .toBool(),
                 true);

        // Eight characters, so it can't equal a real code of twelve.
        const Http unknown = rig.call(QStringLiteral("/shared/join"), bodySharedApi({{"inviteCode", "ZZZZZZZZ"}}), third);
        QCOMPARE(unknown.status, 404);
        QCOMPARE(unknown.json[u"code"].toString(), QStringLiteral("invalid_invite"));
    }

    void listAndMemberLimits()
    {
        SharedRig rig;
        // Five lists are allowed, matching maxLists in the overview; the sixth is refused with
        // 409.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!rig.createList(rig.owner, QStringLiteral("清单%1").arg(i)).isEmpty());
        const Http sixth = rig.call(QStringLiteral("/shared/create"), bodySharedApi({{"title", "第六张"}}), rig.owner);
        QCOMPARE(sixth.status, 409);
        QCOMPARE(sixth.json[u"code"].toString(), QStringLiteral("too_many_lists"));

        // The limit counts per account: the owner is full, yet the member can still create a list.
        const QString code = rig.createList(rig.member)[u"inviteCode"].toString();
        // The creator and 19 joins make 20, the value of maxMembers. Each join uses a new account,
        // as a repeated one would not add a member. The next account is the 21st.
        for (int i = 0; i < 19; ++i)
            QVERIFY(!rig.join(rig.fixture.registerAccount(), code).isEmpty());
        const Http full = rig.call(QStringLiteral("/shared/join"), bodySharedApi({{"inviteCode", code}}),
                                   rig.fixture.registerAccount());
        QCOMPARE(full.status, 409);
        QCOMPARE(full.json[u"code"].toString(), QStringLiteral("list_full"));
    }

    // A row gives the path, the members to lay over an otherwise valid request, and the expected
    // error code.
    void badInputGetsChineseErrorAndCode_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("code");
        const QString longList(31, QChar(u'字'));
        QTest::addRow("empty list title") << "/shared/create" << bodySharedApi({{"title", "   "}}) << "invalid_title";
        // The title has 31 characters; the rename row below sends the same one, so both paths must
        // refuse it.
        QTest::addRow("long list title") << "/shared/create" << bodySharedApi({{"title", longList}}) << "invalid_title";
        QTest::addRow("rename too long") << "/shared/rename" << bodySharedApi({{"title", longList}}) << "invalid_title";
        QTest::addRow("empty task title") << "/shared/task/create" << bodySharedApi({{"title", ""}}) << "invalid_task_title";
        QTest::addRow("long task title") << "/shared/task/create" << bodySharedApi({{"title", QString(201, u'a')}})
                                         << "invalid_task_title";
        QTest::addRow("long note") << "/shared/task/create" << bodySharedApi({{"note", QString(1001, u'a')}})
                                   << "invalid_note";
        // The day has to be written with two digits for month and day, although the date itself
        // exists.
        QTest::addRow("day without padding") << "/shared/task/create" << bodySharedApi({{"dueDay", "2024-2-3"}})
                                             << "invalid_due_day";
        // Well formed, but February 2024 ends on the 29th, so the calendar has to be checked as
        // well as the format.
        QTest::addRow("no such day") << "/shared/task/create" << bodySharedApi({{"dueDay", "2024-02-30"}})
                                     << "invalid_due_day";
        // An assignee has to be a member of the list, and this id belongs to none.
        QTest::addRow("assignee outside") << "/shared/task/create" << bodySharedApi({{"assigneeId", "someone-else"}})
                                          << "invalid_assignee";
        // A value of the wrong JSON type is told apart from a bad title and gets the general code.
        QTest::addRow("title of wrong type") << "/shared/task/create" << bodySharedApi({{"title", 5}}) << "bad_request";
    }
    void badInputGetsChineseErrorAndCode()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, extra);
        QFETCH(QString, code);
        SharedRig rig;
        const QString listId = rig.sharedList();
        // One base request serves every path. The row's members replace or join these, so the
        // member under test is the one thing wrong. Rows for /shared/create also carry listId and
        // id, which must not change the error they get.
        QJsonObject request{{QStringLiteral("listId"), listId},
                            {QStringLiteral("id"), QStringLiteral("t1")},
                            {QStringLiteral("title"), QStringLiteral("买牛奶")}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            request.insert(it.key(), it.value());
        const Http reply = rig.call(path, request, rig.owner);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.json[u"code"].toString(), code);
        // The message must hold at least one character from U+4E00 to U+9FFF, the main block of
        // Chinese characters.
        QVERIFY(reply.json[u"error"].toString().contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))));
        // A refused request must leave no task behind.
        QCOMPARE(rig.pull(rig.owner, listId, 0).json[u"tasks"].toArray().size(), 0);
    }

    void tasksCarryVersionAndSeqAndPullsReportChanges()
    {
        SharedRig rig;
        const QString listId = rig.sharedList();
        // Taken as a base because creating and joining the list may already have moved the seq;
        // the checks below count from here.
        const qint64 start = rig.seqOf(listId);
        const Http a = rig.addTask(rig.owner, listId, QStringLiteral("a"), QStringLiteral("买牛奶"),
                                   bodySharedApi({{"dueDay", "2026-03-01"}, {"assigneeId", rig.member.userId}}));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.json[u"task"][u"version"].toInt(), 1);
        QCOMPARE(a.json[u"task"][u"authorId"].toString(), rig.owner.userId);
        // A task carries the seq of its latest change: the first add takes start + 1, and b takes
        // start + 2.
        QCOMPARE(a.json[u"task"][u"seq"].toInteger(), start + 1);
        QVERIFY(a.json[u"task"][u"createdAt"].toString().endsWith(u'Z'));
        rig.addTask(rig.member, listId, QStringLiteral("b"));
        const qint64 afterAdds = rig.seqOf(listId);
        QCOMPARE(afterAdds, start + 2);

        QCOMPARE(rig.call(QStringLiteral("/shared/task/delete"), bodySharedApi({{"id", "b"}}), rig.member).status, 200);
        // Asks for what came after both adds. Only b has changed since, and it comes back marked
        // as deleted so that a caller holding a copy can drop it.
        const Http changes = rig.pull(rig.owner, listId, afterAdds);
        QCOMPARE(changes.json[u"full"].toBool(), false);
        QCOMPARE(idsOf(changes.json[u"tasks"].toArray()), QStringList{QStringLiteral("b")});
        QCOMPARE(changes.json[u"tasks"][0][u"deleted"].toBool(), true);
        // The deletion is one change and moves the seq by exactly one.
        QCOMPARE(changes.json[u"seq"].toInteger(), afterAdds + 1);

        // A full pull leaves deleted tasks out: the caller replaces its whole set and needs no
        // marks.
        const Http everything = rig.pull(rig.member, listId, 0);
        QCOMPARE(everything.json[u"full"].toBool(), true);
        QCOMPARE(idsOf(everything.json[u"tasks"].toArray()), QStringList{QStringLiteral("a")});
        QCOMPARE(everything.json[u"list"][u"openCount"].toInt(), 1);
        // Task a was assigned to the member, who is the one pulling here.
        QCOMPARE(everything.json[u"list"][u"mineOpenCount"].toInt(), 1);
        // A point beyond the list's seq (a reset service) gets the whole set.
        QCOMPARE(rig.pull(rig.owner, listId, afterAdds + 100).json[u"full"].toBool(), true);
        // since equal to the current seq means that nothing is new.
        QCOMPARE(rig.pull(rig.owner, listId, afterAdds + 1).json[u"tasks"].toArray().size(), 0);
    }

    // A caller that keeps at most so many tasks of a list gets no more: the open ones and the latest changed
    // first, and whether the list holds more; changes past the limit come as that whole part. Without a limit
    // the reply is as it always was.
    void pullGivesNoMoreThanTheLimit()
    {
        SharedRig rig;
        const QString listId = rig.sharedList();
        for (const char* id : {"a", "b", "c", "d", "e"})
            rig.addTask(rig.owner, listId, QString::fromLatin1(id));
        // Marking e as done makes it the latest change but no longer open, which sets the two sort
        // rules against each other.
        rig.call(QStringLiteral("/shared/task/done"), bodySharedApi({{"id", "e"}, {"done", true}}), rig.member);
        const qint64 seq = rig.seqOf(listId);
        // limit is a JSON value and not a number, so the bad values further down can go through
        // the same helper.
        const auto limited = [&](qint64 since, const QJsonValue& limit) {
            return rig.call(QStringLiteral("/shared/pull"),
                            bodySharedApi({{"listId", listId}, {"since", since}, {"limit", limit}}), rig.member);
        };

        Http part = limited(0, 3);
        // Open tasks come first, the latest changed leading: d, c, b. Task e changed last of all
        // but is done, so it would follow a and falls outside the three.
        QCOMPARE(idsOf(part.json[u"tasks"].toArray()), (QStringList{"d", "c", "b"}));
        QCOMPARE(part.json[u"full"].toBool(), true);
        QCOMPARE(part.json[u"partial"].toBool(), true);
        QCOMPARE(part.json[u"seq"].toInteger(), seq);
        // Five tasks fit a limit of five exactly, so nothing is left out and partial is false.
        QCOMPARE(limited(0, 5).json[u"partial"].toBool(), false);
        QCOMPARE(idsOf(limited(0, 5).json[u"tasks"].toArray()), (QStringList{"d", "c", "b", "a", "e"}));

        rig.addTask(rig.owner, listId, QStringLiteral("f"));
        rig.call(QStringLiteral("/shared/task/delete"), bodySharedApi({{"id", "a"}}), rig.owner);
        // Two changes since seq, f added and a deleted, just fit the limit of 2 and come as
        // changes. The open f stands before a, although a changed later.
        const Http changes = limited(seq, 2);
        QCOMPARE(changes.json[u"full"].toBool(), false);
        QCOMPARE(idsOf(changes.json[u"tasks"].toArray()), (QStringList{"f", "a"}));
        // The same two changes exceed a limit of 1, so the reply switches to the whole set cut to
        // one task. full is true again, and the caller must replace what it holds rather than
        // merge.
        part = limited(seq, 1);
        QCOMPARE(part.json[u"full"].toBool(), true);
        QCOMPARE(part.json[u"partial"].toBool(), true);
        QCOMPARE(idsOf(part.json[u"tasks"].toArray()), QStringList{"f"});

        // Zero, a negative number, a string and 1.5e16 are refused. The last lies above 2^53,
        // beyond which a double can't hold every whole number.
        for (const QJsonValue& bad :
             {QJsonValue(0), QJsonValue(-1), QJsonValue(QStringLiteral("5")), QJsonValue(1.5e16)})
            QCOMPARE(limited(0, bad).status, 400);
        // Without a limit the member is absent altogether, not false.
        QVERIFY(!rig.pull(rig.member, listId, 0).json.contains(u"partial"));
        // Tasks b to f remain; the deleted a is not counted.
        QCOMPARE(rig.pull(rig.member, listId, 0).json[u"tasks"].toArray().size(), 5);
    }

    void retriedChangesNeverFail()
    {
        SharedRig rig;
        const QString listId = rig.sharedList();
        const Http first = rig.addTask(rig.member, listId, QStringLiteral("t1"));
        const qint64 seq = rig.seqOf(listId);
        // Same id and same author, so this counts as a repeat of the first create. The reply is
        // the stored task with its first title, and the seq stays put, so other members see no
        // change.
        const Http again = rig.addTask(rig.member, listId, QStringLiteral("t1"), QStringLiteral("别的标题"));
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json[u"task"], first.json[u"task"]);
        QCOMPARE(rig.seqOf(listId), seq);
        // The same id from another account is no retry and must not hand over or overwrite the
        // member's task.
        const Http stolen = rig.addTask(rig.owner, listId, QStringLiteral("t1"));
        QCOMPARE(stolen.status, 409);
        QCOMPARE(stolen.json[u"code"].toString(), QStringLiteral("id_taken"));

        const Http done = rig.call(QStringLiteral("/shared/task/done"), bodySharedApi({{"id", "t1"}, {"done", true}}), rig.owner);
        QCOMPARE(done.status, 200);
        QCOMPARE(done.json[u"task"][u"doneBy"].toString(), rig.owner.userId);
        const qint64 afterDone = rig.seqOf(listId);
        // A second tick, even by someone else, keeps the time and the person of the first and does
        // not move the seq.
        const Http doneAgain =
            rig.call(QStringLiteral("/shared/task/done"), bodySharedApi({{"id", "t1"}, {"done", true}}), rig.member);
        QCOMPARE(doneAgain.status, 200);
        QCOMPARE(doneAgain.json[u"task"][u"doneAt"], done.json[u"task"][u"doneAt"]);
        QCOMPARE(doneAgain.json[u"task"][u"doneBy"].toString(), rig.owner.userId);
        QCOMPARE(rig.seqOf(listId), afterDone);

        QCOMPARE(rig.call(QStringLiteral("/shared/task/delete"), bodySharedApi({{"id", "t1"}}), rig.member).status, 200);
        // Deleting a deleted task succeeds again, so a lost reply can simply be retried.
        QCOMPARE(rig.call(QStringLiteral("/shared/task/delete"), bodySharedApi({{"id", "t1"}}), rig.member).status, 200);
        // Repeating a deletion is fine, but ticking the deleted task is refused and can't bring it
        // back.
        const Http tickDeleted =
            rig.call(QStringLiteral("/shared/task/done"), bodySharedApi({{"id", "t1"}, {"done", false}}), rig.member);
        QCOMPARE(tickDeleted.status, 404);
        QCOMPARE(tickDeleted.json[u"code"].toString(), QStringLiteral("not_found"));
    }

    void updateWithOldVersionAnswersTheCurrentTask()
    {
        SharedRig rig;
        const QString listId = rig.sharedList();
        rig.addTask(rig.member, listId, QStringLiteral("t"));
        // version is the one the caller last saw; the service accepts the edit only if it is still
        // the current one.
        const auto update = [&](qint64 version, const QString& title, const Account& who) {
            return rig.call(QStringLiteral("/shared/task/update"),
                            bodySharedApi({{"id", "t"}, {"version", version}, {"title", title}, {"note", "全脂"}}), who);
        };
        // A new task has version 1, and the accepted edit raises it to 2.
        const Http ok = update(1, QStringLiteral("买两盒牛奶"), rig.member);
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.json[u"task"][u"version"].toInt(), 2);
        QCOMPARE(ok.json[u"task"][u"note"].toString(), QStringLiteral("全脂"));
        // Still names version 1 while the task is at 2. The edit is refused, and the reply brings
        // the current task, so the caller needs no further pull to see what it clashed with.
        const Http stale = update(1, QStringLiteral("买豆浆"), rig.member);
        QCOMPARE(stale.status, 409);
        QCOMPARE(stale.json[u"code"].toString(), QStringLiteral("version_conflict"));
        QCOMPARE(stale.json[u"task"][u"title"].toString(), QStringLiteral("买两盒牛奶"));
        QCOMPARE(stale.json[u"task"][u"version"].toInt(), 2);
    }

    void permissions()
    {
        SharedRig rig;
        const QString listId = rig.sharedList();
        rig.addTask(rig.member, listId, QStringLiteral("m"));
        rig.addTask(rig.owner, listId, QStringLiteral("o"));
        // Version 1 can stay fixed because the refused edits below don't raise it, so m is still
        // at 1 when its edit is finally allowed.
        const auto update = [&](const char* id, const Account& who) {
            return rig
                .call(QStringLiteral("/shared/task/update"),
                      bodySharedApi({{"id", id}, {"version", 1}, {"title", "改过"}}), who)
                .status;
        };
        QCOMPARE(update("o", rig.member), 403);  // another member's task
        QCOMPARE(update("m", rig.owner), 403);   // the owner, while the author is still a member
        QCOMPARE(rig.call(QStringLiteral("/shared/task/delete"), bodySharedApi({{"id", "o"}}), rig.member).status, 403);
        // Ticking is open to every member, unlike editing and deleting: the member may tick the
        // owner's task.
        QCOMPARE(rig.call(QStringLiteral("/shared/task/done"), bodySharedApi({{"id", "o"}, {"done", true}}), rig.member).status,
                 200);
        QCOMPARE(rig.call(QStringLiteral("/shared/rename"), bodySharedApi({{"listId", listId}, {"title", "新"}}), rig.member)
                     .json[u"code"]
                     .toString(),
                 QStringLiteral("not_owner"));

        // The turning point of the test: once the author has left, the owner gains the right to
        // edit and delete m.
        QCOMPARE(rig.call(QStringLiteral("/shared/leave"), bodySharedApi({{"listId", listId}}), rig.member).status, 200);
        QCOMPARE(update("m", rig.owner), 200); // its author has left
        const Account outsider = rig.fixture.registerAccount();
        // Only the task's id is sent, without a list, so the service has to find the list from the
        // task before it can check membership.
        const Http foreign = rig.call(QStringLiteral("/shared/task/done"), bodySharedApi({{"id", "o"}, {"done", false}}), outsider);
        QCOMPARE(foreign.json[u"code"].toString(), QStringLiteral("not_member"));
        // The member who left is now treated like any outsider, also for reading.
        QCOMPARE(rig.pull(rig.member, listId, 0).json[u"code"].toString(), QStringLiteral("not_member"));
        QCOMPARE(rig.call(QStringLiteral("/shared/task/delete"), bodySharedApi({{"id", "m"}}), rig.owner).status, 200);
    }

    void deletedAccountLeavesAndItsTasksGoToTheOwner()
    {
        SharedRig rig;
        const QString listId = rig.sharedList();
        rig.addTask(rig.member, listId, QStringLiteral("m"));
        // Deleting the account must act as leaving: one member remains, and the task stays in the
        // list without an author.
        QCOMPARE(rig.call(QStringLiteral("/auth/account/delete"), {}, rig.member).status, 200);
        const Http pulled = rig.pull(rig.owner, listId, 0);
        QCOMPARE(pulled.json[u"list"][u"members"].toArray().size(), 1);
        QVERIFY(pulled.json[u"tasks"][0][u"authorId"].isNull());
        // Version 1 is still accepted, so losing its author does not count as an edit of the task.
        QCOMPARE(rig.call(QStringLiteral("/shared/task/update"), bodySharedApi({{"id", "m"}, {"version", 1}, {"title", "接手"}}),
                          rig.owner)
                     .status,
                 200);
    }

    void ownerLeavingHandsOverAndLastOneDisbands()
    {
        SharedRig rig;
        const Account third = rig.fixture.registerAccount();
        const QJsonObject created = rig.createList(rig.owner);
        // The order of these two joins decides who takes over below.
        rig.join(rig.member, created[u"inviteCode"].toString());
        rig.join(third, created[u"inviteCode"].toString());
        const QString listId = created[u"id"].toString();

        QCOMPARE(rig.call(QStringLiteral("/shared/leave"), bodySharedApi({{"listId", listId}}), rig.owner).status, 200);
        // Ownership passes to the member who joined before third, and the new owner leads the
        // members array.
        const QJsonObject list = rig.pull(third, listId, 0).json[u"list"].toObject();
        QCOMPARE(list[u"ownerId"].toString(), rig.member.userId);
        QCOMPARE(list[u"members"][0][u"role"].toString(), QStringLiteral("owner"));

        // With the member gone third is alone, and its leaving ends the list.
        rig.call(QStringLiteral("/shared/leave"), bodySharedApi({{"listId", listId}}), rig.member);
        rig.call(QStringLiteral("/shared/leave"), bodySharedApi({{"listId", listId}}), third);
        // The answer is not_found and not not_member: the list itself is gone, not just the
        // caller's place in it.
        const Http gone = rig.pull(third, listId, 0);
        QCOMPARE(gone.status, 404);
        QCOMPARE(gone.json[u"code"].toString(), QStringLiteral("not_found"));
    }

    void kickIssuesANewCodeAndTransferMovesOwnership()
    {
        SharedRig rig;
        const Account third = rig.fixture.registerAccount();
        const QJsonObject created = rig.createList(rig.owner);
        const QString code = created[u"inviteCode"].toString();
        const QString listId = created[u"id"].toString();
        rig.join(rig.member, code);
        rig.join(third, code);

        const Http kicked = rig.call(QStringLiteral("/shared/kick"),
                                     bodySharedApi({{"listId", listId}, {"userId", rig.member.userId}}), rig.owner);
        QCOMPARE(kicked.status, 200);
        // The code changes with the kick; otherwise the removed member could come straight back
        // with the one it knows. The next join tries exactly that and gets 404.
        QVERIFY(kicked.json[u"list"][u"inviteCode"].toString() != code);
        // The owner and third remain.
        QCOMPARE(kicked.json[u"list"][u"members"].toArray().size(), 2);
        QCOMPARE(rig.call(QStringLiteral("/shared/join"), bodySharedApi({{"inviteCode", code}}), rig.member).status, 404);

        const Http moved = rig.call(QStringLiteral("/shared/transfer"),
                                    bodySharedApi({{"listId", listId}, {"userId", third.userId}}), rig.owner);
        // The reply is written for the caller, so the former owner sees its own role as member at
        // once.
        QCOMPARE(moved.json[u"list"][u"role"].toString(), QStringLiteral("member"));
        QCOMPARE(moved.json[u"list"][u"ownerId"].toString(), third.userId);
        // The right to disband moved with the ownership: the former owner gets 403 while the new
        // one succeeds.
        QCOMPARE(rig.call(QStringLiteral("/shared/disband"), bodySharedApi({{"listId", listId}}), rig.owner).status, 403);
        QCOMPARE(rig.call(QStringLiteral("/shared/disband"), bodySharedApi({{"listId", listId}}), third).status, 200);
        QCOMPARE(rig.fixture.get(QStringLiteral("/shared/lists"), rig.owner.token).json[u"lists"].toArray().size(), 0);
    }

    void othersChangesAreUnseenUntilMarkedSeen()
    {
        SharedRig rig;
        const QString listId = rig.sharedList();
        // Reads the first list of the overview, which is the account's only one in this test.
        const auto overview = [&](const Account& who) {
            return rig.fixture.get(QStringLiteral("/shared/lists"), who.token).json[u"lists"][0].toObject();
        };
        // 1000 lies far beyond the list's seq. It must not be kept as given, or the member's task
        // added below would count as already seen.
        rig.call(QStringLiteral("/shared/seen"), bodySharedApi({{"listId", listId}, {"seq", 1000}}), rig.owner);
        QCOMPARE(overview(rig.owner)[u"unseen"].toBool(), false);
        // A person's own change moves the seq but does not make the list unseen for them.
        rig.addTask(rig.owner, listId, QStringLiteral("own"));
        QCOMPARE(overview(rig.owner)[u"unseen"].toBool(), false);
        rig.addTask(rig.member, listId, QStringLiteral("theirs"));
        const QJsonObject mine = overview(rig.owner);
        QCOMPARE(mine[u"unseen"].toBool(), true);
        // Marks the list as seen up to the seq that the overview itself reported, and that same
        // value comes back as seenSeq.
        rig.call(QStringLiteral("/shared/seen"), bodySharedApi({{"listId", listId}, {"seq", mine[u"seq"].toInteger()}}),
                 rig.owner);
        QCOMPARE(overview(rig.owner)[u"unseen"].toBool(), false);
        QCOMPARE(overview(rig.owner)[u"seenSeq"].toInteger(), mine[u"seq"].toInteger());
    }

    void pullNamesPeopleByDisplayName()
    {
        SharedRig rig;
        const QString listId = rig.sharedList();
        rig.call(QStringLiteral("/me/profile"), bodySharedApi({{"displayName", "小王"}}), rig.member);
        const Http pulled = rig.pull(rig.owner, listId, 0);
        // people maps user ids to names, so authors and assignees can be shown without another
        // request.
        QCOMPARE(pulled.json[u"people"][rig.member.userId].toString(), QStringLiteral("小王"));
        // Index 1 is the member, since the owner joined first.
        QCOMPARE(pulled.json[u"list"][u"members"][1][u"name"].toString(), QStringLiteral("小王"));
        // The owner set no display name here and gets the general one instead of an empty string.
        QCOMPARE(pulled.json[u"people"][rig.owner.userId].toString(), QStringLiteral("成员"));
    }
};

PLINDO_TEST(TstSharedApi)
#include "tst_shared_api.moc"
