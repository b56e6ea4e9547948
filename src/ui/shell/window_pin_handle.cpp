/*
 * Draws a left-rounded tab with a push-pin icon and turns clicks into pin toggles. The pinned
 * state belongs to WindowService: a click only calls toggle, and the service's changed signal runs
 * sync, which updates the labels and fades the background. Painting reads m_pinned and
 * m_background, so both are set before a repaint is asked for.
 */
#include "window_pin_handle.h"

#include "services/platform/window_service.h"
#include "theme/app_tokens.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

namespace {

// A push-pin: round head, a short body and the needle.
void paintPin(QPainter& p, const QRectF& box, const QColor& color, bool filled)
{
    // Lengths scale with the box's width; its height only sets where the needle ends. In the 16 by
    // 18 box used below, the head's centre lies 4.48 under the top with radius 4.16, the body
    // spans 6.72 to 9.92 and the needle runs on to 18.
    const double w = box.width();
    const QPointF c = box.center();
    QPainterPath head;
    head.addEllipse(QPointF(c.x(), box.top() + w * 0.28), w * 0.26, w * 0.26);
    QPainterPath body;
    body.moveTo(c.x() - w * 0.34, box.top() + w * 0.62);
    body.lineTo(c.x() + w * 0.34, box.top() + w * 0.62);
    body.lineTo(c.x() + w * 0.16, box.top() + w * 0.42);
    body.lineTo(c.x() - w * 0.16, box.top() + w * 0.42);
    body.closeSubpath();
    // Uniting the overlapping paths drops their inner edges, which would otherwise show in the
    // unfilled pin.
    const QPainterPath shape = head.united(body);
    QPen pen(color, 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(filled ? QBrush(color) : Qt::NoBrush);
    p.drawPath(shape);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x(), box.top() + w * 0.62), QPointF(c.x(), box.bottom()));
}

} // namespace

WindowPinHandle::WindowPinHandle(QWidget* parent) : QAbstractButton(parent), m_fade(new QVariantAnimation(this))
{
    setFixedSize(kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_fade->setDuration(200);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_background = value.value<QColor>();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [] { WindowService::instance()->toggle(); });
    connect(WindowService::instance(), &WindowService::changed, this, &WindowPinHandle::sync);
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] {
        m_background = targetBackground();
        update();
    });
    // Read before sync, so that the first sync finds no change, sets the labels and returns
    // without a fade.
    m_pinned = WindowService::instance()->alwaysOnTop();
    m_background = targetBackground();
    sync();
}

QColor WindowPinHandle::targetBackground() const
{
    const ColorScheme& scheme = currentTheme().scheme;
    return m_pinned ? scheme.primary : withAlpha(scheme.surfaceContainerHighest, 0.92);
}

void WindowPinHandle::sync()
{
    const bool pinned = WindowService::instance()->alwaysOnTop();
    const QString label = pinned ? QStringLiteral("取消窗口置顶") : QStringLiteral("窗口置顶");
    setAccessibleName(label);
    setToolTip(label);
    if (pinned == m_pinned)
        return;
    m_pinned = pinned;
    const QColor target = targetBackground();
    m_fade->stop();
    if (motion::reduceMotion()) {
        m_background = target;
        update();
        return;
    }
    // Starting from the colour now on screen lets a pin reversed in mid-fade turn back without a
    // jump.
    m_fade->setStartValue(m_background);
    m_fade->setEndValue(target);
    m_fade->start();
}

void WindowPinHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outline on all sides but the right. At 36 by 46 the height
    // left is 44 and the radius 22, so the two left arcs meet in a half circle.
    const QRectF r = QRectF(rect()).adjusted(1, 1, 0, -1);
    const double radius = std::min(22.0, r.height() / 2);
    // Rounded on the left, square on the right: it sits flush against the window's edge.
    QPainterPath tab;
    tab.moveTo(r.right(), r.top());
    tab.lineTo(r.left() + radius, r.top());
    tab.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 90, 90);
    tab.lineTo(r.left(), r.bottom() - radius);
    tab.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 180, 90);
    tab.lineTo(r.right(), r.bottom());
    tab.closeSubpath();

    p.setPen(QPen(withAlpha(currentTheme().scheme.shadow, 0.14), 1));
    p.setBrush(m_background);
    p.drawPath(tab);

    const ColorScheme& scheme = currentTheme().scheme;
    const QColor iconColor = m_pinned ? scheme.onPrimary : scheme.onSurfaceVariant;
    paintPin(p, QRectF(r.center().x() - 8, r.center().y() - 9, 16, 18), iconColor, m_pinned);
    if (hasFocus()) {
        p.setPen(QPen(scheme.primary, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tab);
    }
}
