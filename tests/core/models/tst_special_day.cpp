/*
 * Checks how SpecialDay reads and writes JSON, finds its next date, counts days and ages, and
 * makes changed copies. Each run of a test gets a clock fixed at 2025-03-07 09:30, which supplies
 * the creation time when the JSON has none. The date tests pass their own moment instead, so their
 * results don't depend on that clock. Reading follows two rules that the tests keep apart: a
 * missing or null field takes a default, while a field of the wrong type refuses the record with
 * an error text.
 */
#include "fake_clock.h"
#include "json_test_util.h"
#include "models/special_day.h"
#include "test_registry.h"

namespace {
// Builds a day with a fixed id, title and creation time, so a test states only the kind and date
// it is about. Relation, note and colour stay unset, which the colour checks rely on.
SpecialDay makeDay(SpecialDayKind kind, std::optional<int> year, int month, int day, bool repeatYearly = true)
{
    return SpecialDay(u"s1"_s, u"妈妈"_s, kind, year, month, day, repeatYearly, FakeClock::at(2025, 1, 1));
}
} // namespace

class TstSpecialDay : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test call, once per row for tests with data. A _data function runs
    // earlier, before this clock exists, so rows may use the static FakeClock::at but not the
    // current time.
    void init() { m_clock = std::make_unique<FakeClock>(FakeClock::at(2025, 3, 7, 9, 30)); }
    // Ends the clock before the next init(). Without this, the assignment there would build the
    // new clock while the old one still lived.
    void cleanup() { m_clock.reset(); }

    void fullRoundTripIsLossless()
    {
        // "kept" is no field of SpecialDay and must still come back on writing. The input also
        // mixes a UTC time with a local one holding microseconds, and both must keep their form.
        const QJsonObject input = jsonObject(uR"({
            "kept": "yes",
            "id": "s1", "title": "结婚纪念日", "kind": "anniversary", "relation": "爱人", "year": 2015,
            "month": 5, "day": 20, "repeatYearly": true, "remindDaysBefore": [0, 7], "pinned": true,
            "colorValue": 4281051210, "note": "订餐厅", "deletedAt": null, "dirty": true,
            "createdAt": "2025-01-01T08:00:00.000Z", "updatedAt": "2025-01-02T08:00:00.500001"})"_s);
        QString error;
        const auto sd = SpecialDay::fromJson(input, &error);
        QVERIFY2(sd, qPrintable(error));
        QCOMPARE(sd->toJson(), input);
        // 4281051210 is 0xFF2BA84A. It is above the largest signed 32-bit number, so reading it
        // through an int would spoil it. A stored colour also wins over the one given by the kind.
        QCOMPARE(sd->color(), 0xFF2BA84Au);
    }

    void readsLeniently_data()
    {
        QTest::addColumn<QString>("input");
        // Names just the fields a row is about; the other written fields are not compared.
        QTest::addColumn<QString>("expected");
        QTest::addRow("defaults") << R"({"id": "s"})"
                                  << R"({"title": "", "kind": "birthday", "relation": null, "year": null, "month": 1,
                                         "day": 1, "repeatYearly": true, "remindDaysBefore": [0], "pinned": false,
                                         "colorValue": null, "note": null, "deletedAt": null, "dirty": false,
                                         "createdAt": "2025-03-07T09:30:00.000",
                                         "updatedAt": "2025-03-07T09:30:00.000"})";
        // Null counts as missing. updatedAt falls back to createdAt, here 1 February, and not to
        // the clock's 7 March.
        QTest::addRow("nulls") << R"({"id": "s", "month": null, "repeatYearly": null, "remindDaysBefore": null,
                                      "createdAt": "2025-02-01T00:00:00", "updatedAt": null})"
                               << R"({"month": 1, "repeatYearly": true, "remindDaysBefore": [0],
                                      "updatedAt": "2025-02-01T00:00:00.000"})";
        QTest::addRow("unmatched kind") << R"({"id": "s", "kind": "holiday"})"
                                        << R"({"kind": "birthday"})";
        // Fractions are cut, not rounded: 1990.9 gives 1990, where rounding would give 1991.
        QTest::addRow("numbers truncate") << R"({"id": "s", "year": 1990.9, "remindDaysBefore": [1.5, 3]})"
                                          << R"({"year": 1990, "remindDaysBefore": [1, 3]})";
    }
    void readsLeniently()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString error;
        const auto sd = SpecialDay::fromJson(jsonObject(input), &error);
        QVERIFY2(sd, qPrintable(error));
        QVERIFY(jsonHolds(sd->toJson(), jsonObject(expected)));
    }

    void wrongTypesFail_data()
    {
        // Every row but the first has a valid id, so the one wrongly typed field must be what
        // refuses the record.
        QTest::addColumn<QString>("input");
        QTest::addRow("id") << R"({"id": 5})";
        QTest::addRow("title") << R"({"id": "s", "title": 5})";
        QTest::addRow("relation") << R"({"id": "s", "relation": []})";
        QTest::addRow("note") << R"({"id": "s", "note": true})";
        QTest::addRow("year") << R"({"id": "s", "year": "1990"})";
        QTest::addRow("month") << R"({"id": "s", "month": "5"})";
        QTest::addRow("day") << R"({"id": "s", "day": "5"})";
        QTest::addRow("colorValue") << R"({"id": "s", "colorValue": "#fff"})";
        // One bad element refuses the whole record; it is not skipped.
        QTest::addRow("remind element") << R"({"id": "s", "remindDaysBefore": [0, "7"]})";
        QTest::addRow("repeatYearly") << R"({"id": "s", "repeatYearly": "true"})";
        QTest::addRow("pinned") << R"({"id": "s", "pinned": 1})";
        QTest::addRow("dirty") << R"({"id": "s", "dirty": 0})";
        QTest::addRow("deletedAt") << R"({"id": "s", "deletedAt": 1})";
        QTest::addRow("createdAt") << R"({"id": "s", "createdAt": 1})";
        QTest::addRow("updatedAt") << R"({"id": "s", "updatedAt": false})";
    }
    void wrongTypesFail()
    {
        QFETCH(QString, input);
        QString error;
        QVERIFY(!SpecialDay::fromJson(jsonObject(input), &error));
        QVERIFY(!error.isEmpty());
    }

    void nextOccurrence_data()
    {
        // Each value in a row must have exactly its column's type. That is why the rows use noYear
        // instead of std::nullopt and wrap day counts in qint64.
        QTest::addColumn<std::optional<int>>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("yearly");
        QTest::addColumn<DateTime>("from");
        QTest::addColumn<QDate>("next");
        QTest::addColumn<qint64>("daysUntil");
        const std::optional<int> noYear;
        // In 2025 the day is clamped to 28 February, which has passed by 1 March, so the next one
        // is 28 February 2026. The count goes by dates: 364 days, whatever the hour.
        QTest::addRow("29 Feb from 1 March 2025")
            << noYear << 2 << 29 << true << FakeClock::at(2025, 3, 1, 23) << QDate(2026, 2, 28) << qint64(364);
        // The clamp depends on the year reached: 2028 has a 29 February, 59 days after 1 January.
        QTest::addRow("29 Feb in a leap year")
            << noYear << 2 << 29 << true << FakeClock::at(2028, 1, 1) << QDate(2028, 2, 29) << qint64(59);
        // The day itself still counts at 23:59, with 0 days left.
        QTest::addRow("today counts") << noYear << 3 << 7 << true << FakeClock::at(2025, 3, 7, 23, 59)
                                      << QDate(2025, 3, 7) << qint64(0);
        QTest::addRow("yesterday moves a year")
            << noYear << 3 << 6 << true << FakeClock::at(2025, 3, 7) << QDate(2026, 3, 6) << qint64(364);
        QTest::addRow("31 Dec from 31 Dec")
            << noYear << 12 << 31 << true << FakeClock::at(2025, 12, 31) << QDate(2025, 12, 31) << qint64(0);
        // From 7 March 2025 to 7 March 2030 there are 1826 days, 29 February 2028 included; taking
        // off the 65 days from 1 January to 7 March leaves 1761.
        QTest::addRow("countdown ahead") << std::optional<int>(2030) << 1 << 1 << false << FakeClock::at(2025, 3, 7)
                                         << QDate(2030, 1, 1) << qint64(1761);
        // A day that doesn't repeat stays in the past once it is over, and the count turns
        // negative.
        QTest::addRow("countdown passed") << std::optional<int>(2025) << 3 << 1 << false << FakeClock::at(2025, 3, 7)
                                          << QDate(2025, 3, 1) << qint64(-6);
        // Without a year, the year of the given moment is used.
        QTest::addRow("countdown without year: this year")
            << noYear << 12 << 25 << false << FakeClock::at(2025, 3, 7) << QDate(2025, 12, 25) << qint64(293);
        QTest::addRow("countdown on 29 Feb of a common year")
            << std::optional<int>(2027) << 2 << 29 << false << FakeClock::at(2027, 1, 1) << QDate(2027, 2, 28)
            << qint64(58);
        // Month 13 becomes 12 and day 40 becomes 31, so a bad record still gives a real date.
        QTest::addRow("month and day out of range stay valid")
            << noYear << 13 << 40 << true << FakeClock::at(2025, 3, 7) << QDate(2025, 12, 31) << qint64(299);
    }
    void nextOccurrence()
    {
        QFETCH(std::optional<int>, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(bool, yearly);
        QFETCH(DateTime, from);
        QFETCH(QDate, next);
        QFETCH(qint64, daysUntil);
        // The kind is countdown in all rows, the yearly ones too: the repeatYearly flag decides
        // whether the date moves on.
        const SpecialDay sd = makeDay(SpecialDayKind::countdown, year, month, day, yearly);
        QCOMPARE(sd.nextOccurrence(from), next);
        QCOMPARE(sd.daysUntil(from), daysUntil);
    }

    void daysSinceAndNextAge()
    {
        const DateTime june1 = FakeClock::at(2025, 6, 1, 10);
        const SpecialDay noYear = makeDay(SpecialDayKind::birthday, std::nullopt, 5, 10);
        QVERIFY(!noYear.daysSince(june1));
        QVERIFY(!noYear.nextAge(june1));

        const SpecialDay born1990 = makeDay(SpecialDayKind::birthday, 1990, 5, 10);
        // The birthday on 10 May 2025 is over by 1 June, so the next is in 2026: 2026 - 1990 = 36.
        QCOMPARE(born1990.nextAge(june1), 36);
        QCOMPARE(born1990.daysSince(june1), QDate(1990, 5, 10).daysTo(QDate(2025, 6, 1)));
        QCOMPARE(born1990.nextAge(FakeClock::at(2025, 5, 10)), 35); // the birthday itself

        // While the first date is still ahead, both results are none, not a negative count or age
        // 0.
        const SpecialDay thisYearAhead = makeDay(SpecialDayKind::birthday, 2025, 8, 1);
        QVERIFY(!thisYearAhead.daysSince(june1));
        QVERIFY(!thisYearAhead.nextAge(june1));

        // The first occurrence is not clamped: 29 February 2023 is 1 March 2023.
        const SpecialDay leap = makeDay(SpecialDayKind::anniversary, 2023, 2, 29);
        QCOMPARE(leap.daysSince(FakeClock::at(2023, 3, 1)), 0);
        // A day before the first occurrence gives none, not -1. nextOccurrence, by contrast,
        // clamps 29 February to the 28th in a common year.
        QVERIFY(!leap.daysSince(FakeClock::at(2023, 2, 28)));
    }

    void titlesAndColours()
    {
        // Only the birthday gets a suffix on its title; the anniversary shows the title as
        // entered.
        QCOMPARE(makeDay(SpecialDayKind::birthday, std::nullopt, 1, 1).displayTitle(), u"妈妈的生日"_s);
        QCOMPARE(makeDay(SpecialDayKind::anniversary, std::nullopt, 1, 1).displayTitle(), u"妈妈"_s);
        QCOMPARE(makeDay(SpecialDayKind::birthday, std::nullopt, 1, 1).color(), 0xFFF5A623u);
        QCOMPARE(makeDay(SpecialDayKind::anniversary, std::nullopt, 1, 1).color(), 0xFFD6409Fu);
        QCOMPARE(makeDay(SpecialDayKind::countdown, std::nullopt, 1, 1).color(), 0xFF4F5BD5u);
    }

    void copyWithClearFlagsWin()
    {
        SpecialDay sd = makeDay(SpecialDayKind::birthday, 1990, 5, 10);
        sd.relation = u"母亲"_s;
        sd.note = u"n"_s;
        sd.colorValue = 0xFF000000;
        sd.pinned = true;
        // An empty change must alter nothing, updatedAt included.
        QCOMPARE(sd.copyWith().toJson(), sd.toJson());
        // year is both set to 1988 and cleared, and clearing must win. Designated initializers
        // have to follow the order in which the fields are declared. Fields not named here, such
        // as note and pinned, are taken from the source.
        const SpecialDay c = sd.copyWith({.title = u"爸爸"_s,
                                          .year = 1988,
                                          .month = 6,
                                          .clearRelation = true,
                                          .clearYear = true,
                                          .clearColorValue = true});
        QVERIFY(!c.year);
        QVERIFY(!c.relation);
        QVERIFY(!c.colorValue);
        QCOMPARE(c.note, sd.note);
        QCOMPARE(c.title, u"爸爸"_s);
        QCOMPARE(c.month, 6);
        QVERIFY(c.pinned);
    }

private:
    // Held by pointer so that init() and cleanup() bound its life to one test call.
    std::unique_ptr<FakeClock> m_clock;
};

PLINDO_TEST(TstSpecialDay)
#include "tst_special_day.moc"
