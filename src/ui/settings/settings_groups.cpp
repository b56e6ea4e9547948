/*
 * Lays out the rows and rounded cards from which a settings page is put together. A card receives
 * its rows through addTile(), which puts a thin divider before each row but the first. Texts are
 * child labels coloured by style sheets, while icons, arrows, badges and card fills are painted by
 * hand. That split decides how a change is shown: restyle() for label colours, update() for
 * painted parts, updateMargins() when the space around the labels shifts. A theme change reaches
 * rows, headers and cards through ThemeController::changed.
 */
#include "settings_groups.h"

#include "kit/controls/elided_label.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// This size, kSide and kArrowSize feed both updateMargins() and SettingsTile::paintEvent(), so the
// labels stay clear of the painted icon and arrow when one of them changes.
constexpr int kIconSizeSettingsGroups = 22;
constexpr int kSide = 16;
constexpr int kArrowSize = 18;
constexpr double kCardRadius = 16;

// A default-constructed QColor is invalid, so a tile colour that was not set falls through to the
// theme's colour at the time of the call and follows a theme switch.
QColor orTheme(const QColor& chosen, const QColor& fallback)
{
    return chosen.isValid() ? chosen : fallback;
}

// Call it from the card's own paint event. The colour is looked up on each paint, which is why the
// cards need no more than update() when the theme changes.
void paintCard(QWidget* card)
{
    QPainter p(card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(settingsCardColor());
    p.drawRoundedRect(QRectF(card->rect()), kCardRadius, kCardRadius);
}

} // namespace

QColor settingsCardColor()
{
    return withAlpha(currentTheme().scheme.surfaceContainerHighest, 0.45);
}

SettingsTile::SettingsTile(SettingsIcon icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    // Qt repaints a widget with this attribute when the mouse enters or leaves; the hover fill in
    // paintEvent() relies on it.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setWordWrap(true);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setWordWrap(true);
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    // The texts are painted by labels, not given to the button: screen readers take them from here.
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    updateMargins();
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SettingsTile::restyle);
    restyle();
}

QString SettingsTile::title() const
{
    return m_title->text();
}

QString SettingsTile::subtitle() const
{
    return m_subtitle->text();
}

void SettingsTile::setTitle(const QString& title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

// Text, visibility and accessible description change together. An empty subtitle hides its label,
// so the layout keeps no space for it.
void SettingsTile::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    setAccessibleDescription(subtitle);
}

void SettingsTile::setIcon(SettingsIcon icon)
{
    m_icon = icon;
    update();
}

void SettingsTile::setIconColor(const QColor& color)
{
    m_iconColor = color;
    update();
}

void SettingsTile::setTitleColor(const QColor& color)
{
    m_titleColor = color;
    restyle();
}

void SettingsTile::setSubtitleColor(const QColor& color)
{
    m_subtitleColor = color;
    restyle();
}

void SettingsTile::setTitleBold(bool bold)
{
    m_titleBold = bold;
    restyle();
}

void SettingsTile::setShowsArrow(bool shows)
{
    m_arrow = shows;
    updateMargins();
    update();
}

void SettingsTile::setIndent(int indent)
{
    m_indent = indent;
    updateMargins();
    update();
}

// The tile takes ownership: the layout reparents the new widget, and the previous one is deleted
// at once. Null just removes what is there.
void SettingsTile::setTrailing(QWidget* widget)
{
    // Without this check, passing the current widget again would delete it and then add the dead
    // pointer to the layout.
    if (m_trailing == widget)
        return;
    delete m_trailing;
    m_trailing = widget;
    if (widget)
        m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

// Reserves room beside the labels for what paintEvent() draws. With no indent the left margin is 0
// + 16 + 22 + 14 = 52; the right one is 16, or 16 + 18 + 8 = 42 with the arrow.
void SettingsTile::updateMargins()
{
    const int left = m_indent + kSide + kIconSizeSettingsGroups + 14;
    const int right = kSide + (m_arrow ? kArrowSize + 8 : 0);
    m_row->setContentsMargins(left, 12, right, 12);
}

void SettingsTile::restyle()
{
    const ColorScheme& s = currentTheme().scheme;
    m_title->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: %2;")
                               .arg(styleSheetColor(orTheme(m_titleColor, s.onSurface)),
                                    m_titleBold ? QStringLiteral("600") : QStringLiteral("500")));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12.5px;")
                                  .arg(styleSheetColor(orTheme(m_subtitleColor, s.onSurfaceVariant))));
    update();
}

bool SettingsTile::event(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    return QAbstractButton::event(event);
}

void SettingsTile::paintEvent(QPaintEvent*)
{
    const AppThemeData& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity affects only what this painter draws, the icon and the arrow; the labels and a
    // trailing widget paint themselves. A disabled tile also skips the hover and press fill.
    if (!isEnabled())
        p.setOpacity(0.45);
    else if (isDown() || underMouse())
        p.fillRect(rect(), withAlpha(t.scheme.onSurface, isDown() ? 0.08 : 0.04));
    const QRectF iconBox(m_indent + kSide, (height() - kIconSizeSettingsGroups) / 2.0, kIconSizeSettingsGroups,
                         kIconSizeSettingsGroups);
    SettingsIcons::paint(p, m_icon, iconBox, orTheme(m_iconColor, t.scheme.onSurfaceVariant));
    if (m_arrow) {
        const QRectF arrowBox(width() - kSide - kArrowSize, (height() - kArrowSize) / 2.0, kArrowSize, kArrowSize);
        SettingsIcons::paint(p, SettingsIcon::chevronRight, arrowBox, withAlpha(t.scheme.onSurfaceVariant, 0.7));
    }
}

SettingsGroup::SettingsGroup(QWidget* parent) : QFrame(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 4, 0, 4);
    m_column->setSpacing(0);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void SettingsGroup::addTile(QWidget* tile)
{
    if (!m_tiles.isEmpty())
        m_column->addWidget(new SettingsDivider(16, this));
    m_column->addWidget(tile);
    m_tiles.append(tile);
}

void SettingsGroup::paintEvent(QPaintEvent*)
{
    paintCard(this);
}

SettingsGroupHeader::SettingsGroupHeader(SettingsIcon icon, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setCheckable(false);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    // Mirrors the fixed positions in paintEvent(): 68 on the left clears the badge, which ends at
    // 54, and 44 on the right clears the chevron, which begins 36 from the edge.
    row->setContentsMargins(16 + 38 + 14, 14, 16 + 20 + 8, 14);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_summary = new ElidedLabel(1, this);
    texts->addWidget(m_title);
    texts->addWidget(m_summary);
    row->addLayout(texts, 1);
    setAccessibleName(title);
    setMinimumHeight(38 + 28);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SettingsGroupHeader::restyle);
    restyle();
}

QString SettingsGroupHeader::title() const
{
    return m_title->text();
}

QString SettingsGroupHeader::summary() const
{
    return m_summary->fullText();
}

void SettingsGroupHeader::setSummary(const QString& summary)
{
    m_summary->setFullText(summary);
    setAccessibleDescription(summary);
}

void SettingsGroupHeader::setExpandedLook(bool expanded)
{
    m_expanded = expanded;
    update();
}

void SettingsGroupHeader::restyle()
{
    const ColorScheme& s = currentTheme().scheme;
    m_title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(styleSheetColor(s.onSurface)));
    m_summary->setStyleSheet(QStringLiteral("color: %1; font-size: 12.5px;").arg(styleSheetColor(s.onSurfaceVariant)));
    update();
}

bool SettingsGroupHeader::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void SettingsGroupHeader::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
        p.fillPath(clip, withAlpha(s.onSurface, isDown() ? 0.07 : 0.035));
    }
    const QRectF badge(16, (height() - 38) / 2.0, 38, 38);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(s.primaryContainer, 0.5));
    p.drawRoundedRect(badge, 11, 11);
    SettingsIcons::paint(p, m_icon, badge.adjusted(8, 8, -8, -8), s.primary);
    const QRectF chevron(width() - 16 - 20, (height() - 20) / 2.0, 20, 20);
    // Moving the origin to the chevron's centre makes the half turn spin it in place. The painter
    // stays shifted afterwards, so anything drawn later would land relative to that centre.
    p.translate(chevron.center());
    if (m_expanded)
        p.rotate(180);
    SettingsIcons::paint(p, SettingsIcon::chevronDown, QRectF(-10, -10, 20, 20), s.onSurfaceVariant);
}

CollapsibleSettingsGroup::CollapsibleSettingsGroup(SettingsIcon icon, const QString& title, const QString& summary,
                                                   QWidget* parent)
    : QFrame(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_header = new SettingsGroupHeader(icon, title, this);
    m_header->setSummary(summary);
    outer->addWidget(m_header);
    m_body = new QWidget(this);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 4);
    m_column->setSpacing(0);
    // This divider parts the header from the tiles. It sits in the body, so it vanishes with it,
    // and it is not in m_tiles, so addTile() still sees an empty list for the first tile.
    m_column->addWidget(new SettingsDivider(0, m_body));
    outer->addWidget(m_body);
    m_body->setVisible(false);
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

// Setting the state it already has does nothing, so expandedChanged fires only on a real change.
// The signal goes last, when the body, the chevron and isExpanded() agree.
void CollapsibleSettingsGroup::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    m_body->setVisible(expanded);
    m_header->setExpandedLook(expanded);
    emit expandedChanged(expanded);
}

void CollapsibleSettingsGroup::addTile(QWidget* tile)
{
    if (!m_tiles.isEmpty())
        m_column->addWidget(new SettingsDivider(16, m_body));
    // Whatever parent the tile came with, it must hang under the body to be hidden and shown with
    // it.
    tile->setParent(m_body);
    m_column->addWidget(tile);
    m_tiles.append(tile);
}

void CollapsibleSettingsGroup::paintEvent(QPaintEvent*)
{
    paintCard(this);
}

SettingsDivider::SettingsDivider(int inset, QWidget* parent) : QWidget(parent), m_inset(inset)
{
    setFixedHeight(1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// An inset of 16 in a width of 400 draws from 16 to 384.
void SettingsDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRect(m_inset, 0, width() - 2 * m_inset, 1), currentTheme().controls.divider);
}
