#pragma once

#include <QString>
#include <chrono>

// 45 分钟, 1 小时, 1 小时 35 分.
QString formatFocusMinutes(int minutes);
// 25:00, 00:05, 125:00; with hours from one hour on: 2:05:00. Negative durations read as zero.
QString formatFocusClock(std::chrono::milliseconds duration, bool withHours = false);
