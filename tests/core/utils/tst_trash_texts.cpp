/*
 * Checks the Chinese wording and the list helpers for trash entries: age and cleanup texts,
 * subtitles, labels, the filter and the count of old entries. Slots come in pairs where a table is
 * used: the `_data` slot fills rows and its partner runs once per row. The helpers receive the day
 * or moment they compare with as an argument, so no result hangs on the real clock. The UTC row
 * holds only when the local zone is eight hours ahead of UTC.
 */
#include "date_time_meta_type.h"
#include "fake_clock.h"
#include "items/trash_texts.h"
#include "test_registry.h"

#include <QTest>

using namespace TrashTexts;

namespace {

DateTime atTrashTexts(int year, int month, int day, int hour = 0, int minute = 0)
{
    return FakeClock::at(year, month, day, hour, minute);
}

// Makes `ids` ids by appending a counter to the title: "搬家" with 3 gives 搬家0, 搬家1 and 搬家2. The
// first doubles as the entry's own id, so `ids` must be at least 1, because `first()` needs a
// non-empty list. A subtitle then reports `ids` minus one sub-items.
TrashEntry entry(TrashKind kind, const QString& title, const DateTime& deletedAt, int ids = 1,
                 std::optional<QString> parentTitle = std::nullopt)
{
    QStringList all;
    for (int i = 0; i < ids; ++i)
        all << title + QString::number(i);
    return TrashEntry(kind, all.first(), all, title, deletedAt, std::move(parentTitle));
}

} // namespace

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included after
// it at the end of the file.
class TstTrashTexts : public QObject {
    Q_OBJECT
private slots:
    void deletedTexts_data()
    {
        QTest::addColumn<DateTime>("deletedAt");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("age");
        QTest::addColumn<QString>("text");
        const QDate today(2025, 3, 10);
        QTest::addRow("this morning") << atTrashTexts(2025, 3, 10, 0, 1) << today << 0 << "今天删除";
        // One minute before midnight is yesterday one minute later: dates count, not 24-hour spans.
        QTest::addRow("yesterday 23:59") << atTrashTexts(2025, 3, 9, 23, 59) << today << 1 << "昨天删除";
        QTest::addRow("yesterday 00:00") << atTrashTexts(2025, 3, 9) << today << 1 << "昨天删除";
        QTest::addRow("two days") << atTrashTexts(2025, 3, 8, 23, 59) << today << 2 << "2 天前删除";
        // The last age written as a day count: 9 February to 10 March is 29 days. One day older,
        // in the next row, switches to the date, without the year because it is the same year as
        // `today`.
        QTest::addRow("29 days") << atTrashTexts(2025, 2, 9, 12) << today << 29 << "29 天前删除";
        QTest::addRow("30 days, this year") << atTrashTexts(2025, 2, 8, 12) << today << 30 << "2月8日删除";
        // A different calendar year adds the year to the date. The 99 days are 31 for December, 31
        // for January, 28 for February and 9 in March.
        QTest::addRow("last year") << atTrashTexts(2024, 12, 1, 8) << today << 99 << "2024年12月1日删除";
        // Brings its own `today`, since 28 February to 1 March is 2 days only in a leap year.
        QTest::addRow("across a leap day") << atTrashTexts(2024, 2, 28, 22) << QDate(2024, 3, 1) << 2 << "2 天前删除";
        // A UTC stamp counts by its local date: 2025-03-09 16:30 UTC is 00:30 on the 10th in Shanghai.
        QTest::addRow("utc stamp") << DateTime(QDateTime(QDate(2025, 3, 9), QTime(16, 30), Qt::UTC)) << today << 0
                                   << "今天删除";
    }
    void deletedTexts()
    {
        QFETCH(DateTime, deletedAt);
        QFETCH(QDate, today);
        QFETCH(int, age);
        QFETCH(QString, text);
        QCOMPARE(ageDays(deletedAt, today), age);
        QCOMPARE(deletedText(deletedAt, today), text);
    }

    void cleanupTexts_data()
    {
        QTest::addColumn<DateTime>("deletedAt");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("text");
        // The days left are the period minus the age in dates: 30 - 29 = 1, which reads as
        // tomorrow. The 23:59 stamp shows that the time of day does not add a day.
        QTest::addRow("29 of 30") << atTrashTexts(2025, 2, 9, 23, 59) << 30 << "明天清理";
        QTest::addRow("10 of 30") << atTrashTexts(2025, 2, 28, 0, 1) << 30 << "20 天后清理";
        QTest::addRow("today of 30") << atTrashTexts(2025, 3, 10, 8) << 30 << "30 天后清理";
        QTest::addRow("28 of 30") << atTrashTexts(2025, 2, 10) << 30 << "2 天后清理";
        // 68 days old with a period of 30 would leave -38 days. The text stops at tomorrow and
        // shows neither zero nor a negative count.
        QTest::addRow("past the period") << atTrashTexts(2025, 1, 1) << 30 << "明天清理";
        QTest::addRow("a year") << atTrashTexts(2025, 3, 9, 23, 59) << 365 << "364 天后清理";
    }
    void cleanupTexts()
    {
        QFETCH(DateTime, deletedAt);
        QFETCH(int, period);
        QFETCH(QString, text);
        QCOMPARE(cleanupText(deletedAt, QDate(2025, 3, 10), period), text);
    }

    void subtitles()
    {
        const QDate today(2025, 3, 10);
        // Without a cleanup period the last segment is left out. Three ids give two sub-items,
        // since the entry itself is one of them.
        QCOMPARE(subtitle(entry(TrashKind::item, QStringLiteral("搬家"), atTrashTexts(2025, 3, 10, 8), 3), today, std::nullopt),
                 QStringLiteral("事项 · 含 2 个子事项 · 今天删除"));
        // A single id with a parent title names the parent instead of a count. Deleted one day ago
        // with a period of 30 leaves 29 days.
        QCOMPARE(subtitle(entry(TrashKind::item, QStringLiteral("打包"), atTrashTexts(2025, 3, 9, 23, 59), 1,
                                QStringLiteral("搬家")),
                          today, 30),
                 QStringLiteral("事项 · 来自「搬家」 · 昨天删除 · 29 天后清理"));
        // With sub-items the count wins over the parent.
        QCOMPARE(subtitle(entry(TrashKind::item, QStringLiteral("打包"), atTrashTexts(2025, 3, 1), 2, QStringLiteral("搬家")),
                          today, std::nullopt),
                 QStringLiteral("事项 · 含 1 个子事项 · 9 天前删除"));
        QCOMPARE(subtitle(entry(TrashKind::specialDay, QStringLiteral("妈妈生日"), atTrashTexts(2025, 2, 9), 1), today, 30),
                 QStringLiteral("日子 · 29 天前删除 · 明天清理"));
        // 1 March 2024 is 374 days back, beyond the period of 365, so both limits show at once: a
        // full date for the age and tomorrow for the cleanup.
        QCOMPARE(subtitle(entry(TrashKind::inspiration, QStringLiteral("（空白灵感）"), atTrashTexts(2024, 3, 1), 1), today, 365),
                 QStringLiteral("灵感 · 2024年3月1日删除 · 明天清理"));
    }

    void labels()
    {
        QCOMPARE(kindLabel(TrashKind::routine), QStringLiteral("例行"));
        QCOMPARE(kindLabel(TrashKind::lifeGoal), QStringLiteral("愿望"));
        QCOMPARE(autoCleanLabel(std::nullopt), QStringLiteral("从不"));
        QCOMPARE(autoCleanLabel(30), QStringLiteral("30 天"));
        QCOMPARE(autoCleanLabel(365), QStringLiteral("1 年"));
        // A period other than the two offered ones gets the same label as no period.
        QCOMPARE(autoCleanLabel(7), QStringLiteral("从不"));
    }

    void filterByKindAndText()
    {
        const DateTime now = atTrashTexts(2025, 3, 10, 9);
        // The titles differ in letter case and kind, so that each condition of the filter can be
        // seen to work alone and together with the other.
        const QList<TrashEntry> entries{entry(TrashKind::item, QStringLiteral("Buy Milk"), now),
                                        entry(TrashKind::routine, QStringLiteral("晨跑 milk"), now),
                                        entry(TrashKind::item, QStringLiteral("写周报"), now),
                                        entry(TrashKind::inspiration, QStringLiteral("MILK tea"), now)};
        const auto titles = [](const QList<TrashEntry>& list) {
            QStringList out;
            for (const TrashEntry& e : list)
                out << e.title;
            return out;
        };
        QCOMPARE(titles(filter(entries, std::nullopt, QString())).size(), 4);
        // The search text is trimmed and compared without regard to case, and the matches keep the
        // order of the list.
        QCOMPARE(titles(filter(entries, std::nullopt, QStringLiteral("  mIlk "))),
                 (QStringList{"Buy Milk", "晨跑 milk", "MILK tea"}));
        // Kind and text must both match: the routine and the inspiration also contain "milk" but
        // drop out by kind.
        QCOMPARE(titles(filter(entries, TrashKind::item, QStringLiteral("milk"))), QStringList{"Buy Milk"});
        QCOMPARE(titles(filter(entries, TrashKind::item, QString())), (QStringList{"Buy Milk", "写周报"}));
        QVERIFY(filter(entries, TrashKind::lifeGoal, QString()).isEmpty());
        QVERIFY(filter(entries, std::nullopt, QStringLiteral("咖啡")).isEmpty());
    }

    void olderThanCountsWholeDaysOfHours()
    {
        const DateTime now = atTrashTexts(2025, 3, 10, 9);
        const QList<TrashEntry> entries{entry(TrashKind::item, QStringLiteral("a"), now.addHours(-30 * 24 - 1)),
                                        entry(TrashKind::item, QStringLiteral("b"), now.addHours(-30 * 24)),
                                        entry(TrashKind::item, QStringLiteral("c"), now.addDays(-40)),
                                        entry(TrashKind::item, QStringLiteral("d"), now.addDays(-2))};
        // The limit is strict: "a" is one hour past 30 days and "c" is 40 days old, while "b" at
        // exactly 30 days is not counted.
        QCOMPARE(countOlderThan(entries, now, 30), 2);
        QCOMPARE(countOlderThan(entries, now, 90), 0);
        // "a", "b" and "c" count. "d" is exactly 2 days old and stays out by the same strict
        // limit.
        QCOMPARE(countOlderThan(entries, now, 2), 3);
    }
};

PLINDO_TEST(TstTrashTexts)
#include "tst_trash_texts.moc"
