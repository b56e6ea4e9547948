/*
 * Measures and paints a compact label with an optional icon on either side. Setters that can
 * change the width ask for a new layout and a repaint, while colour and outline setters just
 * repaint. The size hint and the painting add up the same paddings, icon sizes and gaps
 * separately, so a change to one must be made in the other too.
 */
#include "app_tag.h"

#include "kit/paint/paint_kit.h"
#include "theme/theme_controller.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kPadX = 6;
constexpr double kPadY = 2;
constexpr double kIconGap = 2;
} // namespace

AppTag::AppTag(const QString& label, QWidget* parent) : QWidget(parent), m_label(label)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &AppTag::refresh);
}

void AppTag::setLabel(const QString& label)
{
    m_label = label;
    refresh();
}

void AppTag::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void AppTag::setIcon(const QIcon& icon)
{
    m_icon = icon;
    refresh();
}

void AppTag::setTrailingIcon(const QIcon& icon)
{
    m_trailingIcon = icon;
    refresh();
}

void AppTag::setOutlined(bool outlined)
{
    m_outlined = outlined;
    update();
}

// The size policy is fixed, so the layout takes the size hint as the size and must be told when it
// changes. Theme changes come here too, because the font and icon size are the theme's.
void AppTag::refresh()
{
    updateGeometry();
    update();
}

QColor AppTag::textColor() const
{
    return m_color.isValid() ? m_color : currentTheme().scheme.onSurfaceVariant;
}

QColor AppTag::fillColor() const
{
    // The outline wins over the tint: an outlined tag has no fill, even with a colour set.
    if (m_outlined)
        return {};
    return m_color.isValid() ? withAlpha(m_color, 0.14) : currentTheme().scheme.surfaceContainerHighest;
}

QColor AppTag::borderColor() const
{
    return m_outlined ? withAlpha(textColor(), 0.55) : QColor();
}

double AppTag::borderWidth() const
{
    return m_outlined ? 0.8 : 0;
}

double AppTag::cornerRadius() const
{
    return AppShapes::of(currentTheme()).xs;
}

QFont AppTag::labelFont() const
{
    return currentTheme().text.labelSmall.font();
}

double AppTag::iconSize() const
{
    return currentTheme().text.labelSmall.size + 1;
}

QSize AppTag::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    double w = 2 * kPadX + fm.horizontalAdvance(m_label);
    if (!m_icon.isNull())
        w += iconSize() + kIconGap;
    // The trailing icon gets no gap: painting places it right where the text ends.
    if (!m_trailingIcon.isNull())
        w += iconSize();
    const double h = 2 * kPadY + std::max(currentTheme().text.labelSmall.lineHeightPx(), iconSize());
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void AppTag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double bw = borderWidth();
    // A pen is centred on its path, so the box shrinks by half the border (0.4 for 0.8) to keep
    // the outline from being cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    const double radius = std::min(cornerRadius(), box.height() / 2);
    p.setBrush(fillColor().isValid() ? QBrush(fillColor()) : QBrush(Qt::NoBrush));
    p.setPen(bw > 0 ? QPen(borderColor(), bw) : QPen(Qt::NoPen));
    p.drawRoundedRect(box, radius, radius);

    const QColor ink = textColor();
    const double icon = iconSize();
    double x = kPadX;
    const double midY = height() / 2.0;
    if (!m_icon.isNull()) {
        paintTintedIcon(p, m_icon, QRectF(x, midY - icon / 2, icon, icon), ink);
        x += icon + kIconGap;
    }
    const QFont font = labelFont();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(m_label);
    p.setFont(font);
    p.setPen(ink);
    // The spare unit of width guards the last glyph against clipping by rounding. It is not added
    // to x below, which keeps the trailing icon where the size hint counted it.
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    x += textWidth;
    if (!m_trailingIcon.isNull())
        paintTintedIcon(p, m_trailingIcon, QRectF(x, midY - icon / 2, icon, icon), ink);
}
