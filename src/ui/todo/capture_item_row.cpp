/*
 * Shows one item of the capture list as a row with an optional expander, done check, title, parent
 * line, meta chips, drag handle and menu. All content is built in the constructor from the given
 * node, and user actions leave through the callbacks. A left press on the row can end as a tap, a
 * sideways swipe or a drag started by holding; the pressed, moved, swiping and dragging flags
 * decide which. The handle skips that choice and feeds the same drag path directly.
 */
#include "capture_item_row.h"

#include "items/item_detail_controller.h"
#include "items/quadrant_info.h"
#include "kit/controls/done_check.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/item_icons.h"
#include "kit/pages/ui_timers.h"
#include "kit/sheets/item_actions_menu.h"
#include "plans/wish_tag.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "todo/swipe_reveal.h"
#include "utils/logical_day.h"
#include "utils/when_text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A meta part: a dot or a 12 px icon, 2 px, then the text in the small body style, all in one colour; the
// text ends in an ellipsis past maxWidth.
class RowMetaChip final : public QWidget {
public:
    RowMetaChip(const QString& text, const QColor& color, std::optional<ItemIcon> icon, bool dot,
                int maxWidth = 0, QWidget* parent = nullptr, QColor markColor = {})
        : QWidget(parent), m_text(text), m_color(color), m_markColor(markColor.isValid() ? markColor : color),
          m_icon(icon), m_dot(dot), m_maxWidth(maxWidth)
    {
        // Lets presses pass through to the row, so a tap, swipe or hold can begin on a chip as
        // well.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        int width = shownWidth(metrics, m_text, m_maxWidth > 0 ? m_maxWidth : kWidestShownLine) + lead();
        // The limit covers the mark as well as the text. The tag chip has no mark and a limit of
        // 160, so a long tag list asks for 161 px with the spare pixel added below.
        if (m_maxWidth > 0)
            width = std::min(width, m_maxWidth);
        return {width + 1, std::max(16, metrics.height())};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double mid = height() / 2.0;
        if (m_dot) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_markColor);
            p.drawEllipse(QPointF(4, mid), 4, 4);
        } else if (m_icon) {
            ItemIcons::paint(p, *m_icon, QRectF(0, mid - 6, 12, 12), m_color);
        }
        p.setFont(font());
        p.setPen(m_color);
        const QRect textRect(lead(), 0, width() - lead(), height());
        // Shortens to the width the layout really gave, which can be less than the size hint.
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   elidedLine(QFontMetrics(font()), m_text, textRect.width()));
    }
    void changeEvent(QEvent* event) override
    {
        // The size hint is measured with the font, and the fonts are set after construction, so
        // the layout must be told to ask again.
        if (event->type() == QEvent::FontChange)
            updateGeometry();
        QWidget::changeEvent(event);
    }

private:
    // The space before the text is 12 px for a dot, 14 for an icon and 0 for neither; a dot wins
    // if both are given, as in paintEvent.
    int lead() const { return m_dot ? 8 + 4 : (m_icon ? 12 + 2 : 0); }

    QString m_text;
    QColor m_color;
    QColor m_markColor;
    std::optional<ItemIcon> m_icon;
    bool m_dot;
    int m_maxWidth;
};

// The drag starter of wide windows: grabbing it starts the row's drag at once.
class DragHandle final : public QWidget {
public:
    DragHandle(CaptureItemRow* row, QWidget* parent) : QWidget(parent), m_row(row)
    {
        setFixedSize(28, 28);
        setCursor(Qt::OpenHandCursor);
        setToolTip(QStringLiteral("拖动排序"));
        setAccessibleName(QStringLiteral("拖动排序"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        ItemIcons::paint(p, ItemIcon::dragIndicator, QRectF(4, 4, 20, 20), withAlpha(currentTheme().scheme.outline, 0.8));
    }
    // The event is not ignored, so it does not travel up to the row. The row's own press state
    // stays unset and no hold timer starts beside this drag.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
        // Positions are passed in global coordinates, so they do not depend on where the handle or
        // the row lies.
        m_row->startDrag(event->globalPosition().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_dragging)
            m_row->feedDrag(RowDragPhase::move, event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release without a left press taken here must not send a finish for a drag that was not
        // started.
        if (!m_dragging)
            return;
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        m_row->feedDrag(RowDragPhase::finish, event->globalPosition().toPoint());
    }

private:
    CaptureItemRow* m_row;
    bool m_dragging = false;
};

QColor quadrantDotColor(Quadrant quadrant)
{
    const AppThemeData& theme = currentTheme();
    const ThemeBrightness brightness = theme.isDark() ? ThemeBrightness::dark : ThemeBrightness::light;
    return QColor::fromRgba(QuadrantInfo::listColor(quadrant, brightness, theme.scheme.outline.rgba()));
}

} // namespace

CaptureItemRow::CaptureItemRow(AppState& state, const CaptureNode& node, CaptureRowCallbacks callbacks,
                               QWidget* parent)
    : QWidget(parent), m_node(node), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("captureRow"));
    const AppThemeData& theme = currentTheme();
    const Item& item = m_node.item;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(0);

    // A row without children gets no placeholder, so its check starts 28 px further left.
    if (m_node.hasChildren) {
        m_expand = new QToolButton(this);
        m_expand->setFixedSize(28, 40);
        m_expand->setAutoRaise(true);
        m_expand->setIcon(ItemIcons::icon(m_node.expanded ? ItemIcon::expandMore : ItemIcon::chevronRight,
                                          theme.scheme.onSurfaceVariant));
        m_expand->setIconSize(QSize(20, 20));
        m_expand->setToolTip(m_node.expanded ? QStringLiteral("收起") : QStringLiteral("展开"));
        connect(m_expand, &QToolButton::clicked, this, [this] {
            if (m_callbacks.onToggleExpand)
                m_callbacks.onToggleExpand();
        });
        row->addWidget(m_expand, 0, Qt::AlignTop);
    }
    m_check = new DoneCheck(item.status == ItemStatus::done, this);
    connect(m_check, &DoneCheck::tapped, this, [this] {
        if (m_callbacks.onToggleDone)
            m_callbacks.onToggleDone();
    });
    row->addWidget(m_check, 0, Qt::AlignTop);
    row->addSpacing(4);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 8, 0, 4);
    column->setSpacing(0);
    m_title = new ElidedLabel(2, this);
    m_title->setFullText(item.title);
    QFont titleFont = theme.text.bodyLarge.font();
    const bool done = item.status == ItemStatus::done;
    titleFont.setStrikeOut(done);
    m_title->setFont(titleFont);
    // The done colour comes from the application's style sheet, which colours every label and follows the
    // theme. A style sheet of the title's own would cost a style object and a parse of the sheet for each
    // title shown, thousands in a long list.
    if (done)
        m_title->setProperty("textRole", QStringLiteral("finished"));
    column->addWidget(m_title);
    if (m_node.parentTitle) {
        m_parentLine = new RowMetaChip(QStringLiteral("来自：") + *m_node.parentTitle, theme.scheme.onSurfaceVariant,
                                       ItemIcon::subItem, false, 0, this);
        m_parentLine->setFont(theme.text.bodySmall.font());
        column->addWidget(m_parentLine);
    }
    column->addSpacing(4);
    m_meta = new QWidget(this);
    m_meta->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    buildMeta(state, m_meta);
    column->addWidget(m_meta);
    row->addLayout(column, 1);

    // The handle needs both a place in the order and a wide window. In a narrow one the row is
    // dragged by holding it, if onDrag is set.
    if (m_node.reorderIndex && useDetailPanel(parent ? parent : this)) {
        m_handle = new DragHandle(this, this);
        row->addWidget(m_handle, 0, Qt::AlignVCenter);
    }

    QList<ItemAction> actions;
    if (m_callbacks.onDoToday)
        actions.append({QStringLiteral("今天做"), ItemIcons::icon(ItemIcon::today), m_callbacks.onDoToday});
    actions.append({QStringLiteral("添加子事项"), ItemIcons::icon(ItemIcon::subItem), m_callbacks.onAddChild});
    actions.append({QStringLiteral("AI 拆解"), ItemIcons::icon(ItemIcon::sparkle), m_callbacks.onAiBreakdown});
    actions.append({QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit), m_callbacks.onOpen});
    // Moving by menu is offered where the row has no reorder index, and so no handle.
    if (!m_node.reorderIndex) {
        actions.append({QStringLiteral("上移"), ItemIcons::icon(ItemIcon::arrowUpward), m_callbacks.onMoveUp});
        actions.append({QStringLiteral("下移"), ItemIcons::icon(ItemIcon::arrowDownward), m_callbacks.onMoveDown});
    }
    actions.append({QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline), m_callbacks.onDelete, true});
    m_menu = new ItemActionsMenu(actions, false, ItemActionsMenu::kDefaultTooltip, this);
    row->addWidget(m_menu, 0, Qt::AlignVCenter);
}

// The timer is kept by UiTimers rather than by the row, so a pending hold is cancelled here. Its
// callback also guards against a row that is gone.
CaptureItemRow::~CaptureItemRow()
{
    cancelLongPress();
}

// Adds the parts in reading order, leaving out those the item has no value for; the quadrant chip
// is the one present in every row. The colours are worked out here and stored in the chips.
void CaptureItemRow::buildMeta(AppState& state, QWidget* host)
{
    const AppThemeData& theme = currentTheme();
    const Item& item = m_node.item;
    const QColor muted = theme.scheme.onSurfaceVariant;
    const QFont small = theme.text.bodySmall.font();
    auto* flow = new FlowLayout(host, 12, 2);
    flow->setContentsMargins(0, 0, 0, 0);
    const auto add = [&](QWidget* part) {
        part->setFont(small);
        flow->addWidget(part);
    };
    add(new RowMetaChip(QuadrantInfo::shortLabel(item.quadrant), muted, std::nullopt, true, 0, host,
                        quadrantDotColor(item.quadrant)));
    if (item.status == ItemStatus::doing)
        add(new RowMetaChip(QStringLiteral("进行中"), theme.scheme.primary, std::nullopt, false, 0, host));
    const QDate today = LogicalDay::today();
    // Both dates are worded relative to the same logical day, read once above, and turn to the
    // error colour when AppState counts them as past or overdue.
    if (item.scheduledAt)
        add(new RowMetaChip(scheduleText(*item.scheduledAt, today),
                            AppState::isPastScheduled(item) ? theme.scheme.error : muted, ItemIcon::event, false, 0, host));
    if (item.deadline)
        add(new RowMetaChip(deadlineText(*item.deadline, today), AppState::isOverdue(item) ? theme.scheme.error : muted,
                            ItemIcon::calendar, false, 0, host));
    // The progress is a share, shown as a rounded whole percentage: 2 of 3 gives 0.667 and reads
    // 67%.
    if (m_node.progress)
        add(new RowMetaChip(QStringLiteral("%1%").arg(std::lround(*m_node.progress * 100)), muted, std::nullopt, false, 0,
                            host));
    // All tags share one chip, so the width limit shortens the list as a whole rather than each
    // tag.
    if (!item.tags.isEmpty()) {
        QStringList tags;
        for (const QString& tag : item.tags)
            tags.append(u'#' + tag);
        add(new RowMetaChip(tags.join(u' '), muted, std::nullopt, false, 160, host));
    }
    // A link whose plan the state cannot find gets no tag. The tag is added without the helper
    // above, so it keeps its own font.
    if (item.planLink && state.planOf(item.planLink)) {
        auto* tag = new WishTag(state, *item.planLink, 8, host);
        tag->setAttribute(Qt::WA_TransparentForMouseEvents);
        flow->addWidget(tag);
    }
}

QStringList CaptureItemRow::menuLabels() const
{
    QStringList labels;
    for (const ItemAction& action : m_menu->actions())
        labels.append(action.label);
    return labels;
}

QStringList CaptureItemRow::metaTexts() const
{
    QStringList texts;
    for (QWidget* part : m_meta->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // RowMetaChip has no Q_OBJECT, so qobject_cast cannot recognise it and dynamic_cast is
        // needed.
        if (auto* chip = dynamic_cast<RowMetaChip*>(part))
            texts.append(chip->text());
        else if (auto* tag = qobject_cast<WishTag*>(part))
            texts.append(tag->label());
    }
    return texts;
}

QString CaptureItemRow::parentLine() const
{
    // Casting a null pointer yields null, so a row without a parent line gives an empty string.
    auto* chip = dynamic_cast<RowMetaChip*>(m_parentLine);
    return chip ? chip->text() : QString();
}

// Shared by the handle and the hold timer. Cancelling first keeps a pending hold from starting a
// second drag, and the flag is set before the callback hears of the start.
void CaptureItemRow::startDrag(QPoint global)
{
    cancelLongPress();
    m_dragging = true;
    feedDrag(RowDragPhase::start, global);
}

// The flag is cleared before the finish is reported, so the row no longer counts as dragging while
// the callback runs. No member is touched after the callback; keep it that way, as the handler may
// change the list.
void CaptureItemRow::feedDrag(RowDragPhase phase, QPoint global)
{
    if (phase == RowDragPhase::finish)
        m_dragging = false;
    if (m_callbacks.onDrag)
        m_callbacks.onDrag(phase, global);
}

void CaptureItemRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_moved = false;
    m_swiping = false;
    // The press point stays fixed as the origin for the swipe offset, while the last point follows
    // the pointer.
    m_pressGlobal = event->globalPosition().toPoint();
    m_lastGlobal = m_pressGlobal;
    // Without a drag callback no hold is timed, and a long still press ends as a tap.
    if (m_callbacks.onDrag) {
        QPointer<CaptureItemRow> self(this);
        m_longPressTimer = UiTimers::current().start(QGuiApplication::styleHints()->mousePressAndHoldInterval(), [self] {
            // The timer may fire after the row is gone or the button is up, so both are checked
            // first.
            if (!self || !self->m_pressed)
                return;
            // This timer has already fired; clearing its id keeps cancelLongPress from cancelling
            // it again.
            self->m_longPressTimer = 0;
            // Uses the latest point, since the pointer may have wandered by less than the drag
            // distance during the hold.
            self->startDrag(self->m_lastGlobal);
        });
    }
    event->accept();
}

void CaptureItemRow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_lastGlobal = event->globalPosition().toPoint();
    // Once a drag runs, moves go to it alone and can no longer turn into a swipe.
    if (m_dragging) {
        feedDrag(RowDragPhase::move, m_lastGlobal);
        return;
    }
    const QPoint delta = m_lastGlobal - m_pressGlobal;
    // The gesture is decided once, at the first move that reaches the drag distance. With a
    // distance of 10, a move of 7 across and 4 down sums to 11 and swipes; 4 across and 7 down
    // also ends the hold, but swipes nothing and is no longer a tap. Equal parts count as not
    // sideways.
    if (!m_moved && delta.manhattanLength() >= QApplication::startDragDistance()) {
        m_moved = true;
        cancelLongPress();
        m_swiping = m_swipe && std::abs(delta.x()) > std::abs(delta.y());
    }
    // The offset is measured from the press, not from where the swipe was recognised, so the
    // content catches up with the pointer at once.
    if (m_swiping && m_swipe)
        m_swipe->setOffset(delta.x());
}

void CaptureItemRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    cancelLongPress();
    QPointer<CaptureItemRow> self(this);
    // The drag is tested first because a hold without movement leaves m_moved false and would
    // otherwise also count as a tap. A press that moved but was not a swipe ends with no action.
    if (m_dragging) {
        feedDrag(RowDragPhase::finish, event->globalPosition().toPoint());
    } else if (m_swiping) {
        m_swiping = false;
        if (m_swipe)
            m_swipe->release();
    } else if (!m_moved) {
        tap();
    }
}

// In a wide window a tap opens the item; in a narrow one it toggles the children if that callback
// is set. A wide window without onOpen does nothing rather than fall back to toggling.
void CaptureItemRow::tap()
{
    if (useDetailPanel(this)) {
        if (m_callbacks.onOpen)
            m_callbacks.onOpen();
    } else if (m_callbacks.onToggleExpand) {
        m_callbacks.onToggleExpand();
    }
}

// An id of 0 means no hold is pending, so this can be called repeatedly and from any state.
void CaptureItemRow::cancelLongPress()
{
    if (m_longPressTimer) {
        UiTimers::current().cancel(m_longPressTimer);
        m_longPressTimer = 0;
    }
}
