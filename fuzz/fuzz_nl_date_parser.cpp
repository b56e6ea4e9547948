// libFuzzer entry for the quick-input date parser: any text at any moment must give either no moment or
// one valid local date-time, never both fields, and a title that is empty only for blank input.
#include "utils/clock.h"
#include "utils/nl_date_parser.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

class FuzzClock final : public Clock {
public:
    DateTime now() const override { return moment; }
    DateTime moment;
};

[[noreturn]] void fail(const char* what, const QString& input)
{
    std::fprintf(stderr, "nl_date_parser: %s for input \"%s\"\n", what, input.toUtf8().constData());
    std::abort();
}

void checkMoment(const OptDateTime& moment, const QString& input)
{
    if (!moment)
        return;
    if (!moment->isValid() || moment->isUtc())
        fail("invalid moment", input);
    if (moment->year() < 1 || moment->year() > 9999)
        fail("moment out of range", input);
}

// Words the parser knows, so that most inputs reach deep into it instead of stopping at the first
// pattern; chosen one per byte when the mode bit asks for it.
constexpr const char16_t* kTokens[] = {
    u"今天",
    u"今日",
    u"今晚",
    u"明天",
    u"明日",
    u"明晚",
    u"后天",
    u"大后天",
    u"天后",
    u"分钟后",
    u"小时后",
    u"个",
    u"下",
    u"下下",
    u"这",
    u"本",
    u"周",
    u"星期",
    u"礼拜",
    u"一",
    u"五",
    u"日",
    u"天",
    u"月",
    u"号",
    u"点",
    u"半",
    u"分",
    u":",
    u"：",
    u"上午",
    u"下午",
    u"早上",
    u"晚上",
    u"中午",
    u"凌晨",
    u"前",
    u"之前",
    u"以前",
    u"交",
    u"截止",
    u"最晚",
    u"deadline",
    u"DDL",
    u"ddl",
    u"a",
    u"，",
    u",",
    u"、",
    u"。",
    u" ",
    u"\u3000",
    u"\t",
    u"0",
    u"1",
    u"2",
    u"3",
    u"5",
    u"9",
    u"12",
    u"24",
    u"29",
    u"30",
    u"59",
    u"60",
    u"99",
    u"99999999999999999999",
    u"３",
    u"🎉",
    u"\xD83C",
};

QString tokenText(const uint8_t* data, size_t size)
{
    QString text;
    for (size_t i = 0; i < size; ++i)
        text += QString::fromUtf16(kTokens[data[i] % std::size(kTokens)]);
    return text;
}

bool isBlankOrSeparators(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isSpace() && c != u'\uFEFF' && c != u'，' && c != u',' && c != u'、')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzClock clock;
    static const bool installed = (Clock::install(&clock), true);
    (void)installed;

    // The first bytes choose the moment (years 1900..2150), an optional default date and whether the rest
    // is UTF-8 text or a run of the parser's own words.
    qint64 dayOffset = 45000;
    int minuteOfDay = 630;
    std::optional<QDate> defaultDate;
    bool tokens = false;
    if (size >= 7) {
        tokens = data[6] & 1;
        dayOffset = (data[0] | (data[1] << 8) | (data[2] << 16)) % 91300;
        minuteOfDay = (data[3] | (data[4] << 8)) % 1440;
        if (data[5] & 1)
            defaultDate = QDate(1900, 1, 1).addDays(dayOffset + (data[5] >> 1) - 64);
        data += 7;
        size -= 7;
    }
    clock.moment = DateTime::local(QDate(1900, 1, 1).addDays(dayOffset), QTime(minuteOfDay / 60, minuteOfDay % 60));

    const QString input =
        tokens ? tokenText(data, size) : QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ParsedQuickInput parsed = NlDateParser::parse(input, defaultDate);
    if (parsed.scheduledAt && parsed.deadline)
        fail("both scheduledAt and deadline", input);
    checkMoment(parsed.scheduledAt, input);
    checkMoment(parsed.deadline, input);
    if (parsed.title.isEmpty() && !isBlankOrSeparators(input))
        fail("empty title for non-blank input", input);
    return 0;
}
