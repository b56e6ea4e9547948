#include "card_painter.h"

#include <QList>
#include <QPainterPath>
#include <array>
#include <cmath>

double shadowMargin(const CardStyle& card)
{
    if (!card.shadowColor.isValid() || card.elevation <= 0)
        return 0;
    return card.hardShadow ? 2 : card.elevation * 1.2;
}

void paintSoftShadow(QPainter& p, const QRectF& rect, double radius, const QColor& color, double blur, QPointF offset)
{
    if (blur <= 0 || !color.isValid())
        return;
    p.save();
    p.setPen(Qt::NoPen);
    const int steps = std::max(4, int(std::ceil(blur)));
    const double baseAlpha = color.alphaF();
    for (int i = steps; i >= 1; --i) {
        const double spread = blur * i / steps;
        const double fade = 1.0 - double(i) / (steps + 1);
        QColor c = color;
        c.setAlphaF(float(baseAlpha * fade * fade * 2.2 / steps));
        p.setBrush(c);
        p.drawRoundedRect(rect.translated(offset).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                          radius + spread / 2, radius + spread / 2);
    }
    p.restore();
}

namespace {

void paintCardShapes(QPainter& p, const QRectF& rect, const CardStyle& card)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (card.shadowColor.isValid() && card.elevation > 0) {
        if (card.hardShadow) {
            p.setPen(Qt::NoPen);
            p.setBrush(card.shadowColor);
            p.drawRoundedRect(rect.translated(2, 2), card.radius, card.radius);
        } else {
            paintSoftShadow(p, rect, card.radius, card.shadowColor, card.elevation, QPointF(0, card.elevation * 0.4));
        }
    }
    const double w = card.outline.isValid() ? card.outlineWidth : 0;
    const QRectF inner = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setBrush(card.fill);
    if (w > 0)
        p.setPen(QPen(card.outline, w));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(inner, std::max(0.0, card.radius - w / 2), std::max(0.0, card.radius - w / 2));
    p.restore();
}

bool sameCardLook(const CardStyle& a, const CardStyle& b)
{
    return a.radius == b.radius && a.fill == b.fill && a.outline == b.outline && a.outlineWidth == b.outlineWidth &&
           a.shadowColor == b.shadowColor && a.elevation == b.elevation && a.hardShadow == b.hardShadow;
}

// Pictures of cards by look, size and position within a pixel, the most recently used last. A list's rows
// are cards of a few sizes: each is drawn once and copied after, where stroking, filling and shadowing
// every card on every paint was the largest part of painting a list.
class CardPictures {
public:
    struct Key {
        CardStyle card;
        QSizeF size;
        QPointF offset; // of the card within its picture, margin plus the fraction of a pixel it starts at
        qreal ratio = 1;
        bool operator==(const Key& other) const
        {
            return size == other.size && offset == other.offset && ratio == other.ratio &&
                   sameCardLook(card, other.card);
        }
    };

    // A card larger than a calendar's panel is drawn each time rather than crowd out the rows.
    static bool keeps(QSize pictureSize, qreal ratio)
    {
        return qint64(pictureSize.width() * ratio) * qint64(pictureSize.height() * ratio) * 4 <= kMaxBytes / 4;
    }

    const QImage& picture(const Key& key, QSize pictureSize)
    {
        for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
            if (m_entries.at(i).key == key) {
                if (i != m_entries.size() - 1)
                    m_entries.move(i, m_entries.size() - 1);
                return m_entries.last().image;
            }
        }
        QImage image((QSizeF(pictureSize) * key.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(key.ratio);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            paintCardShapes(p, QRectF(key.offset, key.size), key.card);
        }
        m_bytes += image.sizeInBytes();
        m_entries.append({key, std::move(image)});
        while (m_entries.size() > 1 && (m_bytes > kMaxBytes || m_entries.size() > kMaxEntries)) {
            m_bytes -= m_entries.first().image.sizeInBytes();
            m_entries.removeFirst();
        }
        return m_entries.last().image;
    }

private:
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static constexpr qsizetype kMaxEntries = 64;
    struct Entry {
        Key key;
        QImage image;
    };
    QList<Entry> m_entries;
    qint64 m_bytes = 0;
};

// Where a card's shapes are the same in every column (or row) of a picture: beyond its corners, the shadow's
// drop and the antialiased edge. A card wider than two corners is kept as its corners and one of those
// columns, which is stretched back across on drawing: a page-wide card costs a few kilobytes, not a megabyte.
constexpr qint64 kWholeCardBytes = 64 * 1024;

struct CardSlice {
    int start = 0;   // the one kept column (row) in the kept picture
    int removed = 0; // whole pixels left out after it
};

CardSlice cardSlice(double offset, double length, int pictureLength, const CardStyle& card)
{
    const double slack = 5 + std::ceil(std::max(0.0, card.elevation) * 0.4);
    const int first = int(std::ceil(offset + card.radius + slack));
    const int last = int(std::floor(offset + length - card.radius - slack)); // exclusive
    if (last - first <= 1 || last > pictureLength)
        return {};
    return {first, last - first - 1};
}

} // namespace

void paintCard(QPainter& p, const QRectF& rect, const CardStyle& card)
{
    // A picture stands in only where it gives the same pixels: moved by whole pixels, fully opaque painter.
    const QTransform& world = p.worldTransform();
    const QPaintDevice* device = p.device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    const bool plain = device && world.type() <= QTransform::TxTranslate && p.opacity() >= 1.0 &&
                       p.compositionMode() == QPainter::CompositionMode_SourceOver && rect.isValid() &&
                       ratio == std::round(ratio);
    const int margin = int(std::ceil(shadowMargin(card))) + 2;
    const QPointF at = world.map(rect.topLeft());
    const QPoint whole(int(std::floor(at.x())), int(std::floor(at.y())));
    const QPointF offset = at - QPointF(whole) + QPointF(margin, margin);
    const QSize pictureSize(int(std::ceil(offset.x() + rect.width())) + margin,
                            int(std::ceil(offset.y() + rect.height())) + margin);
    // Stretching a column copies device pixels: only a picture of one device pixel per point is sliced. A
    // small card (a list's row, a chip) stays whole: one copy paints it, where a slice takes up to nine.
    const bool sliced = ratio == 1 && qint64(pictureSize.width()) * pictureSize.height() * 4 > kWholeCardBytes;
    const CardSlice across = sliced ? cardSlice(offset.x(), rect.width(), pictureSize.width(), card) : CardSlice{};
    const CardSlice down = sliced ? cardSlice(offset.y(), rect.height(), pictureSize.height(), card) : CardSlice{};
    const QSizeF keptSize(rect.width() - across.removed, rect.height() - down.removed);
    const QSize keptPictureSize(pictureSize.width() - across.removed, pictureSize.height() - down.removed);
    if (!plain || !CardPictures::keeps(keptPictureSize, ratio)) {
        paintCardShapes(p, rect, card);
        return;
    }
    static CardPictures pictures;
    const QImage& image = pictures.picture({card, keptSize, offset, ratio}, keptPictureSize);
    const QPoint origin = whole - QPoint(margin, margin);
    p.save();
    p.setWorldTransform(QTransform());
    if (across.removed == 0 && down.removed == 0) {
        p.drawImage(origin, image);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Each axis in three: up to the kept column, the kept column stretched, the rest moved along.
        struct Span {
            int from, length, to, stretched;
        };
        const auto spans = [](const CardSlice& slice, int keptLength) {
            if (slice.removed == 0)
                return std::array<Span, 3>{Span{0, keptLength, 0, keptLength}, Span{}, Span{}};
            const int tail = keptLength - slice.start - 1;
            return std::array<Span, 3>{Span{0, slice.start, 0, slice.start},
                                       Span{slice.start, 1, slice.start, slice.removed + 1},
                                       Span{slice.start + 1, tail, slice.start + 1 + slice.removed, tail}};
        };
        for (const Span& x : spans(across, keptPictureSize.width())) {
            for (const Span& y : spans(down, keptPictureSize.height())) {
                if (x.length <= 0 || y.length <= 0)
                    continue;
                // The middle of an opaque card is one colour: filled, it costs a fraction of a stretched copy.
                const QRect target(origin.x() + x.to, origin.y() + y.to, x.stretched, y.stretched);
                if (x.length == 1 && y.length == 1 && x.stretched > 1 && y.stretched > 1) {
                    const QRgb middle = image.pixel(x.from, y.from);
                    if (qAlpha(middle) == 255) {
                        p.fillRect(target, QColor::fromRgb(middle));
                        continue;
                    }
                }
                p.drawImage(target, image, QRect(x.from, y.from, x.length, y.length));
            }
        }
    }
    p.restore();
}
