/*
 * Draws a faint ring with a brighter arc that a looping animation turns. The animation runs from
 * show to hide, so a hidden spinner causes no repaints; with motion reduced it is not started and
 * the arc stands still.
 */
#include "busy_spinner.h"

#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QPainter>
#include <QVariantAnimation>

BusySpinner::BusySpinner(int size, QWidget* parent) : QWidget(parent), m_turn(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!motion::reduceMotion())
        m_turn->start();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color =
        parentWidget() ? parentWidget()->palette().color(QPalette::ButtonText) : currentTheme().scheme.onSurface;
    const double line = 2.2;
    // Inset by the line width, so the stroke, centred on the ellipse, stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(line, line, -line, -line);
    p.setPen(QPen(withAlpha(color, 0.25), line));
    p.drawEllipse(box);
    p.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock; the
    // minus turns the arc clockwise. At 90 the start is -1440, six o'clock.
    p.drawArc(box, int(-m_angle * 16), 100 * 16);
}
