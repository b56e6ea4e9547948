#pragma once

#include "page_flavor.h"
#include "paint_kit.h"
#include "skin_textures.h"

#include <QPointer>

struct AppThemeData;

// Everything a page background paints, by the skin: the accent wash, paper, the gradient, or the gradient
// as a starry night (aurora skins in dark mode). The page's base colour lies under all of them.
struct SkinBackgroundPainter {
    enum class Mode { wash, paper, gradient, auroraNight };

    Mode mode = Mode::wash;
    QColor base;
    QColor washColor;                 // wash: the accent at its top alpha, fading out at 45 % of the height
    PaperPainter paper;               // paper
    std::array<QColor, 3> gradient{}; // gradient and aurora night

    static SkinBackgroundPainter of(const AppThemeData& theme, PageFlavor flavor);
    void paint(QPainter& p, QSizeF size) const;
    bool operator==(const SkinBackgroundPainter&) const = default;
};

// The background of a main page in the current skin, with the page's flavour published to everything
// on it. The page content (child) lies over the background.
class SkinBackground final : public PageFlavorScope {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinBackground)
public:
    explicit SkinBackground(PageFlavor flavor, QWidget* child = nullptr, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    void setChild(QWidget* child);

    SkinBackgroundPainter currentPainter() const;
    int layerRenderCount() const { return m_layer.renderCount(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_child;
    PainterLayer<SkinBackgroundPainter> m_layer;
};
