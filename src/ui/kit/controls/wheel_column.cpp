/*
 * Draws a strip of numbers around a fractional position, which drags, wheel steps, taps and arrow
 * keys move. While the wheel turns, m_position may run below 0 or past m_count; wrap folds it into
 * range for painting and when it comes to rest. Releases, wheel steps and keys end in snapTo,
 * which heads for a whole target. m_value changes, and valueChanged is emitted, only on settling
 * there or through setValue.
 */
#include "wheel_column.h"

#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

// At least one item is kept, because wrap divides by the count.
WheelColumn::WheelColumn(int count, QWidget* parent) : QWidget(parent), m_count(std::max(1, count))
{
    setFocusPolicy(Qt::WheelFocus);
    setMinimumWidth(64);
    setCursor(Qt::OpenHandCursor);
}

int WheelColumn::wrap(long long index) const
{
    // The remainder keeps the sign of the index, so negative ones are lifted: with 24 items, -1
    // gives 23 and 25 gives 1.
    const long long m = index % m_count;
    return int(m < 0 ? m + m_count : m);
}

void WheelColumn::setValue(int value)
{
    // An animation stopped midway does not emit finished, so its old target cannot settle over the
    // new value.
    if (m_snap)
        m_snap->stop();
    m_position = wrap(value);
    if (wrap(value) != m_value) {
        m_value = wrap(value);
        emit valueChanged(m_value);
    }
    update();
}

bool WheelColumn::isSettling() const
{
    // A stopped animation is deleted later, from the event loop, so a set pointer alone does not
    // mean that it runs.
    return m_snap && m_snap->state() == QAbstractAnimation::Running;
}

void WheelColumn::setPosition(double position)
{
    m_position = position;
    update();
}

void WheelColumn::snapTo(double target)
{
    if (m_snap)
        m_snap->stop();
    const auto settle = [this, target] {
        // The position is made whole before the signal, so a listener finds the wheel at rest.
        m_position = wrap(std::llround(target));
        update();
        const int v = wrap(std::llround(target));
        if (v != m_value) {
            m_value = v;
            emit valueChanged(v);
        }
    };
    if (motion::reduceMotion() || std::abs(target - m_position) < 1e-6) {
        settle();
        return;
    }
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(m_position);
    anim->setEndValue(target);
    // 120 ms per item within limits: half an item still takes 120, two take 240, four or more take
    // 400.
    anim->setDuration(int(std::clamp(std::abs(target - m_position) * 120.0, 120.0, 400.0)));
    anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPosition(v.toDouble()); });
    connect(anim, &QVariantAnimation::finished, this, settle);
    m_snap = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void WheelColumn::mousePressEvent(QMouseEvent* event)
{
    if (m_snap)
        m_snap->stop();
    m_dragging = true;
    m_dragStartY = event->position().y();
    m_dragStartPosition = m_position;
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void WheelColumn::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // Dragging up brings later numbers into the middle.
    setPosition(m_dragStartPosition - (event->position().y() - m_dragStartY) / kItemHeight);
}

void WheelColumn::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    const double moved = std::abs(event->position().y() - m_dragStartY);
    if (moved < 3) {
        // A tap above or below the middle steps to the number tapped.
        const double offset = (event->position().y() - height() / 2.0) / kItemHeight;
        // A tap 40 pixels below the middle is 1.11 items away, so from position 5 it goes to 6.
        snapTo(std::round(m_position + offset));
        return;
    }
    snapTo(std::round(m_position));
}

void WheelColumn::wheelEvent(QWheelEvent* event)
{
    // A notch is 120 units; finer devices send less, and the rest is kept. Two events of 90 add up
    // to 1.5: one step now, 0.5 carried over.
    m_wheelRemainder += event->angleDelta().y() / 120.0;
    const double steps = std::trunc(m_wheelRemainder);
    if (steps != 0) {
        m_wheelRemainder -= steps;
        // During a snap, steps count from its target and not from the moving position, so quick
        // notches add up.
        const double base = m_snap ? std::round(m_snap->endValue().toDouble()) : std::round(m_position);
        snapTo(base - steps);
    }
    event->accept();
}

void WheelColumn::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        snapTo(std::round(m_position) - 1);
    else if (event->key() == Qt::Key_Down)
        snapTo(std::round(m_position) + 1);
    else
        QWidget::keyPressEvent(event);
}

void WheelColumn::paintEvent(QPaintEvent*)
{
    const AppThemeData& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double mid = height() / 2.0;
    QFont f = font();
    f.setPixelSize(21);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    // Indices stay unwrapped here so that rows run on past either end. At height 180 and position
    // 0 they span -4 to 4; rows 3 away reach distance 108 / 108 = 1 and are skipped, which leaves
    // five.
    const int first = int(std::floor(m_position - mid / kItemHeight)) - 1;
    const int last = int(std::ceil(m_position + mid / kItemHeight)) + 1;
    for (int i = first; i <= last; ++i) {
        const double y = mid + (i - m_position) * kItemHeight;
        const double distance = std::abs(y - mid) / (mid + kItemHeight / 2.0);
        if (distance >= 1)
            continue;
        QColor c = t.scheme.onSurface;
        c.setAlphaF(float(std::clamp(1.0 - distance * 1.1, 0.15, 1.0)));
        p.setPen(c);
        const QRectF row(0, y - kItemHeight / 2.0, width(), kItemHeight);
        p.drawText(row, Qt::AlignCenter, QStringLiteral("%1").arg(wrap(i), 2, 10, QLatin1Char('0')));
    }
}
