/*
 * Draws a whole number and animates its change: setValue keeps the old and the new value and runs
 * an animation from 0 to 1, whose ticks only ask for a repaint. The paint then derives offsets and
 * opacities from the current progress. A null animation pointer means the number is at rest, so
 * that pointer decides both what is painted and what isRolling answers.
 */
#include "rolling_number.h"

#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>

RollingNumber::RollingNumber(int value, QWidget* parent)
    : QWidget(parent), m_value(value), m_previous(value), m_font(font())
{
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void RollingNumber::setValue(int value)
{
    if (value == m_value)
        return;
    // A change in the middle of a roll starts from the last target, not from the number that was
    // still leaving.
    m_previous = m_value;
    m_value = value;
    updateGeometry();
    if (m_anim) {
        m_anim->stop();
        m_anim->deleteLater();
        // Deletion is deferred, so the pointer is cleared by hand; otherwise the stopped animation
        // would still count as a roll when motion is reduced.
        m_anim = nullptr;
    }
    if (!motion::reduceMotion()) {
        auto* anim = new QVariantAnimation(this);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setDuration(kDurationMs);
        connect(anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(anim, &QVariantAnimation::finished, this, [this, anim] {
            // Just the animation still in charge may end the roll; one that was replaced must not
            // clear its successor.
            if (m_anim == anim) {
                m_anim = nullptr;
                anim->deleteLater();
                update();
            }
        });
        m_anim = anim;
        anim->start();
    }
    update();
}

void RollingNumber::setTextFont(const QFont& font)
{
    m_font = font;
    updateGeometry();
    update();
}

void RollingNumber::setTextColor(const QColor& color)
{
    m_color = color;
    update();
}

bool RollingNumber::isRolling() const
{
    return !m_anim.isNull();
}

QVariantAnimation* RollingNumber::animation() const
{
    return m_anim.data();
}

double RollingNumber::progress() const
{
    // At rest progress counts as 1, which puts the incoming text at offset 0 with full opacity.
    return m_anim ? m_anim->currentValue().toDouble() : 1.0;
}

double RollingNumber::incomingOffset() const
{
    // Halfway through, OutCubic gives 0.875, so in a widget 40 px high the new text is 5 px below
    // its place. InCubic gives 0.125 there, which puts the old text 5 px above it.
    return (1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress())) * height();
}

double RollingNumber::outgoingOffset() const
{
    return -QEasingCurve(QEasingCurve::InCubic).valueForProgress(progress()) * height();
}

double RollingNumber::incomingOpacity() const
{
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress());
}

double RollingNumber::outgoingOpacity() const
{
    return 1.0 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(progress());
}

QSize RollingNumber::sizeHint() const
{
    const QFontMetrics fm(m_font);
    // Measured from the new value alone, so the wished width changes when a roll begins, not when
    // it ends.
    return {fm.horizontalAdvance(QString::number(m_value)) + 2, fm.height()};
}

void RollingNumber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setClipRect(rect());
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_font);
    p.setPen(m_color.isValid() ? m_color : currentTheme().scheme.onSurface);
    const QRectF box(rect());
    if (m_anim) {
        p.setOpacity(outgoingOpacity());
        p.drawText(box.translated(0, outgoingOffset()), Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_previous));
        p.setOpacity(incomingOpacity());
        p.drawText(box.translated(0, incomingOffset()), Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_value));
        return;
    }
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_value));
}
