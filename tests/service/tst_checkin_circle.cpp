/*
 * Runs check-in goals shared by several accounts against one service and compares what each
 * account gets to see. Each test creates a CheckinPeople, adds persons, lets the first one create
 * a goal and passes its invite code to the others. The service's clock is moved with setLocal(),
 * and streaks, daily limits and "today" follow from it, so the order of clock changes and requests
 * is part of each test. Replies to changes are compared directly, and the goal is then often
 * listed again through another account to show that the change reached it or left it alone.
 */
#include "checkin_people.h"
#include "test_registry.h"

#include <QRegularExpression>
#include <QTest>

namespace {

const QString kId = QStringLiteral("id");
const QString kGoalId = QStringLiteral("goalId");

QJsonObject goalBody(const QString& goalId)
{
    return QJsonObject{{kGoalId, goalId}};
}

// Gives -1 for a missing or non-numeric field, so a comparison with 0, as for a circle streak not
// yet begun, fails when the field is absent.
int intOf(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toInt(-1);
}

} // namespace

// Circles of two and three accounts on one service: joining, checking in, the circle streak, nudges,
// reactions, removal, leaving and the owner's rights.
class TstCheckinCircle : public QObject {
    Q_OBJECT
private slots:
    void twoMembersJoinAndCheckIn()
    {
        CheckinPeople s;
        const auto a = s.person(QStringLiteral("阿明"));
        const auto b = s.person(QStringLiteral("小白"));
        // The last argument makes the goal a circle with an invite code. Goals created with false
        // have a null code, as membersOnlyViews() checks.
        const QJsonObject created = s.createGoal(a, QStringLiteral("早起"), true);
        const QString goalId = created.value(kId).toString();
        const QString code = created.value(QStringLiteral("inviteCode")).toString();
        // Twelve characters from 31: the letters I, L and O and the digits 0 and 1 are left out,
        // as they are easily mistaken for one another.
        QVERIFY(QRegularExpression(QStringLiteral("^[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{12}$")).match(code).hasMatch());
        QCOMPARE(created.value(QStringLiteral("role")).toString(), u"owner");
        QCOMPARE(intOf(created, "memberCount"), 1);

        // Codes are matched without regard to case and surrounding blanks; a second join changes nothing.
        const QJsonObject joined = s.join(b, QStringLiteral("  ") + code.toLower());
        QCOMPARE(joined.value(kId).toString(), goalId);
        QCOMPARE(joined.value(QStringLiteral("role")).toString(), u"member");
        QCOMPARE(intOf(joined, "memberCount"), 2);
        // B is a member already, so joining again succeeds and returns the same goal. The count A
        // sees next stays at 2.
        QCOMPARE(s.join(b, code).value(kId).toString(), goalId);
        QCOMPARE(intOf(s.listed(a, goalId), "memberCount"), 2);

        s.setLocal(QDate(2024, 3, 11), QTime(7, 5));
        const QJsonObject afterA = s.check(a, goalId, {{QStringLiteral("note"), QStringLiteral("六点半起")}});
        QCOMPARE(afterA.value(QStringLiteral("checkedToday")).toBool(), true);
        QCOMPARE(afterA.value(QStringLiteral("checkedAt")).toString(), u"07:05");
        QCOMPARE(intOf(afterA, "streak"), 1);
        // A's own streak starts at once, but the circle's stays at 0 because B hasn't checked in
        // on this day.
        QCOMPARE(intOf(afterA, "circleStreak"), 0);

        // B sees A's check-in with its time and note, and A's name; B's own state is still open.
        const QJsonObject seenByB = s.listed(b, goalId);
        QCOMPARE(seenByB.value(QStringLiteral("checkedToday")).toBool(), false);
        const QJsonObject memberA = CheckinPeople::memberOf(seenByB, a.id());
        QCOMPARE(memberA.value(QStringLiteral("name")).toString(), u"阿明");
        QCOMPARE(memberA.value(QStringLiteral("role")).toString(), u"owner");
        QCOMPARE(memberA.value(QStringLiteral("checkedToday")).toBool(), true);
        QCOMPARE(memberA.value(QStringLiteral("checkedAt")).toString(), u"07:05");
        QCOMPARE(memberA.value(QStringLiteral("todayNote")).toString(), u"六点半起");

        s.setLocal(QDate(2024, 3, 11), QTime(8, 0));
        // B's check-in completes the 11th, and the reply to it already carries the new circle
        // streak.
        QCOMPARE(intOf(s.check(b, goalId), "circleStreak"), 1);
        s.setLocal(QDate(2024, 3, 12), QTime(7, 0));
        s.check(a, goalId);
        QCOMPARE(intOf(s.check(b, goalId), "circleStreak"), 2);
        // A day on which only one has checked in yet keeps the run that ended yesterday.
        s.setLocal(QDate(2024, 3, 13), QTime(7, 0));
        const QJsonObject third = s.check(a, goalId);
        // The run is the 11th and 12th. The 13th is still open because B is missing, so it neither
        // adds to the run nor ends it.
        QCOMPARE(intOf(third, "circleStreak"), 2);
        QCOMPARE(intOf(third, "streak"), 3);
        // The same rule holds for a single member: B's own streak of the 11th and 12th survives
        // while today is open.
        QCOMPARE(intOf(CheckinPeople::memberOf(third, b.id()), "streak"), 2);
        // A day missed by one member ends it.
        s.setLocal(QDate(2024, 3, 15), QTime(7, 0));
        // The clock jumps over the 14th, on which nobody checks in, and the 13th never got B's
        // check-in. The run therefore starts again, with the 15th as its first day.
        s.check(a, goalId);
        QCOMPARE(intOf(s.check(b, goalId), "circleStreak"), 1);
    }

    void circleStreakCountsOnlyDaysOfEveryMember()
    {
        CheckinPeople s;
        const auto a = s.person(QStringLiteral("甲"));
        const auto b = s.person(QStringLiteral("乙"));
        // The offset is in minutes: -300 is UTC-5, thirteen hours behind the UTC+8 of the other
        // two.
        const auto c = s.person(QStringLiteral("丙"), -300); // far west: its own day
        const QJsonObject created = s.createGoal(a, QStringLiteral("读书"), true);
        const QString goalId = created.value(kId).toString();
        const QString code = created.value(QStringLiteral("inviteCode")).toString();
        s.join(b, code);
        QCOMPARE(intOf(s.join(c, code), "memberCount"), 3);

        // Checks in the given people at 20:00 of the same calendar day, each by their own offset.
        // The clock is set anew before each request, and may go backwards: with C first, it moves
        // from 01:00 UTC on the next day back to 12:00 UTC. The result is the last person's reply,
        // so it reflects the check-ins of all those listed.
        const auto everyoneOn = [&](QDate day, QList<CheckinPeople::Person> who) {
            QJsonObject last;
            for (const auto& p : who) {
                s.setLocal(day, QTime(20, 0), p.offsetMinutes);
                last = s.check(p, goalId);
            }
            return last;
        };
        // The four days trace the rule. The 11th is complete and gives 1. The 12th lacks C and,
        // still being open, leaves 1. On the 13th that gap lies in the past, so the run restarts
        // at 1, where counting on would give 2 or 3. The 14th follows directly and gives 2,
        // whatever the order of check-ins.
        QCOMPARE(intOf(everyoneOn(QDate(2024, 3, 11), {a, b, c}), "circleStreak"), 1);
        QCOMPARE(intOf(everyoneOn(QDate(2024, 3, 12), {a, b}), "circleStreak"), 1);
        QCOMPARE(intOf(everyoneOn(QDate(2024, 3, 13), {a, b, c}), "circleStreak"), 1);
        QCOMPARE(intOf(everyoneOn(QDate(2024, 3, 14), {c, b, a}), "circleStreak"), 2);

        // Each member's "today" is their own logical day: at 20:00 in the far west it is already the next
        // day at UTC+8, so C is done today while A and B are not.
        s.setLocal(QDate(2024, 3, 14), QTime(21, 0), c.offsetMinutes);
        // 21:00 at UTC-5 is 02:00 UTC and 10:00 at UTC+8 on the 15th. A lists the goal, yet C's
        // entry is judged by C's date.
        const QJsonObject view = s.listed(a, goalId);
        QCOMPARE(CheckinPeople::memberOf(view, c.id()).value(QStringLiteral("checkedToday")).toBool(), true);
        QCOMPARE(CheckinPeople::memberOf(view, a.id()).value(QStringLiteral("checkedToday")).toBool(), false);
        QCOMPARE(view.value(QStringLiteral("checkedToday")).toBool(), false);
        // The time is shown in the member's own offset: C's 20:00 was 09:00 for A, who is reading
        // it.
        QCOMPARE(CheckinPeople::memberOf(view, c.id()).value(QStringLiteral("checkedAt")).toString(), u"20:00");
    }

    void nudgesOneADayPerSenderReceiverAndGoal()
    {
        CheckinPeople s;
        const auto a = s.person(QStringLiteral("甲"));
        const auto b = s.person(QStringLiteral("乙"));
        const auto c = s.person(QStringLiteral("丙"));
        const QJsonObject created = s.createGoal(a, QStringLiteral("跑步"), true);
        const QString goalId = created.value(kId).toString();
        s.join(b, created.value(QStringLiteral("inviteCode")).toString());
        s.join(c, created.value(QStringLiteral("inviteCode")).toString());
        // Returns the whole reply instead of checking it, because the tests below expect refusals
        // as well as successes.
        const auto nudge = [&](const CheckinPeople::Person& from, const CheckinPeople::Person& to) {
            return s.post(from, QStringLiteral("/checkin/nudge"),
                          QJsonObject{{kGoalId, goalId}, {QStringLiteral("toUserId"), to.id()}});
        };

        QCOMPARE(nudge(a, b).status, 200);
        const auto again = nudge(a, b);
        QCOMPARE(again.status, 409);
        QCOMPARE(again.json.value(QStringLiteral("code")).toString(), u"nudge_limit");
        QVERIFY(again.json.value(QStringLiteral("error")).toString().contains(u"今天已经催过"));
        QCOMPARE(nudge(c, b).status, 200); // another sender
        QCOMPARE(nudge(a, c).status, 200); // another receiver
        // Nudging oneself is a bad request, not a case of the daily limit.
        QCOMPARE(nudge(a, a).status, 400);

        // Two are waiting for B, one from A and one from C. The refused repeat from A must not
        // have left a third.
        const QJsonArray pending =
            s.get(b, QStringLiteral("/checkin/list")).json.value(QStringLiteral("pendingNudges")).toArray();
        QCOMPARE(pending.size(), 2);
        // The earlier nudge comes first, so this is the one from A.
        const QJsonObject first = pending.at(0).toObject();
        QVERIFY(first.value(kId).isDouble() && first.value(kId).toDouble() > 0);
        QCOMPARE(first.value(QStringLiteral("goalTitle")).toString(), u"跑步");
        QCOMPARE(first.value(QStringLiteral("fromName")).toString(), u"甲");
        QCOMPARE(first.value(QStringLiteral("fromUserId")).toString(), a.id());

        // Marking seen takes only the receiver's own nudges; someone else's ids change nothing.
        const QJsonArray cPending =
            s.get(c, QStringLiteral("/checkin/list")).json.value(QStringLiteral("pendingNudges")).toArray();
        // The list mixes one of B's nudges with one of C's. The foreign id is passed over without
        // an error, so the request still succeeds: B goes from two to one, and C keeps the one
        // they had.
        QCOMPARE(s.post(b, QStringLiteral("/checkin/nudges/seen"),
                        QJsonObject{{QStringLiteral("ids"),
                                     QJsonArray{first.value(kId), cPending.at(0).toObject().value(kId)}}})
                     .status,
                 200);
        QCOMPARE(s.get(b, QStringLiteral("/checkin/list")).json.value(QStringLiteral("pendingNudges")).toArray().size(),
                 1);
        QCOMPARE(s.get(c, QStringLiteral("/checkin/list")).json.value(QStringLiteral("pendingNudges")).toArray().size(),
                 1);

        // A new day of the sender allows a new nudge.
        s.setLocal(QDate(2024, 3, 12), QTime(9, 0));
        // The same pair was refused above; moving the clock to another date is all that lifts the
        // limit.
        QCOMPARE(nudge(a, b).status, 200);
    }

    void reactionsOnePerMemberAndDay()
    {
        CheckinPeople s;
        const auto a = s.person(QStringLiteral("甲"));
        const auto b = s.person(QStringLiteral("乙"));
        const auto c = s.person(QStringLiteral("丙"));
        const QJsonObject created = s.createGoal(a, QStringLiteral("喝水"), true);
        const QString goalId = created.value(kId).toString();
        s.join(b, created.value(QStringLiteral("inviteCode")).toString());
        s.join(c, created.value(QStringLiteral("inviteCode")).toString());
        // The receiver is fixed to A; only the sender and the emoji vary.
        const auto react = [&](const CheckinPeople::Person& from, const QString& emoji) {
            return s.post(
                from, QStringLiteral("/checkin/react"),
                QJsonObject{{kGoalId, goalId}, {QStringLiteral("toUserId"), a.id()}, {QStringLiteral("emoji"), emoji}});
        };

        // There is nothing to react to until A has checked in, so the same request is refused here
        // and accepted after the check-in.
        QCOMPARE(react(b, QStringLiteral("👍")).json.value(QStringLiteral("code")).toString(), u"not_checked");
        s.check(a, goalId);
        QCOMPARE(react(b, QStringLiteral("👍")).status, 200);
        QCOMPARE(react(b, QStringLiteral("❤️")).status, 200); // replaces B's first reaction
        QCOMPARE(react(c, QStringLiteral("👍")).status, 200);
        // A has checked in by now, so the refusal is about reacting to oneself.
        QCOMPARE(s.post(a, QStringLiteral("/checkin/react"),
                        QJsonObject{{kGoalId, goalId},
                                    {QStringLiteral("toUserId"), a.id()},
                                    {QStringLiteral("emoji"), QStringLiteral("👍")}})
                     .status,
                 400);

        // Three reactions were accepted, but B's second took the place of the first, which leaves
        // one of each emoji and not two thumbs up. The extra parentheses keep the commas in the
        // braces from splitting the macro's arguments.
        const QJsonObject seenByB = CheckinPeople::memberOf(s.listed(b, goalId), a.id());
        QCOMPARE(seenByB.value(QStringLiteral("reactionCounts")).toObject(),
                 (QJsonObject{{QStringLiteral("❤️"), 1}, {QStringLiteral("👍"), 1}}));
        // The counts are shared, while myReaction depends on who is asking: B and C read different
        // values from the same member entry.
        QCOMPARE(seenByB.value(QStringLiteral("myReaction")).toString(), u"❤️");
        QCOMPARE(CheckinPeople::memberOf(s.listed(c, goalId), a.id()).value(QStringLiteral("myReaction")).toString(),
                 u"👍");

        // Taking the check-in back takes its reactions with it.
        s.post(a, QStringLiteral("/checkin/uncheck"), goalBody(goalId));
        // The second check-in falls on the same day for the same goal, so reactions kept by goal
        // and day alone would show up again.
        s.check(a, goalId);
        const QJsonObject fresh = CheckinPeople::memberOf(s.listed(b, goalId), a.id());
        QVERIFY(fresh.value(QStringLiteral("reactionCounts")).toObject().isEmpty());
        QVERIFY(fresh.value(QStringLiteral("myReaction")).isNull());
    }

    void kickReplacesTheCodeAndLeaveIsForMembers()
    {
        CheckinPeople s;
        const auto a = s.person(QStringLiteral("甲"));
        const auto b = s.person(QStringLiteral("乙"));
        const auto c = s.person(QStringLiteral("丙"));
        const QJsonObject created = s.createGoal(a, QStringLiteral("冥想"), true);
        const QString goalId = created.value(kId).toString();
        const QString oldCode = created.value(QStringLiteral("inviteCode")).toString();
        s.join(b, oldCode);
        s.join(c, oldCode);
        // Gives B one check-in before the removal, which the statistics at the end of B's part
        // must still count.
        s.check(b, goalId);

        const QJsonObject body{{kGoalId, goalId}, {QStringLiteral("userId"), b.id()}};
        const QJsonObject kicked = s.goalReply(a, QStringLiteral("/checkin/kick"), body);
        const QString newCode = kicked.value(QStringLiteral("inviteCode")).toString();
        // The code is replaced together with the removal; otherwise the removed member could come
        // straight back with the one they know.
        QVERIFY(!newCode.isEmpty() && newCode != oldCode);
        QCOMPARE(intOf(kicked, "memberCount"), 2);
        // memberOf() gives an empty object for someone who isn't in the list.
        QVERIFY(CheckinPeople::memberOf(kicked, b.id()).isEmpty());
        // A repeat finds the member gone: success with the same code.
        QCOMPARE(s.goalReply(a, QStringLiteral("/checkin/kick"), body).value(QStringLiteral("inviteCode")).toString(),
                 newCode);

        QVERIFY(s.listed(b, goalId).isEmpty());
        // The old code is now unknown to the service, hence 404. C joined with it as well but
        // stays a member, as the count of 2 above shows.
        QCOMPARE(
            s.post(b, QStringLiteral("/checkin/join"), QJsonObject{{QStringLiteral("inviteCode"), oldCode}}).status,
            404);
        // B is known to the service but no longer belongs to the goal, so these calls give 403 and
        // not 404.
        for (const QString& path : {QStringLiteral("/checkin/check"), QStringLiteral("/checkin/uncheck")}) {
            QCOMPARE(s.post(b, path, goalBody(goalId)).status, 403);
        }
        QCOMPARE(s.get(b, QStringLiteral("/checkin/detail?goalId=") + goalId).status, 403);
        // B keeps their history.
        QCOMPARE(s.get(b, QStringLiteral("/checkin/stats"))
                     .json.value(QStringLiteral("totals"))
                     .toObject()
                     .value(QStringLiteral("checks"))
                     .toInt(),
                 1);

        // Sent twice on purpose: leaving a circle one has already left also succeeds, so a client
        // may repeat the request.
        QCOMPARE(s.post(c, QStringLiteral("/checkin/leave"), goalBody(goalId)).status, 200);
        QCOMPARE(s.post(c, QStringLiteral("/checkin/leave"), goalBody(goalId)).status, 200);
        QCOMPARE(intOf(s.listed(a, goalId), "memberCount"), 1);
        // Unlike a removal, leaving doesn't replace the code, and C can return with the current
        // one.
        QCOMPARE(intOf(s.join(c, newCode), "memberCount"), 2);

        // The refusal doesn't depend on being alone: C is back in the circle at this point.
        const auto ownerLeaves = s.post(a, QStringLiteral("/checkin/leave"), goalBody(goalId));
        QCOMPARE(ownerLeaves.status, 409);
        QCOMPARE(ownerLeaves.json.value(QStringLiteral("code")).toString(), u"owner_cannot_leave");
    }

    void onlyTheOwnerChangesTheCircle_data()
    {
        // Each row is an endpoint with the fields it takes besides goalId, which the test adds
        // itself because the goal exists only once it runs.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addRow("update") << "/checkin/update" << QJsonObject{{QStringLiteral("title"), QStringLiteral("改名")}};
        QTest::addRow("archive") << "/checkin/archive" << QJsonObject{};
        QTest::addRow("restore") << "/checkin/restore" << QJsonObject{};
        // "x" is no member's id. The row still expects owner_only, so the caller's right must be
        // checked before the target is looked up.
        QTest::addRow("kick") << "/checkin/kick" << QJsonObject{{QStringLiteral("userId"), QStringLiteral("x")}};
    }
    void onlyTheOwnerChangesTheCircle()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, extra);
        CheckinPeople s;
        const auto a = s.person(QStringLiteral("甲"));
        const auto b = s.person(QStringLiteral("乙"));
        const auto outsider = s.person(QStringLiteral("路人"));
        const QJsonObject created = s.createGoal(a, QStringLiteral("早睡"), true);
        const QString goalId = created.value(kId).toString();
        s.join(b, created.value(QStringLiteral("inviteCode")).toString());
        // The goal as its owner sees it, compared as a whole at the end, so that a refused request
        // which changed any listed field would show.
        const QJsonObject before = s.listed(a, goalId);

        QJsonObject body = extra;
        body.insert(kGoalId, goalId);
        const auto byMember = s.post(b, path, body);
        QCOMPARE(byMember.status, 403);
        QCOMPARE(byMember.json.value(QStringLiteral("code")).toString(), u"owner_only");
        QVERIFY(!byMember.json.value(QStringLiteral("error")).toString().isEmpty());
        QCOMPARE(s.post(outsider, path, body).status, 403);
        // insert() replaces the value of the existing key, so the other fields stay as they were.
        // An unknown goal gives 404 even to someone who isn't an owner, so the goal is looked up
        // before the caller's right.
        body.insert(kGoalId, QStringLiteral("no-such-goal"));
        QCOMPARE(s.post(b, path, body).status, 404);
        QCOMPARE(s.listed(a, goalId), before);
    }

    void membersOnlyViews()
    {
        CheckinPeople s;
        const auto a = s.person(QStringLiteral("甲"));
        const auto outsider = s.person(QStringLiteral("路人"));
        // A personal goal: it has no invite code, and A is its single member.
        const QString goalId = s.createGoal(a, QStringLiteral("背单词"), false).value(kId).toString();
        s.check(a, goalId);
        // A goal that exists but isn't the caller's gives 403, while an unknown id gives 404.
        QCOMPARE(s.get(outsider, QStringLiteral("/checkin/detail?goalId=") + goalId).status, 403);
        QCOMPARE(s.get(outsider, QStringLiteral("/checkin/detail?goalId=nope")).status, 404);
        QCOMPARE(s.post(outsider, QStringLiteral("/checkin/check"), goalBody(goalId)).status, 403);
        QCOMPARE(s.post(outsider, QStringLiteral("/checkin/nudge"),
                        QJsonObject{{kGoalId, goalId}, {QStringLiteral("toUserId"), a.id()}})
                     .status,
                 403);
        // The day view lists only the caller's own check-ins.
        QCOMPARE(s.get(outsider, QStringLiteral("/checkin/day?date=2024-03-11"))
                     .json.value(QStringLiteral("records"))
                     .toArray()
                     .size(),
                 0);
        // Personal goals have no code and nobody can join them by guessing one.
        QVERIFY(s.listed(a, goalId).value(QStringLiteral("inviteCode")).isNull());
        QCOMPARE(s.get(a, QStringLiteral("/checkin/list")).status, 200);
        // Goes through the fixture directly and thus without any person's token, unlike the call
        // above it.
        QCOMPARE(s.fixture.get(QStringLiteral("/checkin/list")).status, 401);
    }

    void archiveAndRestoreForEveryMember()
    {
        CheckinPeople s;
        const auto a = s.person(QStringLiteral("甲"));
        const auto b = s.person(QStringLiteral("乙"));
        const QJsonObject created = s.createGoal(a, QStringLiteral("练字"), true);
        const QString goalId = created.value(kId).toString();
        s.join(b, created.value(QStringLiteral("inviteCode")).toString());

        // Archiving twice must succeed both times; the second call finds the goal archived
        // already.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(s.post(a, QStringLiteral("/checkin/archive"), goalBody(goalId)).status, 200);
        }
        QVERIFY(s.listed(a, goalId).isEmpty());
        QVERIFY(s.listed(b, goalId).isEmpty());
        // B didn't archive anything, but the state belongs to the goal, so it moves to the archive
        // for B too, with B's role kept.
        const QJsonArray archivedForB =
            s.get(b, QStringLiteral("/checkin/archived")).json.value(QStringLiteral("goals")).toArray();
        QCOMPARE(archivedForB.size(), 1);
        QCOMPARE(archivedForB.at(0).toObject().value(QStringLiteral("status")).toString(), u"archived");
        QCOMPARE(archivedForB.at(0).toObject().value(QStringLiteral("role")).toString(), u"member");
        // B is still a member, so this is a conflict with the goal's state (409) and not a lack of
        // rights (403).
        QCOMPARE(s.post(b, QStringLiteral("/checkin/check"), goalBody(goalId)).status, 409);
        // An archived circle can't be joined: its code is treated like an unknown one, even for
        // someone who is already a member.
        QCOMPARE(s.post(b, QStringLiteral("/checkin/join"),
                        QJsonObject{{QStringLiteral("inviteCode"), created.value(QStringLiteral("inviteCode"))}})
                     .status,
                 404);

        for (int i = 0; i < 2; ++i) {
            const QJsonObject restored = s.goalReply(a, QStringLiteral("/checkin/restore"), goalBody(goalId));
            QCOMPARE(restored.value(QStringLiteral("status")).toString(), u"active");
        }
        // Both memberships outlast the archive, so B sees the goal again without joining anew.
        QCOMPARE(intOf(s.listed(b, goalId), "memberCount"), 2);
    }

    void repeatedChangesSucceedWithTheCurrentState()
    {
        CheckinPeople s;
        const auto a = s.person(QStringLiteral("甲"));
        const QString goalId = s.createGoal(a, QStringLiteral("拉伸"), false).value(kId).toString();
        s.setLocal(QDate(2024, 3, 11), QTime(7, 0));
        s.check(a, goalId, {{QStringLiteral("note"), QStringLiteral("十分钟")}});
        s.setLocal(QDate(2024, 3, 11), QTime(9, 30));
        // A retry without a note: same check-in, same time, the note kept.
        const QJsonObject retried = s.check(a, goalId);
        // The request comes two and a half hours after the first. A second record would give a
        // total of 2 or a time of 09:30.
        QCOMPARE(intOf(retried, "totalDays"), 1);
        QCOMPARE(intOf(retried, "streak"), 1);
        QCOMPARE(retried.value(QStringLiteral("checkedAt")).toString(), u"07:00");
        QCOMPARE(retried.value(QStringLiteral("todayNote")).toString(), u"十分钟");
        // A note, the empty one included, replaces the day's note.
        QCOMPARE(s.check(a, goalId, {{QStringLiteral("note"), QStringLiteral("二十分钟")}})
                     .value(QStringLiteral("todayNote"))
                     .toString(),
                 u"二十分钟");
        const QJsonObject cleared = s.check(a, goalId, {{QStringLiteral("note"), QString()}});
        // The fallback text is returned when the value isn't a string, so this tells an emptied
        // note, "", from a null or missing one.
        QCOMPARE(cleared.value(QStringLiteral("todayNote")).toString(QStringLiteral("<null>")), QString());
        // Two changes of the note later there is still one check-in for the day.
        QCOMPARE(intOf(cleared, "totalDays"), 1);

        // The first pass removes the check-in, the second finds none. Both must answer with the
        // same state, and the total must stop at 0.
        for (int i = 0; i < 2; ++i) {
            const auto undone = s.post(a, QStringLiteral("/checkin/uncheck"), goalBody(goalId));
            QCOMPARE(undone.status, 200);
            QCOMPARE(
                undone.json.value(QStringLiteral("goal")).toObject().value(QStringLiteral("checkedToday")).toBool(),
                false);
            QCOMPARE(intOf(undone.json.value(QStringLiteral("goal")).toObject(), "totalDays"), 0);
        }
    }
};

PLINDO_TEST(TstCheckinCircle)
#include "tst_checkin_circle.moc"
