/*
 * Scatters paper grain or stars over a page and paints them. Each marks method takes its counts
 * from the area and its positions from a generator started with the fixed kSeed, so equal sizes
 * give equal pictures. Positions stretch with the page, while dot sizes do not. The order and
 * number of uniform() calls make the pattern: adding, dropping or swapping one shifts the marks
 * after it.
 */
#include "skin_textures.h"

#include "paint_kit.h"
#include "theme/app_tokens.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Each side is raised to zero by itself, or two negative sides would multiply to a positive area.
double areaOf(QSizeF size)
{
    return std::max(0.0, size.width()) * std::max(0.0, size.height());
}

// Area divided by a cell, rounded half away from zero, kept within lo..hi.
int countByArea(QSizeF size, double cell, int lo, int hi)
{
    return std::clamp(int(std::lround(areaOf(size) / cell)), lo, hi);
}

} // namespace

// A page of 800 x 1200 gives 960000 / 90000 = 10.67, so 11 blobs. An empty page still gets the
// minimum of 4, all at the origin.
int PaperPainter::blobCount(QSizeF size)
{
    return countByArea(size, 90000, 4, 16);
}

// The same page gives 436 specks.
int PaperPainter::speckCount(QSizeF size)
{
    return countByArea(size, 2200, 120, 900);
}

// Follows the clamped speck count, so it stays between 12 and 90.
int PaperPainter::fibreCount(QSizeF size)
{
    return speckCount(size) / 10;
}

PaperMarks PaperPainter::marks(QSizeF size)
{
    const double w = std::max(0.0, size.width());
    const double h = std::max(0.0, size.height());
    SeededRandom rng(kSeed);
    PaperMarks m;
    for (int i = 0, n = blobCount(size); i < n; ++i) {
        // Each number is drawn in its own statement, because C++ does not fix the order in which
        // function arguments are evaluated.
        const double x = rng.uniform() * w;
        const double y = rng.uniform() * h;
        m.blobs.append({QPointF(x, y), 36 + 52 * rng.uniform()});
    }
    for (int i = 0, n = speckCount(size); i < n; ++i) {
        const double x = rng.uniform() * w;
        const double y = rng.uniform() * h;
        m.specks.append({QPointF(x, y), 0.6 + rng.uniform()});
    }
    for (int i = 0, n = fibreCount(size); i < n; ++i) {
        const double x = rng.uniform() * w;
        const double y = rng.uniform() * h;
        const double length = 4 + 8 * rng.uniform();
        // Half a turn is enough, since a line looks the same from either end.
        const double angle = std::numbers::pi * rng.uniform();
        m.fibres.append(QLineF(QPointF(x, y), QPointF(x + length * std::cos(angle), y + length * std::sin(angle))));
    }
    return m;
}

void PaperPainter::paint(QPainter& p, QSizeF size) const
{
    const PaperMarks m = marks(size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blob = withAlpha(lerpColor(ink, accent, 0.6), dark ? 0.055 : 0.042);
    for (const TextureDot& b : m.blobs) {
        QPainterPath circle;
        circle.addEllipse(b.centre, b.radius, b.radius);
        fillBlurred(p, circle, blob, 26);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(ink, dark ? 0.085 : 0.075));
    for (const TextureDot& s : m.specks)
        p.drawEllipse(s.centre, s.radius, s.radius);
    // Dots need a brush and no pen, fibres the reverse. The flat cap ends each fibre at its exact
    // length.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(ink, dark ? 0.06 : 0.05), 0.8, Qt::SolidLine, Qt::FlatCap));
    for (const QLineF& f : m.fibres)
        p.drawLine(f);
    p.restore();
}

// At 800 x 1200 this is 60 stars, and brightStarCount makes 60 / 9 = 6 bright ones.
int AuroraNightPainter::starCount(QSizeF size)
{
    return countByArea(size, 16000, 18, 70);
}

int AuroraNightPainter::brightStarCount(QSizeF size)
{
    return starCount(size) / 9;
}

AuroraNightMarks AuroraNightPainter::marks(QSizeF size)
{
    const double w = std::max(0.0, size.width());
    const double h = std::max(0.0, size.height());
    SeededRandom rng(kSeed);
    AuroraNightMarks m;
    for (int i = 0, n = starCount(size); i < n; ++i) {
        const double x = rng.uniform() * w;
        // Multiplying two draws crowds the stars towards the top: on a page 1200 high they reach
        // down to 864 at most, but lie at about 216 on average.
        const double y1 = rng.uniform();
        const double y2 = rng.uniform();
        const double radius = 0.5 + 0.9 * rng.uniform();
        const double alpha = 0.25 + 0.5 * rng.uniform();
        m.stars.append({QPointF(x, y1 * y2 * h * 0.72), radius, alpha});
    }
    for (int i = 0, n = brightStarCount(size); i < n; ++i) {
        const double x = rng.uniform() * w;
        const double y1 = rng.uniform();
        const double y2 = rng.uniform();
        m.brightStars.append(QPointF(x, y1 * y2 * h * 0.6));
    }
    return m;
}

void fillPageGradient(QPainter& p, QSizeF size, const std::array<QColor, 3>& colors)
{
    // Runs from the middle of the top edge to the bottom right corner, so the colours lie aslant:
    // on 400 x 800 the bottom left corner is only about 0.88 of the way along.
    QLinearGradient g(QPointF(size.width() / 2, 0), QPointF(size.width(), size.height()));
    g.setColorAt(0, colors[0]);
    g.setColorAt(0.5, colors[1]);
    g.setColorAt(1, colors[2]);
    p.fillRect(QRectF(QPointF(0, 0), size), g);
}

void AuroraNightPainter::paint(QPainter& p, QSizeF size) const
{
    fillPageGradient(p, size, gradient);
    const AuroraNightMarks m = marks(size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const TextureDot& s : m.stars) {
        p.setBrush(withAlpha(Qt::white, s.alpha));
        p.drawEllipse(s.centre, s.radius, s.radius);
    }
    for (const QPointF& c : m.brightStars) {
        QPainterPath halo;
        halo.addEllipse(c, 2.4, 2.4);
        // The blurred halo comes before the small core, which would otherwise be veiled.
        fillBlurred(p, halo, withAlpha(Qt::white, 0.35), 3);
        p.setBrush(withAlpha(Qt::white, 0.85));
        p.drawEllipse(c, 1.1, 1.1);
    }
    p.restore();
}
