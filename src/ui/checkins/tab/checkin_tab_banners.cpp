/*
 * Draws the small pieces of the check-in list: a goal's icon square, the progress card and a
 * partner's nudge. Each paints its own rounded background, and the card and the nudge add child
 * widgets for text, bar and button. Paint code reads the current theme each time, but label fonts,
 * text colours and icon pixmaps are set once, so restyle() has to run again after a theme change.
 * The progress card also calls it by itself when its goals become all done or stop being so.
 */
#include "checkin_tab_banners.h"

#include "checkin_tab_icons.h"
#include "kit/icons/calendar_icons.h"
#include "kit/icons/life_icons.h"
#include "kit/icons/shared_icons.h"
#include "kit/paint/skin_progress_bar.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

// Writes the colour with its alpha as 0 to 255, so black at alpha 128 becomes rgba(0, 0, 0, 128).
// The call replaces any sheet set on the widget before.
void setCheckinTextColor(QWidget* label, const QColor& color)
{
    const QColor c = color.toRgb();
    label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                             .arg(c.red())
                             .arg(c.green())
                             .arg(c.blue())
                             .arg(c.alpha()));
}

CheckinGoalIcon::CheckinGoalIcon(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kSide, kSide);
}

void CheckinGoalIcon::set(const QString& emoji, const QColor& color, Fallback fallback)
{
    if (emoji == m_emoji && color == m_color && fallback == m_fallback)
        return;
    m_emoji = emoji;
    m_color = color;
    m_fallback = fallback;
    update();
}

void CheckinGoalIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppThemeData& theme = currentTheme();
    const double radius = AppShapes::of(theme).sm;
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(m_color, 0.16));
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    // 20 px centred in the 40 px square: 10 + 20 + 10. The emoji below uses the same 20 as its
    // pixel size.
    const QRectF inner(10, 10, 20, 20);
    // An emoji wins over the fallback; the return keeps the icon from being drawn on top of it.
    if (!m_emoji.isEmpty()) {
        QFont font = theme.text.titleLarge.font();
        font.setPixelSize(20);
        p.setFont(font);
        p.setPen(theme.scheme.onSurface);
        p.drawText(rect(), Qt::AlignCenter, m_emoji);
        return;
    }
    switch (m_fallback) {
    case Fallback::flag:
        CalendarIcons::paint(p, CalendarIcon::flagOutline, inner, m_color);
        break;
    case Fallback::groupAdd:
        SharedIcons::paint(p, SharedIcon::groupAdd, inner, m_color);
        break;
    case Fallback::group:
        SharedIcons::paint(p, SharedIcon::people, inner, m_color);
        break;
    }
}

CheckinHeroCard::CheckinHeroCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkin-hero"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    m_bar = new SkinProgressBar(0, this);
    m_bar->setBarHeight(8);
    column->addWidget(m_bar);
    restyle();
}

// The old state has to be read before the counts are overwritten. Going from 3 of 4 to 4 of 4
// restyles text and bar; 1 of 4 to 2 of 4 only moves the bar to 0.5. A total of 0 gives an empty
// bar instead of a division by zero, and never counts as all done.
void CheckinHeroCard::set(const QString& text, int done, int total)
{
    const bool wasAllDone = isAllDone();
    m_done = done;
    m_total = total;
    m_text->setText(text);
    m_bar->setValue(total > 0 ? double(done) / total : 0);
    setAccessibleName(text);
    if (wasAllDone != isAllDone())
        restyle();
}

QString CheckinHeroCard::text() const
{
    return m_text->text();
}

double CheckinHeroCard::progress() const
{
    return m_bar->value();
}

QColor CheckinHeroCard::background() const
{
    const AppThemeData& theme = currentTheme();
    if (isAllDone())
        return withAlpha(AppSemanticColors::of(theme).success, 0.12);
    return withAlpha(theme.scheme.surfaceContainerHighest, 0.5);
}

QColor CheckinHeroCard::accent() const
{
    const AppThemeData& theme = currentTheme();
    return isAllDone() ? AppSemanticColors::of(theme).success : theme.scheme.primary;
}

// Text and bar keep the colours given here, but the background is looked up in paintEvent(), hence
// the update().
void CheckinHeroCard::restyle()
{
    const AppThemeData& theme = currentTheme();
    QFont font = theme.text.titleMedium.font();
    m_text->setFont(font);
    setCheckinTextColor(m_text, isAllDone() ? accent() : theme.scheme.onSurface);
    m_bar->setColor(accent());
    update();
}

void CheckinHeroCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    const double radius = AppShapes::of(currentTheme()).md;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

CheckinNudgeBanner::CheckinNudgeBanner(const CheckinNudge& nudge, std::function<void(qint64)> dismiss, QWidget* parent)
    : QWidget(parent), m_id(nudge.id)
{
    setObjectName(QStringLiteral("checkin-nudge-%1").arg(nudge.id));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(10);
    auto* hand = new QLabel(this);
    // restyle() finds the label by this name, as no member holds it.
    hand->setObjectName(QStringLiteral("wavingHand"));
    hand->setFixedSize(22, 22);
    row->addWidget(hand);
    // Joined with + rather than arg(), so a %1 inside a name or title stays as typed.
    m_text = new QLabel(nudge.fromName + QStringLiteral(" 催你打卡「") + nudge.goalTitle + QStringLiteral("」了"), this);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("知道了"));
    m_close->setAccessibleName(QStringLiteral("知道了"));
    m_close->setIconSize(QSize(18, 18));
    m_close->setFixedSize(32, 32);
    m_close->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_close);
    const qint64 id = nudge.id;
    // A click only passes the id on; the banner does not hide itself, and an empty callback makes
    // the button do nothing.
    connect(m_close, &QToolButton::clicked, this, [dismiss = std::move(dismiss), id] {
        if (dismiss)
            dismiss(id);
    });
    restyle();
}

QString CheckinNudgeBanner::text() const
{
    return m_text->text();
}

void CheckinNudgeBanner::restyle()
{
    const AppThemeData& theme = currentTheme();
    const QColor ink = theme.scheme.onTertiaryContainer;
    m_text->setFont(theme.text.bodyMedium.font());
    setCheckinTextColor(m_text, ink);
    // Rendered at the screen's pixel ratio so that the 22 px hand stays sharp on scaled displays.
    if (auto* hand = findChild<QLabel*>(QStringLiteral("wavingHand")))
        hand->setPixmap(CheckinTabIcons::icon(CheckinTabIcon::wavingHand, ink).pixmap(QSize(22, 22), devicePixelRatioF()));
    m_close->setIcon(LifeIcons::icon(LifeIcon::close, ink));
    update();
}

void CheckinNudgeBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(currentTheme().scheme.tertiaryContainer, 0.55));
    const double radius = AppShapes::of(currentTheme()).sm;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}
