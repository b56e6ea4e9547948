/*
 * Paints a completion toggle and animates between its two icons. A click or key reaches tap(),
 * which gives the haptic and emits the signal but leaves the state alone; the owner answers with
 * setDone(). That starts an animation whose ticks just ask for repaints, and paintEvent() derives
 * both icon scales from its current value. With no swap running the progress reads as 1, so the
 * same painting code draws the resting icon at full size.
 */
#include "done_check.h"

#include "kit/icons/app_icons.h"
#include "kit/pages/haptics.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

DoneCheck::DoneCheck(bool done, QWidget* parent) : QWidget(parent), m_done(done)
{
    setFixedSize(40, 40);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("完成"));
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void DoneCheck::setDone(bool done)
{
    if (done == m_done)
        return;
    m_done = done;
    // A change in mid-swap drops the running animation. Stopping it early does not emit finished,
    // so the handler below would not delete it.
    if (m_swap) {
        m_swap->stop();
        m_swap->deleteLater();
    }
    if (!motion::reduceMotion()) {
        auto* anim = new QVariantAnimation(this);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setDuration(kSwapMs);
        connect(anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(anim, &QVariantAnimation::finished, this, [this, anim] {
            anim->deleteLater();
            update();
        });
        // Stored before the start, because the scales are read through m_swap.
        m_swap = anim;
        anim->start();
    }
    update();
}

void DoneCheck::setIconSize(double size)
{
    m_iconSize = size;
    update();
}

bool DoneCheck::isSwapping() const
{
    // The state is checked too: a finished animation lives on until its deferred deletion, after
    // which the QPointer reads null.
    return m_swap && m_swap->state() == QAbstractAnimation::Running;
}

double DoneCheck::swapProgress() const
{
    return isSwapping() ? m_swap->currentValue().toDouble() : 1.0;
}

double DoneCheck::incomingScale() const
{
    // OutBack overshoots 1 before it settles, so the icon is briefly drawn larger than its set
    // size.
    return QEasingCurve(QEasingCurve::OutBack).valueForProgress(swapProgress());
}

double DoneCheck::outgoingScale() const
{
    // The outgoing icon runs the same curve backwards.
    return QEasingCurve(QEasingCurve::OutBack).valueForProgress(1.0 - swapProgress());
}

void DoneCheck::tap()
{
    Haptics::selectionClick();
    emit tapped();
}

void DoneCheck::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void DoneCheck::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only after a left press that is still held here; leaving the widget also
    // clears it.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    // Letting go outside the widget cancels the tap.
    if (rect().contains(event->position().toPoint()))
        tap();
}

void DoneCheck::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DoneCheck::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void DoneCheck::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void DoneCheck::paintIcon(QPainter& p, bool done, double scale) const
{
    // The incoming icon starts a swap at scale 0, where there is nothing to draw.
    if (scale <= 0)
        return;
    const ColorScheme& s = currentTheme().scheme;
    const double size = m_iconSize * scale;
    const QRectF box(width() / 2.0 - size / 2, height() / 2.0 - size / 2, size, size);
    if (done)
        AppIcons::paintCheckCircle(p, box, s.primary);
    else
        AppIcons::paintRing(p, box, s.outline);
}

void DoneCheck::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& s = currentTheme().scheme;
    if (m_pressed || m_hovered || hasFocus()) {
        // The ripple's circle; its radius of 22 is cut to the 40-pixel box a widget can paint in.
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.onSurface, m_pressed ? 0.12 : 0.08));
        p.drawEllipse(QRectF(rect()).center(), 20, 20);
    }
    // The swap has two states, so the outgoing icon is the opposite of m_done. It is painted first
    // and the incoming one lies on top.
    if (isSwapping())
        paintIcon(p, !m_done, outgoingScale());
    paintIcon(p, m_done, incomingScale());
}
