/*
 * Builds and keeps up a scrolling column of item cards and section headers, with m_entryWidgets[i]
 * showing m_list.entries[i] for the made front part of the list. A list enters through setList,
 * which reuses the widgets that still look right, or through extendList, which only lengthens the
 * description. Scrolling, or the growAsRead callback, queues makeAhead, which makes a slice per
 * tick and asks the host for more entries when the described ones run short. Row controls reach
 * AppState, the host or the item dialogs through callbacks built in makeNode. Drags go through the
 * one shared m_reorder, whose targets are looked up afresh, so entries made during a drag can join
 * it.
 */
#include "capture_list_view.h"

#include "capture_item_row.h"
#include "card_column.h"
#include "items/item_commands.h"
#include "items/item_detail_controller.h"
#include "items/item_editor_sheet.h"
#include "kit/controls/app_card.h"
#include "kit/controls/section_header.h"
#include "kit/icons/item_icons.h"
#include "kit/pages/grow_as_read.h"
#include "kit/pages/haptics.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "todo/reorder_drag.h"
#include "todo/swipe_reveal.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The done header and the older header: the shared section header with an expand icon; a click toggles.
class SectionToggle final : public QWidget {
public:
    // Colours and icon are taken from the theme once, here. A theme change reaches a header only
    // by replacing it, which setList does because it keeps no widget across theme generations.
    SectionToggle(const QString& title, bool open, bool muted, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 4, 0);
        m_header = new SectionHeader(title, this);
        if (muted)
            m_header->setColor(currentTheme().scheme.onSurfaceVariant);
        row->addWidget(m_header, 1);
        auto* icon = new QLabel(this);
        icon->setPixmap(ItemIcons::icon(open ? ItemIcon::expandLess : ItemIcon::expandMore,
                                        currentTheme().scheme.onSurfaceVariant)
                            .pixmap(20, 20));
        row->addWidget(icon);
    }
    QString title() const { return m_header->title(); }
    void click()
    {
        if (m_onTap)
            m_onTap();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the header, so a press can be taken back by moving off
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            click();
    }

private:
    SectionHeader* m_header;
    std::function<void()> m_onTap;
};

} // namespace

CaptureListView::CaptureListView(AppState& state, CaptureListHost host, QWidget* parent)
    : QScrollArea(parent), m_state(&state), m_host(std::move(host)), m_reorder(new ReorderDrag(this))
{
    setObjectName(QStringLiteral("captureList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_column = new CardColumn;
    m_column->setAutoFillBackground(false);
    m_content = m_column;
    setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget turned it on
    // Only counts the change. The made rows stay as they are until the next setList, where the
    // differing count makes it rebuild all of them.
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] { ++m_themeGeneration; });
    // Ticks only while a drag rests at an edge: autoScroll starts it, and edgeScrollStep or the
    // end of the drag stops it.
    m_edgeScroll = new QTimer(this);
    m_edgeScroll->setInterval(16);
    connect(m_edgeScroll, &QTimer::timeout, this, &CaptureListView::edgeScrollStep);
    // Any move of the reader's makes the cards a few screens ahead of where it goes, a slice at a time.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { makeAheadLater(); });
    growAsRead(this, Qt::Vertical, 400, [this] {
        // False means nothing is left to do: every described entry has its widget, and either none
        // are held back or the host cannot deliver them.
        if (m_entryWidgets.size() >= m_list.entries.size() && (m_list.held == 0 || !m_host.readFurther))
            return false;
        makeAheadLater();
        return true;
    });
}

CaptureListView::~CaptureListView() = default;

CaptureListView::Look CaptureListView::currentLook() const
{
    // The clock is read once, so minute and moment belong to the same instant. The minute is a
    // whole count: 12:00:59 and 12:01:00 fall into different minutes though a second apart.
    const DateTime now = clockNow();
    return {m_themeGeneration, useDetailPanel(this), LogicalDay::today(), now.toMSecsSinceEpoch() / 60'000, now};
}

void CaptureListView::setList(CaptureList list)
{
    // As many entries as before stay made, so a rebuild never jumps the scroll position.
    const int keep = std::min(int(list.entries.size()), std::max(firstBatch(), int(m_entryWidgets.size())));
    // An entry shown alike keeps its widget, so a change costs the rows it changed. A row that shows a plan's
    // name is kept only within the same minute, one with a deadline only while that has not passed.
    const Look look = currentLook();
    // With another theme, width class or day, madeAt stays empty, so no old widget is found below
    // and the whole kept range is made anew.
    const bool sameLook = look.theme == m_look.theme && look.wide == m_look.wide && look.day == m_look.day;
    const bool sameMinute = sameLook && look.minute == m_look.minute;
    QHash<QString, int> madeAt;
    if (sameLook) {
        for (int i = 0; i < m_entryWidgets.size(); ++i)
            madeAt.insert(m_list.entries.at(i).key(), i);
    }
    // Slots are filled first with reusable widgets; a null left in a slot marks an entry that
    // still has to be made.
    QList<QWidget*> widgets(keep, nullptr);
    for (int i = 0; i < keep; ++i) {
        const CaptureEntry& entry = list.entries.at(i);
        const auto found = madeAt.constFind(entry.key());
        if (found == madeAt.cend())
            continue;
        // Old entry and old widget share an index, so m_list must still be the previous list here;
        // it is replaced only after matching and clean-up.
        const CaptureEntry& before = m_list.entries.at(*found);
        // Headers need only look alike. A card must also pass the clock test once the minute has
        // turned: from 12:01:05 to 12:01:50 it is skipped, from 12:00:59 to 12:01:00
        // readsClockAlike decides. Taking the widget leaves null behind, so the clean-up below
        // spares it, and a second entry with the same key would get a new widget rather than share
        // this one.
        if (before.showsAlike(entry) &&
            (sameMinute || entry.kind != CaptureEntryKind::card || entry.node.readsClockAlike(m_look.moment, look.moment)))
            widgets[i] = std::exchange(m_entryWidgets[*found], nullptr);
    }
    // A drag goes on over the new list while the card it holds (or the card around the sub-item it holds) is
    // kept: a change elsewhere, or the minute turning, never drops what the pointer holds.
    if (m_reorder->isActive()) {
        // The dragged widget is a card for a top item but a nested holder for a sub-item, hence
        // the ancestor test. This runs before the leftover widgets are discarded, so the drag is
        // cancelled while its widget still exists.
        const auto holds = [this](QWidget* widget) {
            return widget && (widget == m_reorder->dragged() || widget->isAncestorOf(m_reorder->dragged()));
        };
        if (std::none_of(widgets.cbegin(), widgets.cend(), holds))
            m_reorder->cancel();
    }
    for (QWidget* widget : std::as_const(m_entryWidgets)) {
        if (!widget)
            continue;
        // Hidden at once so it does not show beside its replacement, but deleted only from the
        // event loop: a rebuild can then be set off by a row's own handler without destroying that
        // row while it runs.
        widget->hide();
        widget->deleteLater();
    }
    m_entryWidgets.clear();
    m_list = std::move(list);
    m_look = look;
    // The kept widgets are put in the new order, the others made in their places.
    for (int i = 0; i < keep; ++i) {
        QWidget* widget = widgets.at(i);
        if (!widget) {
            widget = makeEntry(m_list.entries.at(i));
            ++m_entriesMade;
        }
        m_entryWidgets.append(widget);
    }
    m_column->setEntries(m_entryWidgets);
    for (QWidget* widget : std::as_const(m_entryWidgets))
        widget->show();
    // Kept cards change places without a change of their own: the whole picture is painted again, never
    // pieced together from what was there.
    m_content->update();
}

void CaptureListView::extendList(CaptureList list)
{
    // Fewer entries than widgets would break the index pairing, so this case takes the full
    // rebuild. Otherwise only the description is swapped, and the new entries get widgets later
    // through appendEntries.
    if (list.entries.size() < m_entryWidgets.size()) {
        setList(std::move(list));
        return;
    }
    m_list = std::move(list);
}

void CaptureListView::readAheadLater()
{
    // With 200 entries described and 120 made, 80 are left and the request is queued; with 119
    // made, 81 are left and it is not. The flag keeps it to one pending request.
    if (m_readAheadQueued || m_list.held == 0 || !m_host.readFurther ||
        m_list.entries.size() - m_entryWidgets.size() > kDescribedAhead)
        return;
    m_readAheadQueued = true;
    // A timer, not a queued call: the frame the scroll asked for is painted first.
    QTimer::singleShot(0, this, [this] {
        m_readAheadQueued = false;
        // Checked again because the list may have been replaced or extended between queuing and
        // this tick.
        if (m_list.held > 0 && m_host.readFurther && m_list.entries.size() - m_entryWidgets.size() <= kDescribedAhead)
            m_host.readFurther();
    });
}

bool CaptureListView::wantsMoreMade() const
{
    if (!isVisible())
        return false;
    const QScrollBar* bar = verticalScrollBar();
    // The slider position can run ahead of the value, so the further of the two counts as where
    // the reader is.
    const int shownBottom = std::max(bar->value(), bar->sliderPosition()) + viewport()->height();
    // With a viewport 600 high scrolled to 1000, the shown part ends at 1600, and cards are made
    // until they reach 2800.
    return m_column->entriesBottom() < shownBottom + kScreensAhead * viewport()->height();
}

void CaptureListView::makeAheadLater()
{
    // Many scroll steps in one pass of the event loop collapse into a single queued slice.
    if (m_makeQueued)
        return;
    m_makeQueued = true;
    // A timer, not a queued call: the frame the scroll asked for is painted before each slice.
    QTimer::singleShot(0, this, [this] {
        m_makeQueued = false;
        makeAhead();
    });
}

void CaptureListView::makeAhead()
{
    // This ends the chain of ticks: once the cards reach far enough, or the view is hidden,
    // nothing is queued again until the next scroll or growAsRead call.
    if (!wantsMoreMade())
        return;
    if (m_entryWidgets.size() >= m_list.entries.size()) {
        // Read to the end of the cards described: the next ones are described first, on a tick of their own.
        if (m_list.held > 0 && m_host.readFurther) {
            m_host.readFurther();
            makeAheadLater();
        }
        return;
    }
    // Each slice queues the next tick itself, and the distance is measured anew there, after the
    // column has grown. Asking for further entries comes after the slice, so the count of unmade
    // ones is current.
    appendEntries(kSlice);
    readAheadLater();
    makeAheadLater();
}

int CaptureListView::firstBatch() const
{
    // A window 800 high gives 800 / 56 + 1 = 15 entries, the extra one for a card cut off at the
    // bottom. 2400 gives 43, held to 40, and a height of 0 still gives 1.
    return std::clamp(window()->height() / kMinEntryHeight + 1, 1, kBatch);
}

void CaptureListView::appendEntries(int count)
{
    // Stops at the end of the described list, so a count larger than what is left is harmless.
    // Widgets are appended in entry order, which keeps the index pairing.
    const int end = std::min(int(m_list.entries.size()), int(m_entryWidgets.size()) + count);
    for (int i = int(m_entryWidgets.size()); i < end; ++i) {
        QWidget* widget = makeEntry(m_list.entries.at(i));
        ++m_entriesMade;
        m_column->append(widget);
        widget->show();
        m_entryWidgets.append(widget);
    }
}

QWidget* CaptureListView::makeEntry(const CaptureEntry& entry)
{
    if (entry.kind != CaptureEntryKind::card)
        return makeHeader(entry);
    auto* face = new AppCard;
    auto* faceColumn = new QVBoxLayout(face);
    faceColumn->setContentsMargins(0, 0, 0, 0);
    auto* card = new SwipeReveal(face, m_content);
    // cardFor finds a card by this name, so the prefix must stay the same in both places.
    card->setObjectName(QStringLiteral("dis_") + entry.node.item.id);
    // Only the open cards, which come first: an open card cannot land among the done ones, so the bar never
    // shows there either.
    const auto topEntries = [this] { return m_entryWidgets.mid(0, m_list.openIds.size()); };
    // The card is passed twice: as the target of the top row's swipes and as the widget a drag of
    // that row moves, so the whole card travels with its children.
    faceColumn->addWidget(makeNode(entry.node, face, card, card, topEntries, m_content));
    // Copied, because the entry belongs to m_list and is gone after the next setList, while a kept
    // card and its handlers live on.
    const Item item = entry.node.item;
    QPointer<CaptureListView> self(this);
    connect(card, &SwipeReveal::swiped, this, [self, item](SwipeReveal::Direction direction) {
        if (!self || !self->m_state)
            return;
        // A swipe from start to end toggles done at once; the other direction only opens the
        // delete confirmation.
        if (direction == SwipeReveal::Direction::startToEnd) {
            Haptics::mediumImpact();
            (void)self->m_state->toggleDone(item.id);
        } else {
            (void)confirmDeleteItem(self, *self->m_state, item);
        }
    });
    return card;
}

QWidget* CaptureListView::makeNode(const CaptureNode& node, QWidget* parent, SwipeReveal* card, QWidget* dragEntry,
                                   const std::function<QList<QWidget*>()>& siblings, QWidget* siblingContainer)
{
    // Each node gets a holder around its row and its children, so dragging a sub-item moves its
    // whole subtree. The holder's name carries the item id, which the drop handler and
    // childEntries below rely on.
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("node_") + node.item.id);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    AppState& state = *m_state;
    // Callbacks hold the view weakly and the item or its id by value, so they depend neither on
    // the view's life nor on the node passed in.
    QPointer<CaptureListView> self(this);
    const Item item = node.item;
    CaptureRowCallbacks callbacks;
    if (node.hasChildren) {
        callbacks.onToggleExpand = [self, id = item.id] {
            if (self && self->m_host.toggleExpanded)
                self->m_host.toggleExpanded(id);
        };
    }
    callbacks.onToggleDone = [self, id = item.id] {
        if (self && self->m_state)
            (void)self->m_state->toggleDone(id);
    };
    callbacks.onOpen = [self, item] {
        if (self && self->m_state)
            openItemDetails(self, *self->m_state, item);
    };
    callbacks.onAddChild = [self, id = item.id] {
        if (self && self->m_state)
            (void)showItemEditor(self, *self->m_state, std::nullopt, id);
    };
    callbacks.onAiBreakdown = [self, item] {
        if (self && self->m_host.aiBreakdown)
            self->m_host.aiBreakdown(item);
    };
    callbacks.onDelete = [self, item] {
        if (self && self->m_state)
            (void)confirmDeleteItem(self, *self->m_state, item);
    };
    callbacks.onMoveUp = [self, id = item.id] {
        if (self && self->m_state)
            (void)self->m_state->moveItem(id, -1);
    };
    callbacks.onMoveDown = [self, id = item.id] {
        if (self && self->m_state)
            (void)self->m_state->moveItem(id, 1);
    };
    if (canOfferDoToday(state, item)) {
        callbacks.onDoToday = [self, item] {
            if (self && self->m_state)
                (void)scheduleItemToday(self, *self->m_state, item);
        };
    }
    // Without a reorder index onDrag stays empty, and the row cannot be dragged.
    if (node.reorderIndex) {
        const bool top = node.depth == 0;
        // A top node is dragged as its card, a child as its own holder. Both pointers are weak,
        // and a start after either widget is gone does nothing.
        QPointer<QWidget> entry(dragEntry ? dragEntry : holder);
        QPointer<QWidget> container(siblingContainer);
        callbacks.onDrag = [self, entry, container, siblings, top, parentId = item.parentId](RowDragPhase phase,
                                                                                           QPoint global) {
            if (!self)
                return;
            ReorderDrag* drag = self->m_reorder;
            if (phase == RowDragPhase::start) {
                if (!entry || !container)
                    return;
                ReorderDrag::Finished finished;
                // Top items finish in onTopReorder, which maps positions through openIds; children
                // have no such list, so their id is read back from the widget at the dropped
                // position.
                if (top) {
                    finished = [self](int from, int to) {
                        if (self)
                            self->onTopReorder(from, to);
                    };
                } else {
                    // Children are reordered within their parent, as reported; the state clamps.
                    finished = [self, container, siblings](int from, int to) {
                        if (!self || !self->m_state || from == to)
                            return;
                        const QList<QWidget*> nodes = siblings();
                        // Drops the five characters of "node_" to get the id. An index outside the
                        // list gives a null widget and so an empty id, and nothing is reordered.
                        const QString id = nodes.value(from) ? nodes.value(from)->objectName().mid(5) : QString();
                        if (id.isEmpty())
                            return;
                        Haptics::selectionClick();
                        (void)self->m_state->reorderItem(id, to);
                    };
                }
                drag->start(container, siblings, entry, finished, global);
            } else if (phase == RowDragPhase::move) {
                // Scrolls first, so the drop place is worked out against where the cards stand
                // after the step.
                self->autoScroll(global);
                drag->move(global);
            } else {
                // Stopped before finishing, so no later tick scrolls the list for a drag that is
                // over.
                self->m_edgeScroll->stop();
                drag->finish(global);
            }
        };
    }
    // Takes the callbacks by move, so every one of them has to be set before this line.
    auto* row = new CaptureItemRow(state, node, std::move(callbacks), holder);
    if (node.depth == 0)
        row->setSwipeTarget(card);
    column->addWidget(row);

    // Children of a closed node get no widgets at all, so rowFor returns null for them until the
    // node is opened and the card rebuilt.
    if (node.expanded && !node.children.isEmpty()) {
        auto* children = new QWidget(holder);
        children->setObjectName(QStringLiteral("children"));
        auto* childColumn = new QVBoxLayout(children);
        // Indents add up through the nesting: a child sits 12 in, a grandchild 24.
        childColumn->setContentsMargins(12, 0, 0, 0);
        childColumn->setSpacing(0);
        QPointer<QWidget> childHost(children);
        const auto childEntries = [childHost] {
            QList<QWidget*> out;
            if (!childHost)
                return out;
            // Direct children only, otherwise grandchildren would count as places to drop among.
            // They come in the order they were created, which the loop below makes the shown
            // order.
            for (QWidget* w : childHost->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (w->objectName().startsWith(QStringLiteral("node_")))
                    out.append(w);
            }
            return out;
        };
        for (const CaptureNode& child : node.children) {
            // Without a card the child row gets no swipe target, and without a drag entry its own
            // holder is what moves, within this children widget only.
            QWidget* childNode = makeNode(child, children, nullptr, nullptr, childEntries, children);
            childColumn->addWidget(childNode);
        }
        column->addWidget(children);
    }
    return holder;
}

QWidget* CaptureListView::makeHeader(const CaptureEntry& entry)
{
    QPointer<CaptureListView> self(this);
    // Cards were handled in makeEntry, so what is not the done header here is treated as the older
    // one.
    if (entry.kind == CaptureEntryKind::doneHeader) {
        auto* header = new SectionToggle(QStringLiteral("已完成 · %1").arg(entry.count), false, false,
                                         [self] {
                                             if (self && self->m_host.toggleDone)
                                                 self->m_host.toggleDone();
                                         },
                                         m_content);
        header->setObjectName(QStringLiteral("cap_done_header"));
        return header;
    }
    auto* header = new SectionToggle(QStringLiteral("更早完成 · %1 件（%2 天以前）").arg(entry.count).arg(CaptureList::kOlderDays),
                                     false, true,
                                     [self] {
                                         if (self && self->m_host.toggleOlder)
                                             self->m_host.toggleOlder();
                                     },
                                     m_content);
    header->setObjectName(QStringLiteral("cap_older_header"));
    return header;
}

void CaptureListView::onTopReorder(int from, int to)
{
    // The position reported by the drag indexes openIds, which lines up with the first entries
    // because open cards come first.
    if (!m_state || from < 0 || from >= m_list.openIds.size())
        return;
    // Clamped before the comparison, so a drop beyond the open cards that ends where it began
    // gives no haptic click and no change.
    to = m_list.clampedOpenTarget(to);
    if (from == to)
        return;
    Haptics::selectionClick();
    (void)m_state->reorderItem(m_list.openIds.at(from), to);
}

int CaptureListView::edgeStep(QPoint global) const
{
    constexpr int zone = 32;
    // With a viewport 600 high, y = 20 gives -(8 + 12) = -20 and y = 590 gives 8 + 22 = 30.
    // Outside the viewport the depth is capped at 40, so a step is never more than 48; from 32 to
    // 568 it is 0.
    const int y = viewport()->mapFromGlobal(global).y();
    // Faster the deeper into the edge (or past it) the pointer is.
    if (y < zone)
        return -(8 + std::min(zone - y, zone + 8));
    const int below = y - (viewport()->height() - zone);
    if (below > 0)
        return 8 + std::min(below, zone + 8);
    return 0;
}

void CaptureListView::autoScroll(QPoint global)
{
    // Remembered for the timer steps, which have no pointer event to take a position from.
    m_dragPoint = global;
    if (edgeStep(global) == 0) {
        m_edgeScroll->stop();
        return;
    }
    // The first step runs before the timer is active, so it leaves moving the drag to onDrag,
    // which does so right after; on timer ticks edgeScrollStep moves it itself.
    edgeScrollStep();
    // A pointer held still at the edge sends no more moves: the timer keeps the list going under it.
    if (!m_edgeScroll->isActive())
        m_edgeScroll->start();
}

void CaptureListView::edgeScrollStep()
{
    // A drag can end without a finish, as when setList cancels it; the step is then 0 and the
    // timer stops itself.
    const int step = m_reorder->isActive() ? edgeStep(m_dragPoint) : 0;
    if (step == 0) {
        m_edgeScroll->stop();
        return;
    }
    // setSliderPosition triggers the scroll bar's action signal, which setValue does not, and that
    // signal is what queues makeAheadLater. At either end of the range the bar clamps the
    // position.
    QScrollBar* bar = verticalScrollBar();
    // Through the slider position, so a drag held at the bottom edge reaches the rows not made yet.
    bar->setSliderPosition(bar->value() + step);
    // The cards moved under the pointer: the drop place follows them.
    if (m_edgeScroll->isActive())
        m_reorder->move(m_dragPoint);
}

QList<CaptureItemRow*> CaptureListView::rows() const
{
    // Rows come in entry order, each top row followed by its open descendants; headers add none.
    // Entries not made yet are absent, so rowFor can return null for an item that is in the list.
    QList<CaptureItemRow*> out;
    for (QWidget* entry : m_entryWidgets) {
        for (CaptureItemRow* row : entry->findChildren<CaptureItemRow*>())
            out.append(row);
    }
    return out;
}

CaptureItemRow* CaptureListView::rowFor(const QString& id) const
{
    for (CaptureItemRow* row : rows()) {
        if (row->item().id == id)
            return row;
    }
    return nullptr;
}

SwipeReveal* CaptureListView::cardFor(const QString& id) const
{
    // Looks at top-level entries only: a sub-item has no card of its own and gives null.
    for (QWidget* entry : m_entryWidgets) {
        if (entry->objectName() == QStringLiteral("dis_") + id)
            return qobject_cast<SwipeReveal*>(entry);
    }
    return nullptr;
}

QWidget* CaptureListView::doneHeader() const
{
    for (QWidget* entry : m_entryWidgets) {
        if (entry->objectName() == QStringLiteral("cap_done_header"))
            return entry;
    }
    return nullptr;
}

QWidget* CaptureListView::olderHeader() const
{
    for (QWidget* entry : m_entryWidgets) {
        if (entry->objectName() == QStringLiteral("cap_older_header"))
            return entry;
    }
    return nullptr;
}
