/*
 * Formats focus lengths as Chinese text or as a clock by splitting them at 60.
 */
#include "focus_format.h"

#include <algorithm>

QString formatFocusMinutes(int minutes)
{
    if (minutes < 60)
        return QStringLiteral("%1 分钟").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("%1 小时").arg(minutes / 60);
    return QStringLiteral("%1 小时 %2 分").arg(minutes / 60).arg(minutes % 60);
}

QString formatFocusClock(std::chrono::milliseconds duration, bool withHours)
{
    // Part seconds are cut off, so 59,999 ms reads 00:59.
    const qint64 total = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const qint64 seconds = total % 60;
    const qint64 minutes = total / 60;
    // Without hours the minutes run past 59: 7500 seconds read 125:00, and 2:05:00 with hours.
    if (!withHours || minutes < 60)
        return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}
