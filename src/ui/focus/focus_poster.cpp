/*
 * Builds the focus statistics poster and shows it in a dialog. showFocusPoster settles the date,
 * creates the dialog and waits for it to close; the dialog wraps a card whose constructor lays out
 * the whole poster once, top to bottom, from the data it is given. The target list and the
 * quadrant line appear only when the data has them. Nothing here updates a card afterwards, so new
 * figures need a new card.
 */
#include "focus_poster.h"

#include "focus/focus_format.h"
#include "kit/sheets/overlay_result.h"
#include "utils/clock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QColor kAccent = QColor::fromRgba(0xFFF5B502);

} // namespace

QString focusPosterDailyAverage(int minutes, int activeDays)
{
    // Guards the division below.
    if (activeDays == 0)
        return QStringLiteral("0");
    // 100 minutes over 3 days give 33; 5 minutes over 2 days give 2.5, which rounds to 3.
    return formatFocusMinutes(int(std::lround(double(minutes) / activeDays)));
}

FocusPosterCard::FocusPosterCard(const FocusPosterData& data, QDate today, QWidget* parent)
    : PosterCardSurface(320, QMargins(24, 26, 24, 20), QColor::fromRgba(0xFF111527), QColor::fromRgba(0xFF232A45),
                        parent),
      m_data(data)
{
    QVBoxLayout* c = column();
    c->addWidget(posterBrandLine(QStringLiteral("专注统计")));
    c->addSpacing(6);
    c->addWidget(new PosterText(data.periodLabel, posterStyle(16, 700), Qt::white));
    c->addSpacing(14);
    auto* total = new PosterText(formatFocusMinutes(data.minutes), posterStyle(40, 900, 1.1), kAccent);
    total->setShrinkToFit(true);
    c->addWidget(total);
    c->addSpacing(4);
    c->addWidget(new PosterText(QStringLiteral("这段时间，我专注的时长"), posterStyle(12), posterWhite(0.7)));
    c->addSpacing(18);

    auto* figures = new QHBoxLayout();
    figures->setSpacing(0);
    figures->addWidget(figure(QString::number(data.count), QStringLiteral("专注次数")));
    figures->addWidget(figure(QString::number(data.activeDays), QStringLiteral("专注天数")));
    figures->addWidget(figure(focusPosterDailyAverage(data.minutes, data.activeDays), QStringLiteral("专注日均")));
    figures->addStretch(1);
    c->addLayout(figures);

    if (!data.topTargets.isEmpty()) {
        c->addSpacing(18);
        c->addWidget(new PosterRule(posterWhite(0.38)));
        c->addSpacing(12);
        c->addWidget(new PosterText(QStringLiteral("时间花在了哪"), posterStyle(10.5), posterWhite(0.7)));
        // The first target is the yardstick for all bars: with 120 minutes first, a target of 30
        // gets a quarter-length bar. The fractions stay within 1 only if no later target is longer
        // than the first.
        const int firstMinutes = data.topTargets.first().minutes;
        for (const FocusBucket& target : data.topTargets) {
            c->addSpacing(10);
            c->addWidget(targetRow(target, firstMinutes));
        }
    }
    if (data.quadrantLine) {
        c->addSpacing(14);
        c->addWidget(new PosterText(*data.quadrantLine, posterStyle(12), posterWhite(0.7), 2));
    }

    c->addSpacing(20);
    c->addLayout(posterDatedFooter(today));
    finishLayout();
}

QWidget* FocusPosterCard::figure(const QString& value, const QString& caption)
{
    QWidget* box = posterFigure(value, caption, 21, this);
    // Equal widths align the three figures: 3 × 84 = 252 of the 272 px between the side margins,
    // with the stretch taking the rest.
    box->setFixedWidth(84);
    return box;
}

QWidget* FocusPosterCard::targetRow(const FocusBucket& target, int firstMinutes)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* line = new QHBoxLayout();
    line->setSpacing(10);
    line->addWidget(new PosterText(target.title, posterStyle(12.5, 600), Qt::white), 1);
    auto* minutes = new PosterText(formatFocusMinutes(target.minutes), posterStyle(11), posterWhite(0.7));
    // The minutes keep their own width, so the title, which has the stretch factor, gets what
    // remains.
    minutes->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(minutes, 0, Qt::AlignVCenter);
    column->addLayout(line);
    // A first target of 0 minutes leaves every bar empty rather than dividing by zero.
    const double fraction = firstMinutes > 0 ? double(target.minutes) / firstMinutes : 0.0;
    auto* bar = new PosterBar(fraction, kAccent, posterWhite(0.12), 5);
    // Rows are built in the order of topTargets, which gives targetBars() the same order.
    m_bars << bar;
    column->addWidget(bar);
    return box;
}

FocusPosterDialog::FocusPosterDialog(QWidget* context, const FocusPosterData& data, QDate today)
    : PosterDialogFrame(context, new FocusPosterCard(data, today), QStringLiteral("专注统计_") + data.periodLabel,
                        SaveKind::report)
{
}

QCoro::Task<void> showFocusPoster(QWidget* context, FocusPosterData data, QDate today)
{
    // The default argument is a null QDate, which is invalid and so lands here.
    if (!today.isValid())
        today = clockNow().date();
    auto* dialog = new FocusPosterDialog(context, data, today);
    co_await overlayResult(dialog);
}
