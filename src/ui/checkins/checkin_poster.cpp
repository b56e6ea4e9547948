/*
 * Builds the personal poster of one goal's month and shows it in a dialog. The show function
 * settles the date and creates the dialog, which hands a new card to its frame. The card's
 * constructor derives its figures and month first, then stacks texts, rule and day dots from top
 * to bottom in the column of its base. The card has no way to change its content afterwards, so a
 * changed goal or month needs a new one.
 */
#include "checkin_poster.h"

#include "kit/icons/app_icons.h"
#include "kit/sheets/overlay_result.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kDot = 13;
constexpr int kDotGap = 5;

} // namespace

CheckinPosterColors checkinPosterColors(qint64 colorValue)
{
    // The narrowing to 32 bits keeps the low ARGB bits, so a value stored sign-extended gives the
    // same colour as its unsigned form. The theme's colour is read at this moment and does not
    // follow a later theme change.
    const QColor goal = colorValue != 0 ? QColor::fromRgba(QRgb(quint32(colorValue))) : currentTheme().scheme.primary;
    const QColor hsl = goal.toHsl();
    // A lightness of 0.50 becomes 0.28, while 0.25 would fall to 0.03 and is held at 0.08, so the
    // gradient does not end in black.
    const float lightness = std::clamp(hsl.lightnessF() - 0.22f, 0.08f, 1.0f);
    const QColor shade = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness, hsl.alphaF());
    return {goal, shade.toRgb()};
}

// A negative day count becomes 0, which the height and paint code treat as nothing to draw.
PosterDayDots::PosterDayDots(int days, QSet<int> marked, std::optional<int> today, QWidget* parent)
    : QWidget(parent), m_days(std::max(0, days)), m_marked(std::move(marked)), m_today(today)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The number of rows depends on the width, so a layout has to ask for the height at the width
    // it gives.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int PosterDayDots::perRow(int width) const
{
    // A row of n dots has only n - 1 gaps, so one gap is added before dividing by the step of 18:
    // a width of 272 gives 277 / 18 = 15 dots, which take 265. The minimum of 1 also keeps the
    // callers from dividing by zero on a very narrow widget.
    return std::max(1, (width + kDotGap) / (kDot + kDotGap));
}

QSize PosterDayDots::sizeHint() const
{
    // 272 is the card's width of 320 without its side margins of 24 each.
    return {perRow(272) * (kDot + kDotGap) - kDotGap, heightForWidth(272)};
}

int PosterDayDots::heightForWidth(int width) const
{
    // Without this exit the formula below would give -5 for no days, as it takes off the gap after
    // the last row.
    if (m_days == 0)
        return 0;
    // Rounds up so that a partly filled row counts: 31 days at 15 per row give 45 / 15 = 3 rows,
    // 49 high.
    const int rows = (m_days + perRow(width) - 1) / perRow(width);
    return rows * (kDot + kDotGap) - kDotGap;
}

void PosterDayDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int columns = perRow(width());
    for (int day = 1; day <= m_days; ++day) {
        const int index = day - 1;
        // With 15 columns day 17 has index 16, so it falls in column 1 of row 1, at (18, 18).
        const QRectF box((index % columns) * (kDot + kDotGap), (index / columns) * (kDot + kDotGap), kDot, kDot);
        // Reset on each pass, because the ring of today's dot leaves a pen set.
        p.setPen(Qt::NoPen);
        p.setBrush(m_marked.contains(day) ? posterWhite() : posterWhite(0.22));
        p.drawEllipse(box);
        // An empty optional equals no day, so a month without today gets no ring.
        if (m_today == day) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(posterWhite(), 1.2));
            // The inset is half the pen's width, which keeps the ring's outer edge on the edge of
            // the dot.
            p.drawEllipse(box.adjusted(0.6, 0.6, -0.6, -0.6));
        }
    }
}

PosterBadge::PosterBadge(const QString& icon, QWidget* parent) : QWidget(parent), m_icon(icon)
{
    setFixedSize(44, 44);
    if (!icon.isEmpty()) {
        // The emoji is a child widget above the painted square; with an empty icon there is no
        // child, and the paint code draws the flag instead.
        auto* text = new PosterText(icon, posterStyle(24, 400, 1.2), Qt::white, 1, this);
        text->setAlignment(Qt::AlignHCenter);
        text->setShrinkToFit(true);
        text->setGeometry(0, (44 - text->sizeHint().height()) / 2, 44, text->sizeHint().height());
    }
}

void PosterBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(posterWhite(0.18));
    p.drawRoundedRect(QRectF(rect()), 13, 13);
    if (m_icon.isEmpty())
        AppIcons::paintFlag(p, QRectF(11, 11, 22, 22), Qt::white);
}

PosterCard::PosterCard(CheckinDaysStyle style, const CheckinGoal& goal, const QString& month,
                       const QStringList& monthDays, QDate today, QWidget* parent)
    : PosterCardSurface(320, QMargins(24, 26, 24, 20), checkinPosterColors(goal.colorValue).goal,
                        checkinPosterColors(goal.colorValue).shade, parent),
      m_days(posterDaysOf(goal, style)), m_month(posterMonthOf(month, today))
{
    QVBoxLayout* c = column();
    c->addWidget(posterBrandLine(QStringLiteral("打卡")));
    c->addSpacing(14);

    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    head->addWidget(new PosterBadge(goal.icon.value_or(QString())), 0, Qt::AlignVCenter);
    head->addWidget(new PosterText(goal.title, posterStyle(18, 700, 1.3), Qt::white, 2), 1, Qt::AlignVCenter);
    c->addLayout(head);
    c->addSpacing(18);

    auto* figure = new QHBoxLayout();
    figure->setSpacing(8);
    auto* number = new PosterText(QString::number(m_days.number), posterStyle(62, 900, 1.0), Qt::white);
    // The number keeps its natural width, and the unit beside it takes the rest through its
    // stretch of 1.
    number->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    figure->addWidget(number, 0, Qt::AlignBottom);
    auto* unit = new QWidget();
    auto* unitColumn = new QVBoxLayout(unit);
    // The bottom margin lifts the small unit text, which would otherwise sit at the very bottom of
    // the box of the large digits.
    unitColumn->setContentsMargins(0, 0, 0, 8);
    unitColumn->addWidget(new PosterText(m_days.unitLabel, posterStyle(14, 600), Qt::white));
    figure->addWidget(unit, 1, Qt::AlignBottom);
    c->addLayout(figure);
    if (m_days.subLine) {
        c->addSpacing(4);
        c->addWidget(new PosterText(*m_days.subLine, posterStyle(12.5, 600), posterWhite(0.7)));
    }
    c->addSpacing(16);
    c->addWidget(new PosterRule(posterWhite(0.38)));
    c->addSpacing(14);
    c->addWidget(new PosterText(
        QStringLiteral("%1 年 %2 月 · 打卡 %3 天").arg(m_month.year).arg(m_month.month).arg(monthDays.size()),
        posterStyle(13, 600), Qt::white));
    c->addSpacing(12);
    m_dots = new PosterDayDots(m_month.daysInMonth, posterMarkedDays(monthDays), m_month.todayDay);
    c->addWidget(m_dots);
    c->addSpacing(20);

    auto* footer = new QHBoxLayout();
    footer->setSpacing(12);
    footer->addWidget(new PosterText(QStringLiteral("每一天，都算数"), posterStyle(11), posterWhite(0.7)), 1);
    auto* date = new PosterText(today.toString(QStringLiteral("yyyy-MM-dd")), posterStyle(11), posterWhite(0.7));
    date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    footer->addWidget(date);
    c->addLayout(footer);
    // Comes after the footer, once the column holds everything the card shows.
    finishLayout();
}

PosterDialog::PosterDialog(QWidget* context, CheckinDaysStyle style, const CheckinGoal& goal, const QString& month,
                           const QStringList& monthDays, QDate today)
    : PosterDialogFrame(context, new PosterCard(style, goal, month, monthDays, today), QStringLiteral("打卡海报"),
                        SaveKind::checkinPoster)
{
}

// The goal, month and days are taken by value, so the coroutine holds its own copies while it is
// suspended on the dialog.
QCoro::Task<void> showCheckinPosterDialog(QWidget* context, CheckinDaysStyle style, CheckinGoal goal, QString month,
                                          QStringList monthDays, QDate today)
{
    if (!today.isValid())
        today = clockNow().date();
    auto* dialog = new PosterDialog(context, style, goal, month, monthDays, today);
    co_await overlayResult(dialog);
}
