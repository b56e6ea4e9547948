#include "icon_drawing.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>

namespace IconDrawing {

QPainterPath outline(const QPainterPath& path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath linePath(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath polylinePath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

QPainterPath circlePath(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QTransform gridTo(const QRectF& box)
{
    QTransform t;
    t.translate(box.left(), box.top());
    t.scale(box.width() / 24, box.height() / 24);
    return t;
}

void fillShape(QPainter& p, const QPainterPath& shape, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(gridTo(box), true);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(shape);
    p.restore();
}

QIcon renderIcon(const PaintInBox& paint, std::initializer_list<int> sizes)
{
    QIcon out;
    for (int size : sizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paint(p, QRectF(0, 0, size, size));
        p.end();
        out.addPixmap(pixmap);
    }
    return out;
}

QIcon cachedIcon(int set, int icon, const QColor& color, const PaintInBox& paint, std::initializer_list<int> sizes)
{
    const quint64 key = (quint64(quint16(set)) << 48) | (quint64(quint16(icon)) << 32) | color.rgba();
    static auto* const drawn = new QHash<quint64, QIcon>; // kept past QApplication: never freed
    if (const auto found = drawn->constFind(key); found != drawn->cend())
        return *found;
    const QIcon out = renderIcon(paint, sizes);
    drawn->insert(key, out);
    return out;
}

void beginLineIcon(QPainter& p, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 24, box.height() / 24);
    QPen pen(color, kStroke);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

} // namespace IconDrawing
