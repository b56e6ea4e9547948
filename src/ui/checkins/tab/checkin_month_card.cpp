/*
 * Shows one month of check-ins as a calendar grid with four figures below it. The card holds no
 * month logic of its own: its arrows and retry button emit signals, and setView fills in whatever
 * view it is handed, choosing between grid, spinner and failure text. The grid gets month, counts
 * and today through setMonth and paints them itself. Its height depends on its width and on the
 * number of weeks, so measuring and painting must use the same cell formula.
 */
#include "checkin_month_card.h"

#include "checkin_stats_cards.h"
#include "checkins/checkin_stats_figures.h"
#include "kit/controls/app_card.h"
#include "kit/controls/busy_spinner.h"
#include "kit/icons/calendar_icons.h"
#include "models/checkin_stats.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Width over height of a day cell: a cell 54 px wide is 40 px high.
constexpr double kCellRatio = 1.35;
constexpr int kGapCheckinMonthCard = 2;
constexpr int kHeaderHeightCheckinMonthCard = 24;
constexpr double kCircle = 30;

// Monday comes first, matching the column that dayOfWeek() - 1 gives in rowCount.
const QStringList& weekdayNames()
{
    static const QStringList names{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                   QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                   QStringLiteral("日")};
    return names;
}

} // namespace

CheckinMonthGrid::CheckinMonthGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinMonthGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth, and the grid could not grow with
    // its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// `month` must be the first day of the month, since rowCount takes its weekday as the start of the
// grid.
void CheckinMonthGrid::setMonth(QDate month, const QMap<QString, int>& days, QDate today)
{
    m_month = month;
    m_days = days;
    m_today = today;
    // Another month can need another number of rows, so the layout has to measure again before the
    // repaint is enough.
    updateGeometry();
    update();
}

int CheckinMonthGrid::rowCount() const
{
    if (!m_month.isValid())
        return 0;
    // Blank cells before the first day count as well. A month of 31 days that starts on a Saturday
    // has 5 + 31 = 36 cells, and rounding up gives 6 rows; 28 days from a Monday fill exactly 4.
    const int cells = (m_month.dayOfWeek() - 1) + m_month.daysInMonth();
    return (cells + 6) / 7;
}

int CheckinMonthGrid::heightForWidth(int width) const
{
    const double cellWidth = (width - 6.0 * kGapCheckinMonthCard) / 7.0;
    // The floor of 32 px leaves room for the day circle and applies once cells are narrower than
    // 43.2 px. At width 420 a cell is about 58.3 by 43.2 px, so five rows need 226 px after
    // rounding up, and 250 with the header.
    const double cellHeight = std::max(kCircle + 2, cellWidth / kCellRatio);
    return kHeaderHeightCheckinMonthCard + int(std::ceil(rowCount() * (cellHeight + kGapCheckinMonthCard)));
}

QSize CheckinMonthGrid::sizeHint() const
{
    return {420, heightForWidth(420)};
}

void CheckinMonthGrid::paintEvent(QPaintEvent*)
{
    if (!m_month.isValid())
        return;
    const AppThemeData& theme = currentTheme();
    const ColorScheme& s = theme.scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The same two formulas as in heightForWidth; if one is changed alone, the last row is cut off
    // or space is left below it.
    const double cellWidth = (width() - 6.0 * kGapCheckinMonthCard) / 7.0;
    const double cellHeight = std::max(kCircle + 2, cellWidth / kCellRatio);

    QFont head = theme.text.labelSmall.font();
    p.setFont(head);
    p.setPen(s.onSurfaceVariant);
    for (int c = 0; c < 7; ++c)
        p.drawText(QRectF(c * (cellWidth + kGapCheckinMonthCard), 0, cellWidth, kHeaderHeightCheckinMonthCard), Qt::AlignCenter, weekdayNames().at(c));

    const CheckinStatsFigures::MonthGrid grid = CheckinStatsFigures::monthGrid(m_month, m_days, m_today);
    QFont normal = theme.text.bodySmall.font();
    QFont bold = normal;
    bold.setWeight(QFont::Bold);
    // Counting starts after the blanks, so with 5 of them day 1 falls in column 5 of the first row
    // and day 3, at index 7, opens the second row.
    int index = grid.leadingBlanks;
    for (const CheckinStatsFigures::MonthDay& day : grid.days) {
        const int row = index / 7, col = index % 7;
        ++index;
        const QRectF cell(col * (cellWidth + kGapCheckinMonthCard), kHeaderHeightCheckinMonthCard + row * (cellHeight + kGapCheckinMonthCard), cellWidth, cellHeight);
        // The circle keeps its size and is centred, so wider cells add space between the days but
        // do not enlarge them.
        const QRectF circle(cell.center().x() - kCircle / 2, cell.center().y() - kCircle / 2, kCircle, kCircle);
        QColor text;
        if (day.count > 0) {
            p.setPen(Qt::NoPen);
            // One check-in gives a lighter disc, two or more the full colour.
            p.setBrush(day.count >= 2 ? s.primary : withAlpha(s.primary, 0.75));
            p.drawEllipse(circle);
            text = s.onPrimary;
        } else {
            // Days to come are fainter than past days without a check-in.
            text = day.future ? s.outlineVariant : s.onSurfaceVariant;
        }
        if (day.today) {
            // Drawn after the disc, so today keeps its ring when it is already checked in. The
            // inset of 0.7 is half the pen's width and holds the ring within the circle.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(s.primary, 1.4));
            p.drawEllipse(circle.adjusted(0.7, 0.7, -0.7, -0.7));
        }
        p.setFont(day.count > 0 || day.today ? bold : normal);
        p.setPen(text);
        p.drawText(circle, Qt::AlignCenter, QString::number(day.day));
    }
}

CheckinMonthCard::CheckinMonthCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinMonthCard"));
    const AppThemeData& theme = currentTheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(10);

    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("月历总览"), card);
    title->setFont(theme.text.titleSmall.font());
    head->addWidget(title);
    head->addStretch(1);
    const auto arrow = [card](CalendarIcon icon, const QString& tip) {
        auto* button = new QToolButton(card);
        button->setAutoRaise(true);
        button->setIcon(CalendarIcons::icon(icon, currentTheme().scheme.onSurface));
        button->setIconSize(QSize(20, 20));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_previous = arrow(CalendarIcon::chevronLeft, QStringLiteral("上个月"));
    m_next = arrow(CalendarIcon::chevronRight, QStringLiteral("下个月"));
    m_label = new QLabel(card);
    m_label->setFont(theme.text.labelLarge.font());
    head->addWidget(m_previous);
    head->addWidget(m_label);
    head->addWidget(m_next);
    column->addLayout(head);

    // Only the body in view takes space, so a short spinner or failure does not keep the grid's height.
    auto* bodyHost = new QWidget(card);
    auto* body = new QVBoxLayout(bodyHost);
    body->setContentsMargins(0, 0, 0, 0);
    m_grid = new CheckinMonthGrid(bodyHost);
    body->addWidget(m_grid);
    m_loading = new QWidget(bodyHost);
    auto* loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 24, 0, 24);
    loadingRow->addWidget(new BusySpinner(20, m_loading), 0, Qt::AlignCenter);
    body->addWidget(m_loading);
    m_failed = new QWidget(bodyHost);
    auto* failedColumn = new QVBoxLayout(m_failed);
    failedColumn->setContentsMargins(0, 20, 0, 20);
    failedColumn->setSpacing(10);
    m_failure = new QLabel(m_failed);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->setProperty("textRole", QStringLiteral("secondary"));
    m_retry = new QPushButton(QStringLiteral("重试"), m_failed);
    m_retry->setProperty("variant", QStringLiteral("outlined"));
    m_retry->setCursor(Qt::PointingHandCursor);
    failedColumn->addWidget(m_failure);
    failedColumn->addWidget(m_retry, 0, Qt::AlignCenter);
    body->addWidget(m_failed);
    // The spinner is the first body, shown until setView brings a month or a failure.
    showBody(m_loading);
    column->addWidget(bodyHost);

    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(theme.controls.divider.name(QColor::HexArgb)));
    column->addWidget(divider);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(4);
    // The order of these labels is fixed: setView writes to the figures by index, 0 to 3.
    for (const QString& label : {QStringLiteral("本月打卡天数"), QStringLiteral("本月打卡次数"),
                                 QStringLiteral("当前连续(天)"), QStringLiteral("历史最长(天)")}) {
        QLabel* number = nullptr;
        figures->addWidget(checkinFigureColumn(QStringLiteral("—"), label, 20, &number, card), 1);
        m_figures.append(number);
    }
    column->addLayout(figures);

    // The arrows only ask for a shift of one month; label and grid stay as they are until setView
    // is called with the new view.
    connect(m_previous, &QToolButton::clicked, this, [this] { emit shiftRequested(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { emit shiftRequested(1); });
    connect(m_retry, &QPushButton::clicked, this, &CheckinMonthCard::retryRequested);
}

// A calendar wins over the loading flag, so a month that is already there stays visible while it
// is fetched again. With neither calendar nor loading the failure body appears, with a general
// text when no error is given.
void CheckinMonthCard::setView(const CheckinMonthCardView& view)
{
    m_label->setText(CheckinStatsFigures::monthLabel(view.month));
    m_previous->setEnabled(view.canGoBack);
    m_next->setEnabled(view.canGoForward);
    if (view.calendar) {
        m_grid->setMonth(view.month, view.calendar->days, view.today);
        showBody(m_grid);
    } else if (view.loading) {
        showBody(m_loading);
    } else {
        m_failure->setText(view.error.value_or(QStringLiteral("月历加载失败")));
        showBody(m_failed);
    }
    const QString none = QStringLiteral("—");
    m_figures.at(0)->setText(view.calendar ? QString::number(view.calendar->monthDays()) : none);
    m_figures.at(1)->setText(view.calendar ? QString::number(view.calendar->monthChecks()) : none);
    // The streaks do not belong to the shown month, so they keep their numbers while the two month
    // figures fall back to a dash.
    m_figures.at(2)->setText(QString::number(view.bestCurrentStreak));
    m_figures.at(3)->setText(QString::number(view.bestStreak));
}

QString CheckinMonthCard::monthLabel() const
{
    return m_label->text();
}

void CheckinMonthCard::showBody(QWidget* body)
{
    // Remembered apart from the widgets' visibility, because isVisible() is false for each body
    // while the card itself is hidden, and bodyState must answer then too.
    m_shown = body;
    // The cast gives the list one element type; the grid's own pointer type would otherwise stop
    // it from being deduced.
    for (QWidget* w : {static_cast<QWidget*>(m_grid), m_loading, m_failed})
        w->setVisible(w == body);
}

QString CheckinMonthCard::bodyState() const
{
    if (m_shown == m_grid)
        return QStringLiteral("grid");
    return m_shown == m_loading ? QStringLiteral("loading") : QStringLiteral("failed");
}

QString CheckinMonthCard::failureText() const
{
    return m_failure->text();
}

// The texts come in the order in which the constructor created the columns.
QStringList CheckinMonthCard::figures() const
{
    QStringList out;
    for (QLabel* label : m_figures)
        out << label->text();
    return out;
}
