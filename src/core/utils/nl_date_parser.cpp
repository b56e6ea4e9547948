/*
 * Finds Chinese date and time phrases by regular expression in a working copy of the text, cuts
 * them out and computes a single moment from them. run() goes in a fixed order: deadline words, a
 * counted offset in minutes or hours (which ends the parse), then a date, then a time of day, with
 * defaults filling whichever half is missing. Each cut also looks for a deadline suffix, so the
 * deadline flag is settled only after the last phrase is gone. When nothing is recognised, or the
 * moment is unusable, the text as typed comes back as the title, with only its separators tidied.
 */
#include "nl_date_parser.h"

#include "utils/clock.h"

#include <QRegularExpression>

namespace {

// White space as typed text knows it: ASCII blanks and line breaks, no-break spaces, the ideographic
// space U+3000 and the other Unicode space separators. PCRE's own \s is ASCII-only here.
constexpr QStringView kSpaceClass =
    u"[\\x{09}-\\x{0D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    u"\\x{3000}\\x{FEFF}]";

// Patterns are written with \s and \d; \d stays ASCII so full-width digits are never numbers.
QRegularExpression compile(QString pattern, bool caseInsensitive = false)
{
    // The replacement is textual and inserts a whole bracket class, so patterns must not use \s or
    // \d inside brackets of their own.
    pattern.replace(QStringLiteral("\\s"), kSpaceClass.toString());
    pattern.replace(QStringLiteral("\\d"), QStringLiteral("[0-9]"));
    QRegularExpression re(pattern, caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                   : QRegularExpression::NoPatternOption);
    Q_ASSERT(re.isValid());
    re.optimize();
    return re;
}

// A macro, so that the literal can be joined to its neighbours inside QStringLiteral. It is one
// capture group, which puts the period in group 1 of the time patterns, the hour in group 2 and
// the minute in group 3.
#define PERIOD_WORDS "(上午|下午|早上|晚上|中午|凌晨)"

// "ddl" and "deadline" only as words of their own: "middle school" is no deadline.
const QRegularExpression& deadlineWord()
{
    static const QRegularExpression re =
        compile(QStringLiteral("截止|最晚|(?<![A-Za-z])(?:deadline|ddl)(?![A-Za-z])"), true);
    return re;
}

// Tried anchored right after a recognised phrase: 周五前交报告 is a deadline, 周五前台 is not.
const QRegularExpression& deadlineSuffix()
{
    static const QRegularExpression re = compile(QStringLiteral(
        "\\s*(?:之前|以前|前(?=$|\\s|[，,。．.；;：:！!？?、]|(?:完成|交|做|搞|提交|发|给|弄|写|把|要|得|必须|需要|回|"
        "寄|还|处理|准备|整|定|确认|答复|报|上传|出|结束|付|缴|买|送|取|改|修|看完|读完|学完|背完|搬|订|约|签|填|考|"
        "跑|练|复习|预习|收拾|清)))"));
    return re;
}

struct Patterns {
    QRegularExpression minutesLater = compile(QStringLiteral("(\\d+)\\s*分钟后"));
    QRegularExpression hoursLater = compile(QStringLiteral("(\\d+)\\s*个?\\s*小时后"));
    QRegularExpression daysLater = compile(QStringLiteral("(\\d+)\\s*天后"));
    QRegularExpression today = compile(QStringLiteral("今天|今日|今晚"));
    QRegularExpression tomorrow = compile(QStringLiteral("明天|明日|明晚"));
    QRegularExpression inThreeDays = compile(QStringLiteral("大后天"));
    QRegularExpression inTwoDays = compile(QStringLiteral("后天"));
    QRegularExpression weekday =
        compile(QStringLiteral("(下下|下|这|本)?\\s*(?:周|星期|礼拜)\\s*([一二三四五六日天1-7])"));
    QRegularExpression monthDay = compile(QStringLiteral("(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*[日号]?"));
    QRegularExpression halfPast = compile(QStringLiteral(PERIOD_WORDS "?\\s*(\\d{1,2})\\s*点\\s*半"));
    QRegularExpression hourMinute =
        compile(QStringLiteral(PERIOD_WORDS "?\\s*(\\d{1,2})\\s*[:：点]\\s*(\\d{1,2})\\s*分?"));
    QRegularExpression wholeHour = compile(QStringLiteral(PERIOD_WORDS "?\\s*(\\d{1,2})\\s*点"));
    QRegularExpression periodAlone = compile(QStringLiteral(PERIOD_WORDS));
    QRegularExpression separatorRun = compile(QStringLiteral("[，,、]+"));
    QRegularExpression spaceRun = compile(QStringLiteral("\\s+"));
};

const Patterns& patterns()
{
    static const Patterns p;
    return p;
}

// Offsets beyond these could never land in a usable year; they also keep the millisecond arithmetic far
// from overflowing.
constexpr qint64 kMaxDays = 10000LL * 366;
// The limits come to 87,840,000 hours and 5,270,400,000 minutes; the latter is too large for a
// 32-bit int.
constexpr qint64 kMaxHours = kMaxDays * 24;
constexpr qint64 kMaxMinutes = kMaxHours * 60;

// Checked on the final moment as well, because an offset within the limits above can still pass
// the year 9999.
bool isUsable(const DateTime& moment)
{
    return moment.isValid() && moment.year() >= 1 && moment.year() <= 9999;
}

// Separators turn into blanks before blanks are merged, so a comma followed by a space leaves one
// blank, and the trimming needs to look for ' ' alone.
QString cleaned(QString text)
{
    text.replace(patterns().separatorRun, QStringLiteral(" "));
    text.replace(patterns().spaceRun, QStringLiteral(" "));
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// The hour for a period word without a number; 上午 and 早上 share the final 9.
int periodDefaultHour(QStringView period)
{
    if (period == u"中午")
        return 12;
    if (period == u"下午")
        return 14;
    if (period == u"晚上")
        return 20;
    if (period == u"凌晨")
        return 5;
    return 9;
}

// Moves a 12-hour reading into the 24-hour day: 下午3 gives 15, while 晚上12 and 凌晨12 give 0. Hours
// already in 24-hour form stay, so 下午15 is 15. Nothing is rejected here; takeTimeOfDay() checks
// the range afterwards.
int applyPeriod(QStringView period, int h)
{
    if (period == u"中午")
        return h < 12 ? 12 : h;
    if (period == u"下午")
        return h < 12 ? h + 12 : h;
    if (period == u"晚上")
        return h == 12 ? 0 : (h < 12 ? h + 12 : h);
    if (period == u"凌晨")
        return h == 12 ? 0 : h;
    return h;
}

// Gives Qt's numbering, Monday 1 to Sunday 7. The weekday pattern guarantees one character from
// its class, so the lookup succeeds; 日 (index 6) and 天 (index 7) both mean 7.
int weekdayNumber(QStringView word)
{
    static constexpr QStringView kChinese = u"一二三四五六日天";
    const QChar c = word.at(0);
    if (c >= QLatin1Char('1') && c <= QLatin1Char('7'))
        return c.unicode() - '0';
    const qsizetype index = kChinese.indexOf(c);
    return index >= 6 ? 7 : int(index) + 1;
}

// Weeks start on Monday. If today is Wednesday the 10th, 周五 is the 12th, 周一 has passed and becomes
// the 15th, 这周一 stays the 8th, 下周五 is the 19th and 下下周五 the 26th. Today's own weekday means today.
QDate weekdayDate(QDate today, int n, QStringView prefix)
{
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
    if (prefix == u"下")
        return monday.addDays(n + 6);
    if (prefix == u"下下")
        return monday.addDays(n + 13);
    const QDate thisWeek = monday.addDays(n - 1);
    if (prefix == u"这" || prefix == u"本")
        return thisWeek;
    return thisWeek < today ? thisWeek.addDays(7) : thisWeek;
}

// Holds the state of a single run(). m_working loses phrases as they are recognised, while m_input
// stays whole for the fallback title. The clock is read once, so every phrase is measured from the
// same moment even if midnight passes during the parse.
class Parse {
public:
    Parse(const QString& input, std::optional<QDate> defaultDate)
        : m_input(input), m_working(input),
          m_defaultDate(defaultDate && defaultDate->isValid() ? defaultDate : std::nullopt),
          m_now(clockNow().toLocal()), m_today(m_now.date())
    {
    }

    ParsedQuickInput run()
    {
        if (m_working.contains(deadlineWord())) {
            m_deadline = true;
            m_working.replace(deadlineWord(), QStringLiteral(" "));
        }
        // Such an offset is a complete moment, so date and clock phrases still in the text are not
        // read and stay in the title.
        if (const auto moment = relativeMoment())
            return finish(*moment);

        if (!takeRelativeDays())
            takeDatePhrase();
        takeTimeOfDay();

        // A deadline word alone names no moment; plain() works from m_input, so the word reappears
        // in the title.
        if (!m_date && !m_hour)
            return plain();
        const QDate day = m_date ? *m_date : m_defaultDate ? *m_defaultDate : m_today;
        // Without a named hour, a deadline runs to the end of its day and a schedule starts in the
        // morning: 周五前 means 23:59, 周五 means 09:00.
        const int hour = m_hour ? *m_hour : (m_deadline ? 23 : 9);
        const int minute = m_hour ? m_minute : (m_deadline ? 59 : 0);
        DateTime moment = DateTime::local(day, QTime(hour, minute));
        // A time already past today means tomorrow, unless a date was named or supplied.
        if (!m_date && !m_defaultDate && m_hour && moment < m_now)
            moment = moment.addHours(24);
        return finish(moment);
    }

private:
    ParsedQuickInput plain() const { return ParsedQuickInput{cleaned(m_input), std::nullopt, std::nullopt}; }

    ParsedQuickInput finish(const DateTime& moment) const
    {
        if (!isUsable(moment))
            return plain();
        ParsedQuickInput result;
        result.title = cleaned(m_working);
        // Text that is nothing but a phrase, such as 明天下午3点, would leave no title, so the input
        // itself serves.
        if (result.title.isEmpty())
            result.title = cleaned(m_input);
        (m_deadline ? result.deadline : result.scheduledAt) = moment;
        return result;
    }

    // Cuts a recognised phrase; a deadline suffix right after it (前, 之前, 以前) goes with it.
    void consume(const QRegularExpressionMatch& match)
    {
        // The offsets belong to m_working as it was when matched. Callers may match several
        // patterns up front but must consume only one of those matches, since a cut shifts
        // everything behind it.
        const qsizetype start = match.capturedStart();
        qsizetype end = match.capturedEnd();
        const auto suffix = deadlineSuffix().match(m_working, end, QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption);
        // In 周五前交报告 the cut covers 周五前; 交 is only looked ahead at and stays in the title.
        if (suffix.hasMatch()) {
            m_deadline = true;
            end = suffix.capturedEnd();
        }
        // A blank takes the phrase's place, so the text on either side cannot join up into a new
        // phrase.
        m_working.replace(start, end - start, QStringLiteral(" "));
    }

    // The first match whose number fits the given bound; a digit run too long for 64 bits is no number.
    QRegularExpressionMatch firstCounted(const QRegularExpression& re, qint64 max, qint64* count) const
    {
        // A number beyond the limit is skipped rather than ending the search, so a later phrase
        // can still count. The count is written only on success; otherwise the returned match has
        // no match.
        auto it = re.globalMatch(m_working);
        while (it.hasNext()) {
            const auto match = it.next();
            bool ok = false;
            const qint64 n = match.capturedView(1).toLongLong(&ok);
            if (ok && n <= max) {
                *count = n;
                return match;
            }
        }
        return {};
    }

    // Minutes are tried before hours, and the first kind found decides alone.
    OptDateTime relativeMoment()
    {
        qint64 n = 0;
        if (const auto m = firstCounted(patterns().minutesLater, kMaxMinutes, &n); m.hasMatch()) {
            consume(m);
            return m_now.addMinutes(n);
        }
        if (const auto m = firstCounted(patterns().hoursLater, kMaxHours, &n); m.hasMatch()) {
            consume(m);
            return m_now.addHours(n);
        }
        return std::nullopt;
    }

    // Sets the date only, so in 3天后下午2点 the hour is still left for takeTimeOfDay().
    bool takeRelativeDays()
    {
        qint64 n = 0;
        const auto m = firstCounted(patterns().daysLater, kMaxDays, &n);
        if (!m.hasMatch())
            return false;
        m_date = m_now.addHours(n * 24).date();
        consume(m);
        return true;
    }

    void takeDatePhrase()
    {
        // The first kind found in the branch order below wins, wherever it stands in the text. 大后天
        // has to come before 后天, which it contains; otherwise it would be read as two days and
        // leave 大 in the title.
        const Patterns& p = patterns();
        const auto today = p.today.match(m_working);
        const auto tomorrow = p.tomorrow.match(m_working);
        const auto inThree = p.inThreeDays.match(m_working);
        const auto inTwo = p.inTwoDays.match(m_working);
        const auto weekday = p.weekday.match(m_working);
        const auto monthDay = p.monthDay.match(m_working);

        if (today.hasMatch()) {
            // 今晚 names a part of the day as well as a date: the hint makes 今晚7点 19:00 and gives 今晚
            // alone an hour.
            if (today.capturedView() == u"今晚")
                m_periodHint = QStringLiteral("晚上");
            m_date = m_today;
            consume(today);
        } else if (tomorrow.hasMatch()) {
            if (tomorrow.capturedView() == u"明晚")
                m_periodHint = QStringLiteral("晚上");
            m_date = m_now.addHours(24).date();
            consume(tomorrow);
        } else if (inThree.hasMatch()) {
            m_date = m_now.addHours(72).date();
            consume(inThree);
        } else if (inTwo.hasMatch()) {
            m_date = m_now.addHours(48).date();
            consume(inTwo);
        } else if (weekday.hasMatch()) {
            m_date = weekdayDate(m_today, weekdayNumber(weekday.capturedView(2)), weekday.capturedView(1));
            consume(weekday);
        } else if (monthDay.hasMatch()) {
            // An impossible month and day names no date and stays in the title.
            const int month = monthDay.capturedView(1).toInt();
            const int day = monthDay.capturedView(2).toInt();
            QDate date(m_today.year(), month, day);
            if (!date.isValid())
                return;
            // A month and day already past this year means next year; today itself is kept.
            if (date < m_today) {
                date = QDate(m_today.year() + 1, month, day);
                // 2月29日 may be valid but past this year and not exist in the next; the phrase then
                // stays in the title.
                if (!date.isValid())
                    return;
            }
            m_date = date;
            consume(monthDay);
        }
    }

    // Expects a match with the period in group 1 and the hour in group 2. A period written beside
    // the hour outranks the hint from 今晚 or 明晚.
    int hourFrom(const QRegularExpressionMatch& match) const
    {
        const QStringView period = match.capturedView(1);
        return applyPeriod(period.isEmpty() ? QStringView(m_periodHint) : period, match.capturedView(2).toInt());
    }

    void takeTimeOfDay()
    {
        const Patterns& p = patterns();
        const auto halfPast = p.halfPast.match(m_working);
        const auto hourMinute = p.hourMinute.match(m_working);
        const auto wholeHour = p.wholeHour.match(m_working);

        // 3点半 must be tried before the bare 3点, which would also match it and leave 半 in the
        // title.
        if (halfPast.hasMatch()) {
            m_hour = hourFrom(halfPast);
            m_minute = 30;
            consume(halfPast);
        } else if (hourMinute.hasMatch() && hourMinute.capturedView(3).toInt() <= 59) {
            m_hour = hourFrom(hourMinute);
            m_minute = hourMinute.capturedView(3).toInt();
            consume(hourMinute);
        }
        // Also catches a minute part above 59: 3点75 is read as 3点 and 75 stays in the text,
        // whereas 3:75 has no 点 and gives no time.
        if (!m_hour && wholeHour.hasMatch()) {
            m_hour = hourFrom(wholeHour);
            m_minute = 0;
            consume(wholeHour);
        }
        // A period word by itself counts only beside a date: 明天下午 is 14:00 tomorrow, but 下午 alone
        // names no time and stays in the title.
        if (!m_hour && m_date) {
            const auto period = p.periodAlone.match(m_working);
            if (period.hasMatch()) {
                m_hour = periodDefaultHour(period.capturedView(1));
                m_minute = 0;
                consume(period);
            } else if (!m_periodHint.isEmpty()) {
                m_hour = periodDefaultHour(m_periodHint);
                m_minute = 0;
            }
        }
        // Keeps the hour within what QTime accepts. After 25点 there is no hour, so run() uses the
        // date's default hour or, without a date, returns plain().
        if (m_hour && (*m_hour < 0 || *m_hour > 23)) {
            m_hour.reset();
            m_minute = 0;
        }
    }

    const QString m_input;
    QString m_working;
    const std::optional<QDate> m_defaultDate;
    const DateTime m_now;
    const QDate m_today;
    // Set by a deadline word in run() or by a suffix in consume(); finish() uses it to choose the
    // result field.
    bool m_deadline = false;
    // Empty unless the date phrase was 今晚 or 明晚.
    QString m_periodHint;
    std::optional<QDate> m_date;
    std::optional<int> m_hour;
    // Has a meaning only while m_hour is set.
    int m_minute = 0;
};

} // namespace

ParsedQuickInput NlDateParser::parse(const QString& text, std::optional<QDate> defaultDate)
{
    return Parse(text, defaultDate).run();
}

#undef PERIOD_WORDS
