#include "today_screen.h"

#include "app/app_objects.h"
#include "app/app_pages.h"
#include "focus/focus_timer_card.h"
#include "items/quick_add_sheet.h"
#include "items/today_texts.h"
#include "kit/controls/section_header.h"
#include "kit/controls/wheel_time_picker.h"
#include "kit/icons/item_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/grow_as_read.h"
#include "kit/pages/haptics.h"
#include "kit/pages/page_area.h"
#include "kit/pages/rebuild_when_shown.h"
#include "kit/pages/undo_snackbar.h"
#include "kit/paint/skin_background.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/date_picker_dialog.h"
#include "moments/life_quotes_editor_sheet.h"
#include "plans/plan_task_actions.h"
#include "shared/shared_today_strip.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "state/focus_timer_state.h"
#include "state/shared_list_state.h"
#include "theme/theme_controller.h"
#include "today/reminder_health_banner.h"
#include "today/widget_health_banner.h"
#include "today_cards.h"
#include "today_checkins.h"
#include "today_header.h"
#include "today_nav.h"
#include "today_plan_cards.h"
#include "today_sections.h"
#include "today_task_tile.h"
#include "utils/clock.h"
#include "utils/logical_day.h"
#include "utils/timer_source.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSectionGap = 20;

QScrollArea* columnScroll(QWidget* column, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(column);
    // The page's skin background shows through (setWidget turns filling on).
    column->setAutoFillBackground(false);
    return scroll;
}

QVBoxLayout* sectionColumn(QWidget* section)
{
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

template <class T> QList<T*> live(const QList<QPointer<T>>& list)
{
    QList<T*> out;
    for (const QPointer<T>& p : list) {
        if (p)
            out.append(p.data());
    }
    return out;
}

// The shown items that have visible children: one pass over the list for the whole tab, where asking the
// state for each tile would pass over it once per tile.
QSet<QString> todayProjectIds(const AppState& state, const TodayChoice& choice)
{
    QSet<QString> shown;
    for (const ItemView* list : {&choice.overdue, &choice.todayList, &choice.planItems, &choice.ownItems}) {
        for (const Item& item : *list)
            shown.insert(item.id);
    }
    QSet<QString> projects;
    if (shown.isEmpty())
        return projects;
    for (const Item& item : state.items()) {
        if (item.parentId && shown.contains(*item.parentId))
            projects.insert(*item.parentId);
    }
    return projects;
}

} // namespace

RequestCounter& TodayScreen::enteredCount()
{
    static auto* const counter = new RequestCounter;
    return *counter;
}

RequestCounter& TodayScreen::quickAddRequests()
{
    static auto* const counter = new RequestCounter;
    return *counter;
}

TodayScreen::TodayScreen(AppState* state, FocusTimerState* focusTimer, TimerSource* timers, QWidget* parent,
                         CheckinState* checkins)
    : QWidget(parent), m_state(state), m_focusTimer(focusTimer),
      m_checkins(checkins ? checkins : appObjects().checkinState)
{
    setObjectName(QStringLiteral("today"));
    m_whenShown = new RebuildWhenShown(this, [this] { rebuild(); });
    setAccessibleName(QStringLiteral("今日"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::today, content, this));
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_header = new TodayHeader(content);
    page->addWidget(m_header);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_main = new QWidget;
    m_main->setObjectName(QStringLiteral("todayMain"));
    auto* mainColumn = new QVBoxLayout(m_main);
    mainColumn->setContentsMargins(16, 4, 16, 96);
    mainColumn->setSpacing(0);
    auto* banners = new QVBoxLayout;
    m_banners = banners;
    banners->setSpacing(8);
    banners->addWidget(new ReminderHealthBanner(m_main));
    banners->addWidget(new WidgetHealthBanner(m_main));
    if (focusTimer) {
        m_focusCard = new FocusTimerCard(focusTimer, m_main);
        banners->addWidget(m_focusCard);
        banners->addSpacing(4);
    }
    mainColumn->addLayout(banners);
    m_mainSections = new QVBoxLayout;
    m_mainSections->setSpacing(0);
    mainColumn->addLayout(m_mainSections);
    mainColumn->addStretch(1);
    m_mainScroll = columnScroll(m_main, content);
    body->addWidget(m_mainScroll, 1);
    growAsRead(m_mainScroll, Qt::Vertical, 400, [this] {
        if (m_tilesHeld <= 0)
            return false;
        m_tileBudget += kTileBatch;
        m_tilesHeld = 0; // one more batch per rebuild
        requestRebuild();
        return true;
    });

    m_divider = new QFrame(content);
    static_cast<QFrame*>(m_divider)->setFrameShape(QFrame::VLine);
    m_divider->setFixedWidth(1);
    body->addWidget(m_divider);
    m_side = new QWidget;
    m_side->setObjectName(QStringLiteral("todaySide"));
    auto* sideColumn = new QVBoxLayout(m_side);
    sideColumn->setContentsMargins(16, 4, 16, 96);
    sideColumn->setSpacing(0);
    m_sideSections = new QVBoxLayout;
    m_sideSections->setSpacing(0);
    sideColumn->addLayout(m_sideSections);
    sideColumn->addStretch(1);
    m_sideScroll = columnScroll(m_side, content);
    m_sideScroll->setFixedWidth(kSideWidth);
    body->addWidget(m_sideScroll);
    page->addLayout(body, 1);

    m_fab = new QPushButton(QStringLiteral("添加"), this);
    m_fab->setObjectName(QStringLiteral("todayAdd"));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setIconSize(QSize(18, 18));
    connect(m_fab, &QPushButton::clicked, this, &TodayScreen::_openQuickAdd);

    if (state) {
        m_lists = new TodayLists(*state, timers ? *timers : TimerSource::qtTimers(), this);
        connect(state, &AppState::changed, this, &TodayScreen::requestRebuild);
        connect(m_lists, &TodayLists::changed, this, &TodayScreen::requestRebuild);
        if (SharedListState* shared = appObjects().sharedListState)
            connect(shared, &SharedListState::changed, this, &TodayScreen::requestRebuild);
        if (m_checkins) {
            m_lists->setCheckins(m_checkins);
            connect(m_checkins, &CheckinState::changed, this, &TodayScreen::requestRebuild);
        }
    }
    if (focusTimer) {
        installFocusHooks();
        connect(focusTimer, &FocusTimerState::changed, this, &TodayScreen::onFocusChanged);
    }
    connect(&enteredCount(), &ObservableBase::changed, this, &TodayScreen::_onEntered);
    connect(&quickAddRequests(), &ObservableBase::changed, this, &TodayScreen::_openQuickAdd);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &TodayScreen::restyle);
    restyle();
}

TodayScreen::~TodayScreen()
{
    removeFocusHooks();
    if (m_lists)
        m_lists->cancelAll();
}

bool TodayScreen::windowIsWide() const
{
    return pageArea(this)->width() >= kWideFrom;
}

void TodayScreen::requestRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            rebuild();
    });
}

void TodayScreen::onFocusChanged()
{
    if (!m_focusTimer)
        return;
    const bool underWay = m_focusTimer->phase() == FocusPhase::focus && !m_focusTimer->atStart();
    if (m_focusTimer->itemId() != m_focusItem || m_focusTimer->running() != m_focusRunning ||
        underWay != m_focusUnderWay)
        requestRebuild();
}

void TodayScreen::clearColumn(QVBoxLayout* column)
{
    while (QLayoutItem* item = column->takeAt(0)) {
        // A row's own handler may have led here: it goes once that handler has returned.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void TodayScreen::rebuild()
{
    m_rebuildQueued = false;
    // Hidden behind another tab it catches up on its next showing: an edit there need not rebuild every tile
    // here. The plans' daily bookkeeping still runs.
    if (!m_whenShown->now()) {
        refreshPlansAfterThisFrame();
        return;
    }
    m_wide = windowIsWide();
    m_divider->setVisible(m_wide);
    m_sideScroll->setVisible(m_wide);
    clearColumn(m_mainSections);
    clearColumn(m_sideSections);
    m_overdueTiles.clear();
    m_todayTiles.clear();
    m_planTiles.clear();
    m_routineTiles.clear();
    m_planRoutineTiles.clear();
    m_doneTiles.clear();
    m_checkinStrip = nullptr;

    const QDate today = LogicalDay::today();
    const QString greeting = TodayTexts::greeting(clockNow().toLocal().hour());
    if (!m_state || !m_lists) {
        m_header->setDay(greeting, TodayTexts::dateLine(today), {});
        return;
    }
    AppState& state = *m_state;
    if (m_focusTimer) {
        m_focusItem = m_focusTimer->itemId();
        m_focusRunning = m_focusTimer->running();
        m_focusUnderWay = m_focusTimer->phase() == FocusPhase::focus && !m_focusTimer->atStart();
        QPointer<AppState> guard(&state);
        m_focusTimer->clearFocusItemIfGone([guard](const QString& id) {
            const std::optional<Item> item = guard ? guard->itemById(id) : std::nullopt;
            return item && item->status != ItemStatus::done;
        });
    }

    const TodayChoice choice = m_lists->choose();
    m_projectIds = todayProjectIds(state, choice);
    m_shownOverdueIds.clear();
    for (const Item& item : choice.overdue)
        m_shownOverdueIds.append(item.id);
    m_header->setDay(greeting, TodayTexts::dateLine(today), choice.counts);

    // Main column: all-done card, then the non-empty sections 20 px apart, then the quote.
    const bool allDone = choice.counts.allDone();
    if (allDone) {
        m_allDone = new TodayAllDoneCard(choice.counts.done, state.lifeCardQuote());
        connect(m_allDone, &TodayAllDoneCard::clicked, this, [this] { pushTodayPage(this, AppPages::review()); });
        m_mainSections->addWidget(m_allDone);
        m_mainSections->addSpacing(12);
    }
    if (auto* strip = SharedTodayStrip::make(appObjects().sharedListState, today)) {
        m_mainSections->addWidget(strip);
        m_mainSections->addSpacing(12);
    }
    m_tilesHeld = 0;
    QWidget* plan = planSection(choice);
    QList<QWidget*> sections{taskSection(choice, plan == nullptr)};
    // While tiles are held back the page is one list that grows as it is read; what follows it comes once
    // the whole list is there.
    const bool whole = m_tilesHeld == 0;
    if (whole) {
        sections.append(plan);
        if (!m_wide)
            sections.append(routinesSection(choice, m_main));
        sections.append(doneSection(choice));
    } else {
        delete plan;
        m_planHeader = nullptr;
        m_planTiles.clear();
    }
    bool first = true;
    for (QWidget* section : std::as_const(sections)) {
        if (!section)
            continue;
        if (!first)
            m_mainSections->addSpacing(kSectionGap);
        first = false;
        m_mainSections->addWidget(section);
    }
    if (!allDone && whole) {
        m_quote = new TodayQuoteFooter(state.lifeCardQuote());
        connect(m_quote, &TodayQuoteFooter::clicked, this, [this] {
            if (m_state)
                (void)showLifeQuotesEditorSheet(this, *m_state);
        });
        m_mainSections->addWidget(m_quote);
    }

    if (m_wide) {
        m_stats = new TodayStatsCard(int(state.todayDoneItems().size()), state.todayFocusCount(), state.currentStreak(),
                                     state.overdueCount());
        m_sideSections->addWidget(m_stats);
        m_sideSections->addSpacing(16);
        m_sideSections->addWidget(routinesSection(choice, m_side));
    }
    refreshPlansAfterThisFrame();
}

void TodayScreen::refreshPlansAfterThisFrame()
{
    // The plans' daily bookkeeping, once per logical day.
    QTimer::singleShot(0, this, [self = QPointer<TodayScreen>(this)] {
        if (self && self->m_state)
            (void)self->m_state->refreshWishPlansIfStale();
    });
}

TodayTaskTile* TodayScreen::taskTile(const Item& item, QWidget* parent)
{
    TodayTileView view;
    view.expanded = m_expandedProjects.contains(item.id);
    view.detailPanel = m_wide;
    view.focusItemId = m_focusItem;
    view.focusRunning = m_focusRunning;
    view.project = m_projectIds.contains(item.id);
    TodayTileActions actions;
    QPointer<TodayScreen> self(this);
    actions.onCheckTap = [self](const Item& tapped) {
        if (self)
            self->_onCheckTap(tapped);
    };
    actions.onSwipe = [self](const Item& swiped, SwipeDirection direction) {
        if (self)
            (void)self->_onSwipe(swiped, direction);
    };
    actions.onReschedule = [self](const Item& moved) {
        if (self)
            (void)self->_reschedule(moved);
    };
    if (m_focusTimer)
        actions.onFocus = [self](const std::optional<Item>& target, bool start) {
            if (self)
                self->_focusItem(target, start);
        };
    actions.onToggleExpanded = [self](const QString& id) {
        if (!self)
            return;
        if (!self->m_expandedProjects.remove(id))
            self->m_expandedProjects.insert(id);
        self->requestRebuild();
    };
    return new TodayTaskTile(*m_state, this, item, view, actions, parent);
}

QWidget* TodayScreen::taskSection(const TodayChoice& choice, bool planEmpty)
{
    // Made in the column it goes into: moved there once full, every tile in it would be restyled.
    auto* section = new QWidget(m_main);
    section->setObjectName(QStringLiteral("todayTasks"));
    QVBoxLayout* column = sectionColumn(section);
    int budget = m_tileBudget;
    if (!choice.overdue.isEmpty()) {
        m_overdueHeader = new TodayOverdueHeader(section);
        connect(m_overdueHeader, &TodayOverdueHeader::moveAllChosen, this,
                [this](int offset) { (void)_rescheduleAll(offset); });
        column->addWidget(m_overdueHeader);
        for (const Item& item : choice.overdue) {
            if (budget == 0)
                break;
            --budget;
            TodayTaskTile* tile = taskTile(item, section);
            m_overdueTiles.append(tile);
            column->addWidget(tile);
        }
    }
    if (budget == 0 && choice.ownItems.size() + choice.overdue.size() > m_tileBudget) {
        m_tilesHeld = int(choice.ownItems.size() + choice.overdue.size()) - m_tileBudget;
        return section;
    }
    if (!choice.ownItems.isEmpty()) {
        if (!choice.overdue.isEmpty())
            column->addSpacing(kSectionGap - column->spacing());
        column->addWidget(new SectionHeader(QStringLiteral("今天"), section));
        for (const Item& item : choice.ownItems) {
            if (budget == 0)
                break;
            --budget;
            TodayTaskTile* tile = taskTile(item, section);
            m_todayTiles.append(tile);
            column->addWidget(tile);
        }
        m_tilesHeld = int(choice.ownItems.size() + choice.overdue.size()) - (m_tileBudget - budget);
    } else if (choice.overdue.isEmpty() && planEmpty) {
        auto* hint = todayHintLabel(QStringLiteral("今天没有要做的事，享受专注时光 ☕"), section);
        hint->setAlignment(Qt::AlignHCenter);
        hint->setContentsMargins(4, 24, 4, 8);
        m_hint = hint;
        column->addWidget(hint);
    }
    if (column->isEmpty()) {
        delete section;
        return nullptr;
    }
    return section;
}

QWidget* TodayScreen::planSection(const TodayChoice& choice)
{
    AppState& state = *m_state;
    const QList<WishPlan> notices = state.plansWithAutoNotice();
    const QList<PlanReview> reviews = state.planReviewsDue();
    if (choice.planItems.isEmpty() && choice.planRoutines.isEmpty() && notices.isEmpty() && reviews.isEmpty())
        return nullptr;
    auto* section = new QWidget(m_main);
    section->setObjectName(QStringLiteral("todayPlan"));
    QVBoxLayout* column = sectionColumn(section);
    int done = 0;
    for (const Item& item : choice.planItems)
        done += item.status == ItemStatus::done ? 1 : 0;
    for (const Routine& routine : choice.planRoutines)
        done += state.isRoutineDoneToday(routine.id) ? 1 : 0;
    const auto total = choice.planItems.size() + choice.planRoutines.size();
    auto* header = new SectionHeader(
        total == 0 ? QStringLiteral("心愿计划") : QStringLiteral("心愿计划 %1/%2").arg(done).arg(total), section);
    m_planHeader = header;
    column->addWidget(header);
    for (const WishPlan& plan : notices)
        column->addWidget(TodayPlanCard::autoNotice(state, plan, section));
    for (const PlanReview& review : reviews)
        column->addWidget(TodayPlanCard::review(state, review, section));
    for (const Item& item : choice.planItems) {
        TodayTaskTile* tile = taskTile(item, section);
        m_planTiles.append(tile);
        column->addWidget(tile);
    }
    for (const Routine& routine : choice.planRoutines) {
        auto* tile = new TodayRoutineTile(state, routine, true, section);
        m_planRoutineTiles.append(tile);
        column->addWidget(tile);
    }
    return section;
}

QWidget* TodayScreen::routinesSection(const TodayChoice& choice, QWidget* host)
{
    AppState& state = *m_state;
    auto* section = new QWidget(host);
    section->setObjectName(QStringLiteral("todayRoutines"));
    QVBoxLayout* column = sectionColumn(section);
    int done = 0;
    for (const Routine& routine : choice.ownRoutines)
        done += state.isRoutineDoneToday(routine.id) ? 1 : 0;
    m_routinesHeader = new TodayRoutinesHeader(done, int(choice.ownRoutines.size()), section);
    column->addWidget(m_routinesHeader);
    QList<QWidget*> rows;
    for (const Routine& routine : choice.ownRoutines) {
        auto* tile = new TodayRoutineTile(state, routine, false, section);
        m_routineTiles.append(tile);
        rows.append(tile);
    }
    if (rows.isEmpty())
        rows.append(todayHintLabel(QStringLiteral("今天没有例行安排"), section));
    m_checkinStrip = TodayCheckinStrip::make(m_checkins, state.checkinTabEnabled(), section);
    QWidget* last = rows.takeLast();
    for (QWidget* row : std::as_const(rows))
        column->addWidget(row);
    if (!m_checkinStrip) {
        column->addWidget(last);
        return section;
    }
    // The strip sits closer to the last row than the rows to each other.
    auto* tail = new QVBoxLayout;
    tail->setSpacing(4);
    tail->addWidget(last);
    connect(m_checkinStrip, &TodayCheckinStrip::clicked, this, &TodayScreen::_openCheckin);
    tail->addWidget(m_checkinStrip);
    column->addLayout(tail);
    return section;
}

QWidget* TodayScreen::doneSection(const TodayChoice& choice)
{
    AppState& state = *m_state;
    QList<Routine> doneRoutines;
    for (const QList<Routine>* routines : {&choice.ownRoutines, &choice.planRoutines}) {
        for (const Routine& routine : *routines) {
            if (state.isRoutineDoneToday(routine.id))
                doneRoutines.append(routine);
        }
    }
    const int count = int(choice.doneItems.size() + doneRoutines.size() + choice.doneCheckins.size());
    if (count == 0)
        return nullptr;
    auto* section = new QWidget(m_main);
    section->setObjectName(QStringLiteral("todayDone"));
    QVBoxLayout* column = sectionColumn(section);
    column->setSpacing(2);
    m_doneHeader = new TodayDoneHeader(count, m_doneExpanded, section);
    connect(m_doneHeader, &TodayDoneHeader::toggled, this, [this] {
        m_doneExpanded = !m_doneExpanded;
        requestRebuild();
    });
    column->addWidget(m_doneHeader);
    if (!m_doneExpanded)
        return section;
    QPointer<TodayScreen> self(this);
    for (const Item& item : choice.doneItems) {
        auto* tile = new TodayDoneItemTile(
            item,
            [self](const Item& tapped) {
                if (self)
                    self->_onCheckTap(tapped);
            },
            section);
        m_doneTiles.append(tile);
        column->addWidget(tile);
    }
    for (const Routine& routine : std::as_const(doneRoutines)) {
        auto* tile = new TodayDoneRoutineTile(state, routine, section);
        m_doneTiles.append(tile);
        column->addWidget(tile);
    }
    for (const CheckinGoal& goal : choice.doneCheckins) {
        auto* tile = new TodayDoneCheckinTile(goal, section);
        connect(tile, &TodayDoneCheckinTile::clicked, this, &TodayScreen::_openCheckin);
        m_doneTiles.append(tile);
        column->addWidget(tile);
    }
    return section;
}

void TodayScreen::_onEntered()
{
    if (!m_doneExpanded)
        return;
    m_doneExpanded = false;
    requestRebuild();
}

void TodayScreen::_openCheckin()
{
    if (m_state)
        openTodayCheckins(this, m_state->checkinTabEnabled());
}

void TodayScreen::_openQuickAdd()
{
    if (m_state)
        (void)showQuickAddSheet(this, *m_state, LogicalDay::today(), QStringLiteral("添加到今天"));
}

void TodayScreen::_onCheckTap(const Item& item)
{
    if (!m_state)
        return;
    // The row may predate the last change: what counts is the item as stored now.
    const Item current = m_state->itemById(item.id).value_or(item);
    if (current.status == ItemStatus::done)
        (void)m_state->toggleDone(current.id);
    else
        (void)_completeItem(current);
}

QCoro::Task<void> TodayScreen::_completeItem(Item item)
{
    QPointer<TodayScreen> self(this);
    if (!m_lists)
        co_return;
    Haptics::mediumImpact();
    try {
        co_await m_lists->complete(item.id);
    } catch (...) {
        if (self)
            showErrorBar(self, QStringLiteral("保存失败"), std::current_exception());
        co_return;
    }
    if (self)
        co_await self->_offerFinishFocus(item);
}

QCoro::Task<void> TodayScreen::_onSwipe(Item item, SwipeDirection direction)
{
    QPointer<TodayScreen> self(this);
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    if (direction == SwipeDirection::startToEnd) {
        const std::optional<Item> current = state->itemById(item.id);
        if (current && current->status != ItemStatus::done)
            co_await _completeItem(*current);
        co_return;
    }
    if (state->planOf(item.planLink)) {
        co_await confirmDeletePlanItem(this, *state, item);
        co_return;
    }
    QPointer<QWidget> messenger(window());
    const QString message =
        QStringLiteral("确定删除「") + item.title + QStringLiteral("」？删除后可在「设置 → 回收站」找回。");
    const bool confirmed = co_await showDangerConfirmDialog(this, message, QStringLiteral("删除事项"));
    if (!confirmed || !self || !state)
        co_return;
    const QString id = item.id;
    const QList<Item> removed = co_await state->deleteItem(id);
    if (!self || !messenger || removed.isEmpty())
        co_return;
    showDeleteUndoSnackBar(messenger, QStringLiteral("已删除「") + item.title + QStringLiteral("」"), [state, removed] {
        if (state)
            (void)state->restoreItems(removed);
    });
}

QCoro::Task<void> TodayScreen::_reschedule(Item item)
{
    QPointer<TodayScreen> self(this);
    QPointer<AppState> state = m_state;
    QPointer<QWidget> messenger(window());
    if (!state)
        co_return;
    const DateTime now = clockNow().toLocal();
    const OptDateTime scheduled = item.scheduledAt ? OptDateTime(item.scheduledAt->toLocal()) : std::nullopt;
    const QDate first(now.year() - 1, 1, 1);
    const QDate last(now.year() + 5, 1, 1);
    const QDate initialDate = scheduled ? scheduled->date() : now.date();
    const QString dateHelp = QStringLiteral("排到哪一天");
    const std::optional<QDate> day = co_await showAppDatePicker(this, initialDate, first, last, dateHelp);
    if (!day || !self)
        co_return;
    const QTime initialTime = scheduled ? QTime(scheduled->hour(), scheduled->minute()) : QTime(9, 0);
    const QString timeHelp = QStringLiteral("几点做");
    const std::optional<QTime> time = co_await showWheelTimePicker(this, initialTime, timeHelp);
    if (!self || !state)
        co_return;
    const DateTime when = DateTime::local(*day, time.value_or(QTime(9, 0)));
    const std::optional<Item> stored = state->itemById(item.id);
    if (!stored)
        co_return;
    const OptDateTime former = stored->scheduledAt;
    const QString id = item.id;
    co_await state->scheduleItem(id, when);
    if (!state || !messenger)
        co_return;
    InfoBarOptions options;
    options.actionLabel = QStringLiteral("撤销");
    options.onAction = [state, id, former] {
        if (!state)
            return;
        if (former)
            (void)state->scheduleItem(id, former);
        else
            (void)state->clearSchedule(id);
    };
    showInfoBar(messenger, TodayTexts::rescheduledText(stored->title, when), options);
}

QCoro::Task<void> TodayScreen::_rescheduleAll(int dayOffset)
{
    QPointer<AppState> state = m_state;
    QPointer<QWidget> messenger(window());
    if (!state || m_shownOverdueIds.isEmpty())
        co_return;
    const QStringList ids = m_shownOverdueIds;
    const QDate target = LogicalDay::today().addDays(dayOffset);
    const QHash<QString, OptDateTime> changes = co_await state->scheduleItemsOn(ids, target);
    if (changes.isEmpty() || !messenger || !state)
        co_return;
    InfoBarOptions options;
    options.actionLabel = QStringLiteral("撤销");
    options.onAction = [state, changes] {
        if (state)
            (void)state->restoreSchedules(changes);
    };
    showInfoBar(messenger, TodayTexts::movedAllText(int(changes.size()), dayOffset), options);
}

void TodayScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFab();
    if (windowIsWide() != m_wide)
        rebuild();
}

void TodayScreen::placeFab()
{
    const QSize size = m_fab->sizeHint();
    m_fab->setGeometry(width() - size.width() - 20, height() - size.height() - 24, size.width(), size.height());
    m_fab->raise();
}

void TodayScreen::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_fab->setIcon(ItemIcons::icon(ItemIcon::add, theme.scheme.onPrimaryContainer));
    m_fab->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; padding: 14px 20px; }")
            .arg(theme.scheme.primaryContainer.name(), theme.scheme.onPrimaryContainer.name())
            .arg(theme.controls.fabStadium ? 24 : int(theme.controls.fabRadius)));
    placeFab();
    rebuild();
}

QList<TodayTaskTile*> TodayScreen::overdueTiles() const
{
    return live(m_overdueTiles);
}

QList<TodayTaskTile*> TodayScreen::todayTiles() const
{
    return live(m_todayTiles);
}

QList<TodayTaskTile*> TodayScreen::planTiles() const
{
    return live(m_planTiles);
}

QList<TodayRoutineTile*> TodayScreen::routineTiles() const
{
    return live(m_routineTiles);
}

QList<TodayRoutineTile*> TodayScreen::planRoutineTiles() const
{
    return live(m_planRoutineTiles);
}

QList<QWidget*> TodayScreen::doneTiles() const
{
    return live(m_doneTiles);
}

QStringList TodayScreen::mainSections() const
{
    QStringList out;
    for (int i = 0; i < m_mainSections->count(); ++i) {
        if (QWidget* widget = m_mainSections->itemAt(i)->widget())
            out.append(widget->objectName());
    }
    return out;
}

QString TodayScreen::hintText() const
{
    if (auto* label = qobject_cast<QLabel*>(m_hint.data()))
        return label->text();
    return {};
}

QString TodayScreen::planTitle() const
{
    if (auto* header = qobject_cast<SectionHeader*>(m_planHeader.data()))
        return header->title();
    return {};
}

TodayAllDoneCard* TodayScreen::allDoneCard() const
{
    return m_allDone;
}

TodayQuoteFooter* TodayScreen::quoteFooter() const
{
    return m_quote;
}

TodayStatsCard* TodayScreen::statsCard() const
{
    return m_stats;
}

TodayOverdueHeader* TodayScreen::overdueHeader() const
{
    return m_overdueHeader;
}

TodayRoutinesHeader* TodayScreen::routinesHeader() const
{
    return m_routinesHeader;
}

TodayDoneHeader* TodayScreen::doneHeader() const
{
    return m_doneHeader;
}

TodayCheckinStrip* TodayScreen::checkinStrip() const
{
    return m_checkinStrip;
}
