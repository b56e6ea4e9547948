/*
 * Checks the Chinese wording for birthdays, anniversaries and countdowns as read at a given
 * moment. words_data() builds each day through dayOf() and pairs it with a `now`; words() passes
 * both to datePreview(), headline() and subInfo(), so the three texts must agree on the same date.
 * As the moment is an argument, the expected day counts can be fixed numbers. labels() covers the
 * date and error strings that take no current time.
 */
#include "date_time_meta_type.h"
#include "life/special_day_texts.h"
#include "test_registry.h"

#include <QTest>

using namespace SpecialDayTexts;

namespace {

// The first and last constructor arguments are constants, so rows differ only in what is passed
// here. With std::nullopt for `year` there is nothing to count an age from, and the expected texts
// show none.
SpecialDay dayOf(SpecialDayKind kind, const QString& title, std::optional<int> year, int month, int day, bool repeat)
{
    return SpecialDay(QStringLiteral("sd"), title, kind, year, month, day, repeat,
                      DateTime::local(QDate(2024, 1, 1)));
}

} // namespace

// Lets addColumn() and QFETCH carry the type through Qt's metatype system. The macro specialises a
// Qt template, so it stays at global scope and ahead of the first use.
Q_DECLARE_METATYPE(SpecialDay)

class TstSpecialDayTexts : public QObject {
    Q_OBJECT
private slots:
    // The editor's preview and the detail page's words for the same day, on Monday 10 March 2025 unless
    // the row says otherwise.
    void words_data()
    {
        QTest::addColumn<SpecialDay>("day");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QStringList>("headline"); // headline, figure, unit
        QTest::addColumn<QString>("info");
        const DateTime monday = DateTime::local(QDate(2025, 3, 10), QTime(15, 0));
        using K = SpecialDayKind;
        QTest::addRow("birthday today") << dayOf(K::birthday, "妈妈", 1970, 3, 10, true) << monday << "就是今天"
                                        << QStringList{"妈妈的生日", "今天", ""} << "2025年3月10日 星期一";
        // 28 February stands in for the missing 29th. By 10 March 2025 it has passed, so the next
        // is 28 February 2026: 365 days to the next 10 March, less 10, gives 355, and 2026 - 2000
        // gives 26.
        QTest::addRow("29 February in a common year")
            << dayOf(K::birthday, "小米", 2000, 2, 29, true) << monday << "还有 355 天（26 岁）"
            << QStringList{"距离小米的生日还有", "355", "天"} << "2026年2月28日 星期六 · 26 岁生日";
        QTest::addRow("29 February, the day before 28 February")
            << dayOf(K::birthday, "小米", 2000, 2, 29, true) << DateTime::local(QDate(2025, 2, 27))
            << "还有 1 天（25 岁）" << QStringList{"距离小米的生日还有", "1", "天"}
            << "2025年2月28日 星期五 · 25 岁生日";
        QTest::addRow("29 February in a leap year")
            << dayOf(K::birthday, "小米", 2000, 2, 29, true) << DateTime::local(QDate(2024, 2, 29)) << "就是今天"
            << QStringList{"小米的生日", "今天", ""} << "2024年2月29日 星期四";
        QTest::addRow("birthday without a year")
            << dayOf(K::birthday, "阿杰", std::nullopt, 12, 25, true) << monday << "还有 290 天"
            << QStringList{"距离阿杰的生日还有", "290", "天"} << "2025年12月25日 星期四";
        // Counts both ways: 1755 days since 20 May 2020, with the start day as day 0, and 71 days
        // (21 + 30 + 20) to the fifth anniversary.
        QTest::addRow("anniversary under way")
            << dayOf(K::anniversary, "在一起", 2020, 5, 20, true) << monday << "已 1755 天 · 下个周年还有 71 天"
            << QStringList{"「在一起」已经", "1755", "天"} << "下个周年 2025年5月20日 星期二（5 周年）";
        QTest::addRow("anniversary starting later this year")
            << dayOf(K::anniversary, "入职", 2025, 6, 1, true) << monday << "还有 83 天"
            << QStringList{"距离入职还有", "83", "天"} << "2025年6月1日 星期日";
        QTest::addRow("passed one-off countdown")
            << dayOf(K::countdown, "高考", 2025, 3, 1, false) << monday << "已过去 9 天"
            << QStringList{"高考已过去", "9", "天"} << "2025年3月1日 星期六";
        QTest::addRow("yearly countdown")
            << dayOf(K::countdown, "旅行", 2025, 4, 1, true) << monday << "还有 22 天"
            << QStringList{"距离旅行还有", "22", "天"} << "2025年4月1日 星期二 · 每年";
        QTest::addRow("countdown today") << dayOf(K::countdown, "旅行", 2025, 3, 10, false) << monday << "就是今天"
                                         << QStringList{"旅行", "今天", ""} << "2025年3月10日 星期一";
    }
    void words()
    {
        QFETCH(SpecialDay, day);
        QFETCH(DateTime, now);
        QFETCH(QStringList, headline);
        QFETCH(QString, preview);
        QCOMPARE(datePreview(day, now), preview);
        // Qualified because the QFETCH variable `headline` hides the function of that name.
        const Headline h = SpecialDayTexts::headline(day, now);
        QCOMPARE((QStringList{h.headline, h.figure, h.unit}), headline);
        QCOMPARE(h.today, h.figure == u"今天");
        QFETCH(QString, info);
        QCOMPARE(subInfo(day, now), info);
    }

    void labels()
    {
        QCOMPARE(dateLabel(QDate(2025, 3, 9), SpecialDayKind::birthday, false), QStringLiteral("3月9日"));
        QCOMPARE(dateLabel(QDate(2025, 3, 9), SpecialDayKind::birthday, true), QStringLiteral("2025年3月9日"));
        // Passing false drops the year for a birthday but not for a countdown.
        QCOMPARE(dateLabel(QDate(2025, 3, 9), SpecialDayKind::countdown, false), QStringLiteral("2025年3月9日"));
        QCOMPARE(emptyTitleError(SpecialDayKind::birthday), QStringLiteral("请输入寿星名字"));
        QCOMPARE(emptyTitleError(SpecialDayKind::anniversary), QStringLiteral("请输入名称"));
    }
};

PLINDO_TEST(TstSpecialDayTexts)
#include "tst_special_day_texts.moc"
