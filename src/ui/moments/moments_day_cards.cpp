/*
 * Turns a SpecialDay and a given moment into texts and into two widgets, a large featured card and
 * a list tile. The MomentsDayTexts functions choose the wording from the kind of day, the days
 * since its start and the sign of daysUntil: negative is past, zero is today, positive is still to
 * come. The constructors read the day, the moment and the theme once and build their labels from
 * them. Both widgets keep the day's id and emit it with clicked on a left click.
 */
#include "moments_day_cards.h"

#include "kit/controls/app_card.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/life_icons.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

LifeIcon kindIcon(SpecialDayKind kind)
{
    // Has no default label, so a compiler can warn when a new kind is not handled; such a kind
    // would get the hourglass like a countdown.
    switch (kind) {
    case SpecialDayKind::birthday:
        return LifeIcon::cake;
    case SpecialDayKind::anniversary:
        return LifeIcon::heart;
    case SpecialDayKind::countdown:
        break;
    }
    return LifeIcon::hourglass;
}

QString monthDay(QDate date)
{
    return date.toString(QStringLiteral("M月d日"));
}

// The theme's style sheet colours labels; a palette would not win over it.
void setTextColor(QLabel* label, const QColor& color)
{
    // Qt style sheets take this alpha on a scale of 0 to 255, not as a CSS fraction: 178 is about
    // 70%.
    label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(color.alpha()));
}

// Keeps 1 - share of each colour channel and leaves the alpha alone: with a share of 0.35 a
// channel of 200 becomes 130.
QColor mixTowardBlack(const QColor& c, double share)
{
    return QColor::fromRgbF(float(c.redF() * (1 - share)), float(c.greenF() * (1 - share)),
                            float(c.blueF() * (1 - share)), c.alphaF());
}

} // namespace

// Paints at twice the asked size to stay sharp on dense screens: size 20 gives 40 x 40 pixels that
// are laid out as 20 x 20.
QPixmap specialDayKindPixmap(SpecialDayKind kind, const QColor& color, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    LifeIcons::paint(p, kindIcon(kind), QRectF(0, 0, size * 2, size * 2), color);
    p.end();
    // Set only after painting. With the ratio already in place the painter would read the doubled
    // rectangle as logical pixels, and only the icon's top left quarter would fit.
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

namespace MomentsDayTexts {

QString fullDate(QDate date)
{
    return date.toString(QStringLiteral("yyyy年M月d日"));
}

// The result is meant to be read in the order line, big, unit. A day 12 days ahead gives "距离 5月1日
// 还有", "12" and "天"; one 3 days past gives its full date with "已过去", then "3" and "天".
Featured featured(const SpecialDay& day, const DateTime& now)
{
    Featured out;
    if (day.kind == SpecialDayKind::anniversary) {
        // Counting up needs both a start year and a days-since value; an anniversary lacking
        // either falls through to the countdown wording. One that has both returns here even on
        // its very day, so today stays false for it.
        if (const std::optional<qint64> since = day.daysSince(now); since && day.year) {
            out.heading = day.title;
            out.line = QStringLiteral("始于 ") + fullDate(day.occurrenceInYear(*day.year)) + QStringLiteral(" · 已");
            out.big = QString::number(*since);
            out.unit = QStringLiteral("天");
            return out;
        }
    }
    out.heading = day.displayTitle();
    const qint64 until = day.daysUntil(now);
    const QDate next = day.nextOccurrence(now);
    if (until < 0) {
        // A one-off day that has passed reads how long ago, never a negative count.
        out.line = fullDate(next) + QStringLiteral(" · 已过去");
        out.big = QString::number(-until);
        out.unit = QStringLiteral("天");
        return out;
    }
    out.line = QStringLiteral("距离 ") + monthDay(next);
    // Checked before "还有" is appended, so the line ends with the date and the words for today
    // follow it. The unit stays empty, and the card then leaves out its label.
    if (until == 0) {
        out.big = QStringLiteral("就是今天");
        out.today = true;
        return out;
    }
    out.line += QStringLiteral(" 还有");
    out.big = QString::number(until);
    out.unit = QStringLiteral("天");
    return out;
}

// A birthday with a known age reads like "5月1日 · 距 30 岁生日", without one just the month and day. A
// counted anniversary shows its start date and the days since. The other cases break out of the
// switch to the shared last line.
QString tileSubtitle(const SpecialDay& day, const DateTime& now)
{
    const QDate next = day.nextOccurrence(now);
    switch (day.kind) {
    case SpecialDayKind::birthday: {
        QString text = monthDay(next);
        if (const std::optional<int> age = day.nextAge(now))
            text += QStringLiteral(" · 距 ") + QString::number(*age) + QStringLiteral(" 岁生日");
        return text;
    }
    case SpecialDayKind::anniversary:
        if (const std::optional<qint64> since = day.daysSince(now); since && day.year)
            return fullDate(day.occurrenceInYear(*day.year)) + QStringLiteral(" · 已 ") + QString::number(*since) +
                   QStringLiteral(" 天");
        break;
    case SpecialDayKind::countdown:
        break;
    }
    // A yearly day leaves out the year, since its next date moves on each year; a one-off day
    // needs the full date to be clear.
    return day.repeatYearly ? monthDay(next) + QStringLiteral(" · 每年") : fullDate(next);
}

} // namespace MomentsDayTexts

FeaturedDayCard::FeaturedDayCard(const SpecialDay& day, bool gradient, const DateTime& now, QWidget* parent)
    : QWidget(parent), m_id(day.id), m_gradient(gradient), m_color(QColor::fromRgba(day.color())),
      m_texts(MomentsDayTexts::featured(day, now))
{
    setObjectName(QStringLiteral("featuredDay"));
    setCursor(Qt::PointingHandCursor);
    const AppThemeData& theme = currentTheme();
    // The text colours have to match the background paintEvent draws: white on the strong
    // gradient, theme colours on the pale tint. The secondary white has an alpha of 178, about
    // 70%.
    const QColor primaryText = gradient ? QColor(Qt::white) : theme.scheme.onSurface;
    const QColor secondaryText = gradient ? QColor(255, 255, 255, 178) : theme.scheme.onSurfaceVariant;
    const QColor accent = gradient ? QColor(Qt::white) : m_color;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(specialDayKindPixmap(day.kind, accent, 20));
    head->addWidget(icon);
    auto* heading = new ElidedLabel(1, this);
    heading->setObjectName(QStringLiteral("featuredHeading"));
    heading->setFullText(m_texts.heading);
    heading->setFont(theme.text.titleMedium.font());
    setTextColor(heading, primaryText);
    head->addWidget(heading, 1);
    if (day.pinned) {
        auto* pin = new QLabel(this);
        // 32 pixels at a ratio of 2 show as a 16 px pin. As in specialDayKindPixmap, the ratio is
        // set after painting.
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        LifeIcons::paint(p, LifeIcon::pinFilled, QRectF(0, 0, 32, 32), secondaryText);
        p.end();
        pixmap.setDevicePixelRatio(2);
        pin->setPixmap(pixmap);
        pin->setObjectName(QStringLiteral("featuredPin"));
        head->addWidget(pin);
    }
    column->addLayout(head);
    auto* line = new QLabel(m_texts.line, this);
    line->setObjectName(QStringLiteral("featuredLine"));
    line->setFont(theme.text.bodyMedium.font());
    setTextColor(line, secondaryText);
    column->addWidget(line);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(6);
    auto* big = new QLabel(m_texts.big, this);
    big->setObjectName(QStringLiteral("featuredBig"));
    // For today the large text is words, not digits, so it takes the smaller headline font and
    // skips the 40 px bold setting.
    QFont bigFont = (m_texts.today ? theme.text.headlineSmall : theme.text.headlineMedium).font();
    if (!m_texts.today) {
        bigFont.setPixelSize(40);
        bigFont.setWeight(QFont::Bold);
    }
    big->setFont(bigFont);
    setTextColor(big, accent);
    // Figure and unit differ in font size; aligning both to the baseline makes them stand on one
    // line.
    figures->addWidget(big, 0, Qt::AlignBaseline);
    if (!m_texts.unit.isEmpty()) {
        auto* unit = new QLabel(m_texts.unit, this);
        unit->setFont(theme.text.titleMedium.font());
        setTextColor(unit, secondaryText);
        figures->addWidget(unit, 0, Qt::AlignBaseline);
    }
    figures->addStretch(1);
    column->addLayout(figures);
}

void FeaturedDayCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double radius = currentTheme().card.radius;
    if (m_gradient) {
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, m_color);
        // The far corner is the same colour with 35% taken off each channel, so the gradient keeps
        // the day's hue.
        gradient.setColorAt(1, mixTowardBlack(m_color, 0.35));
        p.setBrush(gradient);
    } else {
        p.setBrush(withAlpha(m_color, 0.12));
    }
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

void FeaturedDayCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it.
    // Testing the position lets a user drag off the card to cancel the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(m_id);
}

SpecialDayTile::SpecialDayTile(const SpecialDay& day, const DateTime& now, QWidget* parent)
    : QWidget(parent), m_id(day.id), m_relation(day.relation.value_or(QString()))
{
    setObjectName(QStringLiteral("specialDayTile_") + day.id);
    setCursor(Qt::PointingHandCursor);
    const AppThemeData& theme = currentTheme();
    const QColor color = QColor::fromRgba(day.color());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(this);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setSpacing(12);

    auto* leading = new QLabel(card);
    leading->setFixedSize(40, 40);
    leading->setAlignment(Qt::AlignCenter);
    leading->setPixmap(specialDayKindPixmap(day.kind, color, 20));
    // A radius of 20 px on the fixed 40 px square makes a circle. HexArgb is needed to carry the
    // 16% alpha into the style sheet.
    leading->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(withAlpha(color, 0.16).name(QColor::HexArgb)));
    row->addWidget(leading);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* title = new ElidedLabel(1, card);
    title->setFullText(day.title);
    title->setFont(AppTextRoles::bodyStrong(theme.text).font());
    setTextColor(title, theme.scheme.onSurface);
    // The title alone stretches, so it takes the free width, while the tag and the pin keep their
    // own size beside it.
    titleRow->addWidget(title, 1);
    if (!m_relation.isEmpty())
        titleRow->addWidget(new AppTag(m_relation, card));
    if (day.pinned) {
        auto* pin = new QLabel(card);
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        LifeIcons::paint(p, LifeIcon::pinFilled, QRectF(0, 0, 32, 32), theme.scheme.onSurfaceVariant);
        p.end();
        pixmap.setDevicePixelRatio(2);
        pin->setPixmap(pixmap);
        titleRow->addWidget(pin);
    }
    texts->addLayout(titleRow);
    m_subtitle = new QLabel(MomentsDayTexts::tileSubtitle(day, now), card);
    m_subtitle->setFont(theme.text.bodySmall.font());
    setTextColor(m_subtitle, theme.scheme.onSurfaceVariant);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    // The sign picks one of three trailing parts: a pill for today, a muted phrase for a past day,
    // or a figure above its unit. m_trailing keeps the main text of the part chosen.
    const qint64 until = day.daysUntil(now);
    if (until == 0) {
        m_todayPill = true;
        m_trailing = QStringLiteral("就是今天");
        auto* pill = new QLabel(m_trailing, card);
        pill->setObjectName(QStringLiteral("todayPill"));
        pill->setFont(theme.text.labelMedium.font());
        // name() without a format leaves out the alpha, so the pill is opaque behind its white
        // text even if the day's colour is not.
        pill->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 10px; padding: 2px 10px;")
                                .arg(color.name()));
        row->addWidget(pill, 0, Qt::AlignVCenter);
    } else if (until < 0) {
        // The count is negated for display: an until of -3 reads "已过去 3 天".
        m_trailing = QStringLiteral("已过去 ") + QString::number(-until) + QStringLiteral(" 天");
        auto* passed = new QLabel(m_trailing, card);
        passed->setFont(theme.text.labelMedium.font());
        setTextColor(passed, theme.scheme.outline);
        row->addWidget(passed, 0, Qt::AlignVCenter);
    } else {
        // Holds the number alone, "12" for twelve days ahead; the unit is a separate label below
        // it and not part of m_trailing.
        m_trailing = QString::number(until);
        auto* figures = new QVBoxLayout;
        figures->setSpacing(0);
        auto* count = new QLabel(m_trailing, card);
        QFont countFont = theme.text.titleLarge.font();
        countFont.setWeight(QFont::Bold);
        count->setFont(countFont);
        count->setAlignment(Qt::AlignHCenter);
        setTextColor(count, color);
        auto* unit = new QLabel(QStringLiteral("天"), card);
        unit->setFont(theme.text.labelSmall.font());
        unit->setAlignment(Qt::AlignHCenter);
        setTextColor(unit, theme.scheme.onSurfaceVariant);
        figures->addWidget(count);
        figures->addWidget(unit);
        row->addLayout(figures);
    }
}

QString SpecialDayTile::subtitle() const
{
    return m_subtitle->text();
}

void SpecialDayTile::mouseReleaseEvent(QMouseEvent* event)
{
    // The same rule as for FeaturedDayCard: only a left release inside the tile counts, so
    // dragging off it cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(m_id);
}
