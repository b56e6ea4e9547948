/*
 * Shows the day as sections of keyed rows and a few cards, in one column or, in a wide window,
 * with a second column at the side. Signals from the state objects queue a rebuild, which compares
 * a snapshot of its inputs (Source) with the one it last built from and stops if they match. A
 * change the snapshot does not cover has to come through requestOwnRebuild. A full rebuild takes
 * its choice from TodayLists, updates sections and cards, and lets relayoutMain place them. The
 * item actions are coroutines that check their QPointers after a wait before going on.
 */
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
#include "today_rows.h"
#include "today_sections.h"
#include "today_task_tile.h"
#include "utils/clock.h"
#include "utils/logical_day.h"
#include "utils/timer_source.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSectionGap = 20;
// Room under a column's last row, the floating button's lane included, and the least of it above the lane.
constexpr int kColumnEndSpace = 96;
constexpr int kColumnEndGap = 16;

QScrollArea* columnScroll(QWidget* column, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The scroll area takes ownership of the column, and being resizable it fits the column to the
    // viewport, so only vertical scrolling is offered.
    scroll->setWidget(column);
    // The page's skin background shows through (setWidget turns filling on).
    column->setAutoFillBackground(false);
    return scroll;
}

template <class T> QList<T*> live(const QList<QPointer<T>>& list)
{
    QList<T*> out;
    // Rows can be destroyed between rebuilds, which turns their QPointers null; those are left
    // out. A widget merely waiting for deleteLater is not null yet and would still be listed.
    for (const QPointer<T>& p : list) {
        if (p)
            out.append(p.data());
    }
    return out;
}

void appendTodaySource(QByteArray& out, const QJsonObject& json)
{
    out += QJsonDocument(json).toJson(QJsonDocument::Compact);
    out += '\n';
}

void appendTodaySource(QByteArray& out, const QString& text)
{
    out += text.toUtf8();
    out += '\n';
}

void appendTodaySource(QByteArray& out, qint64 value)
{
    // The line end keeps neighbouring values apart: 1 then 23 and 12 then 3 would otherwise both
    // read 123 and look like no change.
    out += QByteArray::number(value);
    out += '\n';
}

} // namespace

RequestCounter& TodayScreen::enteredCount()
{
    // One counter for all screens, made on first use and never deleted, so it stays valid for
    // whoever is connected to it, up to the end of the process.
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
    // Made before anything below can call rebuild, which asks it whether the page is on show.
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
    mainColumn->setContentsMargins(16, 4, 16, kColumnEndSpace);
    mainColumn->setSpacing(0);
    // The banners show and hide themselves: the column is laid again when they do.
    m_banners = {new ReminderHealthBanner(m_main), new WidgetHealthBanner(m_main)};
    for (QWidget* banner : std::as_const(m_banners))
        banner->installEventFilter(this);
    if (focusTimer)
        m_focusCard = new FocusTimerCard(focusTimer, m_main);
    m_tasks = new TodayRowColumn(QStringLiteral("todayTasks"), m_main);
    m_plan = new TodayRowColumn(QStringLiteral("todayPlan"), m_main);
    m_routines = new TodayRowColumn(QStringLiteral("todayRoutines"), m_main);
    m_done = new TodayRowColumn(QStringLiteral("todayDone"), m_main);
    // Hidden until a rebuild has rows for them; relayoutMain leaves hidden sections out.
    for (TodayRowColumn* section : {m_tasks, m_plan, m_routines, m_done})
        section->hide();
    m_mainSections = new QVBoxLayout;
    m_mainSections->setSpacing(0);
    mainColumn->addLayout(m_mainSections);
    mainColumn->addStretch(1);
    m_mainScroll = columnScroll(m_main, content);
    body->addWidget(m_mainScroll, 1);
    growAsRead(m_mainScroll, Qt::Vertical, 400, [this] {
        // With nothing held back there is no more to grow, and the callback says so by returning
        // false.
        if (m_tilesHeld <= 0)
            return false;
        m_tileBudget += kTileBatch;
        m_tilesHeld = 0; // one more batch per rebuild
        // A larger budget is not part of Source, so a plain requestRebuild would find nothing
        // changed and stop.
        requestOwnRebuild();
        return true;
    });

    m_divider = new QFrame(content);
    static_cast<QFrame*>(m_divider)->setFrameShape(QFrame::VLine);
    m_divider->setFixedWidth(1);
    body->addWidget(m_divider);
    m_side = new QWidget;
    m_side->setObjectName(QStringLiteral("todaySide"));
    auto* sideColumn = new QVBoxLayout(m_side);
    sideColumn->setContentsMargins(16, 4, 16, kColumnEndSpace);
    sideColumn->setSpacing(0);
    m_sideSections = new QVBoxLayout;
    m_sideSections->setSpacing(0);
    sideColumn->addLayout(m_sideSections);
    sideColumn->addStretch(1);
    m_sideScroll = columnScroll(m_side, content);
    m_sideScroll->setFixedWidth(kSideWidth);
    body->addWidget(m_sideScroll);
    page->addLayout(body, 1);
    // The strip at the foot where the floating button stands: both columns end above it, so no row passes
    // under the button.
    m_fabLane = new QWidget(content);
    page->addWidget(m_fabLane);

    // A child of the screen rather than of the page's layout, so it floats above the columns;
    // placeFab sets its position.
    m_fab = new QPushButton(QStringLiteral("添加"), this);
    m_fab->setObjectName(QStringLiteral("todayAdd"));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setIconSize(QSize(18, 18));
    connect(m_fab, &QPushButton::clicked, this, &TodayScreen::_openQuickAdd);

    if (state) {
        m_lists = new TodayLists(*state, timers ? *timers : TimerSource::qtTimers(), this);
        connect(state, &AppState::changed, this, &TodayScreen::requestRebuild);
        // What the lists choose can change with the stored data unchanged, so this counts as the
        // screen's own change. The state objects around it use requestRebuild, because their data
        // is in Source.
        connect(m_lists, &TodayLists::changed, this, &TodayScreen::requestOwnRebuild);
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
    // Has to come last: it places the button, clears the sections and runs rebuild, so it needs
    // every widget made above.
    restyle();
}

TodayScreen::~TodayScreen()
{
    // Hooks and pending work are undone while the screen is still whole; its child objects are
    // destroyed only after this body.
    removeFocusHooks();
    if (m_lists)
        m_lists->cancelAll();
}

bool TodayScreen::windowIsWide() const
{
    // Measured on the page area rather than on this widget; a width of exactly kWideFrom counts as
    // wide.
    return pageArea(this)->width() >= kWideFrom;
}

void TodayScreen::requestRebuild()
{
    // Several signals in one turn of the event loop end in a single rebuild.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // A direct rebuild in the meantime, as from resizeEvent, has cleared the flag, and this
        // queued one is no longer needed.
        if (m_rebuildQueued)
            rebuild();
    });
}

void TodayScreen::requestOwnRebuild()
{
    // The flag stays set until a rebuild really goes through, so a change made while the page is
    // hidden is not lost.
    m_ownChange = true;
    requestRebuild();
}

void TodayScreen::onFocusChanged()
{
    if (!m_focusTimer)
        return;
    const bool underWay = m_focusTimer->phase() == FocusPhase::focus && !m_focusTimer->atStart();
    // The timer may report changes that make no difference here. Only another item, a start or
    // stop, or focus getting under way calls for a rebuild, measured against the values the last
    // one stored.
    if (m_focusTimer->itemId() != m_focusItem || m_focusTimer->running() != m_focusRunning ||
        underWay != m_focusUnderWay)
        requestOwnRebuild();
}

bool TodayScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The ToParent events tell of a banner's own show or hide and arrive even while the page
    // itself is hidden, unlike plain Show and Hide.
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) &&
        m_banners.contains(watched))
        relayoutMain();
    return QWidget::eventFilter(watched, event);
}

quint64 TodayScreen::plansGeneration()
{
    // Equal lists that share their data compare at once. The plans' tags show their wishes' names.
    if (m_state) {
        const QList<WishPlan> plans = m_state->wishPlans();
        QByteArray wishes;
        for (const LifeGoal& wish : m_state->lifeGoals())
            appendTodaySource(wishes, wish.toJson());
        // The counter stands in for the plans in the snapshot: it moves on when the plans or their
        // wishes differ from the copies kept here, and otherwise repeats its value.
        if (plans != m_plans || wishes != m_wishes) {
            m_plans = plans;
            m_wishes = wishes;
            ++m_plansGeneration;
        }
    }
    return m_plansGeneration;
}

// Gathers what the page depends on into one comparable value. An input used by the sections but
// absent here would leave them stale until something else changed, so a new dependency needs a
// line here or a requestOwnRebuild.
TodayScreen::Source TodayScreen::currentSource()
{
    Source source;
    const DateTime now = clockNow();
    source.day = LogicalDay::today();
    source.hour = now.toLocal().hour();
    // Whole minutes since the epoch: 125,000 ms gives 2, and so does everything up to 179,999. A
    // rebuild in a later minute therefore differs from the last even if the data is the same.
    source.minute = now.toMSecsSinceEpoch() / 60'000;
    source.dayStart = LogicalDay::dayStartMinute();
    source.wide = windowIsWide();
    if (!m_state)
        return source;
    const AppState& state = *m_state;
    // The items enter as a revision number, which spares writing out a list that can be long.
    source.items = state.itemsRevision();
    QByteArray& others = source.others;
    // Every routine and check-in: the plans' reviews count the days of the week gone by too.
    for (const Routine& routine : state.routines())
        appendTodaySource(others, routine.toJson());
    for (const QString& checkin : state.routineCheckins())
        appendTodaySource(others, checkin);
    appendTodaySource(others, qint64(plansGeneration()));
    appendTodaySource(others, state.lifeCardQuote());
    appendTodaySource(others, state.todayFocusCount());
    appendTodaySource(others, state.checkinTabEnabled() ? 1 : 0);
    if (m_checkins) {
        appendTodaySource(others, m_checkins->todayTotalCount());
        appendTodaySource(others, qint64(m_checkins->todayPending().size()));
        appendTodaySource(others, m_checkins->goals().isEmpty() ? 0 : 1);
        for (const CheckinGoal& goal : m_checkins->todayDone())
            appendTodaySource(others, goal.toJson());
    }
    if (SharedListState* shared = appObjects().sharedListState) {
        const auto [assigned, due] = shared->todaySummary(source.day);
        appendTodaySource(others, assigned);
        appendTodaySource(others, due);
        appendTodaySource(others, qint64(shared->lists().size()));
        // With a single list its id counts too: replacing it by another leaves the number of lists
        // at 1.
        if (shared->lists().size() == 1)
            appendTodaySource(others, shared->lists().first().id);
    }
    return source;
}

void TodayScreen::rebuild()
{
    m_rebuildQueued = false;
    // Hidden behind another tab it catches up on its next showing: an edit there need not rebuild every tile
    // here. The plans' daily bookkeeping still runs.
    if (!m_whenShown->now()) {
        // A later showing runs rebuild again, and m_builtFrom still describes what the rows show,
        // so the comparison then tells whether there is anything to do.
        refreshPlansAfterThisFrame();
        return;
    }
    // Nothing it shows changed (a check-in refresh that brought the same goals, a return to the tab): the
    // rows stay as they are.
    const Source source = currentSource();
    // Both conditions are needed: an own change, such as a larger tile budget, goes ahead although
    // the source is equal.
    if (!m_ownChange && m_builtFrom == source) {
        refreshPlansAfterThisFrame();
        return;
    }
    m_ownChange = false;
    // Tested before m_builtFrom is overwritten. An own change over the same source leaves the
    // generation as it was.
    if (m_builtFrom != source)
        ++m_sourceGeneration;
    m_builtFrom = source;
    m_wide = source.wide;
    m_divider->setVisible(m_wide);
    m_sideScroll->setVisible(m_wide);

    const QDate today = source.day;
    const QString greeting = TodayTexts::greeting(source.hour);
    if (!m_state || !m_lists) {
        m_header->setDay(greeting, TodayTexts::dateLine(today), {});
        relayoutMain();
        return;
    }
    AppState& state = *m_state;
    if (m_focusTimer) {
        // The values onFocusChanged compares with. They are stored before the item may be cleared
        // below, so a clearing still shows up there as a difference.
        m_focusItem = m_focusTimer->itemId();
        m_focusRunning = m_focusTimer->running();
        m_focusUnderWay = m_focusTimer->phase() == FocusPhase::focus && !m_focusTimer->atStart();
        QPointer<AppState> guard(&state);
        m_focusTimer->clearFocusItemIfGone([guard](const QString& id) {
            const std::optional<Item> item = guard ? guard->itemById(id) : std::nullopt;
            // An item counts as present only if it is still stored and not done; with the state
            // gone, nothing does.
            return item && item->status != ItemStatus::done;
        });
    }

    const TodayChoice choice = m_lists->choose();
    // Kept for _rescheduleAll, which moves exactly the overdue items of this choice and not ones
    // that fell due since.
    m_shownOverdueIds.clear();
    m_shownOverdueIds.reserve(choice.overdue.size());
    for (const Item& item : choice.overdue)
        m_shownOverdueIds.append(item.id);
    m_header->setDay(greeting, TodayTexts::dateLine(today), choice.counts);

    // Reset before the sections are updated and read after them, to learn whether any tiles were
    // held back in this pass.
    m_tilesHeld = 0;
    // The plan section comes first because updateTasks is told whether it was shown.
    const bool planShown = updatePlan(choice);
    updateTasks(choice, !planShown);
    // While tiles are held back the page is one list that grows as it is read; what follows it comes once
    // the whole list is there.
    const bool whole = m_tilesHeld == 0;
    if (!whole) {
        m_plan->hide();
        m_planHeader = nullptr;
        // The section may have been filled just above; emptying the lists keeps planTiles and
        // planRoutineTiles from reporting tiles in a hidden section.
        m_planTiles.clear();
        m_planRoutineTiles.clear();
    }
    // In a wide window the routines stand in their own column and need not wait for the main list
    // to be whole.
    if (whole || m_wide)
        updateRoutines(choice);
    else
        m_routines->hide();
    if (whole)
        updateDone(choice);
    else
        m_done->hide();
    const bool allDone = choice.counts.allDone();
    updateCards(choice, allDone, whole);
    if (m_wide)
        updateStats(choice);
    else
        dropStats();
    relayoutMain();
    refreshPlansAfterThisFrame();
}

// Lists the main column's widgets with the space owed after each, empties both layouts and fills
// them again. Deleting a layout item does not delete its widget, so this is cheap enough to run
// whenever a banner shows or hides.
void TodayScreen::relayoutMain()
{
    // Top to bottom: the banners, the all-done card, the focus timer, the shared lists' strip, the sections
    // (20 px apart), the quote. Only the layout is laid again; every widget stays where it is.
    struct Entry {
        QWidget* widget;
        int gapAfter;
    };
    QList<Entry> entries;
    for (QWidget* banner : std::as_const(m_banners))
        entries.append({banner, 8});
    if (m_allDone)
        entries.append({m_allDone, 12});
    if (m_focusCard)
        entries.append({m_focusCard, 4});
    if (m_sharedStrip)
        entries.append({m_sharedStrip, 12});
    const qsizetype firstSection = entries.size();
    QList<TodayRowColumn*> sections{m_tasks, m_plan};
    if (!m_wide)
        sections.append(m_routines);
    sections.append(m_done);
    for (TodayRowColumn* section : std::as_const(sections)) {
        // The routines section can belong to either column, so its parent decides, and one still
        // in the side column is not pulled over. isHidden asks for the section's own state and
        // works while the page is not on show.
        if (section->parentWidget() == m_main && !section->isHidden())
            entries.append({section, kSectionGap});
    }
    // The last section owes no space to the quote. With the focus card, tasks and done showing,
    // the gaps are 4 after the card, 20 after the tasks and 0 before the quote.
    if (entries.size() > firstSection)
        entries.last().gapAfter = 0;
    if (m_quote)
        entries.append({m_quote, 0});
    while (QLayoutItem* item = m_mainSections->takeAt(0))
        delete item;
    while (QLayoutItem* item = m_sideSections->takeAt(0))
        delete item;
    if (m_wide) {
        if (m_stats) {
            m_sideSections->addWidget(m_stats);
            m_sideSections->addSpacing(16);
        }
        if (m_routines->parentWidget() == m_side)
            m_sideSections->addWidget(m_routines);
    }
    bool gapOwed = false;
    int gap = 0;
    for (const Entry& entry : std::as_const(entries)) {
        // A hidden banner takes no room, nor the space after it.
        if (entry.widget->isHidden() && m_banners.contains(entry.widget)) {
            // It stays in the layout, ready to show itself, but leaves the owed gap untouched for
            // the next visible entry.
            m_mainSections->addWidget(entry.widget);
            continue;
        }
        // The space is added only when another entry follows, so none trails after the last one
        // and none stands above the first.
        if (gapOwed && gap > 0)
            m_mainSections->addSpacing(gap);
        m_mainSections->addWidget(entry.widget);
        gapOwed = true;
        gap = entry.gapAfter;
    }
}

void TodayScreen::refreshPlansAfterThisFrame()
{
    // The plans' daily bookkeeping, once per logical day.
    QTimer::singleShot(0, this, [self = QPointer<TodayScreen>(this)] {
        // Run from the event loop, outside the rebuild: if it changes the state, the signal queues
        // a fresh rebuild rather than arriving in the middle of this one.
        if (self && self->m_state)
            (void)self->m_state->refreshWishPlansIfStale();
    });
}

void TodayScreen::_onEntered()
{
    // Entering the tab folds the done section again; if it is folded already there is nothing to
    // rebuild.
    if (!m_doneExpanded)
        return;
    m_doneExpanded = false;
    requestOwnRebuild();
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
    // The row may predate the last change: what counts is the item as stored now. Rows are made or kept at
    // each rebuild, so with no change since the last one the row's item is the stored one (looking it up
    // among a long list costs a pass over it).
    const bool rowIsCurrent = m_builtFrom && m_builtFrom->items == m_state->itemsRevision();
    // An item that is no longer stored falls back to the row's own copy.
    const Item current = rowIsCurrent ? item : m_state->itemById(item.id).value_or(item);
    if (current.status == ItemStatus::done)
        (void)m_state->toggleDone(current.id);
    else
        (void)_completeItem(current);
}

// Takes the item by value, since the row that passed it may be gone before the save returns. The
// offer of a focus session's end follows only after a successful save.
QCoro::Task<void> TodayScreen::_completeItem(Item item)
{
    QPointer<TodayScreen> self(this);
    if (!m_lists)
        co_return;
    Haptics::mediumImpact();
    try {
        co_await m_lists->complete(item.id);
    } catch (...) {
        // The exception is handed to the error bar here, inside the handler, the only place where
        // current_exception still holds it.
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
    // The swipe completes in this direction and deletes in the other. Completing looks the item up
    // again, so a row that is out of date cannot complete one already done or removed.
    if (direction == SwipeDirection::startToEnd) {
        const std::optional<Item> current = state->itemById(item.id);
        if (current && current->status != ItemStatus::done)
            co_await _completeItem(*current);
        co_return;
    }
    // An item that belongs to a plan has its own confirmation and leaves the plain deletion below
    // untouched.
    if (state->planOf(item.planLink)) {
        co_await confirmDeletePlanItem(this, *state, item);
        co_return;
    }
    QPointer<QWidget> messenger(window());
    const QString message =
        QStringLiteral("确定删除「") + item.title + QStringLiteral("」？删除后可在「设置 → 回收站」找回。");
    const bool confirmed = co_await showDangerConfirmDialog(this, message, QStringLiteral("删除事项"));
    // The dialog can stay open for long, so screen and state are both checked again before
    // anything is deleted.
    if (!confirmed || !self || !state)
        co_return;
    const QString id = item.id;
    const QList<Item> removed = co_await state->deleteItem(id);
    if (!self || !messenger || removed.isEmpty())
        co_return;
    // The undo holds the state and the removed items but not the screen, so it still works after
    // the screen has gone.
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
    // The choice runs from 1 January of last year to 1 January five years ahead.
    const QDate first(now.year() - 1, 1, 1);
    const QDate last(now.year() + 5, 1, 1);
    const QDate initialDate = scheduled ? scheduled->date() : now.date();
    const QString dateHelp = QStringLiteral("排到哪一天");
    const std::optional<QDate> day = co_await showAppDatePicker(this, initialDate, first, last, dateHelp);
    // Leaving the date picker without a day ends the action; leaving the time picker without a
    // time does not, and 09:00 is taken.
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
    // Read from the stored item just before the change, because the row's copy may be older than
    // what the undo has to bring back.
    const OptDateTime former = stored->scheduledAt;
    const QString id = item.id;
    co_await state->scheduleItem(id, when);
    // The screen itself is not needed any more: the message goes to the window, with its undo,
    // even if the screen has gone.
    if (!state || !messenger)
        co_return;
    InfoBarOptions options;
    options.actionLabel = QStringLiteral("撤销");
    options.onAction = [state, id, former] {
        if (!state)
            return;
        // An item that had no time before is cleared again rather than scheduled.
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
    // Copied before the wait, since a rebuild in the meantime refills the member.
    const QStringList ids = m_shownOverdueIds;
    const QDate target = LogicalDay::today().addDays(dayOffset);
    const QHash<QString, OptDateTime> changes = co_await state->scheduleItemsOn(ids, target);
    // Only the items the call reports as changed are counted in the message and handed to the
    // undo; if there are none, no message appears.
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
    // The button moves at every resize, but a rebuild is needed only when the width crosses the
    // wide limit. It runs at once rather than queued, so the columns switch together with the
    // resize.
    if (windowIsWide() != m_wide)
        rebuild();
}

void TodayScreen::placeFab()
{
    const QSize size = m_fab->sizeHint();
    m_fab->setGeometry(width() - size.width() - 20, height() - size.height() - 24, size.width(), size.height());
    m_fab->raise();
    // The lane reaches from the button's top to the foot; the columns' own end space makes up the rest of
    // the room under their last rows.
    const int lane = size.height() + 24;
    m_fabLane->setFixedHeight(lane);
    for (QWidget* column : {m_main, m_side}) {
        QMargins margins = column->layout()->contentsMargins();
        // With a button 48 px high the lane is 72 and the margin 96 - 72 = 24, so the room stays
        // 96. At 70 px the lane is 94 and only 2 would be left, so the margin stops at 16.
        margins.setBottom(std::max(kColumnEndGap, kColumnEndSpace - lane));
        column->layout()->setContentsMargins(margins);
    }
}

void TodayScreen::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_fab->setIcon(ItemIcons::icon(ItemIcon::add, theme.scheme.onPrimaryContainer));
    m_fab->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; padding: 14px 20px; }")
            .arg(theme.scheme.primaryContainer.name(), theme.scheme.onPrimaryContainer.name())
            .arg(theme.controls.fabStadium ? 24 : int(theme.controls.fabRadius)));
    // Comes after the style sheet and the icon, because both enter the size hint it is placed by.
    placeFab();
    // Every row is made anew in the new look.
    for (TodayRowColumn* section : {m_tasks, m_plan, m_routines, m_done})
        section->clearRows();
    // Deleting resets their QPointers, so relayoutMain passes over the ones not made again. Cards
    // that do not exist are null, and deleting null does nothing.
    for (QWidget* card : {static_cast<QWidget*>(m_allDone.data()), static_cast<QWidget*>(m_quote.data()),
                          static_cast<QWidget*>(m_stats.data()), m_sharedStrip.data()})
        delete card;
    // The theme is not part of Source; without the flag the rebuild would stop at an equal
    // snapshot and leave the cleared sections empty.
    m_ownChange = true;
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
        // Spacings in the layout have no widget and are passed over, as are the banners, so the
        // names are those of the visible cards and sections from top to bottom.
        QWidget* widget = m_mainSections->itemAt(i)->widget();
        if (widget && !widget->isHidden() && !m_banners.contains(widget))
            out.append(widget->objectName());
    }
    return out;
}

int TodayScreen::rowsMade() const
{
    // Cards are counted by the screen, rows by their columns. The sum only grows, so the
    // difference across a rebuild tells how many widgets it made.
    int made = m_cardsMade;
    for (const TodayRowColumn* section : {m_tasks, m_plan, m_routines, m_done})
        made += section->madeCount();
    return made;
}

QString TodayScreen::hintText() const
{
    // The cast gives null for a hint that has been destroyed as well, which then reads as an empty
    // text.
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
