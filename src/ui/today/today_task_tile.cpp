/*
 * Builds one task row of a day page: a swipeable card and, for an expanded project, a block with
 * its unfinished children below it. The constructor settles the project flag and progress first,
 * because the card and the block are derived from them. Input leaves the tile through the
 * TodayTileActions callbacks or through item commands run on the screen widget. The tile also
 * keeps the values it was drawn from, and showsAlike() compares them with fresh ones to tell
 * whether it still matches. Anything newly drawn from the item, view or state therefore needs a
 * matching check there.
 */
#include "today_task_tile.h"

#include "items/item_commands.h"
#include "items/item_detail_controller.h"
#include "items/quadrant_tag.h"
#include "items/today_texts.h"
#include "kit/controls/app_card.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/done_check.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/paint/skin_progress_bar.h"
#include "kit/sheets/item_actions_menu.h"
#include "plans/wish_plan_route.h"
#include "plans/wish_tag.h"
#include "shell/home_tabs.h"
#include "state/app_state.h"
#include "state/capture_list.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "today_cards.h"
#include "utils/logical_day.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

QLabel* mutedLabelTodayTaskTile(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("bodySmall"));
    setTodayTextColor(label, currentTheme().scheme.onSurfaceVariant);
    return label;
}

// A sub-task row's tap opens the child in the panel on wide windows.
class SubtaskRow final : public QWidget {
public:
    SubtaskRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Releasing outside the row cancels the tap, and an empty callback is tolerated.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// The panel, expansion, focus and plan values of the view are copied into members because the view
// itself is not kept; showsAlike() later holds them against a new view. The focus target is
// reduced to whether it is this item, so focus moving between two other items does not count as a
// change.
TodayTaskTile::TodayTaskTile(AppState& state, QWidget* screen, const Item& item, const TodayTileView& view,
                             TodayTileActions actions, QWidget* parent)
    : QWidget(parent), m_state(&state), m_screen(screen), m_item(item), m_actions(std::move(actions)),
      m_detailPanel(view.detailPanel), m_expanded(view.expanded),
      m_focusTarget(view.focusItemId && *view.focusItemId == item.id), m_focusRunning(view.focusRunning),
      m_plansGeneration(view.plansGeneration)
{
    // A value carried by the view wins over asking the state. Progress is filled in for projects
    // only; for other items it stays empty, which later suppresses the bar.
    m_project = view.project ? *view.project : state.hasChildren(item.id);
    if (m_project)
        m_progress = view.progress ? *view.progress : state.progressOf(item.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The builder captures the view by reference, so it may run only while the constructor's
    // argument is alive. It also reads m_project and m_progress, which is why both are set above.
    m_swipe = new SwipeRow([this, &view](QWidget* row) { return buildCard(view, row); }, this);
    m_swipe->setObjectName(QStringLiteral("today_") + item.id);
    m_swipe->setOnSwipe([this](SwipeDirection direction) {
        if (m_actions.onSwipe)
            m_actions.onSwipe(m_item, direction);
    });
    connect(m_swipe, &SwipeRow::tapped, this, &TodayTaskTile::onCardTapped);
    column->addWidget(m_swipe);
    // The block is a sibling of the swipe row, not part of its content, so it stays put when the
    // card is swiped and its controls are not found by searches in the card.
    if (m_project && view.expanded) {
        m_subtasks = buildSubtasks();
        column->addWidget(m_subtasks);
    }
}

// Besides returning the card this fills m_check, m_title, m_menu, m_behind and m_metaText. It
// dereferences m_state without a test, which holds during construction, where the state was passed
// in as a reference.
QWidget* TodayTaskTile::buildCard(const TodayTileView& view, QWidget* parent)
{
    const AppThemeData& theme = currentTheme();
    const ColorScheme& s = theme.scheme;
    AppState& state = *m_state;
    const bool done = m_item.status == ItemStatus::done;
    const bool behind = AppState::isBehind(m_item);
    const bool planTask = state.isPlanTaskItem(m_item);
    const std::optional<double> progress = m_progress;
    // Kept for showsAlike(): the passing of time alone can change this flag and the text below,
    // even when the item itself has not been edited.
    m_behind = behind;
    m_metaText = TodayTexts::taskMeta(m_item, AppState::isPastScheduled(m_item), progress, LogicalDay::today());

    auto* card = new AppCard(parent);
    auto* row = new QHBoxLayout(card);
    row->setSpacing(8);
    m_check = new DoneCheck(done, card);
    m_check->setFixedSize(40, 40);
    connect(m_check, &DoneCheck::tapped, this, [this] {
        if (m_actions.onCheckTap)
            m_actions.onCheckTap(m_item);
    });
    row->addWidget(m_check, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(new QuadrantTag(m_item.quadrant, card));
    m_title = new ElidedLabel(1, card);
    QFont font = theme.text.titleSmall.font();
    font.setStrikeOut(done);
    m_title->setFont(font);
    setTodayTextColor(m_title, done ? s.onSurfaceVariant : s.onSurface);
    m_title->setFullText(m_item.title);
    titleRow->addWidget(m_title, 1);
    if (m_project) {
        titleRow->addWidget(new AppTag(QStringLiteral("项目"), card));
        // The arrow appears only without a detail panel, because only then does a tap on the card
        // expand the project; with the panel the tap opens the details.
        if (!view.detailPanel) {
            auto* expand = new QLabel(card);
            expand->setPixmap(
                TodayIcons::icon(view.expanded ? TodayIcon::expandLess : TodayIcon::expandMore, s.onSurfaceVariant)
                    .pixmap(18, 18));
            titleRow->addWidget(expand);
        }
    }
    if (view.focusItemId && *view.focusItemId == m_item.id) {
        auto* focus = new AppTag(view.focusRunning ? QStringLiteral("专注中") : QStringLiteral("专注目标"), card);
        focus->setColor(s.primary);
        titleRow->addWidget(focus);
    }
    texts->addLayout(titleRow);

    // The second line exists if there is timing text or a plan tag to show; otherwise the title
    // row stands alone and no empty gap is left.
    if (!m_metaText.isEmpty() || planTask) {
        auto* subtitle = new QHBoxLayout;
        subtitle->setSpacing(6);
        if (!m_metaText.isEmpty()) {
            auto* meta = new ElidedLabel(1, card);
            meta->setObjectName(QStringLiteral("todayMeta"));
            meta->setFont(theme.text.bodySmall.font());
            setTodayTextColor(meta, behind ? s.error : s.onSurfaceVariant);
            meta->setFullText(m_metaText);
            // As wide as its text when there is room, so the wish tag follows it.
            meta->setMaximumWidth(shownWidth(QFontMetrics(meta->font()), m_metaText, kWidestShownLine) + 4);
            subtitle->addWidget(meta, 1);
        }
        if (planTask && m_item.planLink)
            subtitle->addWidget(new WishTag(state, *m_item.planLink, 8, card));
        subtitle->addStretch(1);
        texts->addLayout(subtitle);
    }
    // Tests whether a value is present, not its size, so a project at 0.0 still gets a bar.
    if (progress) {
        auto* bar = new SkinProgressBar(*progress, card);
        bar->setBarHeight(4);
        bar->setPlain(true);
        texts->addWidget(bar);
    }
    row->addLayout(texts, 1);

    QList<ItemAction> actions;
    // The menu callbacks below capture these local guards and copies instead of the tile, so an
    // entry chosen after the tile has been replaced still works, or does nothing if the screen or
    // state is gone.
    QPointer<QWidget> screen = m_screen;
    QPointer<AppState> guard = m_state;
    const Item item = m_item;
    // Wraps a command so that both guards are checked at click time, and passes on the live
    // pointers. The entries for edit, plan and delete go through it; the ones that use only
    // callbacks do not need it.
    const auto onScreen = [screen, guard](auto fn) {
        return [screen, guard, fn] {
            if (screen && guard)
                fn(screen.data(), *guard);
        };
    };
    actions.append({QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit),
                    onScreen([item](QWidget* on, AppState& st) { openItemDetails(on, st, item); })});
    const TodayTileActions callbacks = m_actions;
    actions.append({item.scheduledAt ? QStringLiteral("改排期") : QStringLiteral("排期"),
                    TodayIcons::icon(TodayIcon::clock, Qt::black), [callbacks, item] {
                        if (callbacks.onReschedule)
                            callbacks.onReschedule(item);
                    }});
    if (m_project)
        actions.append({QStringLiteral("去待办查看子任务"), ItemIcons::icon(ItemIcon::subItem),
                        [] { HomeTabs::tabRequest().set(HomeTabs::todoTab); }});
    // Without a focus callback there are no focus entries. With no focus running the menu offers
    // to start, and also to cancel if this item is already the target. While focus runs, another
    // item offers only the switch and the target only the cancel. Start passes true and switch
    // false with the item; cancel passes an empty item.
    if (callbacks.onFocus) {
        const bool target = view.focusItemId && *view.focusItemId == item.id;
        if (!view.focusRunning)
            actions.append({QStringLiteral("开始专注这件事"), FocusIcons::icon(FocusIcon::play, Qt::black),
                            [callbacks, item] { callbacks.onFocus(item, true); }});
        else if (!target)
            actions.append({QStringLiteral("改为专注这件事"), FocusIcons::icon(FocusIcon::flag, Qt::black),
                            [callbacks, item] { callbacks.onFocus(item, false); }});
        if (target)
            actions.append({QStringLiteral("取消专注目标"), FocusIcons::icon(FocusIcon::close, Qt::black),
                            [callbacks] { callbacks.onFocus(std::nullopt, false); }});
    }
    // The entry depends on the plan being found, not merely on the item having a link. Only the
    // plan's id is captured, so the page is opened by id and not from a copy of the plan.
    if (const std::optional<WishPlan> plan = state.planOf(item.planLink))
        actions.append({QStringLiteral("查看计划"), ItemIcons::icon(ItemIcon::route),
                        onScreen([planId = plan->id](QWidget* on, AppState&) { openWishPlan(on, planId); })});
    actions.append({QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline),
                    onScreen([item](QWidget* on, AppState& st) { (void)confirmDeleteItem(on, st, item); }), true});
    m_menu = new ItemActionsMenu(actions, false, ItemActionsMenu::kDefaultTooltip, card);
    row->addWidget(m_menu, 0, Qt::AlignVCenter);
    return card;
}

// Called only for an expanded project, after the card. The children shown are also stored in
// m_children, the snapshot showsAlike() compares against.
QWidget* TodayTaskTile::buildSubtasks()
{
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("todaySubtasks"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(24, 0, 0, 4);
    column->setSpacing(0);
    const QList<Item> open = openChildren();
    m_children = open;
    // No open children means all are done or there are none, and the block shows a hint instead of
    // rows. subtaskTitles() recognises this hint by its opening words, so change both texts
    // together.
    if (open.isEmpty()) {
        auto* hint = mutedLabelTodayTaskTile(QStringLiteral("子任务都做完了，可以勾掉这个项目 ✓"), block);
        hint->setContentsMargins(12, 6, 0, 6);
        column->addWidget(hint);
    }
    // Rows are created without a parent; adding them to this layout makes the block their owner.
    for (const Item& child : std::as_const(open))
        column->addWidget(subtaskRow(child));
    return block;
}

// Keeps the order given by childrenOf(), which the position-by-position comparison in showsAlike()
// relies on. If the state is gone the result is empty.
QList<Item> TodayTaskTile::openChildren() const
{
    QList<Item> open;
    if (!m_state)
        return open;
    for (const Item& child : m_state->childrenOf(m_item.id)) {
        if (child.status != ItemStatus::done)
            open.append(child);
    }
    return open;
}

// Answers whether a tile built now from this item and view would look the same, with the direct
// comparisons ahead of the state lookups. A lost state counts as different. The callbacks are not
// compared, so a tile that is kept goes on calling the ones it was built with.
bool TodayTaskTile::showsAlike(const Item& item, const TodayTileView& view) const
{
    // A change of focusRunning counts even when this item is not the target, because the focus
    // entries in its menu depend on it.
    if (!m_state || !sameItem(m_item, item) || view.detailPanel != m_detailPanel || view.expanded != m_expanded ||
        (view.focusItemId && *view.focusItemId == item.id) != m_focusTarget || view.focusRunning != m_focusRunning)
        return false;
    // Must derive the project flag and progress exactly as the constructor does; a different rule
    // would report a difference on every call or hide a real one.
    const bool project = view.project ? *view.project : m_state->hasChildren(item.id);
    if (project != m_project)
        return false;
    std::optional<double> progress;
    if (project)
        progress = view.progress ? *view.progress : m_state->progressOf(item.id);
    if (progress != m_progress)
        return false;
    // The wish tag and the plan's menu entry read the plans; an item outside any plan does not.
    if (item.planLink && view.plansGeneration != m_plansGeneration)
        return false;
    // The timing line and its colour read the day and the clock.
    if (AppState::isBehind(item) != m_behind ||
        TodayTexts::taskMeta(item, AppState::isPastScheduled(item), progress, LogicalDay::today()) != m_metaText)
        return false;
    // Children matter only while their rows are visible. Sizes are compared first so that the
    // indexes below stay in range for both lists. Order counts: A, B against a stored B, A already
    // differs at index 0.
    if (m_project && m_expanded) {
        const QList<Item> open = openChildren();
        if (open.size() != m_children.size())
            return false;
        for (qsizetype i = 0; i < open.size(); ++i) {
            if (!sameItem(open.at(i), m_children.at(i)))
                return false;
        }
    }
    return true;
}

// Builds one child row whose callbacks hold guards and a copy of the child, not the tile. The
// exception is the check, whose connection is bound to the tile and ends with it.
QWidget* TodayTaskTile::subtaskRow(const Item& child)
{
    QPointer<QWidget> screen = m_screen;
    QPointer<AppState> guard = m_state;
    // Fixed when the row is built. It cannot go stale on a tile that is kept, since showsAlike()
    // rejects a changed detailPanel. Without the panel a tap on the row does nothing, and editing
    // goes through the menu.
    const bool wide = m_detailPanel;
    auto* row = new SubtaskRow(
        [screen, guard, child, wide] {
            if (wide && screen && guard)
                openItemDetails(screen, *guard, child);
        },
        nullptr);
    row->setObjectName(QStringLiteral("todaySubtask_") + child.id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* check = new DoneCheck(child.status == ItemStatus::done, row);
    check->setIconSize(20);
    check->setFixedSize(32, 32);
    // Toggles the child directly in the state, unlike the card's own check, which hands the item
    // to onCheckTap.
    connect(check, &DoneCheck::tapped, this, [guard, id = child.id] {
        if (guard)
            (void)guard->toggleDone(id);
    });
    line->addWidget(check);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new ElidedLabel(1, row);
    title->setObjectName(QStringLiteral("subtaskTitle"));
    title->setFont(currentTheme().text.bodyMedium.font());
    title->setFullText(child.title);
    texts->addWidget(title);
    // The deadline is shown in local time, with month and day unpadded: 5 March at 09:30 gives "截止
    // 3/5 09:30". A child without a deadline gets only its title.
    if (child.deadline)
        texts->addWidget(mutedLabelTodayTaskTile(
            QStringLiteral("截止 ") + child.deadline->toLocal().toQDateTime().toString(u"M/d HH:mm"), row));
    line->addLayout(texts, 1);
    QList<ItemAction> actions;
    actions.append({QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit), [screen, guard, child] {
                        if (screen && guard)
                            openItemDetails(screen, *guard, child);
                    }});
    actions.append({QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline),
                    [screen, guard, child] {
                        if (screen && guard)
                            (void)confirmDeleteItem(screen, *guard, child);
                    },
                    true});
    line->addWidget(new ItemActionsMenu(actions, true, ItemActionsMenu::kDefaultTooltip, row));
    return row;
}

// With the detail panel every tap opens the item there. Without it a project asks its owner to
// expand or collapse, and the tile does not change itself; a plain item ignores the tap.
void TodayTaskTile::onCardTapped()
{
    if (m_detailPanel) {
        if (m_screen && m_state)
            openItemDetails(m_screen, *m_state, m_item);
    } else if (m_project && m_actions.onToggleExpanded) {
        m_actions.onToggleExpanded(m_item.id);
    }
}

// Searches the swipe row's content at any depth, so the texts come from the card and never from
// the sub-task block.
QStringList TodayTaskTile::tagTexts() const
{
    QStringList out;
    for (AppTag* tag : m_swipe->content()->findChildren<AppTag*>())
        out.append(tag->label());
    return out;
}

bool TodayTaskTile::titleStruckThrough() const
{
    return m_title->font().strikeOut();
}

// Returns the full titles, not the shortened text on screen. When no child is open it returns the
// hint as its one entry; when the block was not built it returns an empty list. Deadline labels
// match neither test and are skipped.
QStringList TodayTaskTile::subtaskTitles() const
{
    QStringList out;
    if (!m_subtasks)
        return out;
    for (QLabel* label : m_subtasks->findChildren<QLabel*>()) {
        if (auto* title = qobject_cast<ElidedLabel*>(label); title && title->objectName() == u"subtaskTitle")
            out.append(title->fullText());
        else if (label->text().startsWith(QStringLiteral("子任务都做完了")))
            out.append(label->text());
    }
    return out;
}

// A collapsed project or a plain item has no block, hence the null test and the empty list.
QList<DoneCheck*> TodayTaskTile::subtaskChecks() const
{
    return m_subtasks ? m_subtasks->findChildren<DoneCheck*>() : QList<DoneCheck*>();
}

QList<ItemActionsMenu*> TodayTaskTile::subtaskMenus() const
{
    return m_subtasks ? m_subtasks->findChildren<ItemActionsMenu*>() : QList<ItemActionsMenu*>();
}
