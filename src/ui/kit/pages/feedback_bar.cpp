/*
 * Builds, times, paints and removes one floating bar. The constructor lays out the icon, message
 * and usable buttons from its own copy of the request; start then arms the timeout and fades the
 * bar in, so it is called once the bar is placed and shown. Timeout, buttons and host all end in
 * close, which emits closed at once and lets the widget fade out before it is deleted. The painted
 * body is smaller than the widget, leaving a margin for the shadow that the host's placement has
 * to allow for.
 */
#include "feedback_bar.h"

#include "kit/controls/shown_text.h"
#include "theme/app_tokens.h"
#include "theme/card_painter.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "ui_timers.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>

FeedbackBar::FeedbackBar(const BarRequest& request, QWidget* parent) : QFrame(parent), m_request(request)
{
    const bool hasAction = !request.actionLabel.isEmpty() && request.onAction;
    const bool hasSecondary = !request.secondaryActionLabel.isEmpty() && request.onSecondaryAction;
    // Only a usable primary action makes the bar persist. A label without a callback gives no
    // button, and a secondary action alone leaves the timeout running.
    m_persists = hasAction;
    setObjectName(QStringLiteral("feedbackBar"));
    setAttribute(Qt::WA_StyledBackground, false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, hasAction ? 8 : 16, 10);
    row->setSpacing(0);
    auto* icon = new BarIcon(request.icon, request.iconColor, this);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    m_message = new QLabel(cutText(request.message, kShownMessageChars), this);
    // Wrapping makes the layout's height depend on its width, which is what FeedbackHost::place
    // asks for through heightForWidth.
    m_message->setWordWrap(true);
    // Messages can carry arbitrary text; as plain text, any markup in it is shown literally.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px; font-weight: 500;").arg(styleSheetColor(request.textColor)));
    row->addWidget(m_message, 1);

    const QString buttonCss =
        QStringLiteral("QPushButton { background: transparent; color: %1; padding: 0px 8px; font-size: 14px;"
                       " font-weight: 600; min-height: 32px; border-radius: 8px; }"
                       " QPushButton:hover { background: %2; }")
            .arg(styleSheetColor(request.iconColor), styleSheetColor(withAlpha(request.iconColor, 0.1)));
    if (hasSecondary) {
        m_secondary = new QPushButton(request.secondaryActionLabel, this);
        m_secondary->setStyleSheet(buttonCss);
        m_secondary->setCursor(Qt::PointingHandCursor);
        row->addSpacing(8);
        row->addWidget(m_secondary, 0, Qt::AlignVCenter);
        connect(m_secondary, &QPushButton::clicked, this, [this] {
            // The copy keeps the callback usable whatever the closed handlers do to the bar.
            // Closing comes first so that the reason is action: if the callback opened another bar
            // while this one was current, the host would close this one as hidden.
            auto callback = m_request.onSecondaryAction;
            close(CloseReason::action);
            callback();
        });
    }
    if (hasAction) {
        m_action = new QPushButton(request.actionLabel, this);
        m_action->setStyleSheet(buttonCss);
        m_action->setCursor(Qt::PointingHandCursor);
        row->addSpacing(8);
        row->addWidget(m_action, 0, Qt::AlignVCenter);
        connect(m_action, &QPushButton::clicked, this, [this] {
            // Same order as for the secondary button: copy, close, then call.
            auto callback = m_request.onAction;
            close(CloseReason::action);
            callback();
        });
        m_close = new QToolButton(this);
        m_close->setText(QStringLiteral("✕"));
        m_close->setToolTip(QStringLiteral("关闭"));
        m_close->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none;"
                                              " font-size: 14px; padding: 6px; }")
                                   .arg(styleSheetColor(withAlpha(request.textColor, 0.7))));
        row->addWidget(m_close, 0, Qt::AlignVCenter);
        connect(m_close, &QToolButton::clicked, this, [this] { close(CloseReason::dismissed); });
    }
}

// Gives the text as shown, after cutText; request().message keeps the full one.
QString FeedbackBar::messageText() const
{
    return m_message->text();
}

void FeedbackBar::start()
{
    // A persisting bar gets no timer here, so m_timeoutId stays 0, which close reads as nothing to
    // cancel.
    if (!m_persists) {
        QPointer<FeedbackBar> self(this);
        m_timeoutId = UiTimers::current().start(m_request.durationMs, [self] {
            if (self)
                self->close(CloseReason::timeout);
        });
    }
    if (!motion::reduceMotion()) {
        auto* effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", this);
        fade->setDuration(200);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // Removing the effect deletes it and returns the bar to direct painting once it is fully
        // opaque.
        connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void FeedbackBar::close(CloseReason reason)
{
    if (m_closed)
        return;
    // Set before the signal, so a handler that calls close again returns at the test above and
    // closed is emitted once.
    m_closed = true;
    if (m_timeoutId)
        UiTimers::current().cancel(m_timeoutId);
    // The bar stays visible for the 150 ms fade; disabled, its buttons can't run a callback in
    // that time.
    setEnabled(false);
    // Emitted when the exit starts, not when it ends: the host can show the next bar while this
    // one is still fading.
    emit closed(reason);
    if (motion::reduceMotion()) {
        hide();
        // Deferred because close may be running inside a click handler of one of the bar's own
        // buttons.
        deleteLater();
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(this);
    // A widget holds one graphics effect, so this deletes the one of a fade-in still in progress.
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(150);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void FeedbackBar::paintEvent(QPaintEvent*)
{
    const double radius = currentTheme().tokens.buttonRadius;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves 4 px at the sides, 2 above and 6 below for the shadow: a 300 x 52 widget paints a 292
    // x 44 body. FeedbackHost::place compensates for these numbers, so change both together.
    const QRectF body = QRectF(rect()).adjusted(4, 2, -4, -6);
    paintSoftShadow(p, body, radius, withAlpha(currentTheme().scheme.shadow, 0.18), 6, QPointF(0, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(m_request.background);
    p.drawRoundedRect(body, radius, radius);
}

BarIcon::BarIcon(BarIconKind kind, const QColor& color, QWidget* parent) : QWidget(parent), m_kind(kind), m_color(color)
{
    setFixedSize(20, 20);
}

// Draws into a transparent image first, because clearing pixels directly on the widget would also
// erase the bar behind the icon. The image is sized in device pixels but drawn in logical ones: at
// a ratio of 2 it is 40 x 40 pixels for the same 20 x 20 coordinates.
void BarIcon::paintEvent(QPaintEvent*)
{
    const QRectF r(1, 1, 18, 18);
    // The mark is cut out of the filled shape so it shows the bar's background.
    QImage img(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(devicePixelRatioF());
    img.fill(Qt::transparent);
    QPainter ip(&img);
    ip.setRenderHint(QPainter::Antialiasing);
    ip.setPen(Qt::NoPen);
    ip.setBrush(m_color);
    if (m_kind == BarIconKind::warning) {
        QPainterPath tri;
        tri.moveTo(10, 2);
        tri.lineTo(19, 18);
        tri.lineTo(1, 18);
        tri.closeSubpath();
        // The round-joined 2 px outline softens the corners and adds 1 px around the path, so the
        // base from x = 1 to 19 fills the full width of 20.
        ip.setPen(QPen(m_color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        ip.drawPath(tri);
    } else {
        ip.drawEllipse(r);
    }
    // From here strokes remove what they cover; the pen's black never shows.
    ip.setCompositionMode(QPainter::CompositionMode_Clear);
    ip.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (m_kind) {
    case BarIconKind::success:
        ip.drawPolyline(QPolygonF{QPointF(6, 10.2), QPointF(8.8, 13), QPointF(14, 7.6)});
        break;
    case BarIconKind::info:
        ip.drawLine(QPointF(10, 9.2), QPointF(10, 14));
        // With a round cap, a point becomes a dot as wide as the 2 px pen.
        ip.drawPoint(QPointF(10, 6));
        break;
    case BarIconKind::warning:
        ip.drawLine(QPointF(10, 8), QPointF(10, 12));
        ip.drawPoint(QPointF(10, 15));
        break;
    case BarIconKind::error:
        ip.drawLine(QPointF(10, 5.8), QPointF(10, 11));
        ip.drawPoint(QPointF(10, 14.2));
        break;
    }
    ip.end();
    QPainter p(this);
    p.drawImage(QPointF(0, 0), img);
}
