#pragma once

// The kit's painters: skins and textures, progress bars, page flavours and the parts posters are drawn from.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <optional>
#include <random>

class QPainter;

// A pseudo-random source created from a fixed seed: the same seed always gives the same numbers, so a
// texture drawn from it looks random yet is the same picture every time for one size.
class SeededRandom {
public:
    explicit SeededRandom(quint32 seed) : m_engine(seed) {}

    // A uniform number in [0, 1) from two draws: 26 high bits and 27 low bits, as a 53-bit fraction.
    double uniform()
    {
        const quint64 high = m_engine() >> 6; // below 2^26
        const quint64 low = m_engine() >> 5;  // below 2^27
        return double((high << 27) | low) / double(quint64(1) << 53);
    }

private:
    std::mt19937 m_engine; // defined exactly by the C++ standard: the same sequence on every platform
};

// Blurs a premultiplied image in place with a Gaussian of the given sigma (in pixels of the image),
// approximated by three box blurs per direction.
void gaussianBlur(QImage& image, double sigma);

// Fills a path softened by a Gaussian of sigma logical pixels (a blur mask filter on the fill).
void fillBlurred(QPainter& p, const QPainterPath& path, const QColor& color, double sigma);

// A shadow's blur radius as a Gaussian sigma: radius / √3 + 0.5, the usual convention for box shadows.
double blurRadiusToSigma(double radius);

// A painter's cached layer: the picture is drawn again only when the painter's inputs, the size or the
// pixel ratio differ from the last ones. Painter is a value type with operator== and
// paint(QPainter&, QSizeF) const.
template <typename Painter> class PainterLayer {
public:
    const QPixmap& pixmap(const Painter& painter, QSize size, qreal dpr)
    {
        if (!m_painter || !(*m_painter == painter) || size != m_size || dpr != m_dpr) {
            m_painter = painter;
            m_size = size;
            m_dpr = dpr;
            m_pixmap = QPixmap(size * dpr);
            m_pixmap.setDevicePixelRatio(dpr);
            m_pixmap.fill(Qt::transparent);
            if (!size.isEmpty()) {
                QPainter p(&m_pixmap);
                painter.paint(p, QSizeF(size));
            }
            ++m_renders;
        }
        return m_pixmap;
    }
    // How many times the layer was drawn (a steady input draws once).
    int renderCount() const { return m_renders; }
    void invalidate() { m_painter.reset(); }

private:
    std::optional<Painter> m_painter;
    QSize m_size;
    qreal m_dpr = 0;
    QPixmap m_pixmap;
    int m_renders = 0;
};

class QIcon;
// Draws an icon's shape in one colour (the icon's own colours are replaced, its alpha kept).
void paintTintedIcon(QPainter& p, const QIcon& icon, const QRectF& box, const QColor& color);
