#pragma once

#include "paint_kit.h"
#include "theme/skin_tokens.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <optional>

// Paints one progress bar in a skin's flavour. The bar lies `inset` below the top of the canvas (room for
// the glow's halo) and fills its width.
struct ProgressPainter {
    ProgressFlavor flavor = ProgressFlavor::rounded;
    double value = 0; // already clamped to 0..1
    QColor fill;
    QColor track;
    double inset = 0;

    struct Stitch {
        QRectF rect;
        bool filled = false;
    };
    static constexpr double kStitchWidth = 9;
    static constexpr double kStitchPitch = 13;
    // floor((width + 4) / 13): the last stitch ends at or before the width.
    static int stitchCount(double width);
    static QList<Stitch> stitches(double width, double height, double value);
    // Value clamped to 0..1; not a number counts as done.
    static double clampValue(double value);
    static double defaultHeight(ProgressFlavor flavor);

    void paint(QPainter& p, QSizeF size) const;
    bool operator==(const ProgressPainter&) const = default;
};

// The horizontal progress bar of the pages, in the skin's progress flavour (or the rounded one when
// plain). Without a colour it takes the accent of the page it stands on, else the scheme's primary.
class SkinProgressBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinProgressBar)
public:
    explicit SkinProgressBar(double value = 0, QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    void setColor(const QColor& color); // an invalid colour: the page accent
    void setPlain(bool plain);
    void setBarHeight(std::optional<double> height);

    ProgressFlavor flavor() const;
    double barHeight() const;
    // The painter for the current theme, page and width.
    ProgressPainter currentPainter() const;
    int layerRenderCount() const { return m_layer.renderCount(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double bleed() const;
    void refresh();

    double m_value = 0;
    QColor m_color;
    bool m_plain = false;
    std::optional<double> m_height;
    PainterLayer<ProgressPainter> m_layer;
};
