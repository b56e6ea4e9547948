/*
 * Checks how LifeGoal and Inspiration are read from JSON, written back and copied, and how an
 * inspiration's title is normalized. Valid input goes through fromJson and toJson and is compared
 * with the input itself or with the part of the output a row names; ill-typed input must give no
 * record and a filled error text. A fake clock, set before and dropped after each test row, fixes
 * the time that absent dates fall back to. Apart from that clock the tests share no state, so they
 * can run in any order.
 */
#include "fake_clock.h"
#include "json_test_util.h"
#include "models/inspiration.h"
#include "models/life_goal.h"
#include "test_registry.h"

class TstLifeGoalInspiration : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row as well as before each plain test, so no row sees a
    // clock left by another.
    void init() { m_clock = std::make_unique<FakeClock>(FakeClock::at(2025, 3, 7, 9, 30)); }
    void cleanup() { m_clock.reset(); }

    void lifeGoalRoundTrip()
    {
        // The unknown key "z" must come back, and achievedAt must keep its Z while the other times
        // stay local. The colour 4283215863 lies above 2147483647, so it would not survive a
        // signed 32-bit integer.
        const QJsonObject input = jsonObject(uR"({
            "z": 1, "id": "g1", "title": "去冰岛看极光", "category": "travel", "targetAge": 40,
            "colorValue": 4283215863, "note": null, "achievedAt": "2025-03-01T20:00:00.000Z", "achievedAge": 35,
            "deletedAt": null, "dirty": false, "createdAt": "2024-01-01T00:00:00.000",
            "updatedAt": "2024-01-02T00:00:00.000"})"_s);
        QString error;
        const auto goal = LifeGoal::fromJson(input, &error);
        QVERIFY2(goal, qPrintable(error));
        QCOMPARE(goal->toJson(), input);
    }

    void lifeGoalReadsLeniently_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // With neither time given, both come from the fake clock, hence 09:30 on 7 March.
        QTest::addRow("defaults, both times now")
            << R"({"id": "g"})"
            << R"({"title": "", "category": "other", "targetAge": null, "colorValue": 4283280375, "note": null,
                   "achievedAt": null, "achievedAge": null, "deletedAt": null, "dirty": false,
                   "createdAt": "2025-03-07T09:30:00.000", "updatedAt": "2025-03-07T09:30:00.000"})";
        // An unknown category name falls back to "other"; it does not make the read fail.
        QTest::addRow("unknown category") << R"({"id": "g", "category": "sports"})"
                                          << R"({"category": "other"})";
        // The given createdAt, not the clock, fills updatedAt, and the fraction .5 is written with
        // three digits as .500.
        QTest::addRow("updatedAt follows createdAt") << R"({"id": "g", "createdAt": "2024-05-05T05:05:05.5"})"
                                                     << R"({"updatedAt": "2024-05-05T05:05:05.500"})";
        // The fraction is dropped, not rounded: 40.7 gives 40, not 41.
        QTest::addRow("ages truncate") << R"({"id": "g", "targetAge": 40.7, "achievedAge": null})"
                                       << R"({"targetAge": 40, "achievedAge": null})";
    }
    void lifeGoalReadsLeniently()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString error;
        const auto goal = LifeGoal::fromJson(jsonObject(input), &error);
        QVERIFY2(goal, qPrintable(error));
        // The expected object names only some keys, so the output is checked for those instead of
        // for full equality.
        QVERIFY(jsonHolds(goal->toJson(), jsonObject(expected)));
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("input");
        // Chooses the reader: true for Inspiration, false for LifeGoal.
        QTest::addColumn<bool>("inspiration");
        QTest::addRow("goal id") << R"({"id": 1})" << false;
        QTest::addRow("goal title") << R"({"id": "g", "title": 1})" << false;
        QTest::addRow("goal note") << R"({"id": "g", "note": 1})" << false;
        QTest::addRow("goal targetAge") << R"({"id": "g", "targetAge": "40"})" << false;
        QTest::addRow("goal colorValue") << R"({"id": "g", "colorValue": "blue"})" << false;
        QTest::addRow("goal achievedAge") << R"({"id": "g", "achievedAge": true})" << false;
        QTest::addRow("goal achievedAt") << R"({"id": "g", "achievedAt": 2025})" << false;
        QTest::addRow("goal dirty") << R"({"id": "g", "dirty": "false"})" << false;
        // This row has no id at all; unlike an absent title, an absent id is an error.
        QTest::addRow("note id") << R"({"title": "x"})" << true;
        QTest::addRow("note title") << R"({"id": "n", "title": ["x"]})" << true;
        QTest::addRow("note deletedAt") << R"({"id": "n", "deletedAt": 1})" << true;
        QTest::addRow("note updatedAt") << R"({"id": "n", "updatedAt": {}})" << true;
    }
    void wrongTypesFail()
    {
        QFETCH(QString, input);
        QFETCH(bool, inspiration);
        QString error;
        const bool read = inspiration ? Inspiration::fromJson(jsonObject(input), &error).has_value()
                                      : LifeGoal::fromJson(jsonObject(input), &error).has_value();
        QVERIFY(!read);
        QVERIFY(!error.isEmpty());
    }

    void lifeGoalCopyWith()
    {
        LifeGoal goal(u"g"_s, u"t"_s, LifeGoalCategory::health, LifeGoal::defaultColor, clockNow());
        goal.targetAge = 50;
        goal.note = u"n"_s;
        goal.achievedAt = clockNow();
        goal.achievedAge = 45;
        // Both a new value and the clear flag are passed; the flag wins, so the result has no
        // target age instead of 60.
        const LifeGoal c = goal.copyWith({.targetAge = 60, .clearTargetAge = true});
        QVERIFY(!c.targetAge);
        QCOMPARE(c.achievedAt, goal.achievedAt);
        QCOMPARE(c.achievedAge, 45);
        QCOMPARE(c.note, goal.note);
        QCOMPARE(goal.copyWith({.category = LifeGoalCategory::wealth}).category, LifeGoalCategory::wealth);
        QCOMPARE(goal.copyWith().toJson(), goal.toJson());
    }

    void inspirationRoundTrip()
    {
        const QJsonObject input = jsonObject(uR"({"source": "clipboard", "id": "n1", "title": "  多行\n笔记 ",
            "deletedAt": "2025-03-01T00:00:00.000", "dirty": true, "createdAt": "2025-01-01T00:00:00.000",
            "updatedAt": "2025-01-01T00:00:00.000Z"})"_s);
        QString error;
        const auto note = Inspiration::fromJson(input, &error);
        QVERIFY2(note, qPrintable(error));
        QCOMPARE(note->toJson(), input); // a title read from JSON is taken unchanged
        // A bare date reads as local midnight, and updatedAt follows it.
        const auto bare = Inspiration::fromJson(jsonObject(uR"({"id": "n", "createdAt": "2025-01-01"})"_s));
        QVERIFY(jsonHolds(bare->toJson(), jsonObject(uR"({"title": "", "deletedAt": null, "dirty": false,
            "createdAt": "2025-01-01T00:00:00.000", "updatedAt": "2025-01-01T00:00:00.000"})"_s)));
    }

    void normalizeTitle_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("blanks") << "  \t\n "
                                << "";
        QTest::addRow("inner breaks stay") << " a\nb "
                                           << "a\nb";
        // The blank is trimmed before the cut. Cutting first would keep the blank and 1999
        // letters, and so give 1999 instead of 2000.
        QTest::addRow("2500 letters after a blank") << u' ' + QString(2500, u'x') << QString(2000, u'x');
        // The longest title that is left uncut.
        QTest::addRow("exactly 2000") << QString(2000, u'y') << QString(2000, u'y');
        // A cut that would split an emoji keeps the emoji out whole.
        QTest::addRow("no half emoji") << QString(1999, u'x') + u"😀" << QString(1999, u'x');
    }
    void normalizeTitle()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(Inspiration::normalizeTitle(input), expected);
    }

private:
    // Lives from init to cleanup, and holds the time at 09:30 on 7 March 2025 meanwhile.
    std::unique_ptr<FakeClock> m_clock;
};

PLINDO_TEST(TstLifeGoalInspiration)
#include "tst_life_goal_inspiration.moc"
