/*
 * Holds the shared tools of the icon sets: path builders, the mapping from the 24-unit grid to a
 * box, and two stores of finished pictures. cachedIcon keeps whole QIcons by set, icon and colour,
 * while paintKept keeps single images that must also match in size, pixel ratio and position
 * within a pixel. Both call the set's own paint function on a miss. The stores are unlocked
 * statics, so calls must come from one thread.
 */
#include "icon_drawing.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace {

// A kept icon picture and what it was drawn for besides its set, icon and colour.
struct KeptIconPicture {
    // The full 16-bit channels. The hash key holds 8 bits per channel, so two close colours can
    // share a list and are told apart here.
    QRgba64 color;
    QSizeF size;
    QPointF offset; // of the box within the picture: margin plus the fraction of a pixel it starts at
    qreal ratio = 1;
    QImage image;
};

// Past this many pictures they are all dropped and drawn again as needed: a window shows a few dozen.
constexpr qsizetype kMaxKeptIcons = 256;

} // namespace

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

// The first point moves and the later ones draw, so an empty list gives an empty path and a single
// point gives no line.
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

// The calls apply to a point in reverse order: it is scaled first, then moved. For a box at (10,
// 20) of 48 by 48, the grid point (12, 12) becomes (24, 24) and lands on (34, 44). A box that is
// not square stretches the icon.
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
    // Combined with the current transform, not put in its place, so a painter already moved to a
    // row keeps that offset.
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
        // A new pixmap's content is undefined, so it is cleared before the icon is painted over
        // it.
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
    // Set in the top 16 bits, icon in the next 16, colour in the low 32: set 3, icon 2 in opaque
    // black gives 0x00030002ff000000. The sizes are not part of the key, so the first call for an
    // icon decides them and a set should pass the same list each time.
    const quint64 key = (quint64(quint16(set)) << 48) | (quint64(quint16(icon)) << 32) | color.rgba();
    static auto* const drawn = new QHash<quint64, QIcon>; // kept past QApplication: never freed
    if (const auto found = drawn->constFind(key); found != drawn->cend())
        return *found;
    const QIcon out = renderIcon(paint, sizes);
    drawn->insert(key, out);
    return out;
}

void paintKept(QPainter& p, int set, int icon, const QRectF& box, const QColor& color, const PaintInBox& paint)
{
    const QTransform& world = p.worldTransform();
    const QPaintDevice* device = p.device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    // Scaling, rotation, opacity, another blend mode or a fractional pixel ratio would make a
    // stored picture differ from direct painting. Empty boxes and those over 256 units a side are
    // painted directly too.
    const bool plain = device && world.type() <= QTransform::TxTranslate && p.opacity() >= 1.0 &&
                       p.compositionMode() == QPainter::CompositionMode_SourceOver && box.isValid() &&
                       ratio == std::round(ratio) && box.width() <= 256 && box.height() <= 256;
    if (!plain) {
        paint(p, box);
        return;
    }
    // Room around the box for strokes and round caps that reach past it.
    const int margin = int(std::ceil(std::max(box.width(), box.height()) / 4)) + 2;
    const QPointF at = world.map(box.topLeft());
    // Floor, not a cast, keeps the fraction between 0 and 1 for negative positions as well: -0.25
    // gives -1 and 0.75.
    const QPoint whole(int(std::floor(at.x())), int(std::floor(at.y())));
    // For a 24-unit box at x = 10.25 the margin is 6 + 2 = 8, whole is 10 and the offset 8.25. The
    // picture is then ceil(32.25) + 8 = 41 wide.
    const QPointF offset = at - QPointF(whole) + QPointF(margin, margin);
    const QSize pictureSize(int(std::ceil(offset.x() + box.width())) + margin,
                            int(std::ceil(offset.y() + box.height())) + margin);
    // By set, icon and colour; the few sizes and positions of each are told apart in its list.
    static auto* const kept = new QHash<quint64, QList<KeptIconPicture>>; // kept past QApplication: never freed
    // Counts pictures over all lists, since the hash's own size would count just the keys.
    static qsizetype keptCount = 0;
    const quint64 key = (quint64(quint16(set)) << 48) | (quint64(quint16(icon)) << 32) | color.rgba();
    const QRgba64 exact = color.rgba64();
    const auto sameLook = [&](const KeptIconPicture& picture) {
        return picture.color == exact && picture.size == box.size() && picture.offset == offset &&
               picture.ratio == ratio;
    };
    const QImage* image = nullptr;
    if (const auto list = kept->constFind(key); list != kept->cend()) {
        const auto found = std::find_if(list->cbegin(), list->cend(), sameLook);
        if (found != list->cend())
            image = &found->image;
    }
    if (!image) {
        QImage drawn((QSizeF(pictureSize) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        // Set before painting, so that the paint function works in the same logical units as on
        // the real device while the image holds ratio times as many pixels.
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is moved into the store.
            QPainter picture(&drawn);
            paint(picture, QRectF(offset, box.size()));
        }
        if (keptCount >= kMaxKeptIcons) {
            // Cleared before the list for the key is fetched; afterwards the reference to that
            // list would dangle.
            kept->clear();
            keptCount = 0;
        }
        QList<KeptIconPicture>& pictures = (*kept)[key];
        pictures.append({exact, box.size(), offset, ratio, std::move(drawn)});
        ++keptCount;
        // Points into the list, so it holds until the store next changes. It is used for the
        // drawing below and not kept.
        image = &pictures.last().image;
    }
    p.save();
    // The translation is already contained in whole, so it is taken off the painter to avoid
    // moving the picture twice.
    p.setWorldTransform(QTransform());
    // Takes the margin off again: with whole at 10 and a margin of 8 the picture starts at 2, and
    // the box inside it at 2 + 8.25 = 10.25.
    p.drawImage(whole - QPoint(margin, margin), *image);
    p.restore();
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
