/*
 * Draws one matrix item as a chip with an actions menu and turns mouse input into drags. The
 * constructor works out the due text and the menu from the chip's own copy of the item, so a
 * changed item or a new day needs a new chip. Press, move and release share m_pressed and
 * m_dragging and drive MatrixDrag through start, move and drop. With a detail panel, distance
 * starts a drag and a click opens the details; without one, a long press starts the drag.
 */
#include "matrix_chip.h"

#include "items/item_commands.h"
#include "items/item_detail_controller.h"
#include "items/quadrant_info.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/item_icons.h"
#include "kit/pages/ui_timers.h"
#include "kit/sheets/item_actions_menu.h"
#include "matrix_drag.h"
#include "matrix_drop.h"
#include "state/app_state.h"
#include "state/matrix_model.h"
#include "theme/card_painter.h"
#include "theme/theme_controller.h"
#include "utils/logical_day.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

MatrixChip::MatrixChip(AppState& state, Item item, bool horizontal, MatrixDrag* drag, QWidget* parent)
    : QWidget(parent), m_state(&state), m_item(std::move(item)), m_horizontal(horizontal), m_drag(drag)
{
    setObjectName(QStringLiteral("chip_") + m_item.id);
    setAccessibleName(m_item.title);
    setFixedHeight(kHeight);
    // Only a horizontal chip has a fixed width. The same flag tells isAfter() which axis counts.
    if (horizontal)
        setFixedWidth(kTrayWidth);
    const MatrixChipDue due = MatrixModel::chipDue(m_item, LogicalDay::today());
    m_due = due.text;
    m_dueAlert = due.alert;
    m_overdue = AppState::isOverdue(m_item);

    QPointer<MatrixChip> self(this);
    // Each action carries its own copy of the item and checks that the chip and the state still
    // exist before using them.
    const Item shown = m_item;
    QList<ItemAction> actions;
    if (canOfferDoToday(state, shown)) {
        actions.append({QStringLiteral("今天做"), ItemIcons::icon(ItemIcon::today), [self, shown] {
                            if (self && self->m_state)
                                (void)scheduleItemToday(self, *self->m_state, shown);
                        }});
    }
    actions.append({QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit), [self, shown] {
                        if (self && self->m_state)
                            openItemDetails(self, *self->m_state, shown);
                    }});
    // Offers each cell but the item's own: an item in a cell gets three moves and the way back to
    // the tray, an unsorted one gets four moves and no way back.
    for (Quadrant quadrant : MatrixModel::kCells) {
        if (quadrant == shown.quadrant)
            continue;
        actions.append({QStringLiteral("移到「%1」").arg(QuadrantInfo::shortLabel(quadrant)),
                        ItemIcons::icon(ItemIcon::moveToFolder), [self, shown, quadrant] {
                            if (self && self->m_state)
                                (void)matrixDropItem(self, *self->m_state, shown, quadrant);
                        }});
    }
    if (shown.quadrant != Quadrant::unsorted) {
        actions.append({QStringLiteral("放回未归类"), ItemIcons::icon(ItemIcon::moveToInbox), [self, shown] {
                            if (self && self->m_state)
                                (void)matrixDropItem(self, *self->m_state, shown, Quadrant::unsorted);
                        }});
    }
    actions.append({QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline),
                    [self, shown] {
                        if (self && self->m_state)
                            (void)confirmDeleteItem(self, *self->m_state, shown);
                    },
                    true});
    m_menu = new ItemActionsMenu(actions, true, ItemActionsMenu::kDefaultTooltip, this);
}

// Stops a pending long press, so no timer is left waiting for a chip that is gone.
MatrixChip::~MatrixChip()
{
    cancelLongPress();
}

QStringList MatrixChip::menuLabels() const
{
    QStringList labels;
    for (const ItemAction& action : m_menu->actions())
        labels.append(action.label);
    return labels;
}

// Without a value for the side the former one is kept, so the hover can be switched off without
// choosing a side.
void MatrixChip::setHover(bool hover, std::optional<bool> after)
{
    const bool newAfter = after.value_or(m_after);
    if (hover != m_hover || newAfter != m_after) {
        m_hover = hover;
        m_after = newAfter;
        // The insertion bar lies in the gap around the chip, which its strip paints.
        if (parentWidget())
            parentWidget()->update();
        update();
    }
}

// True past the middle of the chip, along x for a horizontal chip and along y otherwise. Doubling
// the position avoids rounding a half: at 101 px, position 50 gives 100 and is before, 51 gives
// 102 and is after. A chip without a size counts as before.
bool MatrixChip::isAfter(QPoint global) const
{
    if (width() <= 0 || height() <= 0)
        return false;
    const QPoint local = mapFromGlobal(global);
    return m_horizontal ? local.x() * 2 > width() : local.y() * 2 > height();
}

void MatrixChip::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px outline running 10 px round the corners, from the card painter's pictures.
    CardStyle face;
    face.radius = 10.5;
    face.fill = theme.scheme.surface;
    face.outline = m_overdue ? withAlpha(theme.scheme.error, 0.6) : theme.scheme.outlineVariant;
    face.outlineWidth = 1;
    paintCard(p, QRectF(rect()), face);

    const int left = 10;
    // With a 200 px chip and a 32 px menu the text ends at 160 and resizeEvent() puts the menu at
    // 162. The two offsets, 8 and 6, belong together: change one alone and the text may run under
    // the menu.
    const int right = width() - m_menu->sizeHint().width() - 8;
    const int textWidth = std::max(10, right - left);
    const QFont titleFont = theme.text.bodyMedium.font();
    const QFontMetrics titleMetrics(titleFont);
    const QFont dueFont = theme.text.bodySmall.font();
    const QFontMetrics dueMetrics(dueFont);
    // Title and due line are centred as one block; without a due text the title is centred alone.
    const int total = titleMetrics.height() + (m_due.isEmpty() ? 0 : dueMetrics.height());
    int y = (height() - total) / 2;
    p.setFont(titleFont);
    p.setPen(m_overdue ? theme.scheme.error : theme.scheme.onSurface);
    p.drawText(QRect(left, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               elidedLine(titleMetrics, m_item.title, textWidth));
    y += titleMetrics.height();
    if (!m_due.isEmpty()) {
        p.setFont(dueFont);
        // The due line follows its own alert flag, while m_overdue colours the title and the
        // outline.
        p.setPen(m_dueAlert ? theme.scheme.error : theme.scheme.onSurfaceVariant);
        p.drawText(QRect(left, y, textWidth, dueMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   dueMetrics.elidedText(m_due, Qt::ElideRight, textWidth));
    }
}

// The menu is in no layout, so it is put at the right edge by hand on each resize.
void MatrixChip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_menu->move(width() - m_menu->sizeHint().width() - 6, (height() - m_menu->sizeHint().height()) / 2);
}

void MatrixChip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressGlobal = event->globalPosition().toPoint();
    m_lastGlobal = m_pressGlobal;
    // Only without a detail panel does a press start the timer. The drag then begins at
    // m_lastGlobal, which mouseMoveEvent() keeps current during the wait, not at the point first
    // pressed.
    if (!useDetailPanel(this)) {
        QPointer<MatrixChip> self(this);
        m_longPressTimer = UiTimers::current().start(kLongPressMs, [self] {
            if (!self || !self->m_pressed || !self->m_drag)
                return;
            // The timer has fired, so its id is dropped and a later cancelLongPress() leaves it
            // alone.
            self->m_longPressTimer = 0;
            self->m_dragging = true;
            self->m_drag->start(self, self->m_lastGlobal);
        });
    }
    event->accept();
}

void MatrixChip::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_lastGlobal = event->globalPosition().toPoint();
    if (m_dragging) {
        if (m_drag)
            m_drag->move(m_lastGlobal);
        return;
    }
    // The distance is the sum of both axes: with a start distance of 10, moving 6 px right and 4
    // px down begins the drag. Smaller moves still count as a click on release.
    if (useDetailPanel(this) && m_drag &&
        (m_lastGlobal - m_pressGlobal).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        m_drag->start(this, m_lastGlobal);
    }
}

void MatrixChip::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    // The flags are cleared before the drop, and no member is read after it: a drop can change the
    // central state, upon which MatrixBody fills its containers anew.
    m_pressed = false;
    cancelLongPress();
    if (m_dragging) {
        m_dragging = false;
        if (m_drag)
            m_drag->drop(event->globalPosition().toPoint());
        return;
    }
    // Letting go outside the chip opens nothing.
    if (useDetailPanel(this) && m_state && rect().contains(event->position().toPoint()))
        openItemDetails(this, *m_state, m_item);
}

// Zero stands for no waiting timer, so a repeated call does nothing, as when the destructor
// follows a release.
void MatrixChip::cancelLongPress()
{
    if (m_longPressTimer) {
        UiTimers::current().cancel(m_longPressTimer);
        m_longPressTimer = 0;
    }
}
