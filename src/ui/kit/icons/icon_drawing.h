#pragma once

// The kit's icons: every icon of the window, drawn with the painter at any size and colour.

#include <QIcon>
#include <QPainterPath>
#include <QTransform>
#include <functional>
#include <initializer_list>

class QPainter;

// What the painted icon sets share. Every set draws on a 24 × 24 grid that is scaled into the box it is given;
// the filled sets build their glyphs as shapes (strokes turned into outlines), the line sets draw with a pen.
namespace IconDrawing {

// The line width of the filled sets, in grid units.
inline constexpr double kStroke = 1.8;

// The outline of path's stroke at width, with round caps and joins, as a shape to fill.
QPainterPath outline(const QPainterPath& path, double width = kStroke);
// Open paths (not yet outlined).
QPainterPath linePath(QPointF from, QPointF to);
QPainterPath polylinePath(std::initializer_list<QPointF> points);
QPainterPath circlePath(QPointF centre, double radius);
QPainterPath roundedPath(const QRectF& rect, double radius);

// Maps the 24-unit grid into box.
QTransform gridTo(const QRectF& box);
// Fills shape, drawn on the grid, into box with color.
void fillShape(QPainter& p, const QPainterPath& shape, const QRectF& box, const QColor& color);

// Readies p for a line icon: saves it, maps the grid into box and sets a round pen of kStroke in color with no
// brush. The caller restores p when done.
void beginLineIcon(QPainter& p, const QRectF& box, const QColor& color);

using PaintInBox = std::function<void(QPainter&, const QRectF& box)>;
// An icon with one pixmap per size, each painted by paint into its whole square.
QIcon renderIcon(const PaintInBox& paint, std::initializer_list<int> sizes = {24, 48});
// renderIcon for list rows that build the same icon per row and per rebuild: each icon of a set is drawn once per
// colour and run. set tells the icon sets apart (any number unique to the set).
QIcon cachedIcon(int set, int icon, const QColor& color, const PaintInBox& paint, std::initializer_list<int> sizes);
// Paints an icon of a set into box through a picture kept by icon, colour, size and position within a pixel,
// where that gives the very pixels paint would (a painter moved by translation only, fully opaque, at a
// whole pixel ratio); else paints it in place. Rows repaint the same few icons over and over.
void paintKept(QPainter& p, int set, int icon, const QRectF& box, const QColor& color, const PaintInBox& paint);

} // namespace IconDrawing
