/*
 * Builds the cards that show a routine in a list: RoutineCard for an ordinary one and
 * PlanRoutineCard for one that belongs to a wish plan. Both use the same helpers for frame,
 * leading icon, title and subtitle. The constructors read the routine and the current theme once
 * and keep the routine's id. Clicks on the card, its switch or its menu change no routine here;
 * they go out as signals, most with that id, for the receiver to act on.
 */
#include "routines_cards.h"

#include "kit/controls/app_card.h"
#include "kit/controls/app_switch.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/sheets/item_actions_menu.h"
#include "plans/wish_plan_engine.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The theme's style sheet colours labels; a palette would not win over it.
void setTextColorRoutinesCards(QLabel* label, const QColor& color)
{
    // QColor gives each channel as 0 to 255, so opaque black becomes rgba(0, 0, 0, 255).
    label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(color.alpha()));
}

QLabel* leadingBox(const QIcon& icon, const QColor& tint, QWidget* parent)
{
    auto* box = new QLabel(parent);
    box->setFixedSize(40, 40);
    box->setAlignment(Qt::AlignCenter);
    box->setPixmap(icon.pixmap(22, 22));
    // HexArgb keeps the transparency of the tint, which the default name() would drop: 3E63DD with
    // alpha 38 is written as #263e63dd.
    box->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(tint.name(QColor::HexArgb)));
    return box;
}

// The card frame with its row; the texts column is filled by the caller.
QHBoxLayout* cardRow(QWidget* owner)
{
    // The outer layout has no margins, so the card fills its owner. The returned row is the card's
    // own layout, and widgets put into it become children of the card even when they were created
    // with the owner as parent.
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(owner);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setSpacing(12);
    return row;
}

QLabel* makeTitle(const QString& text, bool dimmed, QWidget* parent)
{
    const AppThemeData& theme = currentTheme();
    // Limited to one line; the full text goes in through setFullText() so that the label can
    // shorten it to the width it has.
    auto* title = new ElidedLabel(1, parent);
    title->setFullText(text);
    QFont font = theme.text.bodyLarge.font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    setTextColorRoutinesCards(title, dimmed ? theme.scheme.outline : theme.scheme.onSurface);
    return title;
}

QLabel* makeSubtitle(const QString& text, QWidget* parent)
{
    const AppThemeData& theme = currentTheme();
    auto* subtitle = new ElidedLabel(1, parent);
    subtitle->setFullText(text);
    subtitle->setFont(theme.text.bodySmall.font());
    setTextColorRoutinesCards(subtitle, theme.scheme.onSurfaceVariant);
    return subtitle;
}

} // namespace

// The same colours as the dots in the routine editor's kQuadrants, where they are written as ARGB
// numbers; change both together. An unsorted routine shares the grey of the last quadrant. No
// default label is used, so the compiler can warn about a quadrant added later.
QColor RoutineCard::quadrantColor(Quadrant quadrant)
{
    switch (quadrant) {
    case Quadrant::importantUrgent:
        return QColor(0xE5, 0x48, 0x4D);
    case Quadrant::importantNotUrgent:
        return QColor(0x3E, 0x63, 0xDD);
    case Quadrant::notImportantUrgent:
        return QColor(0xF5, 0xA6, 0x23);
    case Quadrant::notImportantNotUrgent:
    case Quadrant::unsorted:
        break;
    }
    return QColor(0x8B, 0x8D, 0x98);
}

// A disabled routine keeps its card and its switch, but its title is drawn in the outline colour.
RoutineCard::RoutineCard(const Routine& routine, QWidget* parent)
    : QWidget(parent), m_id(routine.id), m_dimmed(!routine.enabled)
{
    setObjectName(QStringLiteral("routineCard_") + routine.id);
    setCursor(Qt::PointingHandCursor);
    QHBoxLayout* row = cardRow(this);
    const QColor color = quadrantColor(routine.quadrant);
    row->addWidget(leadingBox(TodayIcons::icon(TodayIcon::repeat, color), withAlpha(color, 0.15), this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = makeTitle(routine.title, m_dimmed, this);
    m_subtitle = makeSubtitle(routine.scheduleSummary() + QStringLiteral(" · ") + routine.advanceSummary(), this);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The texts take all spare width, which pushes the switch and the menu to the right edge.
    row->addLayout(texts, 1);
    m_switch = new AppSwitch(this);
    m_switch->setChecked(routine.enabled);
    m_switch->setAccessibleName(QStringLiteral("启用"));
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // The lambdas below outlive the constructor, so they capture a copy of the id and not the
    // `routine` reference, which may be gone by the time of a click.
    const QString id = routine.id;
    m_menu = new ItemActionsMenu({{QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit),
                                   [this, id] { emit editRequested(id); }},
                                  {QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline),
                                   [this, id] { emit deleteRequested(id); }, true}},
                                 false, ItemActionsMenu::kDefaultTooltip, this);
    row->addWidget(m_menu, 0, Qt::AlignVCenter);
    // The card asks for the change and does not touch its dimming here, so the title keeps its
    // colour until a card is built from the updated routine.
    connect(m_switch, &AppSwitch::clicked, this, [this, id] { emit toggleRequested(id); });
}

void RoutineCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The position is relative to the card. Pressing on it and releasing outside emits nothing, so
    // a click can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit editRequested(m_id);
}

QString PlanRoutineCard::subtitleFor(const WishPlan& plan, const Routine& routine, bool current)
{
    QString text = routine.scheduleSummary() + QStringLiteral(" · ");
    // A current routine shows the day it ends, any other the day it starts. The routine's own date
    // wins, and the plan's end or start date stands in when it has none.
    if (current)
        return text + QStringLiteral("到") + WishPlanEngine::md(routine.activeUntil.value_or(plan.endDate()));
    return text + WishPlanEngine::md(routine.activeFrom.value_or(plan.startDate)) + QStringLiteral("开始");
}

// Live means current, in a plan that is active and not deleted. In a paused plan even an enabled
// routine is therefore dimmed and has no switch. m_dimmed is computed from m_live, and members are
// initialised in the order the class declares them, so m_live must stay declared before m_dimmed.
PlanRoutineCard::PlanRoutineCard(const WishPlan& plan, const Routine& routine, bool current, QWidget* parent)
    : QWidget(parent), m_id(routine.id), m_current(current),
      m_live(current && !plan.deletedAt && plan.status == WishPlanStatus::active),
      m_dimmed(!(m_live && routine.enabled))
{
    setObjectName(QStringLiteral("planRoutineCard_") + routine.id);
    setCursor(Qt::PointingHandCursor);
    const AppThemeData& theme = currentTheme();
    QHBoxLayout* row = cardRow(this);
    row->addWidget(leadingBox(ItemIcons::icon(ItemIcon::route, theme.scheme.onSurfaceVariant),
                              theme.scheme.surfaceContainerHigh, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = makeTitle(routine.title, m_dimmed, this);
    m_subtitle = makeSubtitle(subtitleFor(plan, routine, current), this);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    const QString id = routine.id;
    // The switch exists on live cards only, so code that uses m_switch must allow for a card
    // without one.
    if (m_live) {
        m_switch = new AppSwitch(this);
        m_switch->setChecked(routine.enabled);
        m_switch->setAccessibleName(QStringLiteral("启用"));
        row->addWidget(m_switch, 0, Qt::AlignVCenter);
        connect(m_switch, &AppSwitch::clicked, this, [this, id] { emit toggleRequested(id); });
    }
    // The menu does not depend on m_live: a routine of a paused plan can still be edited, detached
    // or deleted. planRequested carries no id, so the receiver has to know which plan the card
    // belongs to.
    m_menu = new ItemActionsMenu({{QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit),
                                   [this, id] { emit editRequested(id); }},
                                  {QStringLiteral("查看计划"), ItemIcons::icon(ItemIcon::route),
                                   [this] { emit planRequested(); }},
                                  {QStringLiteral("转为普通例行"), ItemIcons::icon(ItemIcon::moveToInbox),
                                   [this, id] { emit detachRequested(id); }},
                                  {QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline),
                                   [this, id] { emit deleteRequested(id); }, true}},
                                 false, ItemActionsMenu::kDefaultTooltip, this);
    row->addWidget(m_menu, 0, Qt::AlignVCenter);
}

void PlanRoutineCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Works as on RoutineCard and does not look at m_live, so a dimmed card opens the editor too.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit editRequested(m_id);
}
