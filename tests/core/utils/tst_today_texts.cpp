/*
 * Pins the Chinese strings and the rounding that TodayTexts produces for greetings, dates, task
 * details and rescheduling messages. The three table-driven slots take their inputs from the
 * _data() slot of the same name, while dateLine() and barTexts() compare directly. The hour for a
 * greeting and the current day for a task are passed in, so words such as 今天 can be expected for
 * fixed dates.
 */
#include "items/today_texts.h"
#include "models/item.h"
#include "test_registry.h"

#include <QTest>

class TstTodayTexts : public QObject {
    Q_OBJECT
private slots:
    // Rows sit on the edges of each band: 5 to 10, 11 to 12, 13 to 17 and 18 to 22, with 23
    // sharing the text of 0 to 4. Only the hour is passed; minutes in a row's name just show which
    // side of an edge it stands for.
    void greetingByHour_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("greeting");
        QTest::addRow("00") << 0 << "夜深了";
        QTest::addRow("04:59") << 4 << "夜深了";
        QTest::addRow("05:00") << 5 << "早上好";
        QTest::addRow("10") << 10 << "早上好";
        QTest::addRow("11") << 11 << "中午好";
        QTest::addRow("12:59") << 12 << "中午好";
        QTest::addRow("13") << 13 << "下午好";
        QTest::addRow("17") << 17 << "下午好";
        QTest::addRow("18") << 18 << "晚上好";
        QTest::addRow("22") << 22 << "晚上好";
        QTest::addRow("23:00") << 23 << "夜深了";
    }
    void greetingByHour()
    {
        QFETCH(int, hour);
        QFETCH(QString, greeting);
        QCOMPARE(TodayTexts::greeting(hour), greeting);
    }

    void dateLine()
    {
        QCOMPARE(TodayTexts::dateLine(QDate(2026, 3, 5)), QStringLiteral("3月5日 星期四"));
        // Sunday is 7 in QDate::dayOfWeek(), not 0, and must read 日.
        QCOMPARE(TodayTexts::dateLine(QDate(2025, 12, 28)), QStringLiteral("12月28日 星期日"));
    }

    void percentRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<int>("percent");
        QTest::addRow("half") << 0.5 << 50;
        // Exactly 12.5 percent, as 1/8 has an exact binary form. Rounding halves to even would
        // give 12 here but 38 for 3/8 as well, so this row is the one that tells the two rules
        // apart.
        QTest::addRow("1/8") << 0.125 << 13;
        QTest::addRow("3/8") << 0.375 << 38;
        QTest::addRow("1/3") << 1.0 / 3 << 33;
        QTest::addRow("2/3") << 2.0 / 3 << 67;
        QTest::addRow("none") << 0.0 << 0;
        QTest::addRow("all") << 1.0 << 100;
    }
    void percentRoundsHalvesAwayFromZero()
    {
        QFETCH(double, share);
        QFETCH(int, percent);
        QCOMPARE(TodayTexts::percent(share), percent);
    }

    void taskMeta_data()
    {
        QTest::addColumn<QString>("scheduled");
        QTest::addColumn<QString>("deadline");
        QTest::addColumn<bool>("pastScheduled");
        QTest::addColumn<double>("progress"); // below 0: not a project
        QTest::addColumn<QString>("meta");
        const QString none;
        QTest::addRow("nothing") << none << none << false << -1.0 << "";
        QTest::addRow("deadline only") << none << "2025-03-10T18:00:00" << false << -1.0 << "今天 18:00 截止";
        QTest::addRow("schedule") << "2025-03-10T14:30:00" << none << false << -1.0 << "14:30";
        QTest::addRow("schedule and deadline") << "2025-03-10T14:30:00"
                                               << "2025-03-11T09:05:00" << false << -1.0 << "14:30 · 明天 09:05 截止";
        QTest::addRow("past schedule") << "2025-03-09T14:30:00" << none << true << -1.0 << "原定昨天 14:30";
        QTest::addRow("project, half done") << "2025-03-10T14:30:00" << none << false << 0.5 << "14:30 · 进度 50%";
        // Zero is still a project's progress and is printed; only a negative value becomes
        // std::nullopt in taskMeta().
        QTest::addRow("project alone") << none << none << false << 0.0 << "进度 0%";
    }
    void taskMeta()
    {
        QFETCH(QString, scheduled);
        QFETCH(QString, deadline);
        QFETCH(bool, pastScheduled);
        QFETCH(double, progress);
        QFETCH(QString, meta);
        const DateTime created = DateTime::local(QDate(2025, 3, 1));
        Item item(QStringLiteral("i"), QStringLiteral("写周报"), created, created);
        // An empty cell leaves the field as the constructor set it, so no empty string is parsed.
        if (!scheduled.isEmpty())
            item.scheduledAt = DateTime::parse(scheduled);
        if (!deadline.isEmpty())
            item.deadline = DateTime::parse(deadline);
        const std::optional<double> share = progress < 0 ? std::nullopt : std::optional<double>(progress);
        QCOMPARE(TodayTexts::taskMeta(item, pastScheduled, share, QDate(2025, 3, 10)), meta);
    }

    void barTexts()
    {
        // The second argument picks the day word: 0 gives 今天 and 1 gives 明天.
        QCOMPARE(TodayTexts::movedAllText(3, 0), QStringLiteral("已把 3 件事排到今天"));
        QCOMPARE(TodayTexts::movedAllText(1, 1), QStringLiteral("已把 1 件事排到明天"));
        QCOMPARE(
            TodayTexts::rescheduledText(QStringLiteral("写周报"), DateTime::local(QDate(2025, 3, 12), QTime(9, 0))),
            QStringLiteral("已把「写周报」排到 3月12日 09:00"));
    }
};

PLINDO_TEST(TstTodayTexts)
#include "tst_today_texts.moc"
