#pragma once

#include "page_flavor.h"
#include "paint_kit.h"
#include "skin_textures.h"

#include <QPointer>
#include <memory>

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
    // The wash changes only from top to bottom: one column of it, stretched across, is the whole picture.
    bool variesAcross() const { return mode != Mode::wash; }
    bool operator==(const SkinBackgroundPainter&) const = default;
};

struct SkinBackgroundLayer;

// The background of a main page in the current skin, with the page's flavour published to everything
// on it. The page content (child) lies over the background. Its drawn picture is shared by the pages of
// one skin, flavour and size, kept only while the page shows (and for the page left last, so going back
// draws nothing), and for the wash only one pixel wide.
class SkinBackground final : public PageFlavorScope {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinBackground)
public:
    explicit SkinBackground(PageFlavor flavor, QWidget* child = nullptr, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    void setChild(QWidget* child);

    SkinBackgroundPainter currentPainter() const;
    // How many times this page drew its picture (one a page of the same look drew is shared).
    int layerRenderCount() const { return m_renders; }
    // The pixels this page keeps for its picture while it shows.
    QSize layerPixelSize() const;
    // Pictures kept by all pages together, spares for the pages hidden last included.
    static int keptLayerCount();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QWidget> m_child;
    std::shared_ptr<const SkinBackgroundLayer> m_layer;
    int m_renders = 0;
};
