/*
 * Shows the routines page and rebuilds its list from AppState instead of patching single rows.
 * Signals from cards and groups become calls on the state, the editor or the plan helpers, and the
 * state's changed signal brings the result back through build(). The page itself remembers just
 * which plans are unfolded, so that choice survives the rebuilds. Old rows are removed with
 * deleteLater(), since a rebuild can start while one of them is still emitting a signal. The state
 * is held weakly and tested before use, as it may go before the page does.
 */
#include "routines_screen.h"

#include "kit/controls/empty_state.h"
#include "kit/controls/section_header.h"
#include "kit/icons/item_icons.h"
#include "kit/pages/list_page_body.h"
#include "kit/pages/page_bar.h"
#include "kit/pages/undo_snackbar.h"
#include "kit/paint/skin_background.h"
#include "plans/plan_task_actions.h"
#include "plans/routine_editor.h"
#include "plans/wish_plan_route.h"
#include "routines_cards.h"
#include "routines_plan_group.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/logical_day.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

RoutinesScreen::RoutinesScreen(AppState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("routines"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::moments, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("例行日常"), content);
    column->addWidget(m_bar);

    // The body holds two pages in one stack, the empty host and the scroll area; build() picks
    // which of them shows.
    const ListPageBody page = makeListPageBody(content, 0, 10);
    m_stack = page.stack;
    m_emptyHost = page.emptyHost;
    m_scroll = page.scroll;
    m_list = page.list;
    m_rows = page.rows;
    column->addWidget(page.body, 1);

    // A child of the page itself and in no layout, so it floats above the list; placeFab() has to
    // position it by hand.
    m_fab = new QPushButton(QStringLiteral("新增例行"), this);
    m_fab->setObjectName(QStringLiteral("newRoutine"));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setIconSize(QSize(18, 18));

    connect(m_bar, &PageBar::backRequested, this, &RoutinesScreen::backRequested);
    connect(m_fab, &QPushButton::clicked, this, [this] { _openEditor(); });
    connect(&state, &AppState::changed, this, &RoutinesScreen::build);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &RoutinesScreen::restyle);
    // Must come last: restyle() uses the button, and the build() it calls uses the stack, the list
    // and the rows set above.
    restyle(); // builds the page
}

QStringList RoutinesScreen::sectionTitles() const
{
    QStringList titles;
    for (SectionHeader* header : m_list->findChildren<SectionHeader*>(Qt::FindDirectChildrenOnly)) {
        // Headers of the previous build stay children of m_list until their deferred deletion
        // runs. clearList() hid them, so this test leaves them out.
        if (!header->isHidden())
            titles.append(header->title());
    }
    return titles;
}

// Empties the rows and forgets the pointers to them, so that no getter returns a widget about to
// be deleted.
void RoutinesScreen::clearList()
{
    // takeAt() hands the layout item over to the caller, while the widget in it still belongs to
    // its parent. Both therefore need deleting, each in its own way.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once because deleteLater() waits for the event loop; otherwise the old row
            // could show next to its replacement.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_cards.clear();
    m_groups.clear();
    m_noOwn = nullptr;
}

// Safe to call repeatedly: it clears the list, sorts routines into own and plan ones, then shows
// either the empty state or fresh rows.
void RoutinesScreen::build()
{
    if (!m_state)
        return;
    clearList();
    QList<Routine> own;
    for (const Routine& routine : m_state->routines()) {
        // A routine whose plan is gone is the user's own.
        if (!m_state->isPlanRoutine(routine))
            own.append(routine);
    }
    QList<WishPlan> shown;
    bool plansWithRoutines = false;
    for (const WishPlan& plan : m_state->wishPlans()) {
        if (!plan.isOpen())
            continue;
        // An open plan without routines is kept here too, but it does not set plansWithRoutines,
        // and _planGroup() returns null for it later.
        shown.append(plan);
        plansWithRoutines = plansWithRoutines || !m_state->planRoutines(plan.id).isEmpty();
    }

    if (own.isEmpty() && !plansWithRoutines) {
        // An empty state that is already up is reused, so repeated rebuilds of an empty page do
        // not stack several of them.
        if (!m_empty)
            m_emptyHost->layout()->addWidget(_empty());
        m_stack->setCurrentWidget(m_emptyHost);
        return;
    }
    // Dropped once there is something to list, which also makes emptyState() return null again.
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    m_stack->setCurrentWidget(m_scroll);
    // With own routines alone the list needs no headings. They appear only when there are two
    // sections to tell apart.
    if (plansWithRoutines)
        m_rows->addWidget(new SectionHeader(QStringLiteral("我的例行"), m_list));
    for (const Routine& routine : std::as_const(own)) {
        RoutineCard* card = _routineCard(routine);
        m_cards.append(card);
        m_rows->addWidget(card);
    }
    // Keeps the first section from being a heading with nothing under it when the routines all
    // belong to plans.
    if (plansWithRoutines && own.isEmpty()) {
        m_noOwn = new QLabel(QStringLiteral("还没有自己加的例行"), m_list);
        m_noOwn->setObjectName(QStringLiteral("noOwnRoutines"));
        m_noOwn->setFont(currentTheme().text.bodyMedium.font());
        m_noOwn->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.outline.name()));
        m_noOwn->setContentsMargins(4, 0, 4, 0);
        m_rows->addWidget(m_noOwn);
    }
    if (!plansWithRoutines)
        return;
    auto* plansHeader = new SectionHeader(QStringLiteral("心愿计划"), m_list);
    plansHeader->setInsets(QMargins(0, 14, 0, 8));
    m_rows->addWidget(plansHeader);
    for (const WishPlan& plan : std::as_const(shown)) {
        if (RoutinePlanGroup* group = _planGroup(plan)) {
            m_groups.append(group);
            m_rows->addWidget(group);
        }
    }
}

// Also sets m_empty, which build() tests to know whether an empty state exists.
QWidget* RoutinesScreen::_empty()
{
    EmptyStateContent content;
    content.brandProgress = 0.5;
    content.title = QStringLiteral("还没有例行");
    content.subtitle = QStringLiteral("健身、交房租、给家里打个电话……");
    content.actionLabel = QStringLiteral("添加例行");
    content.onAction = [this] { _openEditor(); };
    m_empty = new EmptyState(content, m_emptyHost);
    return m_empty;
}

// The card gets m_list as parent; build() adds it to the rows and to m_cards. The handlers work by
// id, so they do not depend on this Routine object staying alive.
RoutineCard* RoutinesScreen::_routineCard(const Routine& routine)
{
    auto* card = new RoutineCard(routine, m_list);
    connect(card, &RoutineCard::editRequested, this, [this](const QString& id) { _openEditor(id); });
    connect(card, &RoutineCard::toggleRequested, this, [this](const QString& id) {
        if (m_state)
            (void)m_state->toggleRoutine(id);
    });
    connect(card, &RoutineCard::deleteRequested, this, [this](const QString& id) { (void)_delete(id); });
    return card;
}

// Returns null for a plan without routines. It uses m_state unchecked, so it may be called only
// after build()'s own test.
RoutinePlanGroup* RoutinesScreen::_planGroup(const WishPlan& plan)
{
    const QList<Routine> routines = m_state->planRoutines(plan.id);
    if (routines.isEmpty())
        return nullptr;
    auto* group = new RoutinePlanGroup(plan, routines, m_state->wishOfPlan(plan), LogicalDay::today(),
                                       m_unfolded.contains(plan.id), m_list);
    connect(group, &RoutinePlanGroup::planRequested, this, [this](const QString& planId) {
        openWishPlan(this, planId);
    });
    connect(group, &RoutinePlanGroup::foldToggled, this, [this](const QString& planId) {
        // remove() returns true when the id was in the set, so this one test flips it: the first
        // tap inserts the id, the second takes it out.
        if (!m_unfolded.remove(planId))
            m_unfolded.insert(planId);
        // The group that asked is replaced: leave its handler first.
        QMetaObject::invokeMethod(this, &RoutinesScreen::build, Qt::QueuedConnection);
    });
    connect(group, &RoutinePlanGroup::editRequested, this, [this](const QString& id) { _openEditor(id); });
    connect(group, &RoutinePlanGroup::toggleRequested, this, [this](const QString& id) {
        if (m_state)
            (void)m_state->toggleRoutine(id);
    });
    // Looks the routine up at the time of the click, because the list may have changed since the
    // group was built. It returns a copy, or nothing when the id is gone, and callers must test
    // m_state first.
    const auto routineOf = [this](const QString& id) -> std::optional<Routine> {
        for (const Routine& routine : m_state->routines()) {
            if (routine.id == id)
                return routine;
        }
        return std::nullopt;
    };
    // The conditional tests m_state before routineOf() runs, which would otherwise dereference
    // null.
    connect(group, &RoutinePlanGroup::detachRequested, this, [this, routineOf](const QString& id) {
        if (const std::optional<Routine> routine = m_state ? routineOf(id) : std::nullopt)
            (void)detachPlanRoutineWithCheck(this, *m_state, *routine);
    });
    connect(group, &RoutinePlanGroup::deleteRequested, this, [this, routineOf](const QString& id) {
        if (const std::optional<Routine> routine = m_state ? routineOf(id) : std::nullopt)
            (void)confirmDeletePlanRoutine(this, *m_state, *routine);
    });
    return group;
}

// An empty id opens the editor for a new routine, any other id for that existing one.
void RoutinesScreen::_openEditor(const QString& routineId)
{
    if (!m_state)
        return;
    std::optional<Routine> existing;
    if (!routineId.isEmpty()) {
        for (const Routine& routine : m_state->routines()) {
            if (routine.id == routineId)
                existing = routine;
        }
        // An id that no longer exists stops here. Going on would open the editor with nothing in
        // it, as if a new routine had been asked for.
        if (!existing)
            return;
    }
    (void)showRoutineEditor(this, *m_state, existing);
}

// Takes the id by value: a reference could dangle after the co_await, once the card that sent it
// is gone. Callers drop the returned task, which does not stop it, as a QCoro task starts at once
// and runs on.
QCoro::Task<void> RoutinesScreen::_delete(QString routineId)
{
    // Local weak pointers, because state, page and window may each be destroyed while the deletion
    // is awaited, and members of a destroyed page must not be read.
    QPointer<AppState> state = m_state;
    QPointer<RoutinesScreen> self(this);
    QPointer<QWidget> messenger = window();
    if (!state)
        co_return;
    const std::optional<Routine> removed = co_await state->deleteRoutine(routineId);
    // No value back means there is nothing to undo, so no bar is shown.
    if (!removed || !self || !messenger)
        co_return;
    // The undo action carries its own copy of the routine and a weak pointer to the state, so it
    // still works after the page has closed.
    showDeleteUndoSnackBar(messenger, QStringLiteral("已删除「") + removed->title + QStringLiteral("」"),
                           [state, routine = *removed] {
                               if (state)
                                   (void)state->restoreRoutine(routine);
                           });
}

void RoutinesScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

// Keeps the button 20 px from the right edge and 24 px from the bottom. On a 400 by 800 page, a
// 120 by 48 button lands at 260, 728.
void RoutinesScreen::placeFab()
{
    const QSize size = m_fab->sizeHint();
    m_fab->setGeometry(width() - size.width() - 20, height() - size.height() - 24, size.width(), size.height());
    m_fab->raise();
}

// Runs on each theme change. The style comes before placeFab() because padding and icon affect the
// size hint.
void RoutinesScreen::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_fab->setIcon(ItemIcons::icon(ItemIcon::add, theme.scheme.onPrimaryContainer));
    m_fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; padding: 14px 20px; }")
                             .arg(theme.scheme.primaryContainer.name(), theme.scheme.onPrimaryContainer.name())
                             .arg(theme.controls.fabStadium ? 24 : int(theme.controls.fabRadius)));
    placeFab();
    // Rows take their fonts and colours when they are created, so a new theme means creating them
    // again.
    build();
}
