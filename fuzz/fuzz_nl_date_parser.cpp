// libFuzzer entry for the quick-input date parser: any text at any moment must give either no moment or
// one valid local date-time, never both fields, and a title that is empty only for blank input.
#include "utils/clock.h"
#include "utils/nl_date_parser.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

    // The first bytes choose the moment (years 1900..2150) and an optional default date; the rest is text.
    qint64 dayOffset = 45000;
    int minuteOfDay = 630;
    std::optional<QDate> defaultDate;
    if (size >= 6) {
        dayOffset = (data[0] | (data[1] << 8) | (data[2] << 16)) % 91300;
        minuteOfDay = (data[3] | (data[4] << 8)) % 1440;
        if (data[5] & 1)
            defaultDate = QDate(1900, 1, 1).addDays(dayOffset + (data[5] >> 1) - 64);
        data += 6;
        size -= 6;
    }
    clock.moment = DateTime::local(QDate(1900, 1, 1).addDays(dayOffset), QTime(minuteOfDay / 60, minuteOfDay % 60));

    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ParsedQuickInput parsed = NlDateParser::parse(input, defaultDate);
    if (parsed.scheduledAt && parsed.deadline)
        fail("both scheduledAt and deadline", input);
    checkMoment(parsed.scheduledAt, input);
    checkMoment(parsed.deadline, input);
    if (parsed.title.isEmpty() && !isBlankOrSeparators(input))
        fail("empty title for non-blank input", input);
    return 0;
}
