/*
 * Converts a time to local time, then writes its hour and minute.
 */
#include "time_hm.h"

QString formatHm(const DateTime& time)
{
    const DateTime local = time.toLocal();
    return QStringLiteral("%1:%2")
        .arg(local.hour(), 2, 10, QLatin1Char('0'))
        .arg(local.minute(), 2, 10, QLatin1Char('0'));
}
