/*
 * Holds a face widget that slides sideways over a painted background. setOffset() follows the
 * pointer, and release() reports a long enough swipe and animates the offset back to zero. Both
 * paths change m_offset, then move the face with placeFace() and repaint, so the face's position
 * and the colour behind it stay in step. Size hints are passed on from the face, which is
 * positioned by hand without a layout.
 */
#include "swipe_reveal.h"

#include "kit/icons/item_icons.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

SwipeReveal::SwipeReveal(QWidget* face, QWidget* parent) : QWidget(parent), m_face(face)
{
    face->setParent(this);
    face->installEventFilter(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool SwipeReveal::isSpringing() const
{
    return m_spring && m_spring->state() == QAbstractAnimation::Running;
}

void SwipeReveal::setOffset(double dx)
{
    // A spring still running would overwrite the offset on its next tick, so a new swipe stops it
    // first.
    if (m_spring)
        m_spring->stop();
    m_offset = std::clamp(dx, -double(width()), double(width()));
    placeFace();
    update();
}

void SwipeReveal::release()
{
    // With a width of 300 the threshold is 120: an offset of -130 reports endToStart, while 100
    // reports nothing and only springs back. The signal goes out before the spring starts, so a
    // directly connected handler must not delete this widget on the spot.
    const double start = m_offset;
    if (width() > 0 && std::abs(start) >= kThreshold * width())
        emit swiped(start > 0 ? Direction::startToEnd : Direction::endToStart);
    if (start == 0)
        return;
    if (motion::reduceMotion()) {
        setOffset(0);
        return;
    }
    auto* spring = new QVariantAnimation(this);
    spring->setStartValue(start);
    spring->setEndValue(0.0);
    spring->setDuration(kSpringMs);
    spring->setEasingCurve(QEasingCurve::OutBack);
    connect(spring, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Written directly, because setOffset() would stop the spring that is calling.
        m_offset = value.toDouble();
        placeFace();
        update();
    });
    m_spring = spring;
    // The animation deletes itself when it stops and m_spring then turns null, hence the null
    // checks before its use.
    spring->start(QAbstractAnimation::DeleteWhenStopped);
}

int SwipeReveal::heightForWidth(int width) const
{
    return m_face->hasHeightForWidth() ? m_face->heightForWidth(width) : m_face->sizeHint().height();
}

QSize SwipeReveal::sizeHint() const
{
    return m_face->sizeHint();
}

QSize SwipeReveal::minimumSizeHint() const
{
    return {0, m_face->minimumSizeHint().height()};
}

void SwipeReveal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFace();
}

bool SwipeReveal::eventFilter(QObject* watched, QEvent* event)
{
    // Without a layout here, a change of the face's content shows up only as this event.
    // updateGeometry() passes the new size on to the layout around the row.
    if (watched == m_face && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeFace();
    }
    return QWidget::eventFilter(watched, event);
}

void SwipeReveal::placeFace()
{
    m_face->setGeometry(int(std::lround(m_offset)), 0, width(), height());
}

void SwipeReveal::paintEvent(QPaintEvent*)
{
    if (m_offset == 0)
        return;
    const AppThemeData& theme = currentTheme();
    const bool towardsEnd = m_offset > 0;
    const QColor fill = towardsEnd ? withAlpha(AppSemanticColors::of(theme).success, 0.9) : theme.scheme.error;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), theme.card.radius, theme.card.radius);
    p.fillPath(shape, fill);
    const double icon = 24;
    // At a width of 300 the icon starts at x 20 for a swipe towards the end and at 256 for the
    // other.
    const double x = towardsEnd ? 20 : width() - 20 - icon;
    const QRectF box(x, (height() - icon) / 2, icon, icon);
    if (towardsEnd) {
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{box.topLeft() + QPointF(4, 12.5), box.topLeft() + QPointF(9.5, 18),
                                 box.topLeft() + QPointF(20, 7)});
    } else {
        ItemIcons::paint(p, ItemIcon::deleteOutline, box, Qt::white);
    }
}
