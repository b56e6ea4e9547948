#pragma once

#include "utils/date_time.h"

#include <QDate>
#include <QString>
#include <optional>

// What one line of quick input means: the title left after the date and time phrases were cut out, and
// at most one of a scheduled time or a deadline.
struct ParsedQuickInput final {
    QString title;
    OptDateTime scheduledAt;
    OptDateTime deadline;
};

// Reads phrases such as 明天下午3点面试 or 周五前交报告 out of typed text. Days follow the calendar date of
// clockNow(), not the logical day: after midnight 今天 already means the new date.
class NlDateParser final {
public:
    NlDateParser() = delete;

    // defaultDate supplies the date when the text names only a time, and then a time already past is
    // kept on that date instead of moving to tomorrow.
    static ParsedQuickInput parse(const QString& text, std::optional<QDate> defaultDate = std::nullopt);
};
