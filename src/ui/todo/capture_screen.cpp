/*
 * Lays out the to-do page and keeps its list in step with the central state. The constructor
 * connects filter, state, theme and focus signals; filter choices, theme changes and relevant
 * state changes reach rebuild(), which turns m_filters and m_cards into a CaptureList and gives it
 * to the list view or shows an empty-state page instead. relayout() picks between list and matrix
 * by the page's width and calls rebuild() when the rows were built for the other width class.
 */
#include "capture_screen.h"

#include "app/app_navigator.h"
#include "capture_filter_bar.h"
#include "capture_list_view.h"
#include "items/breakdown_sheet.h"
#include "items/item_search_page.h"
#include "items/quick_add_bar.h"
#include "kit/controls/empty_state.h"
#include "kit/controls/segmented_choice.h"
#include "kit/icons/item_icons.h"
#include "kit/pages/page_area.h"
#include "kit/pages/rebuild_when_shown.h"
#include "kit/paint/skin_background.h"
#include "matrix_body.h"
#include "shared/shared_list_entry_card.h"
#include "shell/home_tabs.h"
#include "shell/tab_title_bar.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Starts at the widget itself and climbs its parents, so the nearest enclosing navigator wins. The
// one behind the app-wide key serves only a widget with no navigator above it, and callers must
// still test the result for null.
AppNavigator* navigatorOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<AppNavigator*>(w))
            return navigator;
    }
    return appNavigatorKey().navigator();
}

} // namespace

// Made on first use and never deleted, so it outlives each screen connected to it, even while the
// program is shutting down.
RequestCounter& CaptureScreen::quickAddFocusRequests()
{
    static auto* const counter = new RequestCounter;
    return *counter;
}

int CaptureScreen::requestQuickAddFocus()
{
    const int former = quickAddFocusRequests().value();
    quickAddFocusRequests().request();
    return former;
}

CaptureScreen::CaptureScreen(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("captureScreen"));
    // Made before anything can call rebuild(), which uses it without a null test.
    m_whenShown = new RebuildWhenShown(this, [this] { rebuild(); });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::capture, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new TabTitleBar(QStringLiteral("待办清单"), content);
    column->addWidget(m_bar);
    // Without a state the widget pointers set below stay null. relayout(), rebuild() and
    // openSearch() return early in that case, and showsMatrix() tests m_matrix for the same
    // reason.
    if (!state) {
        column->addStretch(1);
        return;
    }
    m_search = m_bar->addAction(ItemIcons::icon(ItemIcon::search, currentTheme().scheme.onSurfaceVariant),
                                QStringLiteral("搜索"));
    connect(m_search, &QToolButton::clicked, this, &CaptureScreen::openSearch);

    m_switch = new SegmentedChoice({QStringLiteral("列表"), QStringLiteral("矩阵")}, true, content);
    m_switch->button(0)->setIcon(ItemIcons::icon(ItemIcon::viewList));
    m_switch->button(1)->setIcon(ItemIcons::icon(ItemIcon::gridView));
    m_switch->setContentsMargins(16, 0, 16, 4);
    connect(m_switch, &SegmentedChoice::picked, this, [this](int index) { setView(index == 0 ? View::list : View::matrix); });
    column->addWidget(m_switch);

    auto* barHost = new QWidget(content);
    auto* barRow = new QVBoxLayout(barHost);
    barRow->setContentsMargins(16, 4, 16, 8);
    m_quickAdd = new QuickAddBar(*state, barHost);
    barRow->addWidget(m_quickAdd);
    column->addWidget(barHost);

    auto* body = new QWidget(content);
    m_bodyStack = new QStackedLayout(body);
    m_listPage = new QWidget(body);
    auto* listColumn = new QVBoxLayout(m_listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_sharedListSlot = new QWidget(m_listPage);
    m_sharedListSlot->setObjectName(QStringLiteral("sharedListEntrySlot"));
    auto* slotColumn = new QVBoxLayout(m_sharedListSlot);
    slotColumn->setContentsMargins(16, 0, 16, 6);
    auto* sharedEntry = new SharedListEntryCard(nullptr, m_sharedListSlot);
    slotColumn->addWidget(sharedEntry);
    m_sharedListSlot->setVisible(!sharedEntry->isHidden());
    listColumn->addWidget(m_sharedListSlot);
    m_filterBar = new CaptureFilterBar(m_listPage);
    listColumn->addWidget(m_filterBar);
    auto* listBody = new QWidget(m_listPage);
    m_listStack = new QStackedLayout(listBody);
    CaptureListHost host;
    // The callbacks are moved into the list view, so each one checks this pointer before it
    // touches the screen.
    QPointer<CaptureScreen> self(this);
    host.toggleExpanded = [self](const QString& id) {
        if (!self)
            return;
        // remove() returns true when the id was in the set, which makes this a toggle: the first
        // call for an id finds nothing and inserts it, the second takes it out.
        if (!self->m_filters.expanded.remove(id))
            self->m_filters.expanded.insert(id);
        self->rebuild();
    };
    host.toggleDone = [self] {
        if (!self)
            return;
        self->m_filters.showDone = !self->m_filters.showDone;
        // Closing the done section folds its older part too, so opening it again starts with the
        // older items hidden.
        if (!self->m_filters.showDone)
            self->m_filters.showOlder = false;
        self->rebuild();
    };
    host.toggleOlder = [self] {
        if (!self)
            return;
        self->m_filters.showOlder = !self->m_filters.showOlder;
        self->rebuild();
    };
    // The call copies the item into the coroutine's own parameter; a reference could dangle once
    // the coroutine suspends.
    host.aiBreakdown = [self](const Item& item) {
        if (self)
            (void)self->_aiBreakdown(item);
    };
    host.readFurther = [self] {
        if (self)
            self->readFurther();
    };
    m_list = new CaptureListView(*state, std::move(host), listBody);
    m_listStack->addWidget(m_list);
    m_emptyHost = new QWidget(listBody);
    auto* emptyColumn = new QVBoxLayout(m_emptyHost);
    emptyColumn->setContentsMargins(24, 0, 24, 80);
    m_listStack->addWidget(m_emptyHost);
    listColumn->addWidget(listBody, 1);
    m_bodyStack->addWidget(m_listPage);
    m_matrix = new MatrixBody(*state, body);
    m_bodyStack->addWidget(m_matrix);
    column->addWidget(body, 1);

    // A tag and the plan filter exclude each other: selecting one clears the other in the handlers
    // below, and this choice clears both.
    connect(m_filterBar, &CaptureFilterBar::allChosen, this, [this] {
        m_filters.tag.reset();
        m_filters.planFilter = false;
        rebuild();
    });
    connect(m_filterBar, &CaptureFilterBar::planToggled, this, [this](bool selected) {
        m_filters.planFilter = selected;
        if (selected)
            m_filters.tag.reset();
        rebuild();
    });
    connect(m_filterBar, &CaptureFilterBar::tagToggled, this, [this](const QString& tag, bool selected) {
        if (selected) {
            m_filters.tag = tag;
            m_filters.planFilter = false;
        } else {
            m_filters.tag.reset();
        }
        rebuild();
    });
    connect(state, &AppState::changed, this, &CaptureScreen::onStateChanged);
    // Rows kept between lists take the new theme only when made again.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CaptureScreen::rebuild);
    connect(&quickAddFocusRequests(), &ObservableBase::changed, this, &CaptureScreen::onQuickAddFocusRequest);
    // In this order a visible screen builds its rows once: rebuild() records the width class and
    // relayout() finds it equal. The other way round, a wide window would build them twice.
    rebuild();
    relayout();
}

CaptureScreen::~CaptureScreen() = default;

// Measures the page area the screen belongs to, not the screen itself. A width equal to kWideFrom
// already counts as wide.
bool CaptureScreen::isWide() const
{
    return pageArea(this)->width() >= HomeTabs::kWideFrom;
}

bool CaptureScreen::showsMatrix() const
{
    return m_matrix && !isWide() && m_view == View::matrix;
}

// The choice is kept while the window is wide, where the list shows regardless, and takes effect
// again once the window narrows.
void CaptureScreen::setView(View view)
{
    m_view = view;
    relayout();
}

void CaptureScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CaptureScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    relayout();
}

// Runs on each resize, showing and view change, but only a changed width class leads to a rebuild.
// If rebuild() is put off because the tab is hidden, m_builtWide keeps its old value and the next
// call tries again.
void CaptureScreen::relayout()
{
    if (!m_state)
        return;
    const bool wide = isWide();
    m_bar->setTitle(wide ? QStringLiteral("待办清单") : QStringLiteral("待办"));
    m_switch->setVisible(!wide);
    m_switch->setCurrent(m_view == View::list ? 0 : 1);
    m_quickAdd->parentWidget()->layout()->setContentsMargins(16, 4, 16, 8);
    m_bodyStack->setCurrentWidget(showsMatrix() ? static_cast<QWidget*>(m_matrix) : m_listPage);
    // Rows show their drag handles on wide windows only; a screen made before it was placed in its window
    // built them for a stand-alone width.
    if (wide != m_builtWide)
        rebuild();
}

// m_state must be set here. The integer division drops the seconds: 119,999 ms gives minute 1 and
// 120,000 ms gives minute 2, so two snapshots from the same clock minute are equal if the rest is.
CaptureScreen::Source CaptureScreen::currentSource() const
{
    return {m_state->itemsRevision(), LogicalDay::today(), clockNow().toMSecsSinceEpoch() / 60'000, m_state->wishPlans()};
}

// An empty m_builtFrom equals no snapshot, so until a first build has happened each change goes on
// to rebuild().
void CaptureScreen::onStateChanged()
{
    if (m_state && m_builtFrom == currentSource())
        return;
    rebuild();
}

// Replaces the whole list but keeps m_cards, so a list that was read further stays as long after a
// change. The snapshot and width class are recorded only past the two early returns; a call that
// is put off leaves them describing the rows that exist.
void CaptureScreen::rebuild()
{
    if (!m_state)
        return;
    // A tab not shown catches up on its next showing: an edit elsewhere need not sort every item for it.
    if (!m_whenShown->now())
        return;
    m_builtFrom = currentSource();
    m_builtWide = isWide();
    CaptureList list = CaptureList::build(*m_state, m_filters, m_cards);
    m_filterBar->setVisible(list.showFilterBar());
    // The built list, not m_filters, says whether the plan filter applies. When it does, no tag is
    // shown as selected.
    const std::optional<QString> selectedTag = list.planFilterInForce ? std::nullopt : m_filters.tag;
    m_filterBar->setChips(list.tags, list.planChip, list.planFilterInForce, selectedTag);
    if (list.kind == CaptureListKind::empty) {
        showEmpty(selectedTag.has_value(), selectedTag.value_or(QString()));
        // Empties the list view behind the empty page as well, so the former list's cards are not
        // kept there.
        m_list->setList({});
        return;
    }
    m_listStack->setCurrentWidget(m_list);
    m_list->setList(std::move(list));
}

// Raises the limit by 200, say from 200 to 400, and extends the list in place when its data still
// holds. The comparison leaves out the minute, as its passing alone should not cost the cards
// already made. m_builtFrom keeps its old minute here, so a state change in a later minute still
// rebuilds through onStateChanged().
void CaptureScreen::readFurther()
{
    m_cards += kCardsAtATime;
    // With nothing changed since the list was built, the longer one starts with the cards already made:
    // they stay, and so does a drag over them.
    if (!m_state || !m_builtFrom || !m_builtFrom->sameData(currentSource()) || m_builtWide != isWide() ||
        !m_whenShown->now()) {
        rebuild();
        return;
    }
    m_list->extendList(CaptureList::build(*m_state, m_filters, m_cards));
}

void CaptureScreen::showEmpty(bool tagSelected, const QString& tag)
{
    // deleteLater() rather than delete, because this can run inside the old widget's own action:
    // its button clears the tag and rebuilds, and if the unfiltered list is empty too, control
    // comes back here. Hiding it at once keeps the old and new pages from showing together until
    // the event loop deletes it.
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
    }
    EmptyStateContent content;
    QPointer<CaptureScreen> self(this);
    if (tagSelected) {
        content.icon = ItemIcons::icon(ItemIcon::filterOff);
        content.title = QStringLiteral("「#%1」下没有未完成事项").arg(tag);
        content.actionLabel = QStringLiteral("看全部");
        content.onAction = [self] {
            if (!self)
                return;
            self->m_filters.tag.reset();
            self->rebuild();
        };
    } else {
        content.brandProgress = 0;
        content.title = QStringLiteral("清单还是空的");
        content.subtitle = QStringLiteral("记下来，就不用一直挂在心上");
        content.actionLabel = QStringLiteral("记一件事");
        content.onAction = [self] {
            if (self)
                self->m_quickAdd->focusInput();
        };
    }
    m_empty = new EmptyState(content, m_emptyHost);
    m_emptyHost->layout()->addWidget(m_empty);
    m_listStack->setCurrentWidget(m_emptyHost);
}

// Each screen built with a state is connected to the shared counter, so one request reaches all
// such screens alive at the time.
void CaptureScreen::onQuickAddFocusRequest()
{
    if (m_quickAdd)
        m_quickAdd->focusInput();
}

void CaptureScreen::openSearch()
{
    AppNavigator* navigator = navigatorOf(this);
    if (!navigator || !m_state)
        return;
    navigator->push(new ItemSearchDelegate(*m_state, QStringLiteral("搜索事项…")));
}

QCoro::Task<void> CaptureScreen::_aiBreakdown(Item item)
{
    if (!m_state)
        co_return;
    QPointer<CaptureScreen> self(this);
    // Copied before the item is moved away below, since the callback needs the id afterwards.
    const QString id = item.id;
    // Inserts rather than toggles, so an item that is already open stays open.
    const auto expand = [self, id] {
        if (!self)
            return;
        self->m_filters.expanded.insert(id);
        self->rebuild();
    };
    co_await runAiBreakdown(this, *m_state, std::move(item), expand);
}
