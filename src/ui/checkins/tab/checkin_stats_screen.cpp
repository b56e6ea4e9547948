/*
 * Fetches check-in statistics and shows them as a scrolling page with totals, a month calendar and
 * one card per goal. Data comes in two steps: _load() awaits the figures and, once they have
 * arrived, runs _loadCalendar(), which fetches the shown month and keeps it in m_calendars. Both
 * record the outcome in members and then redraw: rebuild() picks loading, error, empty or list
 * from that state, while refreshMonthCard() updates the calendar card alone. The list's widgets
 * are made anew by each buildList(), so pointers to them are good only until the next rebuild().
 */
#include "checkin_stats_screen.h"

#include "checkin_month_card.h"
#include "checkin_page_states.h"
#include "checkin_stats_cards.h"
#include "checkins/checkin_stats_figures.h"
#include "kit/controls/empty_state.h"
#include "kit/icons/checkin_icons.h"
#include "kit/icons/life_icons.h"
#include "kit/pages/page_bar.h"
#include "kit/paint/skin_background.h"
#include "services/checkin_exception.h"
#include "state/checkin_state.h"
#include "theme/theme_controller.h"
#include "utils/logical_day.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kLoadFailed = QStringLiteral("加载失败，请稍后重试");
const QString kCalendarFailed = QStringLiteral("月历加载失败");

} // namespace

CheckinStatsScreen::CheckinStatsScreen(CheckinState& checkins, QWidget* parent)
    : QWidget(parent), m_checkins(&checkins), m_calMonth(CheckinStatsFigures::firstOfMonth(LogicalDay::today()))
{
    setObjectName(QStringLiteral("checkin_stats"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::checkin, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("成就统计"), content);
    m_refresh = m_bar->addAction(LifeIcon::refresh, QStringLiteral("刷新"));
    column->addWidget(m_bar);

    // The empty state is passed as a function, so its icon takes the primary colour of the theme
    // current at each call.
    m_states = new CheckinPageStates(
        [] {
            EmptyStateContent empty;
            empty.icon = CheckinIcons::icon(CheckinIcon::insights, currentTheme().scheme.primary);
            empty.title = QStringLiteral("还没有统计数据");
            empty.subtitle = QStringLiteral("打下第一卡，这里就会开始记录你的坚持");
            return empty;
        },
        content);
    column->addWidget(m_states, 1);

    connect(m_bar, &PageBar::backRequested, this, &CheckinStatsScreen::backRequested);
    connect(m_refresh, &QToolButton::clicked, this, [this] { (void)_load(); });
    connect(m_states, &CheckinPageStates::retryRequested, this, [this] { (void)_load(); });
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    // Limits the key to moments when focus is inside this page; the default context would react
    // anywhere in the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { (void)_load(); });
    // A theme change redraws from the figures already held and sends no request.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CheckinStatsScreen::rebuild);
    (void)_load();
}

CheckinStatsScreen::~CheckinStatsScreen() = default;

QString CheckinStatsScreen::view() const
{
    return m_states->view();
}

QLabel* CheckinStatsScreen::errorLabel() const
{
    return m_states->errorLabel();
}

QPushButton* CheckinStatsScreen::retryButton() const
{
    return m_states->retryButton();
}

EmptyState* CheckinStatsScreen::emptyState() const
{
    return m_states->emptyState();
}

QString CheckinStatsScreen::sectionTitle() const
{
    return m_section ? m_section->text() : QString();
}

QDate CheckinStatsScreen::_minMonth() const
{
    return CheckinStatsFigures::minMonth(m_stats ? m_stats->firstDay : std::nullopt, LogicalDay::today());
}

std::optional<int> CheckinStatsScreen::_journeyDays() const
{
    if (!m_stats)
        return std::nullopt;
    return CheckinStatsFigures::journeyDays(m_stats->firstDay, LogicalDay::today());
}

// Runs up to its first co_await at once, so the loading view is up before the caller continues.
// The screen can be destroyed while the reply is pending; self turns null then, and each path
// after the await tests it before touching a member.
QCoro::Task<void> CheckinStatsScreen::_load()
{
    QPointer<CheckinStatsScreen> self(this);
    QPointer<CheckinState> checkins = m_checkins;
    m_loading = true;
    m_error.reset();
    rebuild();
    if (!checkins)
        co_return;
    try {
        CheckinStats stats = co_await checkins->stats();
        if (!self)
            co_return;
        m_stats = std::move(stats);
        m_loading = false;
        // Emptied so that a refresh fetches months again; _loadCalendar() returns early for a key
        // still held here.
        m_calendars.clear();
        rebuild();
    } catch (const CheckinException& e) {
        if (!self)
            co_return;
        m_error = e.message();
        m_loading = false;
        rebuild();
        co_return;
    } catch (...) {
        if (!self)
            co_return;
        m_error = kLoadFailed;
        m_loading = false;
        rebuild();
        co_return;
    }
    // Reached only after the figures arrived, so the body is already drawn while the calendar is
    // on its way.
    co_await _loadCalendar();
}

QCoro::Task<void> CheckinStatsScreen::_loadCalendar()
{
    if (!m_calEnabled || !m_checkins)
        co_return;
    // The reply belongs to the month asked for, whatever month is shown when it comes back.
    const QString key = CheckinStatsFigures::monthKey(m_calMonth);
    if (m_calendars.contains(key))
        co_return;
    QPointer<CheckinStatsScreen> self(this);
    QPointer<CheckinState> checkins = m_checkins;
    m_calLoading = true;
    m_calError.reset();
    refreshMonthCard();
    try {
        CheckinCalendar calendar = co_await checkins->calendar(key);
        if (!self)
            co_return;
        m_calendars.insert(key, std::move(calendar));
        m_calLoading = false;
        refreshMonthCard();
    } catch (const CheckinException& e) {
        if (!self)
            co_return;
        m_calLoading = false;
        if (e.statusCode() == 404) {
            // A service without month calendars: the card goes, silently, for as long as the page is open.
            m_calEnabled = false;
            rebuild();
        } else {
            m_calError = kCalendarFailed;
            refreshMonthCard();
        }
    } catch (...) {
        if (!self)
            co_return;
        m_calLoading = false;
        m_calError = kCalendarFailed;
        refreshMonthCard();
    }
}

// Moves the shown month by delta, for example from 1 March to 1 February with -1. The range is not
// checked here: the limits go to the card as canGoBack and canGoForward. The card is redrawn
// before the load, so the new month appears at once.
void CheckinStatsScreen::_shiftMonth(int delta)
{
    m_calMonth = CheckinStatsFigures::firstOfMonth(m_calMonth).addMonths(delta);
    refreshMonthCard();
    (void)_loadCalendar();
}

void CheckinStatsScreen::rebuild()
{
    // Order matters: m_stats keeps its old value during a reload and after a failure, so loading
    // and error have to be tested before it, or stale figures would be shown.
    if (m_loading) {
        clearList();
        m_states->showLoading();
        return;
    }
    if (m_error) {
        clearList();
        m_states->showError(*m_error);
        return;
    }
    if (!m_stats || m_stats->checks == 0) {
        clearList();
        m_states->showEmpty();
        return;
    }
    buildList();
}

// Forgets the list's widgets in one go. sectionTitle() and refreshMonthCard() test their pointers
// for null, as both can be called when no list is up.
void CheckinStatsScreen::clearList()
{
    m_states->clearList();
    m_totals = nullptr;
    m_monthCard = nullptr;
    m_section = nullptr;
    m_goalCards.clear();
    m_listColumn = nullptr;
}

// Uses *m_stats without a test; rebuild() calls this method only with figures present.
void CheckinStatsScreen::buildList()
{
    QScrollArea* scroll = m_states->scrollArea();
    // Read before the old list goes and set again after the new one is in, so a rebuild such as a
    // theme change keeps the reader's place. With no widget in the area it starts at 0.
    const int scrolled = scroll->widget() ? scroll->verticalScrollBar()->value() : 0;
    clearList();
    const QDate today = LogicalDay::today();
    QWidget* list = nullptr;
    QWidget* page = CheckinPageStates::newCentredPage(&list);
    m_listColumn = new QVBoxLayout(list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(12);

    m_totals = new CheckinTotalsCard(*m_stats, today, list);
    m_listColumn->addWidget(m_totals);
    if (m_calEnabled) {
        m_monthCard = new CheckinMonthCard(list);
        connect(m_monthCard, &CheckinMonthCard::shiftRequested, this, &CheckinStatsScreen::_shiftMonth);
        connect(m_monthCard, &CheckinMonthCard::retryRequested, this, [this] { (void)_loadCalendar(); });
        m_listColumn->addWidget(m_monthCard);
        refreshMonthCard();
    }
    m_section = new QLabel(QStringLiteral("各目标成绩 · %1").arg(m_stats->goals.size()), list);
    m_section->setObjectName(QStringLiteral("goalSection"));
    m_section->setFont(currentTheme().text.titleSmall.font());
    m_section->setContentsMargins(4, 8, 4, 0);
    m_listColumn->addWidget(m_section);
    for (const CheckinGoalStats& goal : m_stats->goals) {
        auto* card = new CheckinGoalStatsCard(goal, today, list);
        m_goalCards.append(card);
        m_listColumn->addWidget(card);
    }
    auto* footnote = new QLabel(QStringLiteral("统计数据仅自己可见；结伴打卡的目标，打卡状态与月历对伙伴可见"), list);
    footnote->setObjectName(QStringLiteral("privacyNote"));
    footnote->setAlignment(Qt::AlignCenter);
    footnote->setWordWrap(true);
    footnote->setFont(currentTheme().text.labelSmall.font());
    QColor faint = currentTheme().scheme.onSurfaceVariant;
    faint.setAlphaF(0.7f);
    // HexArgb writes the alpha into the colour; the default name() has only red, green and blue
    // and would lose the 0.7.
    footnote->setStyleSheet(QStringLiteral("color: %1;").arg(faint.name(QColor::HexArgb)));
    footnote->setContentsMargins(8, 8, 8, 0);
    m_listColumn->addWidget(footnote);
    m_listColumn->addStretch(1);
    m_states->showList(page);
    scroll->verticalScrollBar()->setValue(scrolled);
}

void CheckinStatsScreen::refreshMonthCard()
{
    if (!m_monthCard || !m_stats)
        return;
    const QDate today = LogicalDay::today();
    const QDate current = CheckinStatsFigures::firstOfMonth(today);
    const auto found = m_calendars.constFind(CheckinStatsFigures::monthKey(m_calMonth));
    CheckinMonthCardView view;
    view.month = m_calMonth;
    // Points into m_calendars, not at a copy, so it is valid only until that hash changes.
    view.calendar = found != m_calendars.constEnd() ? &found.value() : nullptr;
    view.loading = m_calLoading;
    view.error = m_calError;
    // With a first month of 1 May and today in July, May allows only forward, June both ways and
    // July only back.
    view.canGoBack = m_calMonth > _minMonth();
    view.canGoForward = m_calMonth < current;
    view.bestCurrentStreak = CheckinStatsFigures::bestCurrentStreak(*m_stats);
    view.bestStreak = CheckinStatsFigures::bestStreak(*m_stats);
    view.today = today;
    m_monthCard->setView(view);
}
