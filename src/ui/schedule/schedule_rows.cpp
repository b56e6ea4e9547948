/*
 * Builds one row of the schedule lists in three kinds: scheduled items with a check and a clear
 * button, deadlines with a flag, and waiting items that can be dragged onto a day. The constructor
 * fixes the widgets and texts; restyle reapplies fonts and colours on each theme change. Press,
 * move and release share m_pressAt, m_dragStarted and m_longPress to tell a tap from a drag. The
 * row changes no item itself: it emits signals, and setDragging and dragChip supply the look of a
 * drag.
 */
#include "schedule_rows.h"

#include "items/item_detail_controller.h"
#include "items/item_form_controls.h"
#include "items/quadrant_info.h"
#include "kit/controls/done_check.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/calendar_icons.h"
#include "kit/pages/ui_timers.h"
#include "kit/paint/paint_kit.h"
#include "state/app_state.h"
#include "theme/card_painter.h"
#include "theme/theme_controller.h"
#include "utils/logical_day.h"
#include "utils/when_text.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A painted icon of a fixed size in a colour of the current theme.
class RowIconScheduleRows final : public QWidget {
public:
    // Takes a function instead of a colour: paintEvent calls it each time, so the icon follows the
    // theme without being rebuilt.
    RowIconScheduleRows(CalendarIcon icon, std::function<QColor()> color, int size, QWidget* parent)
        : QWidget(parent), m_icon(icon), m_color(std::move(color))
    {
        setFixedSize(size, size);
        // Mouse events pass through to the row, so a press on the icon can still start a tap or a
        // drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        CalendarIcons::paint(p, m_icon, QRectF(rect()), m_color());
    }

private:
    CalendarIcon m_icon;
    std::function<QColor()> m_color;
};

// The 8 px quadrant dot before a waiting item's title.
class QuadrantDot final : public QWidget {
public:
    QuadrantDot(Quadrant quadrant, QWidget* parent) : QWidget(parent), m_quadrant(quadrant)
    {
        setFixedSize(8, 8);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeData& theme = currentTheme();
        const quint32 color =
            QuadrantInfo::listColor(m_quadrant, theme.isDark() ? ThemeBrightness::dark : ThemeBrightness::light,
                                    theme.scheme.outline.rgba());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(color));
        p.drawEllipse(QRectF(rect()));
    }

private:
    Quadrant m_quadrant;
};

QString hhmmScheduleRows(const DateTime& time)
{
    return time.toLocal().toQDateTime().toString(u"HH:mm");
}

QString monthSlashDay(const DateTime& time)
{
    // The date is taken in local time and written without leading zeros: 3 July gives 7/3.
    const QDate day = time.toLocal().date();
    return QString::number(day.month()) + u'/' + QString::number(day.day());
}

} // namespace

ScheduleRow::ScheduleRow(Kind kind, const Item& item, bool picked, QList<ItemAction> actions, QWidget* parent)
    : QFrame(parent), m_kind(kind), m_item(item), m_picked(picked)
{
    // Makes Qt repaint the row when the pointer enters or leaves, which the hover tint in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("scheduleRow"));
    // The card's shadow is painted inside the widget, so its margin is added to the padding. It is
    // rounded up because layout margins are whole pixels: 5.2 becomes 6, which makes the left
    // margin 18.
    const double margin = std::ceil(shadowMargin(currentTheme().card));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(12 + margin), int(8 + margin), int(4 + margin), int(8 + margin));
    row->setSpacing(10);

    const bool done = item.status == ItemStatus::done;
    switch (kind) {
    case Kind::scheduled:
        m_check = new DoneCheck(done, this);
        m_check->setIconSize(24);
        m_check->setFixedSize(32, 32);
        m_leading = m_check;
        connect(m_check, &DoneCheck::tapped, this, &ScheduleRow::doneToggled);
        break;
    case Kind::deadline:
        m_leading = new RowIconScheduleRows(CalendarIcon::flag, [] { return currentTheme().scheme.error; }, 20, this);
        break;
    case Kind::waiting:
        if (picked)
            m_leading = new RowIconScheduleRows(CalendarIcon::checkCircle, [] { return currentTheme().scheme.primary; }, 22, this);
        else
            m_leading = new RowIconScheduleRows(CalendarIcon::dragHandle, [] { return currentTheme().scheme.outline; }, 22, this);
        break;
    }
    row->addWidget(m_leading, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(8);
    if (kind == Kind::waiting)
        titleLine->addWidget(new QuadrantDot(item.quadrant, this), 0, Qt::AlignVCenter);
    m_title = new ElidedLabel(1, this);
    m_title->setFullText(item.title);
    titleLine->addWidget(m_title, 1);
    texts->addLayout(titleLine);
    m_subtitle = new QLabel(this);
    m_subtitle->setTextFormat(Qt::PlainText);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    if (kind == Kind::scheduled) {
        m_clear = new QToolButton(this);
        m_clear->setObjectName(QStringLiteral("clearSchedule"));
        m_clear->setToolTip(QStringLiteral("取消排期"));
        m_clear->setAccessibleName(QStringLiteral("取消排期"));
        m_clear->setIconSize(QSize(20, 20));
        m_clear->setFixedSize(36, 36);
        m_clear->setCursor(Qt::PointingHandCursor);
        connect(m_clear, &QToolButton::clicked, this, &ScheduleRow::clearRequested);
        row->addWidget(m_clear);
    }
    m_menu = new ItemActionsMenu(std::move(actions), false, ItemActionsMenu::kDefaultTooltip, this);
    row->addWidget(m_menu);

    // The subtitle is written once, and restyle changes only its look. A deadline's text is worked
    // out against today's logical day, so a new day needs a new row. A scheduled or deadline item
    // without its date leaves the subtitle empty.
    switch (kind) {
    case Kind::scheduled:
        if (item.scheduledAt)
            m_subtitle->setText(hhmmScheduleRows(*item.scheduledAt));
        break;
    case Kind::deadline:
        if (item.deadline)
            m_subtitle->setText(deadlineText(*item.deadline, LogicalDay::today()));
        break;
    case Kind::waiting: {
        QString text = QuadrantChips::label(item.quadrant);
        if (item.deadline)
            text += QStringLiteral(" · 截止 ") + monthSlashDay(*item.deadline);
        m_subtitle->setText(text);
        break;
    }
    }
    setAccessibleName(item.title);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &ScheduleRow::restyle);
    restyle();
}

// Stops a pending long press, so the timer does not outlive the row it was started for.
ScheduleRow::~ScheduleRow()
{
    cancelLongPress();
}

QString ScheduleRow::title() const
{
    return m_title->fullText();
}

QString ScheduleRow::subtitle() const
{
    return m_subtitle->text();
}

void ScheduleRow::restyle()
{
    const AppThemeData& theme = currentTheme();
    const ColorScheme& s = theme.scheme;
    const bool done = m_item.status == ItemStatus::done;
    QFont titleFont = theme.text.bodyLarge.font();
    m_titleColor = s.onSurface;
    // A done item is struck through and dimmed only in a scheduled row; the other kinds keep the
    // normal title.
    if (m_kind == Kind::scheduled && done) {
        titleFont.setStrikeOut(true);
        m_titleColor = s.outline;
    }
    m_title->setFont(titleFont);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, m_titleColor);
    m_title->setPalette(titlePalette);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(m_titleColor.name(QColor::HexArgb)));

    m_subtitleColor = s.onSurfaceVariant;
    // An overdue deadline turns the subtitle to the error colour, except in scheduled rows, whose
    // subtitle is a time of day.
    if (m_kind != Kind::scheduled && AppState::isOverdue(m_item))
        m_subtitleColor = s.error;
    m_subtitle->setFont(theme.text.bodySmall.font());
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(m_subtitleColor.name(QColor::HexArgb)));
    // The clear button exists only in scheduled rows; for the other kinds the pointer stays null.
    if (m_clear)
        m_clear->setIcon(CalendarIcons::icon(CalendarIcon::eventBusy, s.onSurfaceVariant));
    update();
}

void ScheduleRow::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    const CardStyle& card = theme.card;
    const double margin = shadowMargin(card);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A hard shadow takes its room at the right and bottom only, so the box starts at the top left
    // corner. Any other card gives up the margin on all four sides.
    const QRectF box = card.hardShadow ? QRectF(rect()).adjusted(0, 0, -margin, -margin)
                                       : QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    if (!m_picked) {
        paintCard(p, box, card);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(theme.scheme.onSurface, 0.04));
            p.drawRoundedRect(box, card.radius, card.radius);
        }
        return;
    }
    QColor fill = theme.scheme.primaryContainer;
    fill.setAlphaF(0.5);
    p.setPen(QPen(theme.scheme.primary, 2));
    p.setBrush(fill);
    // The 2 px pen is centred on the outline, so pulling the box in by 1 keeps the whole stroke
    // within the card's bounds.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), card.radius, card.radius);
}

void ScheduleRow::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_pressAt = event->position().toPoint();
    // Cleared on press as well as on release, so a drag whose release never reached the row does
    // not swallow the next tap.
    m_dragStarted = false;
    // Only waiting rows can be dragged. With the detail panel in use, movement starts the drag in
    // mouseMoveEvent; otherwise holding still does, through the timer below.
    if (m_kind != Kind::waiting || useDetailPanel(this))
        return;
    // A second press without a release in between would otherwise leave two timers running, with
    // only the later id kept.
    cancelLongPress();
    // The callback may run after the row is gone, which empties the QPointer, or after a release,
    // which empties m_pressAt; either way it does nothing.
    QPointer<ScheduleRow> self(this);
    m_longPress = UiTimers::current().start(kLongPressMs, [self] {
        if (!self || !self->m_pressAt)
            return;
        // The timer has fired, so its id is dropped before the signal; a later cancelLongPress
        // then has nothing to cancel. m_dragStarted is also set first, so the release that follows
        // is not taken for a tap.
        self->m_longPress = 0;
        self->m_dragStarted = true;
        emit self->dragRequested(*self->m_pressAt);
    });
}

void ScheduleRow::mouseMoveEvent(QMouseEvent* event)
{
    QFrame::mouseMoveEvent(event);
    if (!m_pressAt || m_dragStarted)
        return;
    // The distance is the sum of both axes: with a start distance of 10, moving 6 across and 4
    // down counts as moved. Smaller jitter leaves the long press running.
    const bool moved =
        (event->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance();
    if (!moved)
        return;
    if (m_kind == Kind::waiting && useDetailPanel(this)) {
        m_dragStarted = true;
        // Reports where the press began, not where the pointer is now, so the chip is held at the
        // point that was grabbed.
        emit dragRequested(*m_pressAt);
        return;
    }
    // Moving before the long press ends is a scroll, not a grab.
    cancelLongPress();
}

void ScheduleRow::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    cancelLongPress();
    // Both flags are copied and cleared before tapped is emitted, so its handlers find the row
    // idle. A tap needs a left press on this row, no drag since, and a release still inside it.
    const bool wasDrag = m_dragStarted;
    const bool pressed = m_pressAt.has_value();
    m_pressAt.reset();
    m_dragStarted = false;
    if (event->button() == Qt::LeftButton && pressed && !wasDrag && rect().contains(event->position().toPoint()))
        emit tapped();
}

void ScheduleRow::cancelLongPress()
{
    // Zero means no timer is pending, so this may be called at any time, even twice in a row.
    if (m_longPress) {
        UiTimers::current().cancel(m_longPress);
        m_longPress = 0;
    }
}

void ScheduleRow::setDragging(bool dragging)
{
    if (!dragging) {
        // The widget owns its effect: setting null deletes the old one and brings the row back to
        // full opacity.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(kDraggedOpacity);
    setGraphicsEffect(fade);
}

// Draws the picture that follows the pointer in a drag: a chip with the item's title, surrounded
// by 8 px for its shadow. The chip is as high as the font plus 20, so a 20 px font gives 40, and
// the picture is 56 high, or 112 device pixels at a ratio of 2.
QPixmap ScheduleRow::dragChip(QPoint grabbedAt, QPoint* hotSpot) const
{
    const AppThemeData& theme = currentTheme();
    const int blur = 8;
    const QFont font = theme.text.labelLarge.font();
    const QFontMetrics metrics(font);
    const QSize chip(kChipWidth, metrics.height() + 20);
    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap((chip + QSize(2 * blur, 2 * blur)) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(blur, blur, chip.width(), chip.height());
    const double radius = AppShapes::of(theme).sm;
    paintSoftShadow(p, box, radius, QColor(0, 0, 0, int(255 * 0.26)), blur, QPointF(0, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(theme.scheme.primaryContainer);
    p.drawRoundedRect(box, radius, radius);
    p.setFont(font);
    p.setPen(theme.scheme.onPrimaryContainer);
    const QRectF textBox = box.adjusted(14, 0, -14, 0);
    // The title is cut to the chip's width less 14 px of padding on either side.
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, elidedLine(metrics, m_item.title, int(textBox.width())));
    p.end();
    // The hot spot is optional. The row can be larger than the chip, so the grabbed point is
    // clamped to the chip and then shifted past the shadow: grabbed at y 70 on a 40 px chip, it
    // becomes 8 + 40 = 48.
    if (hotSpot) {
        *hotSpot = QPoint(blur + std::clamp(grabbedAt.x(), 0, chip.width()),
                          blur + std::clamp(grabbedAt.y(), 0, chip.height()));
    }
    return pixmap;
}
