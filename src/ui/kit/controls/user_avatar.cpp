/*
 * Paints a round badge in layers: the fill, the emoji or initial, then the picture clipped to the
 * circle if the cache has one. The setters change m_inputs or m_radius and ask for a repaint, and
 * each paint derives a new look from the inputs and the current scheme, so no computed look is
 * stored. The picture is requested while painting, and the cache's arrived signal brings the
 * repaint that shows it.
 */
#include "user_avatar.h"

#include "avatar_picture_cache.h"
#include "config/avatar_presets.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cmath>

namespace {

bool hasPictureAddress(const AvatarPerson& person)
{
    return person.avatarUrl && !person.avatarUrl->isEmpty();
}

std::optional<AvatarPreset> presetOf(const AvatarPerson& person)
{
    return person.avatar ? AvatarPresets::byId(*person.avatar) : std::nullopt;
}

} // namespace

UserAvatarLook UserAvatarLook::of(const Inputs& inputs, const ColorScheme& scheme)
{
    const std::optional<AvatarPreset> preset = presetOf(inputs.person);
    const bool picture = hasPictureAddress(inputs.person);
    UserAvatarLook look;
    // An explicit background comes before the preset's colour, which comes before the scheme's
    // default.
    if (inputs.background.isValid())
        look.fill = inputs.background;
    else if (preset)
        look.fill = withAlpha(QColor::fromRgba(preset->color), inputs.dimmed ? 0.28 : 0.55);
    else
        look.fill = scheme.primaryContainer;
    // This runs after the choice above, so a dimmed badge with neither preset nor picture address
    // takes this fill even when a background is set.
    if (inputs.dimmed && !preset && !picture)
        look.fill = scheme.surfaceContainerHighest;

    if (inputs.foreground.isValid())
        look.letter = inputs.foreground;
    else
        look.letter = inputs.dimmed ? scheme.outline : scheme.onPrimaryContainer;

    look.emoji = preset.has_value();
    look.content = preset ? preset->emoji : UserAvatar::_initialOf(inputs.person.name);
    // This depends on the address, not on a loaded picture, so the badge is already faded while
    // the picture is on its way.
    look.opacity = inputs.dimmed && picture ? 0.45 : 1.0;
    return look;
}

UserAvatar::UserAvatar(AvatarPerson person, double radius, QWidget* parent) : QWidget(parent), m_radius(radius)
{
    m_inputs.person = std::move(person);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    setAccessibleName(m_inputs.person.name);
    connect(&AvatarPictureCache::instance(), &AvatarPictureCache::arrived, this, [this](const QString& address) {
        // The cache is shared by all avatars, so each one repaints only for its own address. An
        // unset address equals no string.
        if (m_inputs.person.avatarUrl == address)
            update();
    });
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

QString UserAvatar::_initialOf(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("友");
    // A character beyond the 16-bit range takes two QChars, which must be joined: D83D and DE00
    // give U+1F600. A lone surrogate is passed on as it is.
    const char32_t first = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 && trimmed.at(1).isLowSurrogate()
                               ? QChar::surrogateToUcs4(trimmed.at(0), trimmed.at(1))
                               : trimmed.at(0).unicode();
    // Upper-casing the string and not the single character allows the result to grow: "ß" becomes
    // "SS".
    return QString::fromUcs4(&first, 1).toUpper();
}

int UserAvatar::pictureWidth(double radius, std::optional<double> devicePixelRatio)
{
    // A radius of 20 gives 60 at ratio 1.5, and 80 when the ratio is unknown.
    return int(std::lround(radius * 2 * devicePixelRatio.value_or(2.0)));
}

void UserAvatar::setPerson(AvatarPerson person)
{
    m_inputs.person = std::move(person);
    setAccessibleName(m_inputs.person.name);
    update();
}

void UserAvatar::setRadius(double radius)
{
    m_radius = radius;
    // sizeHint reads m_radius, so the new radius has to be stored first.
    setFixedSize(sizeHint());
    update();
}

void UserAvatar::setBackground(const QColor& color)
{
    m_inputs.background = color;
    update();
}

void UserAvatar::setForeground(const QColor& color)
{
    m_inputs.foreground = color;
    update();
}

void UserAvatar::setDimmed(bool dimmed)
{
    m_inputs.dimmed = dimmed;
    update();
}

UserAvatarLook UserAvatar::look() const
{
    return UserAvatarLook::of(m_inputs, currentTheme().scheme);
}

int UserAvatar::wantedPictureWidth() const
{
    const QScreen* shownOn = screen();
    return pictureWidth(m_radius, shownOn ? std::optional<double>(shownOn->devicePixelRatio()) : std::nullopt);
}

QImage UserAvatar::shownPicture() const
{
    if (!hasPictureAddress(m_inputs.person))
        return {};
    return AvatarPictureCache::instance().picture(*m_inputs.person.avatarUrl, wantedPictureWidth()).value_or(QImage());
}

QSize UserAvatar::sizeHint() const
{
    const int side = int(std::ceil(m_radius * 2));
    return {side, side};
}

void UserAvatar::paintEvent(QPaintEvent*)
{
    const UserAvatarLook l = look();
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    p.setOpacity(l.opacity);
    // The side is rounded up to whole pixels, so the circle is centred in what is left: radius
    // 17.3 gives a side of 35 and a margin of 0.2.
    const QRectF circle((width() - 2 * m_radius) / 2, (height() - 2 * m_radius) / 2, 2 * m_radius, 2 * m_radius);
    p.setPen(Qt::NoPen);
    p.setBrush(l.fill);
    p.drawEllipse(circle);

    QFont font = QApplication::font();
    if (l.emoji) {
        font.setFamilies({QStringLiteral("Noto Color Emoji")});
        // A font's pixel size must be above zero, hence the lower limit of 1 for tiny radii.
        font.setPixelSize(std::max(1, int(std::lround(1.05 * m_radius))));
        // Colour glyphs do not take the pen's colour, so the emoji is dimmed through opacity. With
        // a picture address the two factors multiply: 0.45 × 0.38 = 0.171.
        if (m_inputs.dimmed)
            p.setOpacity(l.opacity * 0.38);
        p.setPen(m_inputs.dimmed ? QColor(0, 0, 0) : palette().color(QPalette::WindowText));
    } else {
        font.setPixelSize(std::max(1, int(std::lround(0.85 * m_radius))));
        font.setWeight(QFont::Bold);
        p.setPen(l.letter);
    }
    p.setFont(font);
    p.drawText(circle, Qt::AlignCenter, l.content);
    // Undoes the emoji's extra fading, which must not reach the picture.
    p.setOpacity(l.opacity);

    const QImage picture = shownPicture();
    if (picture.isNull())
        return;
    QPainterPath clip;
    clip.addEllipse(circle);
    p.setClipPath(clip);
    // Cover the circle: the shorter side fills it, the longer one is cut evenly at both ends.
    const double scale = std::max(circle.width() / picture.width(), circle.height() / picture.height());
    // A 200 × 100 picture in a circle 40 across is scaled by 0.4 to 80 × 40, and 20 pixels are cut
    // at the left and right.
    const QSizeF drawn(picture.width() * scale, picture.height() * scale);
    p.drawImage(QRectF(circle.center().x() - drawn.width() / 2, circle.center().y() - drawn.height() / 2,
                       drawn.width(), drawn.height()),
                picture);
}
