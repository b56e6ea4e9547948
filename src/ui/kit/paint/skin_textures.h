#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <array>

class QPainter;

struct TextureDot {
    QPointF centre;
    double radius = 0;
    double alpha = 1; // used by stars only
    bool operator==(const TextureDot&) const = default;
};

// Where the marks of a paper texture fall for one size (fixed seed: the same size, the same marks).
struct PaperMarks {
    QList<TextureDot> blobs;
    QList<TextureDot> specks;
    QList<QLineF> fibres;
};

// Paper: soft blobs tinted toward the page accent, ink specks and short fibres, counts by area.
struct PaperPainter {
    QColor ink;
    QColor accent;
    bool dark = false;

    static constexpr quint32 kSeed = 20260809;
    static int blobCount(QSizeF size);
    static int speckCount(QSizeF size);
    static int fibreCount(QSizeF size);
    static PaperMarks marks(QSizeF size);

    void paint(QPainter& p, QSizeF size) const;
    bool operator==(const PaperPainter&) const = default;
};

struct AuroraNightMarks {
    QList<TextureDot> stars;
    QList<QPointF> brightStars;
};

// The starry night of the aurora skin in dark mode: the page gradient, stars crowding toward the top, and
// a few bright stars with a halo.
struct AuroraNightPainter {
    // The three gradient colours, from the top centre to the bottom right at stops 0, 0.5 and 1.
    std::array<QColor, 3> gradient;

    static constexpr quint32 kSeed = 20260913;
    static int starCount(QSizeF size);
    static int brightStarCount(QSizeF size);
    static AuroraNightMarks marks(QSizeF size);

    void paint(QPainter& p, QSizeF size) const;
    bool operator==(const AuroraNightPainter&) const = default;
};

// The page gradient of the gradient skins, from the top centre to the bottom right.
void fillPageGradient(QPainter& p, QSizeF size, const std::array<QColor, 3>& colors);
