#include "skin_background.h"

#include "theme/theme_controller.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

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
        bg.mode = skin.auroraNight && scheme.dark ? Mode::auroraNight : Mode::gradient;
        bg.gradient = skin.backgroundGradient(scheme, theme.pageBackground, accent);
        break;
    }
    return bg;
}

void SkinBackgroundPainter::paint(QPainter& p, QSizeF size) const
{
    const QRectF all(QPointF(0, 0), size);
    p.fillRect(all, base);
    switch (mode) {
    case Mode::wash: {
        QLinearGradient g(QPointF(size.width() / 2, 0), QPointF(size.width() / 2, size.height()));
        g.setColorAt(0, washColor);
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
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void SkinBackground::setChild(QWidget* child)
{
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

void SkinBackground::paintEvent(QPaintEvent*)
{
    // The texture is its own layer: scrolling or changing the page content reuses it.
    const QPixmap& layer = m_layer.pixmap(currentPainter(), size(), devicePixelRatioF());
    QPainter p(this);
    p.drawPixmap(0, 0, layer);
}
