/*
 * Turns offsets and counts into the anchors, labels and sentences of the review page. An anchor
 * function moves now by an offset, and the matching label function takes the same offset together
 * with that anchor. Nothing is kept between calls.
 */
#include "review_texts.h"

#include <QDate>
#include <algorithm>
#include <cmath>

DateTime reviewWeekAnchor(const DateTime& now, int weekOffset)
{
    return now.addDays(qint64(weekOffset) * 7);
}

DateTime reviewMonthAnchor(const DateTime& now, int monthOffset)
{
    const QDate today = now.toLocal().date();
    // Stepping from the 1st works for months of any length: 31 March with offset -1 gives 1
    // February.
    return DateTime::local(QDate(today.year(), today.month(), 1).addMonths(monthOffset));
}

QString reviewWeekLabel(int weekOffset, const DateTime& anchor)
{
    if (weekOffset == 0)
        return QStringLiteral("本周");
    if (weekOffset == -1)
        return QStringLiteral("上周");
    const QDate day = anchor.toLocal().date();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday the 5th goes back 2 days to
    // the 3rd.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    const QDate sunday = monday.addDays(6);
    return QStringLiteral("%1/%2 – %3/%4").arg(monday.month()).arg(monday.day()).arg(sunday.month()).arg(sunday.day());
}

QString reviewMonthLabel(int monthOffset, const DateTime& anchor, int currentYear)
{
    if (monthOffset == 0)
        return QStringLiteral("本月");
    if (monthOffset == -1)
        return QStringLiteral("上月");
    const QDate month = anchor.toLocal().date();
    if (month.year() == currentYear)
        return QStringLiteral("%1 月").arg(month.month());
    return QStringLiteral("%1 年 %2 月").arg(month.year()).arg(month.month());
}

QString reviewCompletionText(int done, int total)
{
    if (total <= 0)
        return QStringLiteral("暂无安排");
    // The check above keeps total from being zero here; 3 of 8 is 37.5, which lround takes to 38.
    const auto percent = std::lround(100.0 * done / total);
    return QStringLiteral("%1 / %2 · %3%").arg(done).arg(total).arg(percent);
}

double reviewTrendBarHeight(int count, int maxCount)
{
    // A zero count still gets a 4 px bar; 2 of 5 gives 32.
    return std::clamp(80.0 * count / std::max(maxCount, 1), 4.0, 80.0);
}

QString reviewAdvice(int importantUrgent, int importantNotUrgent)
{
    // Equal counts above zero fall through to the second text.
    if (importantUrgent > importantNotUrgent)
        return QStringLiteral("「重要且紧急」偏多，说明不少事拖到了最后。试着提前在「重要不紧急」阶段就规划处理。");
    if (importantNotUrgent > 0)
        return QStringLiteral("在「重要不紧急」上投入较多，状态比较健康——这正是高效能的关键区。");
    return QStringLiteral("当前活跃事项不多，轻装上阵，保持节奏。");
}

QString reviewWeekSummary(const QString& period, int done, int created, int overdue)
{
    return period + QStringLiteral("完成 %1 项，新增 %2 项，当前逾期 %3 项。").arg(done).arg(created).arg(overdue);
}
