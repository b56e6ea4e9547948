/*
 * Composes the year's poster card from a set of totals and shows it in a dialog. The card fills
 * its column from top to bottom, keeping the caption and value pairs and the bars for its
 * accessors. The dialog wraps a new card and gives it a file name, and showAnnualPoster() settles
 * the date, opens the dialog and waits for it to close.
 */
#include "annual_poster.h"

#include "annual_report_parts.h"
#include "kit/sheets/overlay_result.h"
#include "lookback/annual_report_texts.h"
#include "utils/clock.h"

#include <QGridLayout>
#include <QVBoxLayout>

AnnualPosterCard::AnnualPosterCard(const AnnualPosterData& data, QDate today, QWidget* parent)
    : PosterCardSurface(320, QMargins(24, 26, 24, 20), kAnnualGradientFrom, kAnnualGradientTo, parent), m_data(data)
{
    QVBoxLayout* c = column();
    c->addWidget(posterBrandLine(QStringLiteral("年度报告")));
    c->addSpacing(6);
    c->addWidget(new PosterText(QString::number(data.year), posterStyle(52, 900, 1.1), kAnnualGold));
    c->addSpacing(4);
    c->addWidget(new PosterText(QStringLiteral("这一年，我活得很认真"), posterStyle(16, 700), Qt::white));
    c->addSpacing(18);

    // The order here is the order on the poster. The first three figures depend on the optional
    // check-in data, while the last three are plain numbers that show 0 when there is nothing.
    m_figures = {
        {QStringLiteral("年度打卡"), annualFigure(data.annual, &CheckinAnnual::checks)},
        {QStringLiteral("坚持天数"), annualFigure(data.annual, &CheckinAnnual::daysWithCheck)},
        {QStringLiteral("最长连续"), annualFigure(data.annual, &CheckinAnnual::bestStreak)},
        {QStringLiteral("完成事项"), QString::number(data.done)},
        {QStringLiteral("专注分钟"), QString::number(data.focusMinutes)},
        {QStringLiteral("圆梦愿望"), QString::number(data.achieved)},
    };
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(14);
    // Three figures to a row: index 4 lands in row 1, column 1, the middle of the second row.
    for (qsizetype i = 0; i < m_figures.size(); ++i)
        grid->addWidget(posterFigure(m_figures.at(i).second, m_figures.at(i).first, 22, this), int(i / 3), int(i % 3));
    c->addLayout(grid);

    c->addSpacing(18);
    c->addWidget(new PosterRule(posterWhite(0.3)));
    c->addSpacing(12);
    c->addWidget(new PosterText(QStringLiteral("月度打卡分布"), posterStyle(10.5), posterWhite(0.7)));
    c->addSpacing(8);
    // A smaller look than the report's default: bars at most 34 px high and 7 px wide, with no
    // month numbers, so numberColor can stay unset.
    AnnualMonthBars::Look look;
    look.base = 2;
    look.span = 32;
    look.color = Qt::white;
    look.activeOpacity = 0.85;
    look.idleOpacity = 0.18;
    look.numbers = false;
    look.maxBarWidth = 7;
    // Without check-in data no month is marked as most active, so no bar turns gold.
    m_bars = new AnnualMonthBars(annualMonthValues(data.annual),
                                 data.annual ? data.annual->mostActiveMonth() : std::optional<int>(), look, this);
    c->addWidget(m_bars);

    c->addSpacing(20);
    c->addLayout(posterDatedFooter(today));
    // Called once the column is complete, after the footer has been added.
    finishLayout();
}

AnnualPosterDialog::AnnualPosterDialog(QWidget* context, const AnnualPosterData& data, QDate today)
    : PosterDialogFrame(context, new AnnualPosterCard(data, today), QStringLiteral("年度报告_%1").arg(data.year),
                        SaveKind::report)
{
}

QCoro::Task<void> showAnnualPoster(QWidget* context, AnnualPosterData data, QDate today)
{
    // The default argument is a null date, which is invalid, so leaving it out means today in
    // local time. It is settled before the card is built, because the footer is written in the
    // constructor.
    if (!today.isValid())
        today = clockNow().toLocal().date();
    auto* dialog = new AnnualPosterDialog(context, data, today);
    co_await overlayResult(dialog);
}
