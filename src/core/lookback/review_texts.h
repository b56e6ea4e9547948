#pragma once

// The rules of looking back: the day timeline, the reviews' and the annual report's texts.

#include "utils/date_time.h"

#include <QString>

// The texts and anchors of the review page, whose week and month step back from now by offsets (0 now,
// -1 the one before, ...).

// Now moved by whole calendar weeks, so a daylight-saving change never shifts the week's days.
DateTime reviewWeekAnchor(const DateTime& now, int weekOffset);
// Local midnight of the first day of now's calendar month moved by the offset (month 0 is last December).
DateTime reviewMonthAnchor(const DateTime& now, int monthOffset);
// 本周, 上周, else the anchor's Monday and Sunday as 3/3 – 3/9.
QString reviewWeekLabel(int weekOffset, const DateTime& anchor);
// 本月, 上月, else "9 月" in the current year and "2024 年 11 月" in another.
QString reviewMonthLabel(int monthOffset, const DateTime& anchor, int currentYear);
// "3 / 8 · 38%", or "暂无安排" when nothing is due.
QString reviewCompletionText(int done, int total);
// The trend bar of a count: count ÷ max × 80 px within 4..80 (max at least 1).
double reviewTrendBarHeight(int count, int maxCount);
// The advice from the open important-and-urgent and important-not-urgent counts.
QString reviewAdvice(int importantUrgent, int importantNotUrgent);
// "本周完成 3 项，新增 5 项，当前逾期 1 项。"
QString reviewWeekSummary(const QString& period, int done, int created, int overdue);
