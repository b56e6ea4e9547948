#pragma once

#include "app_theme.h"

#include <QPainter>

// Draws a card of the theme's card face into rect: shadow (soft or a sticker's hard offset), fill, outline.
// The shadow spills out of rect by at most shadowMargin().
void paintCard(QPainter& p, const QRectF& rect, const CardStyle& card);
double shadowMargin(const CardStyle& card);

// A soft shadow under a rounded rectangle: layered rings that fade out over `blur` pixels.
void paintSoftShadow(QPainter& p, const QRectF& rect, double radius, const QColor& color, double blur, QPointF offset);
