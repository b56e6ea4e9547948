/*
 * Feeds small inputs to the check-in, trash and preference helpers and compares the results with
 * fixed expectations. Qt Test runs a function ending in _data first, then calls its namesake
 * without the suffix once per row, where QFETCH picks up the row's columns by name. Rows that
 * expect nothing to be read use a marker, an empty text or "-", since the columns are plain
 * strings. The tests share no state, and FakeClock serves here only to build moments.
 */
#include "fake_clock.h"
#include "json_test_util.h"
#include "models/checkin_prefs.h"
#include "models/routine_checkin.h"
#include "models/trash_entry.h"
#include "test_registry.h"

class TstSmallRecords : public QObject {
    Q_OBJECT
private slots:
    void checkinSyncJson_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written"); // empty: reads as none
        QTest::addRow("live pushed holds only u") << R"({"u": "2025-03-07T08:00:00.000"})"
                                                  << R"({"u": "2025-03-07T08:00:00.000"})";
        // The fraction of a second comes back as it was given, microseconds and the trailing Z
        // included.
        QTest::addRow("unpushed take-back") << R"({"u": "2025-03-07T08:00:00.000123Z", "d": true, "x": true})"
                                            << R"({"u": "2025-03-07T08:00:00.000123Z", "d": true, "x": true})";
        // A flag counts only as JSON true: the text "true" and the number 1 are dropped without
        // refusing the record. A date alone is read as midnight.
        QTest::addRow("flags only for JSON true") << R"({"u": "2025-03-07", "d": "true", "x": 1})"
                                                  << R"({"u": "2025-03-07T00:00:00.000"})";
        QTest::addRow("false flags left out") << R"({"u": "2025-03-07T08:00:00", "d": false, "x": false})"
                                              << R"({"u": "2025-03-07T08:00:00.000"})";
        QTest::addRow("without u") << R"({"d": true})"
                                   << "";
        // Without a readable u the whole result is none; no default moment is put in its place.
        QTest::addRow("unreadable u") << R"({"u": "yesterday"})"
                                      << "";
        QTest::addRow("u not text") << R"({"u": true})"
                                    << "";
    }
    void checkinSyncJson()
    {
        QFETCH(QString, input);
        QFETCH(QString, written);
        const auto sync = CheckinSync::fromJson(jsonObject(input));
        if (written.isEmpty()) {
            QVERIFY(!sync);
            return;
        }
        QVERIFY(sync);
        QCOMPARE(sync->toJson(), jsonObject(written));
    }

    void checkinSyncOfNonObjects()
    {
        // fromJson takes any JSON value, so a bare date text, a list and null must give none.
        QVERIFY(!CheckinSync::fromJson(QJsonValue(u"2025-03-07"_s)));
        QVERIFY(!CheckinSync::fromJson(QJsonArray{1}));
        QVERIFY(!CheckinSync::fromJson(QJsonValue()));
    }

    void keyParts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("routineId"); // "-": none
        QTest::addColumn<QString>("day");       // "-": none
        QTest::addRow("plain") << "2025-03-07|abc"
                               << "abc"
                               << "2025-03-07T00:00:00.000";
        // A bar at position 0 leaves no day part, and then the id after it is not used either.
        QTest::addRow("bar first") << "|abc"
                                   << "-"
                                   << "-";
        // An empty id is none, not an empty text, while the day before the bar is still read.
        QTest::addRow("bar last") << "2025-03-07|"
                                  << "-"
                                  << "2025-03-07T00:00:00.000";
        // The first bar splits the key, so an id may itself hold bars.
        QTest::addRow("two bars") << "2025-03-07|a|b"
                                  << "a|b"
                                  << "2025-03-07T00:00:00.000";
        QTest::addRow("no bar") << "2025-03-07"
                                << "-"
                                << "-";
        // The two parts are read apart from each other: a day that can't be parsed doesn't cost
        // the id.
        QTest::addRow("unreadable day") << "someday|abc"
                                        << "abc"
                                        << "-";
        QTest::addRow("empty") << ""
                               << "-"
                               << "-";
    }
    void keyParts()
    {
        QFETCH(QString, key);
        QFETCH(QString, routineId);
        QFETCH(QString, day);
        // None turns into "-", so an empty id returned in its place would differ from the marker
        // and fail the row.
        QCOMPARE(CheckinSync::routineIdOf(key).value_or(u"-"_s), routineId);
        const OptDateTime d = CheckinSync::dayOf(key);
        QCOMPARE(d ? d->toIsoString() : u"-"_s, day);
    }

    void keyForMatchesKeyParts()
    {
        // keyFor has to pad month and day to two digits, 3 and 7 becoming 03 and 07.
        const QString key = CheckinSync::keyFor(QDate(2025, 3, 7), u"r1"_s);
        QCOMPARE(key, u"2025-03-07|r1"_s);
        QCOMPARE(CheckinSync::dayOf(key)->date(), QDate(2025, 3, 7));
    }

    void payload()
    {
        // The two moments lie a minute apart so that a mix-up of at and updatedAt would show.
        const DateTime at = FakeClock::at(2025, 3, 7, 7, 45);
        const DateTime updated = FakeClock::at(2025, 3, 7, 7, 46);
        QCOMPARE(CheckinSync::payload(u"2025-03-07|r1"_s, at, false, updated), jsonObject(uR"({
            "id": "2025-03-07|r1", "routineId": "r1", "day": "2025-03-07", "at": "2025-03-07T07:45:00.000",
            "updatedAt": "2025-03-07T07:46:00.000"})"_s));
        // With the flag set, at is left out although a value was passed, and deletedAt takes the
        // updated moment, 07:46.
        QCOMPARE(CheckinSync::payload(u"2025-03-07|r1"_s, at, true, updated), jsonObject(uR"({
            "id": "2025-03-07|r1", "routineId": "r1", "day": "2025-03-07", "updatedAt": "2025-03-07T07:46:00.000",
            "deletedAt": "2025-03-07T07:46:00.000"})"_s));
        // A key without a bar still gives a payload: routineId and day become empty texts, and at
        // is left out because it is none.
        QCOMPARE(CheckinSync::payload(u"broken"_s, std::nullopt, false, updated), jsonObject(uR"({
            "id": "broken", "routineId": "", "day": "", "updatedAt": "2025-03-07T07:46:00.000"})"_s));
    }

    void trashSyncKeys()
    {
        const DateTime when = FakeClock::at(2025, 3, 7);
        QCOMPARE(TrashEntry(TrashKind::lifeGoal, u"g1"_s, {u"g1"_s}, u"t"_s, when).syncKeys(),
                 QStringList{u"lifeGoal:g1"_s});
        // One key per id, in the order of the list. The round brackets around the braces keep the
        // preprocessor from splitting the macro argument at the comma.
        QCOMPARE(TrashEntry(TrashKind::item, u"a"_s, {u"a"_s, u"b"_s}, u"t"_s, when).syncKeys(),
                 QStringList({u"item:a"_s, u"item:b"_s}));
        QCOMPARE(TrashEntry(TrashKind::specialDay, u"s"_s, {u"s"_s}, u"t"_s, when).syncKeys(),
                 QStringList{u"specialDay:s"_s});
        const TrashEntry child(TrashKind::item, u"c"_s, {u"c"_s}, u"t"_s, when);
        QVERIFY(!child.parentTitle);
        QVERIFY(!child.parentDeleted);
    }

    void preferenceNames()
    {
        QCOMPARE(checkinDaysStyleFromName(u"streak"), CheckinDaysStyle::streak);
        QCOMPARE(checkinDaysStyleFromName(u"both"), CheckinDaysStyle::both);
        // Names match with exact case, so "Streak" falls back to kept, as the empty text does.
        QCOMPARE(checkinDaysStyleFromName(u"Streak"), CheckinDaysStyle::kept);
        QCOMPARE(checkinDaysStyleFromName(u""), CheckinDaysStyle::kept);
        QCOMPARE(checkinCelebrationLevelFromName(u"milestonesOnly"), CheckinCelebrationLevel::milestonesOnly);
        QCOMPARE(checkinCelebrationLevelFromName(u"none"), CheckinCelebrationLevel::none);
        // "off" is not a level name and falls back to full, the opposite of what "none" gives.
        QCOMPARE(checkinCelebrationLevelFromName(u"off"), CheckinCelebrationLevel::full);
        QCOMPARE(enumName(CheckinCelebrationLevel::milestonesOnly), u"milestonesOnly"_s);
    }
};

// The moc output for a Q_OBJECT class defined in a source file needs the complete class, so the
// .moc include has to stay below it.
PLINDO_TEST(TstSmallRecords)
#include "tst_small_records.moc"
