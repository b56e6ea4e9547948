#pragma once

#include "utils/date_time.h"

#include <QDate>
#include <QString>

// Short phrases for when something is due or planned. Each takes the time described and a reference
// day (callers pass LogicalDay::today()); only t's calendar date counts, not the user's day start. A null
// time gives "" (0 days).

// Whole days from t's date to the reference's date; positive when t lies before the reference day.
int daysBefore(const DateTime& t, QDate reference);
// 3月7日, or 2026年3月7日 when the year differs from the reference's.
QString monthDay(const DateTime& t, QDate reference);
QString monthDay(QDate date, QDate reference);
// 今天 18:00 截止, 明天 09:05 截止, 3月12日截止, 昨天截止, 3月4日截止 · 已逾期 3 天.
QString deadlineText(const DateTime& t, QDate reference);
// As deadlineText, without the time of day: 今天截止, 明天截止 ...
QString dueDayText(const DateTime& t, QDate reference);
// 14:30, 明天 14:30, 3月9日 14:30; earlier days as pastScheduleText.
QString scheduleText(const DateTime& t, QDate reference);
// 原定昨天 14:30, 原定 3月1日 · 已过 6 天; meant for times before the reference day.
QString pastScheduleText(const DateTime& t, QDate reference);
// 已截止, 昨天, 已过 3 天.
QString behindShort(const DateTime& t, QDate reference);
