/*
 * Feeds JSON text to the check-in goal, member and pending check-in readers, then compares the
 * fields they produce and the JSON written back. Goal parsing is lenient about shape and strict
 * about type: list elements that are no objects are skipped and missing keys get defaults, while a
 * value of the wrong type fails the whole goal, even when it sits inside a member. Round trips
 * parse, write and parse again to prove that the written form is stable. Pending check-ins follow
 * a different rule, as a bad one yields no value and gives no error text.
 */
#include "fake_clock.h"
#include "json_test_util.h"
#include "models/checkin.h"
#include "test_registry.h"

// Qt Test runs each private slot as a test, except a slot ending in _data, which supplies the rows
// for the slot of the same name.
class TstCheckinRecords : public QObject {
    Q_OBJECT
private slots:
    void goalCacheRoundTripKeepsAllButMonthRecords()
    {
        // The colour 4294198070 is above 2147483647, so it survives the round trip only if it is
        // not held in a signed 32-bit integer.
        const QJsonObject reply = jsonObject(uR"({
            "id": "g1", "title": "早起", "icon": "🌅", "colorValue": 4294198070, "freqType": "weekly",
            "weekdays": [1, 3.0, 5], "startMinute": 360, "endMinute": 480.6, "remindMinute": 350, "shared": true,
            "inviteCode": "ABCD2345", "status": "active", "role": "owner", "memberCount": 2,
            "scheduledToday": false, "checkedToday": true, "todayNote": "好困", "checkedAt": "06:10",
            "checkedLate": true, "streak": 12, "totalDays": 40, "circleStreak": 3, "updatedAt": "2025-03-07T00:00:00Z",
            "serverOnly": 1,
            "members": [
                {"userId": "u1", "name": "小林", "avatar": "cat", "role": "owner", "checkedToday": true,
                 "checkedAt": "06:10", "checkedLate": true, "todayNote": null, "streak": 12,
                 "monthDays": ["2025-03-01", 20250302], "monthRecords": {"2025-03-01": {"at": "06:00", "late": false},
                 "2025-03-02": "broken"}, "reactionCounts": {"👍": 2, "🔥": "many"}, "myReaction": "👍"},
                "not a member",
                {"userId": "u2"}
            ]})"_s);
        QString error;
        const auto goal = CheckinGoal::fromJson(reply, &error);
        QVERIFY2(goal, qPrintable(error));
        // Three elements go in and two come out, because the plain string is skipped rather than
        // failing the goal.
        QCOMPARE(goal->members.size(), 2);
        const CheckinMember& first = goal->members.at(0);
        // A number in the day list turns into its digits as text instead of being dropped.
        QCOMPARE(first.monthDays, QStringList({u"2025-03-01"_s, u"20250302"_s}));
        QCOMPARE(first.monthRecords.size(), 2);
        QCOMPARE(first.monthRecords.value(u"2025-03-01"_s).at, u"06:00"_s);
        QVERIFY(!first.monthRecords.value(u"2025-03-02"_s).at); // a non-object reads as an empty record
        QCOMPARE(first.reactionCounts.value(u"🔥"_s), 0);
        QCOMPARE(goal->members.at(1).name, u"伙伴"_s);
        // 480.6 loses its fraction and is not rounded up to 481.
        QCOMPARE(goal->endMinute, 480);

        const QJsonObject cached = goal->toJson();
        QVERIFY(!cached.contains(u"serverOnly"));
        // Day records are left out of the written goal, so a goal read back from its own JSON has
        // none until they are supplied again.
        QVERIFY(!cached.value(u"members").toArray().at(0).toObject().contains(u"monthRecords"));
        const auto back = CheckinGoal::fromJson(cached, &error);
        QVERIFY2(back, qPrintable(error));
        // Writing the reread goal must give the identical object, which catches a key that is
        // written but not read, or changed on the way.
        QCOMPARE(back->toJson(), cached);
        QVERIFY(back->members.at(0).monthRecords.isEmpty());
        QCOMPARE(back->members.at(0).reactionCounts, first.reactionCounts);
    }

    void goalDefaultsAndOptionalKeys()
    {
        // Names are matched with their case, so "Weekly" is unknown and falls back to daily.
        const auto goal = CheckinGoal::fromJson(jsonObject(uR"({"freqType": "Weekly", "totalDays": null})"_s));
        QVERIFY(goal);
        QCOMPARE(goal->freqType, CheckinFreq::daily);
        QCOMPARE(goal->status, u"active"_s);
        QCOMPARE(goal->role, u"member"_s);
        QCOMPARE(goal->memberCount, 1);
        QVERIFY(goal->scheduledToday);
        const QJsonObject json = goal->toJson();
        QVERIFY(!json.contains(u"checkedLate"));
        // The null totalDays counts as not given, so no key is written for it.
        QVERIFY(!json.contains(u"totalDays"));
        // QJsonObject::value() gives undefined for a missing key, and isNull() is false for that,
        // so this proves that the key is present and holds null.
        QVERIFY(json.value(u"icon").isNull());
        QVERIFY(json.value(u"startMinute").isNull());
        const auto member = CheckinMember::fromJson(jsonObject(uR"({"userId": "u", "name": null})"_s));
        QCOMPARE(member->name, u"伙伴"_s);
        QVERIFY(jsonHolds(member->toJson(), jsonObject(uR"({"userId": "u", "name": "伙伴", "role": "member",
            "checkedToday": false, "checkedAt": null, "todayNote": null})"_s),
                          {u"avatar"_s, u"avatarUrl"_s, u"streak"_s, u"myReaction"_s, u"checkedLate"_s, u"monthDays"_s,
                           u"reactionCounts"_s}));
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addRow("title number") << R"({"title": 1})";
        QTest::addRow("colorValue text") << R"({"colorValue": "red"})";
        QTest::addRow("weekdays element text") << R"({"weekdays": ["1"]})";
        QTest::addRow("startMinute text") << R"({"startMinute": "08:00"})";
        QTest::addRow("shared text") << R"({"shared": "true"})";
        QTest::addRow("streak bool") << R"({"streak": true})";
        QTest::addRow("members object") << R"({"members": {"u1": {}}})";
        // An object with a bad field fails the goal, unlike an element that is no object at all,
        // which is skipped.
        QTest::addRow("member with a wrong type") << R"({"members": [{"userId": 5}]})";
        // A day record behaves the same way: the text "broken" reads as an empty record, but an
        // object whose "late" is text is an error.
        QTest::addRow("member day record with a wrong type")
            << R"({"members": [{"monthRecords": {"2025-03-01": {"late": "yes"}}}]})";
        QTest::addRow("member monthDays object") << R"({"members": [{"monthDays": {}}]})";
    }
    void wrongTypesFail()
    {
        QFETCH(QString, input);
        QString error;
        QVERIFY(!CheckinGoal::fromJson(jsonObject(input), &error));
        QVERIFY(!error.isEmpty());
    }

    void pendingCheckin_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("kept");
        QTest::addRow("valid") << R"({"goalId": "g1", "day": "2025-03-07", "at": "2025-03-07T23:10:00.000"})" << true;
        QTest::addRow("trimmed") << R"({"goalId": " g1 ", "day": " 2025-03-07 ", "at": "2025-03-07T23:10"})" << true;
        // Only the day is malformed here, since "at" is readable, so the row pins the two-digit
        // month.
        QTest::addRow("one-digit month") << R"({"goalId": "g1", "day": "2024-5-01", "at": "2024-05-01T08:00"})"
                                         << false;
        // The goal id is trimmed before the emptiness check, so blanks alone are refused.
        QTest::addRow("empty goal") << R"({"goalId": "  ", "day": "2025-03-07", "at": "2025-03-07T08:00"})" << false;
        QTest::addRow("numeric goal") << R"({"goalId": 5, "day": "2025-03-07", "at": "2025-03-07T08:00"})" << false;
        QTest::addRow("unreadable at") << R"({"goalId": "g1", "day": "2025-03-07", "at": "now"})" << false;
        QTest::addRow("missing at") << R"({"goalId": "g1", "day": "2025-03-07"})" << false;
    }
    void pendingCheckin()
    {
        QFETCH(QString, input);
        QFETCH(bool, kept);
        const auto pending = PendingCheckin::tryFromJson(jsonObject(input));
        QCOMPARE(pending.has_value(), kept);
        // Rejected rows hold no value, and dereferencing the empty optional would be undefined
        // behaviour.
        if (kept) {
            QCOMPARE(pending->goalId, u"g1"_s);
            QCOMPARE(pending->day, u"2025-03-07"_s);
        }
    }

    void pendingCheckinRoundTrip()
    {
        const QJsonObject withNote = jsonObject(
            uR"({"goalId": "g1", "day": "2025-03-07", "at": "2025-03-07T23:10:00.123456", "note": " 晚了 "})"_s);
        // Microseconds and the blanks around the note must come back unchanged, although goalId
        // and day are trimmed.
        QCOMPARE(PendingCheckin::tryFromJson(withNote)->toJson(), withNote);
        const QJsonObject noNote =
            jsonObject(uR"({"goalId": "g1", "day": "2025-03-07", "at": "2025-03-07T23:10:00.000"})"_s);
        // A missing note must stay missing, as an added null key would break the equality.
        QCOMPARE(PendingCheckin::tryFromJson(noNote)->toJson(), noNote);
        QVERIFY(!PendingCheckin::tryFromJson(QJsonValue(u"g1"_s)));
    }
};

// The .moc include below is needed because a Q_OBJECT class defined in a .cpp file has its
// meta-object code compiled into that same file.
PLINDO_TEST(TstCheckinRecords)
#include "tst_checkin_records.moc"
