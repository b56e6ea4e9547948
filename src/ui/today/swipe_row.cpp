/*
 * Lets a content widget follow a horizontal drag over a background painted by the row itself. A
 * press is remembered, enough movement turns it into a drag, and release() then picks between
 * swipe() and slideBack(). Mouse moves, dragBy(), the animation and resizing all go through
 * setOffset(), which keeps the content's position, the stored offset and the painted background in
 * step.
 */
#include "swipe_row.h"

#include "kit/icons/life_icons.h"
#include "kit/icons/today_icons.h"
#include "theme/app_tokens.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// Distance the pointer must move sideways before a press becomes a drag: released after 7 it is
// still a tap, from 8 on the row moves.
constexpr double kDragStart = 8;

} // namespace

SwipeRow::SwipeRow(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content)
{
    m_content->setParent(this);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

SwipeRow::SwipeRow(const ContentMaker& makeContent, QWidget* parent) : QWidget(parent), m_content(makeContent(this))
{
    // A maker may ignore the row it is handed; the content is then adopted here, because
    // setOffset() places it in the row's coordinates.
    if (m_content->parentWidget() != this)
        m_content->setParent(this);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize SwipeRow::sizeHint() const
{
    return m_content->sizeHint();
}

QSize SwipeRow::minimumSizeHint() const
{
    return m_content->minimumSizeHint();
}

void SwipeRow::swipe(SwipeDirection direction)
{
    // The handler may rebuild the list this row stands in; the row only slides back if it is still there.
    QPointer<SwipeRow> self(this);
    if (m_onSwipe) {
        // The copy keeps the callable alive while it runs, even if the handler deletes this row
        // and m_onSwipe with it.
        const auto handler = m_onSwipe;
        handler(direction);
    }
    if (self)
        slideBack();
}

void SwipeRow::dragBy(double dx)
{
    if (m_back)
        m_back->stop();
    m_dragging = true;
    setOffset(m_offset + dx);
}

void SwipeRow::release()
{
    m_dragging = false;
    // A row 300 wide reports a swipe from an offset of 120. The width test stops a row of no
    // width, where 0 >= 0 would hold, from reporting one.
    if (std::abs(m_offset) >= width() * kThreshold && width() > 0)
        swipe(m_offset > 0 ? SwipeDirection::startToEnd : SwipeDirection::endToStart);
    else
        slideBack();
}

void SwipeRow::setOffset(double offset)
{
    // The offset stays within one row width either way and keeps its fraction; only the content's
    // position is rounded to whole pixels.
    m_offset = std::clamp(offset, -double(width()), double(width()));
    m_content->setGeometry(rect().translated(int(std::lround(m_offset)), 0));
    update();
}

void SwipeRow::slideBack()
{
    if (m_back)
        m_back->stop();
    if (m_offset == 0)
        return;
    if (motion::reduceMotion()) {
        setOffset(0);
        return;
    }
    auto* back = new QVariantAnimation(this);
    back->setStartValue(m_offset);
    back->setEndValue(0.0);
    back->setDuration(kSlideBackMs);
    back->setEasingCurve(QEasingCurve::OutCubic);
    connect(back, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOffset(value.toDouble()); });
    // The animation deletes itself when it stops, which clears this QPointer, so the tests of
    // m_back elsewhere never meet a dangling pointer.
    m_back = back;
    back->start(QAbstractAnimation::DeleteWhenStopped);
}

void SwipeRow::paintEvent(QPaintEvent*)
{
    if (m_offset == 0)
        return;
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rightward = m_offset > 0;
    const QColor fill = rightward ? withAlpha(AppSemanticColors::of(theme).success, 0.9) : theme.scheme.error;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const double radius = AppShapes::of(theme).md;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    const double icon = 24;
    const double y = height() / 2.0 - icon / 2;
    if (rightward)
        TodayIcons::paint(p, TodayIcon::tick, QRectF(20, y, icon, icon), Qt::white);
    else
        LifeIcons::paint(p, LifeIcon::trash, QRectF(width() - 20 - icon, y, icon, icon), Qt::white);
}

void SwipeRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the content, so this call gives it the new size and clamps the offset to
    // the new width.
    setOffset(m_offset);
}

void SwipeRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position();
    event->accept();
}

void SwipeRow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const double dx = event->position().x() - m_pressAt.x();
    // The distance counts only for starting a drag; afterwards small values are followed too, so
    // the row can be pulled back to 0.
    if (!m_dragging && std::abs(dx) < kDragStart)
        return;
    // A slide-back still running would keep setting the offset against the pointer.
    if (!m_dragging && m_back)
        m_back->stop();
    m_dragging = true;
    setOffset(dx);
}

void SwipeRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    if (m_dragging) {
        release();
        return;
    }
    if (rect().contains(event->position().toPoint()))
        emit tapped();
}
