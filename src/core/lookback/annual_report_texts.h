#pragma once

#include "models/checkin_stats.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The texts and figures of the annual report and its poster.

// The earliest year the report reaches back to: this year and the four before it.
inline constexpr int kAnnualYearsBack = 4;
bool annualCanGoBack(int year, int currentYear);
bool annualCanGoForward(int year, int currentYear);

// Something happened in the year: a completion, a focus session, an achieved wish or a check-in.
bool annualHasData(int done, int focusCount, int achieved, const std::optional<CheckinAnnual>& annual);
QString annualHeadline(bool hasData);
// "打卡 12 次 · 完成 3 件事 · 专注 50 分钟" (the parts above 0), or the invitation without data.
QString annualHeroLine(bool hasData, const std::optional<CheckinAnnual>& annual, int done, int focusMinutes);
// 37.5%, or — without a birth date.
QString annualLifeProgressText(std::optional<double> progress);
// A check-in figure, or — without a summary.
QString annualFigure(const std::optional<CheckinAnnual>& annual, int CheckinAnnual::*field);
// The check-in days of a month (1..12); 0 when the list is short or there is no summary.
int annualMonthValue(const std::optional<CheckinAnnual>& annual, int month);
// base + value ÷ max × span, or base when the max is 0.
double annualBarHeight(int value, int maxValue, double base, double span);
// The twelve months' values and their largest.
QList<int> annualMonthValues(const std::optional<CheckinAnnual>& annual);
QString annualMonthlyCaption(const std::optional<CheckinAnnual>& annual);
// "🏃晨跑 · 120 次", or — without a top goal.
QString annualTopGoalText(const std::optional<CheckinAnnual>& annual);
// 「A」、「B」 等 3 个, or — without any.
QString annualAchievedText(const QStringList& titles);
// The line under the figures after a failed load, by the reply's status.
QString annualErrorText(int status);
