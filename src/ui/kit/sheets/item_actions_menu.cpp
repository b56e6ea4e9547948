/*
 * Draws a three-dot trigger button and the popup list it opens, both painted by hand in the
 * theme's colours. A click copies the current entries into a new popup, so replacing the button's
 * entries later does not change a popup that is already open. The popup sizes itself from its
 * labels, places itself next to the button and tracks one highlighted row, which mouse and
 * keyboard share. A release on a row or a confirming key goes through choose(), which closes the
 * popup before it runs the entry.
 */
#include "item_actions_menu.h"

#include "kit/icons/item_icons.h"
#include "kit/paint/paint_kit.h"
#include "theme/theme_controller.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int kCompactIcon = 16;
constexpr int kCompactPadding = 4;
constexpr int kNormalIcon = 20;
constexpr int kNormalButton = 40;
constexpr int kPopupPadding = 4;
constexpr int kRowIcon = 20;
constexpr int kRowInset = 16;

QColor outlineColor()
{
    const ColorScheme& s = currentTheme().scheme;
    return s.outline.isValid() ? s.outline : s.onSurface;
}

} // namespace

ItemActionsMenu::ItemActionsMenu(QList<ItemAction> actions, bool compact, const QString& tooltip, QWidget* parent)
    : QToolButton(parent), m_actions(std::move(actions)), m_compact(compact)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (compact)
        setStyleSheet(QStringLiteral("QToolButton { padding: 0px; }"));
    connect(this, &QToolButton::clicked, this, [this] { openPopup(); });
}

ItemActionsPopup* ItemActionsMenu::openPopup()
{
    // Only one popup is open per button. The closed one deletes itself, and m_popup moves on to
    // the new one at once.
    if (m_popup)
        m_popup->close();
    m_popup = new ItemActionsPopup(m_actions, this);
    m_popup->show();
    // The popup needs the focus for its arrow, confirm and Esc keys to arrive.
    m_popup->setFocus(Qt::PopupFocusReason);
    return m_popup;
}

QSize ItemActionsMenu::sizeHint() const
{
    // Compact: 16 + 2 * 4 = 24 px square, against 40 px for the normal form.
    if (m_compact)
        return {kCompactIcon + 2 * kCompactPadding, kCompactIcon + 2 * kCompactPadding};
    return {kNormalButton, kNormalButton};
}

void ItemActionsMenu::paintEvent(QPaintEvent* event)
{
    // The compact form skips the style's own drawing and paints just a hover circle and the dots.
    if (!m_compact)
        QToolButton::paintEvent(event);
    QPainter p(this);
    const ColorScheme& s = currentTheme().scheme;
    if (m_compact && (underMouse() || isDown())) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.onSurface, 0.08));
        p.drawEllipse(QRectF(rect()));
    }
    const int size = m_compact ? kCompactIcon : kNormalIcon;
    const QRectF box((width() - size) / 2.0, (height() - size) / 2.0, size, size);
    ItemIcons::paint(p, ItemIcon::moreVert, box, m_compact ? outlineColor() : s.onSurfaceVariant);
}

ItemActionsPopup::ItemActionsPopup(QList<ItemAction> actions, QWidget* anchor)
    : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint), m_actions(std::move(actions))
{
    // Closing is enough to free the popup, so nobody may keep a plain pointer to it past that; the
    // button holds a QPointer for this reason.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without tracking, Qt reports mouse moves only while a button is held, and the hover
    // highlight would not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("更多操作"));
    // The size has to be set first, because placeBelow() works with width() and height().
    resize(sizeHint());
    placeBelow(anchor);
}

QColor ItemActionsPopup::colorAt(int index) const
{
    const ColorScheme& s = currentTheme().scheme;
    // An index outside the list gives an invalid colour instead of reading past the end.
    if (index < 0 || index >= count())
        return {};
    return m_actions.at(index).destructive ? s.error : s.onSurface;
}

QRect ItemActionsPopup::rowRect(int index) const
{
    // Painting and hit testing both use this rectangle, so they cannot drift apart. Row 0 starts
    // at y 4 and row 1 at 4 + 48 = 52.
    return QRect(kPopupPadding, kPopupPadding + index * kRowHeight, width() - 2 * kPopupPadding, kRowHeight);
}

QSize ItemActionsPopup::sizeHint() const
{
    const QFontMetrics fm(currentTheme().text.bodyLarge.font());
    int widest = 0;
    for (const ItemAction& action : m_actions)
        widest = std::max(widest, fm.horizontalAdvance(action.label));
    // The text starts after the padding, the inset, the icon and its gap, and ends an inset before the row's
    // last pixel.
    const int width =
        std::max(160, kPopupPadding + kRowInset + kRowIcon + 16 + widest + kRowInset + 1 + 2 * kPopupPadding);
    // The fixed parts add up to 81 px, so a widest label of 100 px gives a popup of 181. At the
    // 320 limit 243 px are left for the text, and paintEvent() elides longer labels. Three entries
    // are 3 * 48 + 8 = 152 px high.
    return {std::min(width, 320), int(m_actions.size()) * kRowHeight + 2 * kPopupPadding};
}

void ItemActionsPopup::placeBelow(QWidget* anchor)
{
    // The popup hangs from the button's bottom edge with the right edges aligned: a popup 181 wide
    // under a button 24 wide starts 157 px left of the button.
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() - width(), anchor->height()));
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // With too little room below, the popup flips so that its bottom meets the button's top.
        if (at.y() + height() > area.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
        // The inner max keeps the upper bound from dropping below the lower one when the popup is
        // wider than the screen area; std::clamp is undefined for such a range.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        // The top edge is checked last and wins, so a popup too tall for the space still shows its
        // first entries.
        at.setY(std::max(at.y(), area.top()));
    }
    move(at);
}

void ItemActionsPopup::choose(int index)
{
    if (index < 0 || index >= count())
        return;
    // The entry may rebuild or remove the row that owns this popup: copy it and let go of everything first.
    const std::function<void()> onTap = m_actions.at(index).onTap;
    close();
    if (onTap)
        onTap();
}

int ItemActionsPopup::rowAt(const QPoint& pos) const
{
    for (int i = 0; i < count(); ++i) {
        if (rowRect(i).contains(pos))
            return i;
    }
    // The padding around the rows belongs to no row.
    return -1;
}

void ItemActionsPopup::paintEvent(QPaintEvent*)
{
    const AppThemeData& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), t.controls.menuBackground);
    p.setPen(QPen(t.scheme.outlineVariant, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1 px pen on the pixels, which keeps the antialiased border
    // sharp and inside the widget.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(t.text.bodyLarge.font());
    for (int i = 0; i < count(); ++i) {
        const QRect row = rowRect(i);
        if (i == m_hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(t.scheme.onSurface, 0.08));
            p.drawRoundedRect(QRectF(row), 6, 6);
        }
        const QColor color = colorAt(i);
        const ItemAction& action = m_actions.at(i);
        const QRectF iconBox(row.left() + kRowInset, row.center().y() - kRowIcon / 2.0 + 0.5, kRowIcon, kRowIcon);
        paintTintedIcon(p, action.icon, iconBox, color);
        p.setPen(color);
        const QRect textRect(int(iconBox.right()) + 16, row.top(), row.right() - int(iconBox.right()) - 16 - kRowInset,
                             row.height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(action.label, Qt::ElideRight, textRect.width()));
    }
}

void ItemActionsPopup::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    // Repaint only when the pointer crosses into another row, not on every move.
    if (row != m_hovered) {
        m_hovered = row;
        update();
    }
}

void ItemActionsPopup::leaveEvent(QEvent*)
{
    // This also drops a row picked with the arrow keys, since both share m_hovered.
    m_hovered = -1;
    update();
}

void ItemActionsPopup::mouseReleaseEvent(QMouseEvent* event)
{
    // A Qt::Popup window also receives mouse events from outside its bounds, so a release out
    // there counts as dismissing it.
    if (!rect().contains(event->position().toPoint())) {
        close();
        return;
    }
    // The row under the release decides, not the one that was pressed. A release on the padding
    // leaves the popup open.
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        choose(row);
}

bool ItemActionsPopup::event(QEvent* event)
{
    // The popup's keys are its own: a shortcut of the screen beneath (the shell's Esc closes the detail
    // panel) would otherwise take them first and leave the popup open over a changed screen.
    if (event->type() == QEvent::ShortcutOverride) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Accepting the override makes Qt deliver the key as an ordinary key press, which
            // keyPressEvent() then handles.
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QFrame::event(event);
}

void ItemActionsPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        // Starting with no highlight, (-1 + 1) picks row 0, and the last row wraps to the first:
        // with three entries, (2 + 1) % 3 = 0. An empty list is caught first, as the modulo would
        // divide by zero.
        m_hovered = count() == 0 ? -1 : (m_hovered + 1) % count();
        update();
        return;
    case Qt::Key_Up:
        m_hovered = count() == 0 ? -1 : (m_hovered + count() - 1) % count();
        update();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no row highlighted, the confirming keys do nothing and the popup stays open.
        if (m_hovered >= 0)
            choose(m_hovered);
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}
