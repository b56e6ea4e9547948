/*
 * Supplies the words, figures and bar heights of a yearly report. Check-in figures arrive as an
 * optional summary, since they are loaded separately and may fail; each function that takes it
 * copes with its absence by a dash, a zero, a placeholder sentence or by leaving the part out. The
 * caller works out whether the year has data first and passes that result on to the headline and
 * the hero line.
 */
#include "annual_report_texts.h"

#include <algorithm>

namespace {
const QString kDash = QStringLiteral("—");
}

bool annualCanGoBack(int year, int currentYear)
{
    // With 2025 as the current year, 2022 may still step back to 2021, and 2021 may not.
    return year > currentYear - kAnnualYearsBack;
}

bool annualCanGoForward(int year, int currentYear)
{
    return year < currentYear;
}

bool annualHasData(int done, int focusCount, int achieved, const std::optional<CheckinAnnual>& annual)
{
    return done > 0 || focusCount > 0 || achieved > 0 || (annual && annual->checks > 0);
}

QString annualHeadline(bool hasData)
{
    return hasData ? QStringLiteral("这一年，你活得很认真") : QStringLiteral("这一年，才刚刚开始");
}

QString annualHeroLine(bool hasData, const std::optional<CheckinAnnual>& annual, int done, int focusMinutes)
{
    if (!hasData)
        return QStringLiteral("从今天的第一次打卡、第一件完成的事开始");
    QStringList parts;
    // Parts that are 0 are dropped, so the separator never stands beside an empty one.
    if (annual && annual->checks > 0)
        parts << QStringLiteral("打卡 %1 次").arg(annual->checks);
    if (done > 0)
        parts << QStringLiteral("完成 %1 件事").arg(done);
    if (focusMinutes > 0)
        parts << QStringLiteral("专注 %1 分钟").arg(focusMinutes);
    return parts.join(QStringLiteral(" · "));
}

QString annualLifeProgressText(std::optional<double> progress)
{
    if (!progress)
        return kDash;
    // One decimal is always kept: 0.5 becomes 50.0%.
    return QString::number(*progress * 100, 'f', 1) + u'%';
}

QString annualFigure(const std::optional<CheckinAnnual>& annual, int CheckinAnnual::*field)
{
    // The caller picks the figure through a pointer to member, so one function serves every int
    // field of the summary.
    return annual ? QString::number((*annual).*field) : kDash;
}

int annualMonthValue(const std::optional<CheckinAnnual>& annual, int month)
{
    if (!annual || month < 1)
        return 0;
    // The list is indexed from 0, so January is entry 0; a month past its end gives the default 0.
    return annual->monthlyDays.value(month - 1, 0);
}

QList<int> annualMonthValues(const std::optional<CheckinAnnual>& annual)
{
    QList<int> values;
    for (int month = 1; month <= 12; ++month)
        values << annualMonthValue(annual, month);
    return values;
}

double annualBarHeight(int value, int maxValue, double base, double span)
{
    // Guards the division for a year in which every month is 0.
    if (maxValue <= 0)
        return base;
    // With base 4, span 60 and a maximum of 20, the value 5 gives 19. The cast keeps the division
    // from being done in integers, and negative values count as 0. Nothing caps a value above the
    // maximum, so pass the true largest.
    return base + double(std::max(value, 0)) / maxValue * span;
}

QString annualMonthlyCaption(const std::optional<CheckinAnnual>& annual)
{
    if (!annual)
        return QStringLiteral("打卡数据就绪后，这里会画出你一年的坚持");
    const QList<int> values = annualMonthValues(annual);
    // Counts months with at least one check-in day, not the days themselves.
    const auto active = std::count_if(values.cbegin(), values.cend(), [](int v) { return v > 0; });
    QString caption = QStringLiteral("全年 %1 个月有打卡").arg(active);
    if (const std::optional<int> month = annual->mostActiveMonth())
        caption += QStringLiteral(" · 最活跃 %1 月").arg(*month);
    return caption;
}

QString annualTopGoalText(const std::optional<CheckinAnnual>& annual)
{
    if (!annual || !annual->topGoalTitle || annual->topGoalTitle->isEmpty())
        return kDash;
    // The icon is optional and sits directly before the title, without a space.
    return annual->topGoalIcon.value_or(QString()) + *annual->topGoalTitle +
           QStringLiteral(" · %1 次").arg(annual->topGoalCount);
}

QString annualAchievedText(const QStringList& titles)
{
    if (titles.isEmpty())
        return kDash;
    QStringList quoted;
    for (const QString& title : titles.mid(0, 2))
        quoted << QStringLiteral("「") + title + QStringLiteral("」");
    QString text = quoted.join(QStringLiteral("、"));
    // The number is the total, including the two titles already quoted: three titles read 等 3 个.
    if (titles.size() > 2)
        text += QStringLiteral(" 等 %1 个").arg(titles.size());
    return text;
}

QString annualErrorText(int status)
{
    // Two replies have their own explanation; any other status, whatever its cause, gets the
    // invitation to retry.
    if (status == 401)
        return QStringLiteral("登录后可看到打卡的年度数据");
    if (status == 404)
        return QStringLiteral("服务端暂不支持年度打卡统计");
    return QStringLiteral("打卡数据拉取失败，下拉重试");
}
