/*
 * Checks the parser that takes a typed line apart into a title, a scheduled moment and a deadline.
 * One large table lists an input with its three expected results, and parse() runs once per row
 * with the clock set to the row's own now, because relative phrases and past hours depend on it.
 * Moments are compared as text, where an empty string stands for no moment. The groups of rows
 * also fix the order in which competing phrases win, so a new rule in the parser can change rows
 * far from its own group.
 */
#include "fake_clock.h"
#include "test_registry.h"
#include "utils/nl_date_parser.h"

#include <QTest>

namespace {

// Used both to read a row's now and to print the results, so the two always agree. It includes
// seconds because offsets in minutes keep them.
constexpr auto kMomentFormat = "yyyy-MM-dd HH:mm:ss";

QString momentText(const OptDateTime& moment)
{
    return moment ? moment->toQDateTime().toString(QLatin1String(kMomentFormat)) : QString();
}

} // namespace

class TstNlDateParser : public QObject {
    Q_OBJECT
private slots:
    // Every row runs at Wednesday 2025-03-05 10:30 unless its own "now" says otherwise. "sched" and "due"
    // are the expected scheduledAt and deadline ("" for none).
    void parse_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("now");
        // An invalid QDate in this column means that the row gives no default date.
        QTest::addColumn<QDate>("defaultDate");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sched");
        QTest::addColumn<QString>("due");
        const QString now = QStringLiteral("2025-03-05 10:30:00");
        // Keeps the columns in the order declared above. An empty at takes the common now, which
        // is how rows with a default date but no now of their own pass {}.
        auto row = [&](const char* name, const QString& input, const QString& title, const QString& sched,
                       const QString& due, const QString& at = {}, QDate defaultDate = {}) {
            // The name is passed through "%s" because addRow takes a printf format as its first
            // argument.
            QTest::addRow("%s", name) << input << (at.isEmpty() ? now : at) << defaultDate << title << sched << due;
        };

        // Relative days and offsets.
        row("tomorrow afternoon", "明天下午3点面试", "面试", "2025-03-06 15:00:00", "");
        // A date without an hour is scheduled at 09:00; as a deadline it would be 23:59, as the
        // rows further down show.
        row("days later", "3天后体检", "体检", "2025-03-08 09:00:00", "");
        row("in two days", "后天 开会", "开会", "2025-03-07 09:00:00", "");
        // 大后天 contains 后天, so the longer word has to be tried first. Otherwise the date would be 7
        // March and 大 would stay in the title.
        row("in three days beats in two", "大后天开会", "开会", "2025-03-08 09:00:00", "");
        row("today without hour stays today", "今日复盘", "复盘", "2025-03-05 09:00:00", "");
        row("tomorrow at an hour", "明日 8点", "明日 8点", "2025-03-06 08:00:00", "");
        // Minutes are added to the exact moment, seconds included: 10:30:15 becomes 11:00:15.
        row("minutes keep seconds", "30分钟后提醒我", "提醒我", "2025-03-05 11:00:15", "", "2025-03-05 10:30:15");
        row("minutes as deadline", "截止30分钟后交", "交", "", "2025-03-05 11:00:15", "2025-03-05 10:30:15");
        row("hours with 个 and blanks", "2 个小时后 回电话", "回电话", "2025-03-05 12:30:00", "");
        // An offset in hours already fixes the moment, so 明天 is not used and stays in the title.
        row("hours ignore date phrases", "2小时后 明天", "明天", "2025-03-05 12:30:00", "");
        // When taking the phrase out leaves no title, the input itself becomes the title.
        row("days across the year", "30天后", "30天后", "2026-01-24 09:00:00", "", "2025-12-25 08:00:00");

        // Weekdays this and next week.
        row("next monday", "下周一开会", "开会", "2025-03-10 09:00:00", "");
        // A bare weekday that has passed means the coming one. With 这 in front, as in the next
        // row, it stays in the current week even though that lies in the past.
        row("passed weekday moves a week", "周一交周报", "交周报", "2025-03-10 09:00:00", "");
        row("this week's monday even if passed", "这周一交周报", "交周报", "2025-03-03 09:00:00", "");
        row("本 is this week", "本周三", "本周三", "2025-03-05 09:00:00", "");
        row("sunday as 天", "星期天 爬山", "爬山", "2025-03-09 09:00:00", "");
        row("digit weekday", "礼拜5 聚餐", "聚餐", "2025-03-07 09:00:00", "");
        row("week after next", "下下周二 体检", "体检", "2025-03-18 09:00:00", "");
        row("today's weekday keeps a past hour", "周三 8点 晨会", "晨会", "2025-03-05 08:00:00", "");
        // Sunday 9 March still belongs to the week that began on the 3rd, so next Monday is the
        // very next day.
        row("next week from sunday", "下周一", "下周一", "2025-03-10 09:00:00", "", "2025-03-09 22:00:00");

        // Periods of the day.
        row("tonight at 8", "今晚8点 看书", "看书", "2025-03-05 20:00:00", "");
        // A period without an hour brings a default one: 20:00 for the evening, and 09:00, 14:00
        // and 05:00 for morning, afternoon and small hours in the rows below.
        row("tonight alone", "今晚看书", "看书", "2025-03-05 20:00:00", "");
        // 今晚 names a day but 晚上 does not, and a period alone, without date or hour, gives no
        // moment and stays in the title.
        row("period without date is nothing", "晚上看书", "晚上看书", "", "");
        row("noon raises early hours", "明天中午1点", "明天中午1点", "2025-03-06 12:00:00", "");
        row("evening 12 is midnight", "明天晚上12点", "明天晚上12点", "2025-03-06 00:00:00", "");
        row("small hours 12 is midnight", "明天凌晨12点", "明天凌晨12点", "2025-03-06 00:00:00", "");
        row("evening 12 without date has passed", "晚上12点", "晚上12点", "2025-03-06 00:00:00", "");
        row("morning alone", "明天上午 跑步", "跑步", "2025-03-06 09:00:00", "");
        row("afternoon alone", "明天下午 开会", "开会", "2025-03-06 14:00:00", "");
        row("small hours alone", "明天凌晨 赶飞机", "赶飞机", "2025-03-06 05:00:00", "");
        row("tomorrow night", "明晚 聚餐", "聚餐", "2025-03-06 20:00:00", "");
        row("afternoon hour later today", "下午3点", "下午3点", "2025-03-05 15:00:00", "");
        // Afternoon adds 12 only to hours below 12, so 13 is not pushed to 25.
        row("afternoon 13 stays 13", "下午13点 复盘", "复盘", "2025-03-05 13:00:00", "");
        row("period word with a blank", "下午 3点", "下午 3点", "2025-03-05 15:00:00", "");

        // Half hours and the 点 / : / ： forms.
        row("half past", "下午3点半", "下午3点半", "2025-03-05 15:30:00", "");
        row("colon", "下午3:30", "下午3:30", "2025-03-05 15:30:00", "");
        row("full-width colon", "下午3：30", "下午3：30", "2025-03-05 15:30:00", "");
        row("点 and 分", "下午3点30分", "下午3点30分", "2025-03-05 15:30:00", "");
        // 75 cannot be a minute, so only 3点 is taken and 75 stays in the title. 03:00 has passed
        // at 10:30, which moves the moment to tomorrow.
        row("minute above 59 falls to whole hour", "3点75", "75", "2025-03-06 03:00:00", "");
        row("one-digit minute", "9:5 站会", "站会", "2025-03-06 09:05:00", "");
        row("half past later today", "11点半 午饭", "午饭", "2025-03-05 11:30:00", "");

        // Deadlines.
        row("前 before a verb", "周五前交报告", "交报告", "", "2025-03-07 23:59:00");
        row("deadline word then date", "截止明天 写报告", "写报告", "", "2025-03-06 23:59:00");
        // A deadline word without a date or hour gives no moment and is not removed from the
        // title.
        row("deadline word alone", "截止 写报告", "截止 写报告", "", "");
        row("之前", "明天之前 交材料", "交材料", "", "2025-03-06 23:59:00");
        row("以前 then comma", "周五以前，提交", "提交", "", "2025-03-07 23:59:00");
        row("前 at the end", "周五前", "周五前", "", "2025-03-07 23:59:00");
        // 前 marks a deadline only when it does not begin a longer word: 前台 is a front desk, so
        // Friday becomes the scheduled day.
        row("前 inside a word", "周五前台取件", "前台取件", "2025-03-07 09:00:00", "");
        row("hour before", "明天下午3点前 交", "交", "", "2025-03-06 15:00:00");
        row("ddl in capitals", "DDL 周五 方案", "方案", "", "2025-03-07 23:59:00");
        // Chinese characters and digits may touch the deadline word, while Latin letters may not.
        // That is why middle, paddle and Deadliners below count as plain text.
        row("deadline glued to Chinese", "项目deadline明天", "项目", "", "2025-03-06 23:59:00");
        row("最晚 with a past hour", "最晚3点 回复", "回复", "", "2025-03-06 03:00:00");
        row("ddl inside an English word", "middle school 明天", "middle school", "2025-03-06 09:00:00", "");
        row("ddl inside paddle", "paddle 明天", "paddle", "2025-03-06 09:00:00", "");
        row("deadline inside a longer word", "Deadliners 明天", "Deadliners", "2025-03-06 09:00:00", "");
        row("ddl before a digit", "ddl3点 交表", "交表", "", "2025-03-06 03:00:00");

        // Invalid dates and hours.
        row("hour 25", "25点开会", "25点开会", "", "");
        row("february 30", "2月30日开会", "2月30日开会", "", "");
        row("month 13", "13月1日 开会", "13月1日 开会", "", "");
        // An impossible hour is dropped without losing the date, which then gets the usual 09:00.
        row("hour dropped keeps the date", "明天25点", "明天25点", "2025-03-06 09:00:00", "");
        // 29 February has passed, and the move to the next year leads to 2025, which has no such
        // day, so there is no moment.
        row("leap day in a common year", "2月29日 纪念", "2月29日 纪念", "", "", "2024-03-05 10:30:00");
        row("leap day ahead", "2月29日", "2月29日", "2024-02-29 09:00:00", "", "2024-01-10 10:30:00");
        row("past month and day is next year", "12月25日", "12月25日", "2026-12-25 09:00:00", "",
            "2025-12-26 10:30:00");
        row("today's month and day", "3月5日", "3月5日", "2025-03-05 09:00:00", "");
        // A date that is written out keeps its hour even when it has passed; only an hour without
        // a date moves to tomorrow.
        row("month and day with a past hour", "3月5号 8点", "3月5号 8点", "2025-03-05 08:00:00", "");
        row("days too many for 64 bits", "99999999999999999999天后 复查", "99999999999999999999天后 复查", "", "");
        // A count too large to hold does not end the search: the next usable phrase counts, and
        // the unusable one stays in the title.
        row("later count used after a huge one", "99999999999999999999分钟后 5分钟后 喝水",
            "99999999999999999999分钟后 喝水", "2025-03-05 10:35:00", "");
        // 3000000 days are over 8200 years, so the result would lie beyond the year 9999 and is
        // refused.
        row("days beyond year 9999", "3000000天后", "3000000天后", "", "");
        row("full-width digits are no number", "３点开会", "３点开会", "", "");

        // White space and cleaning.
        row("ideographic spaces", "明天\u3000下午\u30003点\u3000面试", "面试", "2025-03-06 15:00:00", "");
        row("separators collapse", "明天，，买菜、、做饭", "买菜 做饭", "2025-03-06 09:00:00", "");
        // Commas and wide blanks are cleaned up even when the text holds no date.
        row("plain text is cleaned", "  买菜、\u3000做饭 ", "买菜 做饭", "", "");
        row("empty", "", "", "", "");

        // The default date.
        row("past hour moves to tomorrow", "8点跑步", "跑步", "2025-03-06 08:00:00", "");
        // The same input as the row above, but a given default date fixes the day, so the past
        // hour stays on it.
        row("default date keeps a past hour", "8点跑步", "跑步", "2025-03-05 08:00:00", "", {}, QDate(2025, 3, 5));
        row("today keeps a past hour", "今天8点跑步", "跑步", "2025-03-05 08:00:00", "");
        // The default date only completes an hour; without one it creates no moment of its own.
        row("default date without hour", "写周报", "写周报", "", "", {}, QDate(2025, 3, 10));
        row("default date with hour", "下午3点 写周报", "写周报", "2025-03-10 15:00:00", "", {}, QDate(2025, 3, 10));
        row("named date beats default", "明天 写周报", "写周报", "2025-03-06 09:00:00", "", {}, QDate(2025, 3, 10));
        row("deadline on default date", "截止下午5点", "截止下午5点", "", "2025-03-10 17:00:00", {},
            QDate(2025, 3, 10));

        // Ties between several phrases.
        row("tomorrow before next monday", "明天 下周一", "下周一", "2025-03-06 09:00:00", "");
        // The winner depends on the kind of phrase, not on its place in the text: 明天 wins in both
        // orders, and the loser stays in the title.
        row("rank not position", "下周一 明天", "下周一", "2025-03-06 09:00:00", "");
        row("days later beat date words", "3天后 明天", "明天", "2025-03-08 09:00:00", "");
        row("today before tomorrow", "明天 今天", "明天", "2025-03-05 09:00:00", "");
        row("weekday before month and day", "周五 3月10日", "3月10日", "2025-03-07 09:00:00", "");
        row("half past before hour and minute", "3点半 4:20", "4:20", "2025-03-06 03:30:00", "");
        row("hour and minute before whole hour", "4:20 3点", "3点", "2025-03-06 04:20:00", "");
        // Within one kind the first in the text wins.
        row("first of two weekdays", "周五 周六", "周六", "2025-03-07 09:00:00", "");
    }

    void parse()
    {
        QFETCH(QString, input);
        QFETCH(QString, now);
        QFETCH(QDate, defaultDate);
        QFETCH(QString, title);
        QFETCH(QString, sched);
        QFETCH(QString, due);

        const QDateTime nowDt = QDateTime::fromString(now, QLatin1String(kMomentFormat));
        // A mistyped now in the table stops the row here, before the clock is set from an invalid
        // value.
        QVERIFY(nowDt.isValid());
        // Has to be in place before parse() is called, which is not given the current time as an
        // argument.
        FakeClock clock(DateTime::local(nowDt.date(), nowDt.time()));
        const ParsedQuickInput parsed =
            NlDateParser::parse(input, defaultDate.isValid() ? std::optional<QDate>(defaultDate) : std::nullopt);
        QCOMPARE(parsed.title, title);
        QCOMPARE(momentText(parsed.scheduledAt), sched);
        QCOMPARE(momentText(parsed.deadline), due);
        // The printed text shows no zone, so a UTC moment with the same digits would pass the
        // comparisons above. This check requires local time.
        for (const OptDateTime& moment : {parsed.scheduledAt, parsed.deadline}) {
            if (moment)
                QVERIFY(!moment->isUtc());
        }
    }
};

PLINDO_TEST(TstNlDateParser)
#include "tst_nl_date_parser.moc"
