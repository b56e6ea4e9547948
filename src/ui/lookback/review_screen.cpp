/*
 * Builds the review page from the app state and builds it anew whenever the state or theme changes
 * or a period is stepped. All of these end in rebuild(), which reads the two offsets, creates the
 * widgets in page order and points the members at the new ones; a pointer taken from an accessor
 * should therefore not be kept across a rebuild. The week offset drives the trend, the week's
 * completion bar and the summary, and the month offset only the month's bar. The overview figures
 * and the quadrants follow neither.
 */
#include "review_screen.h"

#include "annual_report_screen.h"
#include "day_timeline_screen.h"
#include "focus/focus_format.h"
#include "focus/focus_stats_screen.h"
#include "kit/icons/timeline_icons.h"
#include "look_back_style.h"
#include "lookback/review_texts.h"
#include "review_parts.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "theme/theme_controller.h"
#include "today/today_nav.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Takes the size from the theme's title style and overrides the weight, so all headings on the
// page look alike; small is used for the month header, which sits below a larger section title.
QLabel* sectionTitleReviewScreen(const QString& text, bool small, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = (small ? currentTheme().text.titleSmall : currentTheme().text.titleMedium).font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

// The state comes in as a reference but is kept in a QPointer, which turns null if the state is
// destroyed first. The signals only report later changes, so the first build has to be called
// here.
ReviewScreen::ReviewScreen(AppState& state, CheckinState* checkins, QWidget* parent)
    : ScrollPage(QStringLiteral("回顾"), 720, QMargins(16, 8, 16, 24), parent), m_state(&state), m_checkins(checkins)
{
    setObjectName(QStringLiteral("review"));
    connect(&state, &AppState::changed, this, &ReviewScreen::rebuild);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &ReviewScreen::rebuild);
    rebuild();
}

// An offset of 0 is the current week and -1 the one before. The anchor is derived from the clock
// at each call and not stored, so a page left open moves on with the time at its next rebuild.
DateTime ReviewScreen::_weekAnchor() const
{
    return reviewWeekAnchor(clockNow(), _weekOffset);
}

DateTime ReviewScreen::_monthAnchor() const
{
    return reviewMonthAnchor(clockNow(), _monthOffset);
}

QString ReviewScreen::_weekLabel() const
{
    return reviewWeekLabel(_weekOffset, _weekAnchor());
}

QString ReviewScreen::_monthLabel() const
{
    return reviewMonthLabel(_monthOffset, _monthAnchor(), clockNow().toLocal().year());
}

// The offset never rises above 0: from -2 a step of 1 gives -1, and from 0 it stays 0. There is no
// limit backwards. The rebuild runs even if the offset did not change.
void ReviewScreen::shiftWeek(int step)
{
    _weekOffset = std::min(0, _weekOffset + step);
    rebuild();
}

// Follows the same cap as shiftWeek() on its own offset, so stepping months leaves the week's
// sections where they are.
void ReviewScreen::shiftMonth(int step)
{
    _monthOffset = std::min(0, _monthOffset + step);
    rebuild();
}

// The screen takes the state by reference, so a null pointer must be stopped before it is
// dereferenced.
void ReviewScreen::_openFocusStats()
{
    if (m_state)
        pushTodayPage(this, new FocusStatsScreen(*m_state));
}

// Widgets are added in the order they appear on the page. The check for a lost state comes before
// beginContent(), so every begun content also reaches endContent().
void ReviewScreen::rebuild()
{
    if (!m_state)
        return;
    AppState& state = *m_state;
    QVBoxLayout* column = beginContent(12);
    QWidget* const page = column->parentWidget();

    m_annual = new ReviewEntryCard(ReviewEntryCard::Look::annual,
                                   QStringLiteral("%1 年度人生报告").arg(clockNow().toLocal().year()),
                                   QStringLiteral("打卡、完成、专注、圆梦——复盘这一年"), page);
    // The state is checked again at the click, since it may have gone after the card was built.
    // The check-in state is passed on as it is and may be null.
    connect(m_annual, &ReviewEntryCard::clicked, this, [this] {
        if (m_state)
            pushTodayPage(this, new AnnualReportScreen(*m_state, m_checkins));
    });
    column->addWidget(m_annual);
    m_timeline = new ReviewEntryCard(ReviewEntryCard::Look::timeline, QStringLiteral("今天的Plindo"),
                                     QStringLiteral("完成的事、打的卡、专注，按时刻排成一天"), page);
    connect(m_timeline, &ReviewEntryCard::clicked, this, [this] {
        if (m_state)
            pushTodayPage(this, new DayTimelineScreen(*m_state, m_checkins));
    });
    column->addWidget(m_timeline);

    column->addSpacing(4);
    column->addWidget(sectionTitleReviewScreen(QStringLiteral("概览"), false, page));
    // Adds its grid to the page's layout itself, unlike periodHeader() and weeklySummary(), which
    // return a widget to add. The position of this call therefore sets where the grid appears.
    addOverview(page);

    column->addSpacing(4);
    // Fills the title and button members through references and leaves the title empty, so the
    // text can only be set after this call.
    column->addWidget(periodHeader(m_trendTitle, m_weekBack, m_weekForward, _weekOffset < 0,
                                   [this](int step) { shiftWeek(step); }, false, page));
    m_trendTitle->setText(_weekOffset == 0 ? QStringLiteral("近 7 天完成趋势") : _weekLabel() + QStringLiteral(" 完成趋势"));
    // Offset 0 shows the last seven days up to now, and the title says so; from -1 back it shows
    // the week around the anchor. The completion bar below uses the week's anchor in both cases,
    // so at offset 0 the two can cover different days.
    const QList<DayCount> days = _weekOffset == 0 ? state.last7DaysDone() : state.dailyDoneInWeekOf(_weekAnchor());
    QList<std::pair<int, QDate>> bars;
    // Converts to local time before dropping the time of day, because the date can differ between
    // zones: 20:00 UTC is already the next day at UTC+8.
    for (const DayCount& day : days)
        bars << std::pair(day.count, day.day.toLocal().date());
    m_trend = new ReviewTrendChart(bars, LogicalDay::today(), page);
    column->addWidget(m_trend);

    column->addSpacing(4);
    column->addWidget(sectionTitleReviewScreen(QStringLiteral("完成率"), false, page));
    // This bar has no arrows of its own and follows the week chosen in the trend header; the month
    // below has its own pair.
    const DeadlineCompletion week = state.weekCompletionFor(_weekAnchor());
    m_weekBar = new ReviewCompletionBar(_weekLabel(), week.done, week.total, page);
    column->addWidget(m_weekBar);
    column->addWidget(periodHeader(m_monthTitle, m_monthBack, m_monthForward, _monthOffset < 0,
                                   [this](int step) { shiftMonth(step); }, true, page));
    m_monthTitle->setText(_monthLabel() + QStringLiteral(" 完成率"));
    const DeadlineCompletion month = state.monthCompletionFor(_monthAnchor());
    m_monthBar = new ReviewCompletionBar(_monthLabel(), month.done, month.total, page);
    column->addWidget(m_monthBar);

    column->addSpacing(4);
    column->addWidget(sectionTitleReviewScreen(QStringLiteral("四象限分布（当前活跃事项）"), false, page));
    m_quadrants = new ReviewQuadrantChart(state.activeQuadrantCounts(), page);
    column->addWidget(m_quadrants);

    column->addSpacing(4);
    m_summaryTitle = sectionTitleReviewScreen(_weekLabel() + QStringLiteral("小结"), false, page);
    column->addWidget(m_summaryTitle);
    column->addWidget(weeklySummary(page));
    column->addStretch(1);
    endContent();
}

// Needs a live m_state and a parent that already has a layout, since it uses both unchecked;
// rebuild() ensures this before calling.
void ReviewScreen::addOverview(QWidget* parent)
{
    const AppState& state = *m_state;
    using Glyph = ReviewOverviewCard::Glyph;
    // Keeps the raw number beside its formatted text: the number decides whether the card is
    // muted, and the text is what it shows.
    struct Figure {
        QString label;
        int number;
        QString value;
        quint32 color; // 0: the theme's primary colour
        Glyph glyph;
        bool leads;
    };
    const int streak = state.currentStreak();
    const int todayDone = int(state.todayDoneItems().size());
    const int todayFocus = state.todayFocusCount();
    const int weekFocus = state.weekFocusMinutes();
    const int weekDone = state.doneThisWeek();
    const int projects = state.activeProjectCount();
    const QList<Figure> figures{
        {QStringLiteral("连续打卡"), streak, QStringLiteral("%1 天").arg(streak), 0xFFE5484D, Glyph::streak, false},
        {QStringLiteral("今日完成"), todayDone, QString::number(todayDone), 0, Glyph::todayDone, false},
        {QStringLiteral("今日专注"), todayFocus, QStringLiteral("%1 次").arg(todayFocus), 0xFF8B5CF6, Glyph::todayFocus,
         true},
        {QStringLiteral("本周专注"), weekFocus, formatFocusMinutes(weekFocus), 0xFF0EA5E9, Glyph::weekFocus, true},
        {QStringLiteral("本周完成"), weekDone, QString::number(weekDone), 0xFF2BA84A, Glyph::weekDone, false},
        {QStringLiteral("进行中项目"), projects, QString::number(projects), 0xFFF5A623, Glyph::projects, false},
    };
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Drops only the pointers to the previous cards; it does not delete the widgets.
    m_overview.clear();
    for (qsizetype i = 0; i < figures.size(); ++i) {
        const Figure& f = figures.at(i);
        // Zero can mark the theme colour because the real colours in the table carry an FF alpha
        // and so are never 0.
        const QColor color = f.color ? QColor::fromRgba(f.color) : currentTheme().scheme.primary;
        auto* card = new ReviewOverviewCard(f.label, f.value, f.number == 0, color, f.glyph, f.leads, grid);
        if (f.leads)
            connect(card, &ReviewOverviewCard::clicked, this, &ReviewScreen::_openFocusStats);
        m_overview << card;
        // Fills two columns row by row: index 3 lands in row 1, column 1.
        layout->addWidget(card, int(i / 2), int(i % 2));
    }
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    parent->layout()->addWidget(grid);
}

// Builds a title with back and forward buttons and hands all three out through the reference
// parameters. The shift function is copied into both click handlers, because they run long after
// this call has returned.
QWidget* ReviewScreen::periodHeader(QLabel*& title, QToolButton*& back, QToolButton*& forward, bool canForward,
                                    std::function<void(int)> shift, bool small, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    title = sectionTitleReviewScreen(QString(), small, row);
    layout->addWidget(title, 1);
    const QColor color = currentTheme().scheme.onSurfaceVariant;
    auto button = [row, color](TimelineIcon icon, const QString& tooltip) {
        auto* b = new QToolButton(row);
        b->setAutoRaise(true);
        b->setIcon(TimelineIcons::icon(icon, color));
        b->setIconSize(QSize(20, 20));
        b->setToolTip(tooltip);
        b->setAccessibleName(tooltip);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    back = button(TimelineIcon::chevronLeft, QStringLiteral("上一周期"));
    forward = button(TimelineIcon::chevronRight, QStringLiteral("下一周期"));
    // Forward is off at the current period, matching the cap in shiftWeek() and shiftMonth(),
    // which still holds if they are called directly.
    forward->setEnabled(canForward);
    connect(back, &QToolButton::clicked, this, [shift] { shift(-1); });
    connect(forward, &QToolButton::clicked, this, [shift] { shift(1); });
    layout->addWidget(back);
    layout->addWidget(forward);
    return row;
}

QWidget* ReviewScreen::weeklySummary(QWidget* parent)
{
    const AppState& state = *m_state;
    const AppThemeData& theme = currentTheme();
    auto* box = new QFrame(parent);
    // The name must match the selector in the style sheet below. The selector limits the
    // background to this frame, so the labels inside don't pick it up.
    box->setObjectName(QStringLiteral("reviewSummary"));
    box->setStyleSheet(QStringLiteral("#reviewSummary { background: %1; border-radius: 14px; }")
                           .arg(theme.scheme.primaryContainer.name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    const QString period = _weekOffset == 0 ? QStringLiteral("本周") : _weekLabel();
    // Done and created counts follow the chosen week, but the overdue count takes no anchor, so a
    // past week's summary shows it as it stands now.
    m_summary = new QLabel(reviewWeekSummary(period, state.doneInWeekOf(_weekAnchor()),
                                             state.createdInWeekOf(_weekAnchor()), state.overdueCount()),
                           box);
    m_summary->setWordWrap(true);
    m_summary->setFont(theme.text.bodyMedium.font());
    column->addWidget(m_summary);
    const QMap<Quadrant, int> counts = state.activeQuadrantCounts();
    // Only the two important quadrants feed the advice, and a quadrant missing from the map counts
    // as 0. These counts don't depend on the chosen week.
    m_advice = new QLabel(reviewAdvice(counts.value(Quadrant::importantUrgent), counts.value(Quadrant::importantNotUrgent)),
                          box);
    m_advice->setWordWrap(true);
    m_advice->setFont(theme.text.bodyMedium.font());
    for (QLabel* label : {m_summary, m_advice})
        setLabelColor(label, theme.scheme.onPrimaryContainer);
    column->addWidget(m_advice);
    return box;
}
