/*
 * Shows the day's check-ins on the Today tab in two forms: a strip that sums them up and a dimmed
 * tile for a goal already checked. The strip's wording, and whether it appears at all, comes from
 * TodayTexts, fed with counts from the check-in state. Both widgets copy what they display, so
 * they do not follow later changes of the state. Both only emit clicked(); openTodayCheckins() is
 * the separate step that leads to the tab or the page.
 */
#include "today_checkins.h"

#include "app/app_pages.h"
#include "items/today_texts.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/nav_icons.h"
#include "shell/home_tabs.h"
#include "state/checkin_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "today_cards.h"
#include "today_nav.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr double kDoneCheckinOpacity = 0.7;

QPixmap taskDonePixmap(const QColor& color, int size, qreal ratio)
{
    // The pixmap has size times ratio device pixels but is drawn in logical units: size 18 at
    // ratio 2 gives 36 by 36 pixels, while the painter still works in an 18 by 18 square.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it must be cleared before the icon is painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    NavIcons::paint(p, NavIcon::taskDone, false, QRectF(0, 0, size, size), color);
    return pixmap;
}

QLabel* checkinIconLabel(const QColor& color, int size, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    // The ratio comes from the parent at this moment; the pixmap is not redrawn if the window
    // later moves to a screen with another one.
    icon->setPixmap(taskDonePixmap(color, size, parent->devicePixelRatioF()));
    return icon;
}

// Shared click rule: the left button, released while still over the widget. Sliding off before
// letting go cancels the click.
bool isClick(const QWidget* widget, const QMouseEvent* event)
{
    return event->button() == Qt::LeftButton && widget->rect().contains(event->position().toPoint());
}

} // namespace

void openTodayCheckins(QWidget* context, bool checkinTabEnabled)
{
    // The context widget matters only for the pushed page; the tab is switched through the shared
    // tab request.
    if (checkinTabEnabled)
        HomeTabs::tabRequest().set(HomeTabs::checkinTab);
    else
        pushTodayPage(context, AppPages::checkin());
}

TodayCheckinStrip* TodayCheckinStrip::make(const CheckinState* checkins, bool checkinTabEnabled, QWidget* parent)
{
    // Without a check-in state all three counts are 0, so TodayTexts decides that case by the same
    // rules as an empty list of goals.
    const std::optional<TodayTexts::CheckinStripText> strip =
        TodayTexts::checkinStrip(checkins ? int(checkins->todayPending().size()) : 0,
                                 checkins ? checkins->todayTotalCount() : 0, checkins ? int(checkins->goals().size()) : 0,
                                 checkinTabEnabled);
    return strip ? new TodayCheckinStrip(strip->text, strip->emphasised, parent) : nullptr;
}

TodayCheckinStrip::TodayCheckinStrip(const QString& text, bool emphasised, QWidget* parent)
    : QFrame(parent), m_text(text), m_emphasised(emphasised)
{
    setObjectName(QStringLiteral("todayCheckinStrip"));
    setCursor(Qt::PointingHandCursor);
    // The visible label may cut the sentence short, so the row itself carries the full text for
    // assistive tools.
    setAccessibleName(text);
    const ColorScheme& s = currentTheme().scheme;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(checkinIconLabel(emphasised ? s.primary : s.onSurfaceVariant, 18, this));
    auto* label = new ElidedLabel(1, this);
    label->setFullText(text);
    setTodayTextColor(label, s.onSurface);
    row->addWidget(label, 1);
    auto* action = new QLabel(QStringLiteral("去打卡页"), this);
    setTodayTextColor(action, s.primary);
    row->addWidget(action);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(ItemIcons::icon(ItemIcon::chevronRight, s.primary).pixmap(18, 18));
    row->addWidget(chevron);
}

void TodayCheckinStrip::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The emphasised strip is tinted with the primary colour at 10 %, the plain one with the muted
    // text colour at 6 %, matching the icon's colour chosen in the constructor.
    p.setBrush(withAlpha(m_emphasised ? s.primary : s.onSurfaceVariant, m_emphasised ? 0.1 : 0.06));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

void TodayCheckinStrip::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // The signal comes last, so this method uses no member after the connected slots have run.
    if (isClick(this, event))
        emit clicked();
}

// Keeps its own copy of the goal, so goal() stays usable after the state has replaced its list.
TodayDoneCheckinTile::TodayDoneCheckinTile(const CheckinGoal& goal, QWidget* parent) : QWidget(parent), m_goal(goal)
{
    setObjectName(QStringLiteral("todayDoneCheckin_") + goal.id);
    setCursor(Qt::PointingHandCursor);
    const AppThemeData& theme = currentTheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 8, 2);
    row->setSpacing(8);
    QLabel* icon = checkinIconLabel(AppSemanticColors::of(theme).success, 22, this);
    // The 22 wide icon is centred in a fixed column of 40, so the title starts at the same place
    // in each tile.
    icon->setFixedWidth(40);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* title = new ElidedLabel(1, this);
    // The strike-out is set on a copy of the font; the theme's own style stays unchanged.
    QFont font = theme.text.bodyMedium.font();
    font.setStrikeOut(true);
    title->setFont(font);
    setTodayTextColor(title, theme.scheme.onSurfaceVariant);
    title->setFullText(goal.title);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(new AppTag(QStringLiteral("打卡"), this));
    texts->addLayout(titleRow);
    // Without a check-in time no label is made and m_subtitle stays null, which subtitle() turns
    // into an empty string.
    if (goal.checkedAt) {
        m_subtitle = new QLabel(TodayTexts::checkedInText(*goal.checkedAt, goal.checkedLate), this);
        m_subtitle->setFont(theme.text.bodySmall.font());
        setTodayTextColor(m_subtitle, theme.scheme.onSurfaceVariant);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(ItemIcons::icon(ItemIcon::chevronRight, theme.scheme.onSurfaceVariant).pixmap(18, 18));
    row->addWidget(chevron);
    // The effect fades the tile together with its children, so the colours above are given at full
    // strength. The widget takes ownership of the effect.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(kDoneCheckinOpacity);
    setGraphicsEffect(effect);
}

QString TodayDoneCheckinTile::subtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

void TodayDoneCheckinTile::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (isClick(this, event))
        emit clicked();
}
