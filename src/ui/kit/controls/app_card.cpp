#include "app_card.h"

#include "theme/card_painter.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

AppCard::AppCard(QWidget* parent) : QFrame(parent)
{
    connect(&ThemeController::instance(), &ThemeController::changed, this, &AppCard::updateMargins);
    updateMargins();
}

void AppCard::updateMargins()
{
    // Room for the shadow so the card looks the same size in every pack.
    const CardStyle& card = currentTheme().card;
    const int m = int(std::ceil(shadowMargin(card)));
    if (card.hardShadow)
        setContentsMargins(16, 14, 16 + m, 14 + m);
    else
        setContentsMargins(16 + m, 14 + m, 16 + m, 14 + m);
    update();
}

bool AppCard::event(QEvent* event)
{
    const bool handled = QFrame::event(event);
    // Polishing under the style sheet resets a frame's margins; a card with a shadow would then let its
    // content touch the edges.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        updateMargins();
    return handled;
}

void AppCard::paintEvent(QPaintEvent*)
{
    const CardStyle& card = currentTheme().card;
    const double m = shadowMargin(card);
    QPainter p(this);
    const QRectF r = card.hardShadow ? QRectF(rect()).adjusted(0, 0, -m, -m) : QRectF(rect()).adjusted(m, m, -m, -m);
    paintCard(p, r, card);
}
