#pragma once

#include "utils/date_time.h"

#include <QDate>
#include <QString>
#include <optional>

class Item;

// The texts of the Today tab that follow from data alone.
namespace TodayTexts {

// By the hour of the local clock: 早上好 5-10, 中午好 11-12, 下午好 13-17, 晚上好 18-22, else 夜深了.
QString greeting(int hour);
// 3月5日 星期四.
QString dateLine(QDate day);
// A share of 0..1 as a whole percentage, halves away from zero.
int percent(double share);
// The timing line under a task's title: its schedule (or the phrase of a past one) and deadline, and for a
// project its progress; empty when there is nothing to say.
QString taskMeta(const Item& item, bool pastScheduled, std::optional<double> projectProgress, QDate today);
// "已把 3 件事排到今天" (dayOffset 0) or "...明天" (1).
QString movedAllText(int count, int dayOffset);
// "已把「写周报」排到 3月12日 09:00".
QString rescheduledText(const QString& title, const DateTime& when);

// The line of the check-in strip, emphasised while check-ins are open; none when there is no strip. With
// the check-in tab on, the strip only speaks of open check-ins: the tab itself is one click away.
struct CheckinStripText {
    QString text;
    bool emphasised = false;
};
std::optional<CheckinStripText> checkinStrip(int pendingToday, int scheduledToday, int goals, bool checkinTabEnabled);
// "21:05 已打卡", and "（补打）" after it for a make-up check-in.
QString checkedInText(const QString& checkedAt, bool late);

} // namespace TodayTexts
