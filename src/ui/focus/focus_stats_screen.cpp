/*
 * Shows focus sessions as a page of cards: totals, one day, a distribution over a period and one
 * month. The view state lives in the screen (filter, day, period with its anchor, month), while
 * the cards are disposable: a control changes one of these fields and calls rebuild(), which
 * replaces all cards. Changes of the app state or the theme take the same path. The filter applies
 * to every card and to the shared poster, whereas the day, the period and the month are moved
 * independently. The filter picker and sharing are coroutines that wait for a sheet.
 */
#include "focus_stats_screen.h"

#include "focus/focus_format.h"
#include "focus/focus_poster.h"
#include "focus/focus_session_editor.h"
#include "focus_month_bars.h"
#include "focus_stats_parts.h"
#include "items/quadrant_info.h"
#include "kit/controls/segmented_choice.h"
#include "kit/icons/app_icons.h"
#include "kit/icons/calendar_icons.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/pages/page_bar.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/sheet_list_row.h"
#include "models/focus_session.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/logical_day.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Drawn at 48 pixels and scaled down to the button's icon size, which leaves spare resolution for
// dense displays.
QIcon shareIconFocusStatsScreen(const QColor& color)
{
    QPixmap pixmap(48, 48);
    // A new QPixmap has undefined contents, so it is cleared to transparent before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    AppIcons::paintShare(p, QRectF(0, 0, 48, 48), color);
    return QIcon(pixmap);
}

// Resolves a tone against the current theme. For Tone::quadrant the bar must carry a quadrant, as
// focusQuadrantBars() ensures; the shade then also depends on the theme being dark or light.
QColor toneColor(const FocusStatBar& bar)
{
    const AppThemeData& theme = currentTheme();
    switch (bar.tone) {
    case FocusStatBar::Tone::primary:
        return theme.scheme.primary;
    case FocusStatBar::Tone::tertiary:
        return theme.scheme.tertiary;
    case FocusStatBar::Tone::quadrant:
        return QColor::fromRgba(QuadrantInfo::readableColor(
            *bar.quadrant, theme.isDark() ? ThemeBrightness::dark : ThemeBrightness::light));
    case FocusStatBar::Tone::outline:
        break;
    }
    return theme.scheme.outline;
}

QString kindTitle(const FocusBucket& bucket)
{
    return bucket.title;
}

} // namespace

FocusStatsScreen::FocusStatsScreen(AppState& state, QWidget* parent)
    : ScrollPage(QStringLiteral("专注统计"), 720, QMargins(16, 8, 16, 24), parent), m_state(&state)
{
    setObjectName(QStringLiteral("focus_stats"));
    // The dates have to be set before the rebuild() at the end, which reads all of them.
    m_today = LogicalDay::today();
    m_day = m_today;
    m_anchor = m_today;
    // Kept at the first of the month so that stepping is exact: from the 31st, addMonths() would
    // clamp to a shorter month's last day and lose the original day.
    m_month = QDate(m_today.year(), m_today.month(), 1);

    m_share = new QToolButton(pageBar());
    m_share->setObjectName(QStringLiteral("focusShare"));
    m_share->setToolTip(QStringLiteral("分享这段专注"));
    m_share->setAccessibleName(m_share->toolTip());
    m_share->setAutoRaise(true);
    m_share->setIconSize(QSize(22, 22));
    m_share->setCursor(Qt::PointingHandCursor);
    pageBar()->addTrailingWidget(m_share);
    m_add = new QPushButton(QStringLiteral("补录"), pageBar());
    m_add->setObjectName(QStringLiteral("focusAddSession"));
    m_add->setProperty("variant", QStringLiteral("text"));
    m_add->setCursor(Qt::PointingHandCursor);
    pageBar()->addTrailingWidget(m_add);

    // Casting to void drops the task without waiting; the coroutine has already started and
    // continues by itself when the sheet closes.
    connect(m_share, &QToolButton::clicked, this, [this] { (void)_share(); });
    // Passes the day currently shown in the day card, so adding a session while looking at an
    // earlier day hands that day to the editor.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_state)
            (void)showFocusSessionEditor(this, *m_state, m_day);
    });
    connect(&state, &AppState::changed, this, &FocusStatsScreen::rebuild);
    // The icons and style sheets hold fixed colours, so a theme change needs the same full rebuild
    // as new data.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &FocusStatsScreen::rebuild);
    rebuild();
}

// The sessions that pass the filter, or all of them without one. rebuild() and _share() both start
// here, so the poster and the cards agree on what is filtered.
QList<FocusSession> FocusStatsScreen::shownSessions() const
{
    if (!m_state)
        return {};
    QList<FocusSession> all = m_state->focusSessions();
    if (!m_filterKey)
        return all;
    QList<FocusSession> shown;
    for (const FocusSession& session : all) {
        if (focusTargetKeyOf(session) == *m_filterKey)
            shown.append(session);
    }
    return shown;
}

void FocusStatsScreen::setPeriod(FocusPeriod period)
{
    m_period = period;
    // A new period type starts at the current period: after going back three weeks, choosing
    // months shows this month, not the one that contained that week.
    m_anchor = m_today;
    rebuild();
}

void FocusStatsScreen::setByQuadrant(bool byQuadrant)
{
    m_byQuadrant = byQuadrant;
    rebuild();
}

// nullopt removes the filter. The title for the chip is looked up among the unfiltered sessions,
// and stays empty if none of them has the key.
void FocusStatsScreen::setFilter(const std::optional<QString>& key)
{
    m_filterKey = key;
    m_filterTitle.clear();
    if (key && m_state) {
        for (const FocusBucket& bucket : focusByTarget(m_state->focusSessions())) {
            if (bucket.key == *key)
                m_filterTitle = bucket.title;
        }
    }
    rebuild();
}

void FocusStatsScreen::rebuild()
{
    if (!m_state)
        return;
    // Read again on each rebuild, because the screen can stay open past the end of a day. m_day is
    // not moved along; its forward arrow then becomes enabled.
    m_today = LogicalDay::today();
    const QList<FocusSession> all = m_state->focusSessions();
    const QList<FocusSession> shown = shownSessions();

    m_share->setIcon(shareIconFocusStatsScreen(currentTheme().scheme.onSurface));
    // The same condition makes _share() return early, so the button is never enabled with nothing
    // to share.
    m_share->setEnabled(!shown.isEmpty());
    m_add->setIcon(CalendarIcons::icon(CalendarIcon::plus, currentTheme().scheme.primary));

    // rebuild() often runs inside a click handler of a button within these cards. deleteLater()
    // lets that signal finish first; a plain delete would destroy the sender while it is still
    // emitting.
    if (m_cards)
        m_cards->deleteLater();
    // Must be assigned before the helpers below run, as they use m_cards as the parent of what
    // they create.
    m_cards = new QWidget(body());
    auto* column = new QVBoxLayout(m_cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // These point into the old container and are not assigned on every rebuild: the bar is skipped
    // without sessions, and the clear button exists only with a filter. Without the reset they
    // would dangle.
    m_filterChip = nullptr;
    m_clearFilter = nullptr;
    // Tests all sessions, not the shown ones, so the bar remains when the filter matches nothing
    // and the user can still clear it.
    if (!all.isEmpty())
        column->addWidget(_filterBar(all));
    column->addWidget(m_totals = _totalsCard(shown));
    column->addWidget(m_dayCard = _dayCard(shown));
    column->addWidget(m_distribution = _distributionCard(shown));
    column->addWidget(m_monthCard = _monthCard(shown));
    auto* footer = new QLabel(QStringLiteral("专注记录随账号云同步，手机、电脑上的专注合在一起算。"), m_cards);
    footer->setObjectName(QStringLiteral("focusFooter"));
    footer->setProperty("textRole", QStringLiteral("secondary"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setWordWrap(true);
    QFont small = footer->font();
    small.setPixelSize(12);
    footer->setFont(small);
    column->addWidget(footer);
    column->addStretch(1);
    // The qualified call reaches the page's own layout, since the local variable of the same name
    // hides the member function.
    this->column()->addWidget(m_cards);
}

QWidget* FocusStatsScreen::_filterBar(const QList<FocusSession>&)
{
    auto* bar = new QWidget(m_cards);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QColor color = currentTheme().scheme.onSurfaceVariant;
    m_filterChip = new QPushButton(m_filterKey ? QStringLiteral("只看「") + m_filterTitle + QStringLiteral("」")
                                               : QStringLiteral("全部对象"),
                                   bar);
    m_filterChip->setObjectName(QStringLiteral("focusFilterChip"));
    m_filterChip->setProperty("variant", QStringLiteral("chip"));
    m_filterChip->setCheckable(true);
    m_filterChip->setChecked(m_filterKey.has_value());
    m_filterChip->setIcon(TodayIcons::icon(TodayIcon::tune, color));
    m_filterChip->setCursor(Qt::PointingHandCursor);
    connect(m_filterChip, &QPushButton::clicked, this, [this] {
        // A checkable button flips its state before clicked arrives. This puts it back to mirror
        // the filter, so cancelling the picker doesn't leave the chip in the wrong state.
        m_filterChip->setChecked(m_filterKey.has_value());
        (void)_pickFilter();
    });
    row->addWidget(m_filterChip);
    if (m_filterKey) {
        m_clearFilter = new QToolButton(bar);
        m_clearFilter->setIcon(ItemIcons::icon(ItemIcon::close, color));
        m_clearFilter->setToolTip(QStringLiteral("看全部"));
        m_clearFilter->setAccessibleName(m_clearFilter->toolTip());
        m_clearFilter->setAutoRaise(true);
        connect(m_clearFilter, &QToolButton::clicked, this, [this] { setFilter(std::nullopt); });
        row->addWidget(m_clearFilter);
    }
    row->addStretch(1);
    return bar;
}

// Covers the whole filtered history, independent of the day, period and month chosen in the other
// cards. The daily average also takes today's date.
FocusStatCard* FocusStatsScreen::_totalsCard(const QList<FocusSession>& shown)
{
    const QColor primary = currentTheme().scheme.primary;
    auto* card = new FocusStatCard(FocusIcons::icon(FocusIcon::task, primary), QStringLiteral("累计专注"), nullptr,
                                   m_cards);
    const FocusTotals totals = focusTotalsOf(shown);
    card->content()->addWidget(focusStatFigures({{QString::number(totals.count), QStringLiteral("次数")},
                                                 {formatFocusMinutes(totals.minutes), QStringLiteral("时长")},
                                                 {formatFocusMinutes(focusDailyAverage(shown, m_today)),
                                                  QStringLiteral("日均")}},
                                                card));
    return card;
}

FocusStatCard* FocusStatsScreen::_dayCard(const QList<FocusSession>& shown)
{
    const QColor primary = currentTheme().scheme.primary;
    // Also true for a day after today. The forward arrow then receives an empty function, which
    // FocusNavigator turns into a disabled button, so the user can't step past today.
    const bool onToday = m_day >= m_today;
    // Created without a parent; FocusStatCard takes ownership when it receives it as its control.
    m_dayNav = new FocusNavigator(
        focusPeriodLabel(FocusPeriod::day, m_day, m_today), QStringLiteral("前一天"),
        [this] {
            m_day = shiftFocusPeriod(FocusPeriod::day, m_day, -1);
            rebuild();
        },
        QStringLiteral("后一天"),
        onToday ? std::function<void()>()
                : std::function<void()>([this] {
                      m_day = shiftFocusPeriod(FocusPeriod::day, m_day, 1);
                      rebuild();
                  }));
    auto* card = new FocusStatCard(CalendarIcons::icon(CalendarIcon::today, primary), QStringLiteral("当日专注"),
                                   m_dayNav, m_cards);
    const QList<FocusSession> sessions = focusSessionsOnDay(shown, m_day);
    const FocusTotals totals = focusTotalsOf(sessions);
    card->content()->addWidget(focusStatFigures(
        {{QString::number(totals.count), QStringLiteral("次数")}, {formatFocusMinutes(totals.minutes), QStringLiteral("时长")}},
        card));
    // The figures above are still added and show zero. Only today's text suggests starting a timer
    // or adding a session.
    if (sessions.isEmpty()) {
        card->content()->addWidget(focusStatHint(
            m_day == m_today ? QStringLiteral("今天还没有专注记录。开始一次计时，或点右上角「补录」。")
                             : QStringLiteral("这一天没有专注记录。"),
            card));
        return card;
    }
    // The rows keep these callbacks after this function returns, so they hold a guarded pointer to
    // the screen and their own copy of the session; a reference to the local list would dangle.
    const QPointer<FocusStatsScreen> self(this);
    for (const FocusSession& session : sessions) {
        auto* row = new FocusSessionRow(
            session,
            [self, session] {
                // Editing passes the session and no preset day, the reverse of the add button.
                if (self && self->m_state)
                    (void)showFocusSessionEditor(self, *self->m_state, std::nullopt, session);
            },
            [self, session] {
                if (self && self->m_state)
                    (void)deleteFocusSessionWithUndo(self, *self->m_state, session);
            },
            card);
        card->content()->addWidget(row);
    }
    return card;
}

FocusStatCard* FocusStatsScreen::_distributionCard(const QList<FocusSession>& shown)
{
    const ColorScheme& s = currentTheme().scheme;
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    // The two chips behave as a pair without a button group: a click stores the mode and rebuilds,
    // and the new chips take their checked state from m_byQuadrant. Clicking the active chip
    // therefore leaves it checked.
    for (const bool quadrant : {false, true}) {
        auto* chip = new QPushButton(quadrant ? QStringLiteral("按象限") : QStringLiteral("按对象"), chips);
        chip->setObjectName(quadrant ? QStringLiteral("focusByQuadrant") : QStringLiteral("focusByTarget"));
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setChecked(m_byQuadrant == quadrant);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, quadrant] { setByQuadrant(quadrant); });
        chipRow->addWidget(chip);
    }
    auto* card =
        new FocusStatCard(ItemIcons::icon(ItemIcon::gridView, s.primary), QStringLiteral("时长分布"), chips, m_cards);

    auto* periods = new SegmentedChoice({QStringLiteral("日"), QStringLiteral("周"), QStringLiteral("月"), QStringLiteral("年")},
                                        true, card);
    periods->setObjectName(QStringLiteral("focusPeriodSwitch"));
    // The index is the enum value itself, here and in the cast back below, so the order of the
    // four labels has to match FocusPeriod.
    periods->setCurrent(int(m_period));
    // Connected after setCurrent(), so selecting the stored period can't trigger setPeriod() and
    // with it another rebuild in the middle of this one.
    connect(periods, &SegmentedChoice::picked, this, [this](int index) { setPeriod(FocusPeriod(index)); });
    card->content()->addWidget(periods);

    const FocusPeriodRange range = focusPeriodRange(m_period, m_anchor);
    const QList<FocusSession> sessions = focusSessionsBetween(shown, range.start, range.end);
    // In the period containing today the forward arrow gets no action, as in the day card.
    const bool current = isCurrentFocusPeriod(m_period, m_anchor, m_today);
    m_periodNav = new FocusNavigator(
        focusPeriodLabel(m_period, m_anchor, m_today), QStringLiteral("上一段"),
        [this] {
            m_anchor = shiftFocusPeriod(m_period, m_anchor, -1);
            rebuild();
        },
        QStringLiteral("下一段"),
        current ? std::function<void()>() : std::function<void()>([this] {
            m_anchor = shiftFocusPeriod(m_period, m_anchor, 1);
            rebuild();
        }),
        card);
    auto* navRow = new QHBoxLayout();
    navRow->addWidget(m_periodNav);
    navRow->addStretch(1);
    auto* sum = new QLabel(QStringLiteral("共 ") + formatFocusMinutes(focusTotalsOf(sessions).minutes), card);
    sum->setObjectName(QStringLiteral("focusPeriodSum"));
    navRow->addWidget(sum);
    card->content()->addLayout(navRow);

    // Returns only after the switch and the navigator are in place, so the user can still leave an
    // empty period.
    if (sessions.isEmpty()) {
        card->content()->addWidget(focusStatHint(QStringLiteral("这段时间没有专注记录。"), card));
        return card;
    }
    if (!m_byQuadrant) {
        for (const FocusStatBar& bar : focusTargetBars(focusByTarget(sessions)))
            card->content()->addWidget(new FocusBarRow(bar, toneColor(bar), card));
        return card;
    }
    // The lookup holds a guarded pointer to the state; if that is gone, it answers nullopt for
    // every item.
    const QPointer<AppState> state = m_state;
    const FocusQuadrantLookup lookup = [state](const QString& id) -> std::optional<Quadrant> {
        return state ? state->quadrantOfItem(id) : std::nullopt;
    };
    const QMap<FocusShareKind, int> byKind = focusByQuadrant(sessions, lookup);
    for (const FocusStatBar& bar : focusQuadrantBars(byKind))
        card->content()->addWidget(new FocusBarRow(bar, toneColor(bar), card));
    // Derived from the same map as the bars above, so the sentence and the bars describe the same
    // sessions.
    auto* insight = new QLabel(focusQuadrantInsight(byKind), card);
    insight->setObjectName(QStringLiteral("focusInsight"));
    insight->setWordWrap(true);
    QColor box = s.primaryContainer;
    box.setAlphaF(0.4);
    insight->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; padding: 10px 12px;")
                               .arg(box.name(QColor::HexArgb), s.onSurface.name(QColor::HexArgb)));
    card->content()->addWidget(insight);
    return card;
}

FocusStatCard* FocusStatsScreen::_monthCard(const QList<FocusSession>& shown)
{
    const ColorScheme& s = currentTheme().scheme;
    // Compares the year as well, otherwise the same month of an earlier year would count as
    // current and lose its forward arrow.
    const bool current = m_month.year() == m_today.year() && m_month.month() == m_today.month();
    m_monthNav = new FocusNavigator(
        focusPeriodLabel(FocusPeriod::month, m_month, m_today), QStringLiteral("上个月"),
        [this] {
            m_month = m_month.addMonths(-1);
            rebuild();
        },
        QStringLiteral("下个月"),
        current ? std::function<void()>() : std::function<void()>([this] {
            m_month = m_month.addMonths(1);
            rebuild();
        }));
    auto* card = new FocusStatCard(ItemIcons::icon(ItemIcon::calendar, s.primary), QStringLiteral("月度专注"),
                                   m_monthNav, m_cards);
    const QList<int> minutes = focusDailyMinutesInMonth(shown, m_month);
    // For daily minutes 0, 25 and 50 the total becomes 75 and the active days 2. The total is 64
    // bits wide and is capped only where it is formatted as an int.
    qint64 total = 0;
    int active = 0;
    for (const int m : minutes) {
        total += m;
        active += m > 0 ? 1 : 0;
    }
    // The concatenation binds tighter than the conditional, so the sum and the day count both
    // belong to the second branch; an empty month shows just the first text.
    auto* line = new QLabel(total == 0 ? QStringLiteral("这个月还没有专注记录")
                                       : QStringLiteral("共 ") + formatFocusMinutes(int(std::min<qint64>(total, INT_MAX))) +
                                             QStringLiteral(" · 有 %1 天在专注").arg(active),
                            card);
    line->setObjectName(QStringLiteral("focusMonthLine"));
    line->setProperty("textRole", QStringLiteral("secondary"));
    card->content()->addWidget(line);
    m_chart = new FocusMonthBars(card);
    // The day of today is passed only for the current month; other months get nullopt.
    m_chart->setData(minutes, current ? std::optional(m_today.day()) : std::nullopt, s.primary, s.outlineVariant,
                     s.onSurfaceVariant);
    card->content()->addWidget(m_chart);
    return card;
}

// Lists every target, even while a filter is active, so the user can switch straight from one to
// another. The filter changes only after the sheet closes with a choice.
QCoro::Task<void> FocusStatsScreen::_pickFilter()
{
    if (!m_state)
        co_return;
    const QList<FocusBucket> buckets = focusByTarget(m_state->focusSessions());
    const std::optional<QString> current = m_filterKey;
    // Captures the locals by reference. That holds because they live in the coroutine's frame,
    // which stays alive while the sheet is awaited; the builder must not be kept longer than that.
    const AppSheet::Builder build = [&buckets, &current](AppSheet& sheet) -> QWidget* {
        const ColorScheme& s = currentTheme().scheme;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(12, 16, 12, 16);
        column->setSpacing(2);
        auto* title = new QLabel(QStringLiteral("只看一个对象"), content);
        title->setProperty("textRole", QStringLiteral("titleMedium"));
        title->setContentsMargins(12, 0, 12, 8);
        column->addWidget(title);
        const QPointer<AppSheet> guard(&sheet);
        const auto tick = [&s, content](bool on) -> QWidget* {
            return on ? new IconBox(FocusIcons::icon(FocusIcon::check, s.primary), 22, content) : nullptr;
        };
        auto* all = new SheetListRow(new IconBox(FocusIcons::icon(FocusIcon::task, s.onSurfaceVariant), 22, content),
                                     QStringLiteral("全部对象"), {}, tick(!current), content);
        // Closes with an empty string to mean all targets, which differs from closing without any
        // result.
        QObject::connect(all, &SheetListRow::clicked, content, [guard] {
            if (guard)
                guard->closeWith(QString());
        });
        column->addWidget(all);
        for (const FocusBucket& bucket : buckets) {
            QIcon icon;
            if (!bucket.kind)
                icon = TodayIcons::icon(TodayIcon::timer, s.onSurfaceVariant);
            else if (*bucket.kind == FocusTargetKind::checkin)
                icon = ItemIcons::icon(ItemIcon::flag, s.onSurfaceVariant);
            else
                icon = ItemIcons::icon(ItemIcon::checkCircle, s.onSurfaceVariant);
            // Comparing the optional with the key is false when no filter is set, so then only the
            // row for all targets has the tick.
            auto* row = new SheetListRow(new IconBox(icon, 22, content), kindTitle(bucket),
                                         QStringLiteral("共 ") + formatFocusMinutes(bucket.minutes) +
                                             QStringLiteral(" · %1 次").arg(bucket.count),
                                         tick(current == bucket.key), content);
            // The handler copies the key, because the click comes long after this loop has ended.
            const QString key = bucket.key;
            QObject::connect(row, &SheetListRow::clicked, content, [guard, key] {
                if (guard)
                    guard->closeWith(key);
            });
            column->addWidget(row);
        }
        return content;
    };
    // The screen may be destroyed while the sheet is open, so this guard has to be checked after
    // the wait before any member is touched.
    QPointer<FocusStatsScreen> self(this);
    QCoro::Task<std::optional<QVariant>> showing = showAppEditorSheet(this, build);
    const std::optional<QVariant> picked = co_await std::move(showing);
    // No result means the sheet was dismissed, and the filter stays as it is. An empty string goes
    // on to clear it.
    if (!self || !picked)
        co_return;
    const QString key = picked->toString();
    setFilter(key.isEmpty() ? std::nullopt : std::optional(key));
}

QCoro::Task<void> FocusStatsScreen::_share()
{
    if (!m_state)
        co_return;
    // Collected again at the moment of the click, with the active filter applied, rather than
    // taken from the last rebuild.
    const QList<FocusSession> shown = shownSessions();
    if (shown.isEmpty())
        co_return;
    const QPointer<AppState> state = m_state;
    const FocusQuadrantLookup lookup = [state](const QString& id) -> std::optional<Quadrant> {
        return state ? state->quadrantOfItem(id) : std::nullopt;
    };
    // Uses the period and anchor of the distribution card, so the poster follows what is selected
    // there and not the day or month card. The data is complete before the wait, and no member is
    // used after it.
    FocusPosterData data = focusPosterData(shown, m_period, m_anchor, m_today, lookup);
    QCoro::Task<void> showing = showFocusPoster(this, std::move(data));
    co_await std::move(showing);
}
