/*
 * Draws a page's background once into an image and reuses it for later paints. paintEvent builds a
 * painter from the theme and flavour, compares it with the layer the page holds, then looks for an
 * equal one among the live layers before it draws anew. hideEvent hands the page's layer to a
 * short list of spares. The registry holds only weak pointers, so it never keeps a picture alive.
 * Neither static list has a lock, so all of this must stay on the GUI thread.
 */
#include "skin_background.h"

#include "theme/theme_controller.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

// The first three fields are the key by which a picture is found again. Layers are shared as
// const, since a change would show on every page that holds the same one.
struct SkinBackgroundLayer {
    SkinBackgroundPainter painter;
    QSize size;
    qreal dpr = 1;
    QImage picture;
};

namespace {

// Every layer some page or the spares hold; a layer goes with its last holder.
std::vector<std::weak_ptr<const SkinBackgroundLayer>>& liveSkinLayers()
{
    static std::vector<std::weak_ptr<const SkinBackgroundLayer>> layers;
    // Cleared on each access, so dead entries cannot pile up and the size is a true count for
    // keptLayerCount.
    std::erase_if(layers, [](const auto& layer) { return layer.expired(); });
    return layers;
}

// The layers of the pages hidden last: switching back and forth between two tabs draws nothing.
constexpr size_t kSpareSkinLayers = 2;
std::deque<std::shared_ptr<const SkinBackgroundLayer>>& spareSkinLayers()
{
    static std::deque<std::shared_ptr<const SkinBackgroundLayer>> spares;
    return spares;
}

// Size is in logical pixels and must match exactly, as must the ratio; null means the caller has
// to draw. Locking keeps the layer alive from the comparison to the return.
std::shared_ptr<const SkinBackgroundLayer> sharedSkinLayer(const SkinBackgroundPainter& painter, QSize size, qreal dpr)
{
    for (const auto& weak : liveSkinLayers()) {
        std::shared_ptr<const SkinBackgroundLayer> layer = weak.lock();
        if (layer && layer->size == size && layer->dpr == dpr && layer->painter == painter)
            return layer;
    }
    return nullptr;
}

QImage drawSkinLayer(const SkinBackgroundPainter& painter, QSize size, qreal dpr)
{
    // A wash of 400 x 800 at ratio 2 becomes a picture of 1 x 1600 pixels, and its painter gets a
    // width of 1 / 2, which is one device pixel.
    const bool across = painter.variesAcross();
    // An opaque base makes an opaque picture, copied rather than blended onto the page.
    QImage picture(across ? size * dpr : QSize(1, qRound(size.height() * dpr)),
                   painter.base.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    // An empty size can give a null picture, on which no painter can begin.
    if (!size.isEmpty()) {
        QPainter p(&picture);
        painter.paint(p, QSizeF(across ? size.width() : 1.0 / dpr, size.height()));
    }
    return picture;
}

} // namespace

SkinBackgroundPainter SkinBackgroundPainter::of(const AppThemeData& theme, PageFlavor flavor)
{
    const AppSkinStyle skin = AppSkinStyle::of(theme);
    const ColorScheme& scheme = theme.scheme;
    const QColor accent = PageFlavorAccent::accentOf(flavor, scheme);
    SkinBackgroundPainter bg;
    bg.base = theme.pageBackground;
    switch (skin.backgroundKind) {
    case SkinBackgroundKind::plain:
        bg.mode = Mode::wash;
        bg.washColor = withAlpha(accent, scheme.dark ? 0.06 : 0.045);
        break;
    case SkinBackgroundKind::paper:
        bg.mode = Mode::paper;
        bg.paper = {scheme.onSurface, accent, scheme.dark};
        break;
    case SkinBackgroundKind::gradient:
        // The starry night needs both the skin's flag and a dark scheme; the same skin in light
        // mode falls back to the plain gradient.
        bg.mode = skin.auroraNight && scheme.dark ? Mode::auroraNight : Mode::gradient;
        bg.gradient = skin.backgroundGradient(scheme, theme.pageBackground, accent);
        break;
    }
    return bg;
}

void SkinBackgroundPainter::paint(QPainter& p, QSizeF size) const
{
    const QRectF all(QPointF(0, 0), size);
    // The base goes down first because the wash and the paper marks are translucent.
    p.fillRect(all, base);
    switch (mode) {
    case Mode::wash: {
        QLinearGradient g(QPointF(size.width() / 2, 0), QPointF(size.width() / 2, size.height()));
        g.setColorAt(0, washColor);
        // At a height of 800 the accent is gone by 360; from there to the bottom only the base
        // shows.
        g.setColorAt(0.45, withAlpha(washColor, 0));
        g.setColorAt(1, withAlpha(washColor, 0));
        p.fillRect(all, g);
        break;
    }
    case Mode::paper:
        paper.paint(p, size);
        break;
    case Mode::gradient:
        fillPageGradient(p, size, gradient);
        break;
    case Mode::auroraNight:
        AuroraNightPainter{gradient}.paint(p, size);
        break;
    }
}

SkinBackground::SkinBackground(PageFlavor flavor, QWidget* child, QWidget* parent) : PageFlavorScope(flavor, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
    // A theme change only asks for a repaint; paintEvent finds out by comparison whether the
    // picture is outdated.
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void SkinBackground::setChild(QWidget* child)
{
    // Without this check, setting the same child again would schedule it for deletion. The old
    // child goes through deleteLater, so one of its own signals may lead here.
    if (child == m_child)
        return;
    if (m_child) {
        layout()->removeWidget(m_child);
        m_child->deleteLater();
    }
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

SkinBackgroundPainter SkinBackground::currentPainter() const
{
    return SkinBackgroundPainter::of(currentTheme(), flavor());
}

QSize SkinBackground::layerPixelSize() const
{
    return m_layer ? m_layer->picture.size() : QSize();
}

int SkinBackground::keptLayerCount()
{
    return int(liveSkinLayers().size());
}

void SkinBackground::paintEvent(QPaintEvent* event)
{
    // The texture is its own layer: scrolling or changing the page content reuses it.
    const SkinBackgroundPainter painter = currentPainter();
    const qreal dpr = devicePixelRatioF();
    if (!m_layer || m_layer->size != size() || m_layer->dpr != dpr || !(m_layer->painter == painter)) {
        // The search covers the spares too, so a page shown again gets its former picture back
        // without raising m_renders. Assigning also releases the layer of the old size or theme.
        m_layer = sharedSkinLayer(painter, size(), dpr);
        if (!m_layer) {
            auto layer = std::make_shared<const SkinBackgroundLayer>(
                SkinBackgroundLayer{painter, size(), dpr, drawSkinLayer(painter, size(), dpr)});
            liveSkinLayers().push_back(layer);
            m_layer = std::move(layer);
            ++m_renders;
        }
    }
    QPainter p(this);
    const QImage& picture = m_layer->picture;
    if (painter.variesAcross()) {
        p.drawImage(QPoint(0, 0), picture);
    } else if (picture.format() == QImage::Format_RGB32) {
        // Each device row of an opaque wash is one colour: filling the rows asked for is several times
        // quicker than stretching the column, and gives the same pixels.
        p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
        const QRectF asked(event->rect());
        // Aligning outward keeps rows that are only partly asked for: at ratio 1.5, top 11 and
        // height 5 give 16.5 to 24, so rows 16 to 23 are filled. The intersection keeps pixel(0,
        // y) inside the picture.
        const QRect rows = QRectF(asked.topLeft() * dpr, asked.size() * dpr)
                               .toAlignedRect()
                               .intersected(QRect(0, 0, qRound(width() * dpr), picture.height()));
        for (int y = rows.top(); y <= rows.bottom(); ++y)
            p.fillRect(QRect(rows.left(), y, rows.width(), 1), QColor::fromRgb(picture.pixel(0, y)));
    } else {
        p.drawImage(QRectF(rect()), picture);
    }
}

void SkinBackground::hideEvent(QHideEvent* event)
{
    PageFlavorScope::hideEvent(event);
    if (!m_layer)
        return;
    auto& spares = spareSkinLayers();
    // Erased first, so a layer shared by two hidden pages takes one slot and moves to the front.
    // If three pages with different pictures are hidden in turn, the third pushes out the first.
    std::erase(spares, m_layer);
    spares.push_front(std::exchange(m_layer, nullptr));
    if (spares.size() > kSpareSkinLayers)
        spares.pop_back();
}
