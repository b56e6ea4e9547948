#pragma once

#include "kit/paint/paint_kit.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVariantAnimation;

// A corner of a rounded polygon: the point and its radius (0 keeps it sharp).
struct RoundedCorner {
    QPointF point;
    double radius = 0;
};

// A closed polygon whose corners are rounded by circular (conic) arcs; a radius is cut to half the
// shorter neighbouring edge.
QPainterPath roundedPolygon(const QList<RoundedCorner>& corners);
// A conic segment from the current point to `end` with control point `control` and weight w, as a cubic.
void conicTo(QPainterPath& path, QPointF control, QPointF end, double weight);
// The first share t (0..1) of a path by length, contour after contour.
QPainterPath partialPath(const QPainterPath& path, double t);

// The brand mark: a half hourglass with sand on top, falling grains, a pile and a check mark. With a
// progress the sand runs into the pile; once it has, the pile fades and the check mark is drawn.
struct BrandMarkPainter {
    QColor color;
    std::optional<QColor> fillColor;
    std::optional<double> progress; // none: the resting logo
    double doneProgress = 1;
    double strokeScale = 1;
    bool detail = true;

    static constexpr double kAspect = 335.0 / 427.0;
    // Small marks get relatively thicker lines; grains only on marks of 40 or more.
    static double strokeScaleFor(double size);
    static bool detailFor(double size);
    static BrandMarkPainter forSize(double size);

    // The unit a and the origin of the mark's own coordinates on a canvas; the line width.
    struct Frame {
        double unit = 0;
        QPointF origin;
        double lineWidth = 0;
        QPointF map(double x, double y) const { return origin + QPointF(x * unit, y * unit); }
    };
    Frame frame(QSizeF size) const;

    // What the current inputs draw.
    struct Parts {
        bool sand = false;
        double sandLevel = 1;   // share of the sand still on top
        double sandSurface = 0; // y of the sand's surface in units, when drawn
        bool grains = false;
        bool pile = false;
        double pileHeight = 0;
        double pileOpacity = 0;
        double checkShare = 0; // 0: no check mark
    };
    Parts parts() const;

    void paint(QPainter& p, QSizeF size) const;
    bool operator==(const BrandMarkPainter&) const = default;

private:
    void paintPile(QPainter& p, const Frame& f, double progress, double opacity) const;
};

// The brand mark at a given height (width = height × 335/427).
class BrandMark final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrandMark)
public:
    explicit BrandMark(double size, QWidget* parent = nullptr);

    double markSize() const { return m_size; }
    void setMarkSize(double size);
    void setColor(const QColor& color);     // invalid: the scheme's primary
    void setFillColor(const QColor& color); // invalid: the line colour
    void setProgress(std::optional<double> progress);
    void setDoneProgress(double done);
    std::optional<double> progress() const { return m_progress; }
    double doneProgress() const { return m_doneProgress; }

    BrandMarkPainter currentPainter() const;
    int layerRenderCount() const { return m_layer.renderCount(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    QColor m_color;
    QColor m_fillColor;
    std::optional<double> m_progress;
    double m_doneProgress = 1;
    PainterLayer<BrandMarkPainter> m_layer;
};

// Plays the mark's ending once: the last 40 % of the sand runs through, then the pile fades and the check
// mark is drawn (1.4 s). With motion reduced it shows the final picture at once.
class BrandDoneMark final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrandDoneMark)
public:
    static constexpr int kDurationMs = 1400;

    explicit BrandDoneMark(double size, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    BrandMark* mark() const { return m_mark; }
    // 0..1, linear.
    double controllerValue() const;
    bool isPlaying() const;
    // The mark's progress and done progress at a controller value.
    static std::pair<double, double> frameAt(double controllerValue);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply(double value);

    BrandMark* m_mark;
    QVariantAnimation* m_controller;
};
