/*
 * Builds the Chinese phrases of a day's page from values handed in: the clock hour, dates, counts
 * and a task's times. Nothing here reads the clock, so the caller passes today and the flag for a
 * past schedule, and both must belong to the same moment. Moments are turned to local time before
 * they are formatted.
 */
#include "today_texts.h"

#include "models/item.h"
#include "utils/when_text.h"

#include <QLocale>
#include <cmath>

namespace TodayTexts {

QString greeting(int hour)
{
    if (hour >= 5 && hour <= 10)
        return QStringLiteral("早上好");
    if (hour == 11 || hour == 12)
        return QStringLiteral("中午好");
    if (hour >= 13 && hour <= 17)
        return QStringLiteral("下午好");
    if (hour >= 18 && hour <= 22)
        return QStringLiteral("晚上好");
    return QStringLiteral("夜深了");
}

QString dateLine(QDate day)
{
    // The locale is fixed, so the weekday name comes out in Chinese whatever language the system
    // is set to.
    return QLocale(QLocale::Chinese, QLocale::China).toString(day, u"M月d日 dddd");
}

int percent(double share)
{
    // Rounding instead of cutting: 0.125 gives 12.5 and so 13, where a plain cast would give 12.
    return int(std::lround(share * 100));
}

QString taskMeta(const Item& item, bool pastScheduled, std::optional<double> projectProgress, QDate today)
{
    QString text;
    if (!item.scheduledAt) {
        // Without a schedule the deadline stands alone, so no separator may come before it.
        if (item.deadline)
            text = deadlineText(*item.deadline, today);
    } else {
        const DateTime local = item.scheduledAt->toLocal();
        text = pastScheduled ? pastScheduleText(*item.scheduledAt, today) : local.toQDateTime().toString(u"HH:mm");
        if (item.deadline)
            text += QStringLiteral(" · ") + deadlineText(*item.deadline, today);
    }
    if (projectProgress) {
        // The separator is added only after earlier text; a project without schedule or deadline
        // starts directly with its progress.
        if (!text.isEmpty())
            text += QStringLiteral(" · ");
        text += QStringLiteral("进度 %1%").arg(percent(*projectProgress));
    }
    return text;
}

QString movedAllText(int count, int dayOffset)
{
    // Any offset other than 0 reads as tomorrow, so callers must not pass a later day.
    return QStringLiteral("已把 %1 件事排到").arg(count) +
           (dayOffset == 0 ? QStringLiteral("今天") : QStringLiteral("明天"));
}

QString rescheduledText(const QString& title, const DateTime& when)
{
    return QStringLiteral("已把「") + title + QStringLiteral("」排到 ") +
           when.toLocal().toQDateTime().toString(u"M月d日 HH:mm");
}

std::optional<CheckinStripText> checkinStrip(int pendingToday, int scheduledToday, int goals, bool checkinTabEnabled)
{
    // The order decides: open check-ins win over everything, then an enabled tab suppresses the
    // strip, and only after that do the quieter phrases get their turn.
    if (pendingToday > 0)
        return CheckinStripText{QStringLiteral("今天还有 %1 个卡没打").arg(pendingToday), true};
    if (checkinTabEnabled)
        return std::nullopt;
    if (scheduledToday > 0)
        return CheckinStripText{QStringLiteral("今天的卡都打完了"), false};
    if (goals > 0)
        return CheckinStripText{QStringLiteral("今天没有要打的卡"), false};
    return CheckinStripText{QStringLiteral("打卡"), false};
}

QString checkedInText(const QString& checkedAt, bool late)
{
    return checkedAt + QStringLiteral(" 已打卡") + (late ? QStringLiteral("（补打）") : QString());
}

} // namespace TodayTexts
