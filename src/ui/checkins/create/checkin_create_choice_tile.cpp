/*
 * Builds a clickable tile whose two texts are child labels, while the tile itself paints the
 * surface, the icon and the chevron behind them. The layout margins reserve the strips that
 * paintEvent() draws into, so both sides must go on using the same constants. Fonts are set by
 * restyle(), once at construction and again at each theme change; colours are read from the
 * current theme at every paint.
 */
#include "checkin_create_choice_tile.h"

#include "kit/icons/item_icons.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 26;
constexpr int kChevronSize = 20;
constexpr int kPadding = 16;
constexpr int kGap = 14;

} // namespace

CheckinCreateChoiceTile::CheckinCreateChoiceTile(SharedIcon icon, const QString& title, const QString& subtitle,
                                                 QWidget* parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves, which the underMouse() fill
    // depends on.
    setAttribute(Qt::WA_Hover);
    // The button's own text stays empty because the words live in labels, so assistive tools need
    // this name.
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With the constants above, the texts start 56 px from the left (16 + 26 + 14) and end 44 px
    // from the right (16 + 20 + 8).
    auto* texts = new QVBoxLayout(this);
    // The icon and the chevron are painted in the margins the texts leave free.
    texts->setContentsMargins(kPadding + kIconSize + kGap, 14, kPadding + kChevronSize + 8, 14);
    texts->setSpacing(3);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("tileTitle"));
    m_title->setWordWrap(true);
    // Both labels let the mouse through, so a press on the words still reaches the button.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("tileSubtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setProperty("textRole", QStringLiteral("secondary"));
    m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    restyle();
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CheckinCreateChoiceTile::restyle);
}

QString CheckinCreateChoiceTile::title() const
{
    return m_title->text();
}

QString CheckinCreateChoiceTile::subtitle() const
{
    return m_subtitle->text();
}

void CheckinCreateChoiceTile::restyle()
{
    const AppThemeData& theme = currentTheme();
    QFont strong = theme.text.bodyLarge.font();
    strong.setWeight(QFont::DemiBold);
    m_title->setFont(strong);
    m_subtitle->setFont(theme.text.bodySmall.font());
    update();
}

QSize CheckinCreateChoiceTile::sizeHint() const
{
    const QSize inner = layout()->sizeHint();
    return {std::max(inner.width(), 280), std::max(inner.height(), 64)};
}

QSize CheckinCreateChoiceTile::minimumSizeHint() const
{
    return {160, std::max(layout()->minimumSize().height(), 64)};
}

void CheckinCreateChoiceTile::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Pressed wins over hovered: 0.8 while down, 0.65 under the pointer, 0.45 at rest.
    QColor fill = withAlpha(theme.scheme.surfaceContainerHighest, 0.45);
    if (isDown())
        fill = withAlpha(theme.scheme.surfaceContainerHighest, 0.8);
    else if (underMouse())
        fill = withAlpha(theme.scheme.surfaceContainerHighest, 0.65);
    const double radius = AppShapes::of(theme).md;
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    // Centres both marks: in a 64 px tile the icon starts at 32 - 13 = 19 and the chevron at 32 -
    // 10 = 22.
    const double middle = height() / 2.0;
    SharedIcons::paint(p, m_icon, QRectF(kPadding, middle - kIconSize / 2.0, kIconSize, kIconSize),
                       theme.scheme.primary);
    ItemIcons::paint(p, ItemIcon::chevronRight,
                     QRectF(width() - kPadding - kChevronSize, middle - kChevronSize / 2.0, kChevronSize, kChevronSize),
                     theme.scheme.outline);
}
