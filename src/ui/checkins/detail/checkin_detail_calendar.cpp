/*
 * Paints a month as a grid of day numbers and frames it in a card with a heading, a month label
 * and arrows. The card's constructor hands the view's data to the grid through setMonth. Painting
 * and hit testing both take their cells from cellRect, so a click lands on the day that is drawn
 * there. The card does not change month itself: arrows and taps leave as signals for its owner to
 * act on.
 */
#include "checkin_detail_calendar.h"

#include "checkin_detail_parts.h"
#include "checkin_detail_texts.h"
#include "kit/controls/app_card.h"
#include "kit/controls/busy_spinner.h"
#include "kit/icons/calendar_icons.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kColumns = 7;
// Caps the cell size: seven columns take at most 364 pixels, and a wider widget centres them.
constexpr double kMaxSide = 52;
constexpr double kHeaderHeight = 26;

} // namespace

CheckinDetailMonthGrid::CheckinDetailMonthGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("monthGrid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
}

// Months differ in their number of rows, so the geometry is refreshed along with the picture.
void CheckinDetailMonthGrid::setMonth(QDate firstDay, QSet<int> filled, std::optional<int> today, QColor color,
                                      bool loading)
{
    m_first = firstDay;
    m_filled = std::move(filled);
    m_today = today;
    m_color = std::move(color);
    m_loading = loading;
    updateGeometry();
    update();
}

// Counts the empty cells before day 1. Qt numbers Monday 1 to Sunday 7, so a month starting on
// Wednesday has 2 and one starting on Sunday has 6.
int CheckinDetailMonthGrid::leading() const
{
    return m_first.isValid() ? m_first.dayOfWeek() - 1 : 0;
}

// Rounds up to whole weeks: 6 leading cells and 31 days make 37, and (37 + 6) / 7 gives 6 rows.
// Without a valid month it assumes 30 days, hence 5 rows, so the size stays sensible.
int CheckinDetailMonthGrid::rows() const
{
    const int days = m_first.isValid() ? m_first.daysInMonth() : 30;
    return (leading() + days + kColumns - 1) / kColumns;
}

double CheckinDetailMonthGrid::side() const
{
    return std::min(kMaxSide, double(width()) / kColumns);
}

// Repeats the formula of side() for the width passed in, which need not be the current one. At 350
// pixels and 5 rows the cells are 50 wide, giving 26 + 250 = 276. Rounding up keeps the last row
// from being cut.
int CheckinDetailMonthGrid::heightForWidth(int width) const
{
    return int(std::ceil(kHeaderHeight + std::min(kMaxSide, double(width) / kColumns) * rows()));
}

QSize CheckinDetailMonthGrid::sizeHint() const
{
    return {int(kMaxSide * kColumns), int(kHeaderHeight + kMaxSide * rows())};
}

// Places a day, counted from 1, by its index after the leading cells. At width 400 the side is 52
// and the left margin 18; with 2 leading cells day 10 has index 11, so column 4 of row 1, at x 226
// and y 78.
QRectF CheckinDetailMonthGrid::cellRect(int day) const
{
    const double s = side();
    const double left = (width() - s * kColumns) / 2;
    const int index = leading() + day - 1;
    return {left + (index % kColumns) * s, kHeaderHeight + (index / kColumns) * s, s, s};
}

void CheckinDetailMonthGrid::paintEvent(QPaintEvent*)
{
    if (!m_first.isValid())
        return;
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The weekday row, Monday first, over the columns.
    static const QStringList weekdays{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                      QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                      QStringLiteral("日")};
    const double s = side();
    const double left = (width() - s * kColumns) / 2;
    p.setFont(theme.text.labelSmall.font());
    p.setPen(theme.scheme.onSurfaceVariant);
    for (int column = 0; column < kColumns; ++column)
        p.drawText(QRectF(left + column * s, 0, s, kHeaderHeight), Qt::AlignCenter, weekdays.at(column));
    QFont font = theme.text.bodyMedium.font();
    for (int day = 1; day <= m_first.daysInMonth(); ++day) {
        const QRectF cell = cellRect(day);
        const double d = cell.width() * 0.78;
        const QRectF circle(cell.center().x() - d / 2, cell.center().y() - d / 2, d, d);
        // A filled day takes precedence over the ring for today, and while loading neither is
        // drawn, so data from a month still on its way is not suggested.
        const bool filled = !m_loading && m_filled.contains(day);
        const bool today = !m_loading && !filled && m_today == day;
        QColor numberColor = theme.scheme.onSurfaceVariant;
        // The font is shared by all turns of the loop, so the weight is reset before a filled day
        // or today makes it bold.
        font.setWeight(QFont::Normal);
        if (filled) {
            QColor fill = m_color;
            fill.setAlphaF(0.85f);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(circle);
            numberColor = Qt::white;
            font.setWeight(QFont::Bold);
        } else if (today) {
            p.setPen(QPen(m_color, 1.5));
            p.setBrush(Qt::NoBrush);
            // A pen is centred on its outline, so the ring is drawn in by half its 1.5 width and
            // ends up as large as a filled disc.
            p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
            numberColor = m_color;
            font.setWeight(QFont::Bold);
        } else if (m_loading) {
            numberColor.setAlphaF(0.35f);
        }
        p.setFont(font);
        p.setPen(numberColor);
        p.drawText(cell, Qt::AlignCenter, QString::number(day));
    }
}

// Reports a left click on a filled day; other days, the margins and the weekday row do nothing,
// nor does a grid that is loading.
void CheckinDetailMonthGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_loading || !m_first.isValid() || event->button() != Qt::LeftButton)
        return;
    for (int day = 1; day <= m_first.daysInMonth(); ++day) {
        if (cellRect(day).contains(event->position()) && m_filled.contains(day)) {
            emit dayTapped(day);
            return;
        }
    }
}

CheckinDetailCalendar::CheckinDetailCalendar(const CheckinDetailCalendarView& view, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinDetailCalendar"));
    const AppThemeData& theme = currentTheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    // detailCard hands back the card's layout through the pointer, which is null until then; the
    // rows below are added to it.
    outer->addWidget(detailCard(this, &column, 8));

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    QFont headingFont = theme.text.titleSmall.font();
    headingFont.setWeight(QFont::Bold);
    m_heading = detailLabel(view.otherName ? *view.otherName + QStringLiteral(" 的记录") : QStringLiteral("打卡月历"),
                            headingFont, theme.scheme.onSurface, this);
    m_heading->setObjectName(QStringLiteral("calendarHeading"));
    top->addWidget(m_heading);
    // The way back to one's own record is created only while someone else's is shown.
    if (view.otherName) {
        m_viewOwn = new QPushButton(QStringLiteral("看我的"), this);
        m_viewOwn->setObjectName(QStringLiteral("viewOwn"));
        m_viewOwn->setProperty("variant", QStringLiteral("text"));
        m_viewOwn->setCursor(Qt::PointingHandCursor);
        connect(m_viewOwn, &QPushButton::clicked, this, &CheckinDetailCalendar::viewOwnRequested);
        top->addWidget(m_viewOwn);
    }
    top->addStretch(1);
    auto arrow = [this](CalendarIcon icon, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(CalendarIcons::icon(icon, currentTheme().scheme.onSurface));
        button->setIconSize(QSize(20, 20));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        return button;
    };
    m_previous = arrow(CalendarIcon::chevronLeft, QStringLiteral("上个月"));
    m_previous->setEnabled(!view.loading);
    m_label = detailLabel(checkinMonthLabel(view.month), theme.text.labelLarge.font(), theme.scheme.onSurface, this);
    m_label->setObjectName(QStringLiteral("monthLabel"));
    m_next = arrow(CalendarIcon::chevronRight, QStringLiteral("下个月"));
    // Going forward stops at the current month, so the user cannot step into the future.
    m_next->setEnabled(!view.loading && !view.isCurrentMonth);
    top->addWidget(m_previous);
    top->addWidget(m_label);
    top->addWidget(m_next);
    column->addLayout(top);
    // The signal carries a step in months, not a target date; the owner works out the new month.
    connect(m_previous, &QToolButton::clicked, this, [this] { emit shiftRequested(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { emit shiftRequested(1); });

    m_grid = new CheckinDetailMonthGrid(this);
    // Waiting depends on the filled days being absent, not on view.loading, which governs the
    // arrows. An empty set is a loaded month without filled days and gets no spinner.
    const bool waiting = !view.filled.has_value();
    m_grid->setMonth(checkinMonthStart(view.month), view.filled.value_or(QSet<int>()), view.today, view.color, waiting);
    connect(m_grid, &CheckinDetailMonthGrid::dayTapped, this, &CheckinDetailCalendar::dayTapped);
    column->addWidget(m_grid);
    if (waiting) {
        // The spinner sits over the faint grid until the shown month's detail arrives.
        auto* spinnerRow = new QHBoxLayout(m_grid);
        // The day numbers are painted, not child widgets, so this layout has nothing but the
        // spinner to place.
        spinnerRow->addWidget(new BusySpinner(28, m_grid), 0, Qt::AlignCenter);
    }
}
