/*
 * Stacks the tab screens and fades in the newly chosen one. setCurrentIndex() switches the page at
 * once, then an animation feeds progress from 0 to 1 into applyProgress(), which sets both opacity
 * and shift. m_shift is kept so that a resize can place the stack again.
 */
#include "tab_fade.h"

#include "theme/motion.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QStackedWidget>
#include <QVariantAnimation>

namespace {

// The usual ease-out: cubic Bézier (0, 0, 0.58, 1).
const QEasingCurve& easeOut()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

} // namespace

TabFade::TabFade(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_effect(new QGraphicsOpacityEffect(m_stack))
{
    m_effect->setOpacity(1.0);
    m_effect->setEnabled(false);
    m_stack->setGraphicsEffect(m_effect);
}

void TabFade::addScreen(QWidget* screen)
{
    m_stack->addWidget(screen);
}

QWidget* TabFade::screen(int index) const
{
    return m_stack->widget(index);
}

QWidget* TabFade::currentScreen() const
{
    return m_stack->currentWidget();
}

int TabFade::currentIndex() const
{
    return m_stack->currentIndex();
}

void TabFade::setCurrentIndex(int index)
{
    // The stack makes the first added screen current by itself, so m_shown lets the first call for
    // index 0 through.
    if ((m_shown && index == m_stack->currentIndex()) || index < 0 || index >= m_stack->count())
        return;
    m_stack->setCurrentIndex(index);
    // An older fade must stop first, or both would drive applyProgress() at once.
    if (m_animation)
        m_animation->stop();
    // The first tab shows without animation.
    if (!std::exchange(m_shown, true) || motion::reduceMotion()) {
        applyProgress(1.0);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kDurationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applyProgress(v.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this] { applyProgress(1.0); });
    m_animation = animation;
    // Puts the new tab in its start state without waiting for the animation's first value.
    applyProgress(0.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool TabFade::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

double TabFade::opacity() const
{
    return m_effect->isEnabled() ? m_effect->opacity() : 1.0;
}

void TabFade::applyProgress(double t)
{
    const double opacity = kStartOpacity + (1.0 - kStartOpacity) * easeOut().valueForProgress(t);
    // At height 1000 the shift starts at 6 px; halfway through, the curve is at 0.875, which
    // leaves 0.75 px, rounded to 1.
    m_shift = kStartShift * height() * (1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
    // At rest the effect is off: an enabled opacity effect renders the whole tab through a pixmap.
    m_effect->setOpacity(opacity);
    m_effect->setEnabled(t < 1.0);
    m_stack->setGeometry(0, int(std::lround(m_shift)), width(), height());
}

void TabFade::resizeEvent(QResizeEvent*)
{
    // During a fade the shift still comes from the old height until the next animation step.
    m_stack->setGeometry(0, int(std::lround(m_shift)), width(), height());
}
