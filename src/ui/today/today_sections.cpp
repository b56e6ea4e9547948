/*
 * Builds the rows and headers of a day page out of small widgets that are filled once, in their
 * constructors. Each tile copies its Routine or Item and shows the state as it was at that moment;
 * a tap does not redraw the tile but goes to AppState, to a callback or out as a signal, so a
 * changed look takes a new tile. The anonymous helpers at the top give the tiles one shared
 * margin, font and fade. Callbacks that reach AppState hold it through a QPointer and do nothing
 * once it is gone.
 */
#include "today_sections.h"

#include "app/app_pages.h"
#include "items/quadrant_tag.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/done_check.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/section_header.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/sheets/item_actions_menu.h"
#include "plans/wish_plan_route.h"
#include "plans/wish_tag.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "today_cards.h"
#include "today_nav.h"
#include "today_plan_cards.h"
#include "today_screen.h"
#include "utils/logical_day.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr double kDoneTileOpacity = 0.7;

// The effect fades the widget together with its children. The widget owns the effect, and setting
// another one deletes the former, so nothing has to be freed here.
void setOpacity(QWidget* widget, double opacity)
{
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

// Strike-out and muting are separate switches because a checked routine in the routine list is
// struck but keeps the normal text colour, while the tiles of the done section pass true for both.
ElidedLabel* titleLabel(const QString& text, bool struck, bool muted, QWidget* parent)
{
    const AppThemeData& theme = currentTheme();
    auto* title = new ElidedLabel(1, parent);
    QFont font = theme.text.bodyMedium.font();
    font.setStrikeOut(struck);
    title->setFont(font);
    setTodayTextColor(title, muted ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface);
    title->setFullText(text);
    return title;
}

QLabel* smallLabelTodaySections(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(currentTheme().text.bodySmall.font());
    setTodayTextColor(label, currentTheme().scheme.onSurfaceVariant);
    return label;
}

// Installs the layout on the tile itself, so call it once per tile and before adding anything; a
// widget accepts only one layout.
QHBoxLayout* tileRow(QWidget* tile)
{
    tile->setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 2, 8, 2);
    row->setSpacing(8);
    return row;
}

} // namespace

// The done state is read from AppState once, in the initialiser list, and then decides the
// strike-out, the tick, the tooltip and the fade together. Re-reading it later for just one of
// them would let them disagree.
TodayRoutineTile::TodayRoutineTile(AppState& state, const Routine& routine, bool planRoutine, QWidget* parent)
    : QWidget(parent), m_state(&state), m_routine(routine), m_done(state.isRoutineDoneToday(routine.id))
{
    setObjectName(QStringLiteral("todayRoutine_") + routine.id);
    const ColorScheme& s = currentTheme().scheme;
    QHBoxLayout* row = tileRow(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(TodayIcons::icon(TodayIcon::repeat, s.primary).pixmap(22, 22));
    icon->setFixedWidth(32);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(titleLabel(routine.title, m_done, false, this));
    auto* subtitle = new QHBoxLayout;
    subtitle->setSpacing(6);
    // The time is today's occurrence by the logical day, turned into local time before formatting.
    // With an occurrence at 07:30 a plan routine shows "07:30", and an own routine shows "07:30 ·
    // " followed by its advance summary.
    const QString time = routine.occurrenceTime(LogicalDay::today()).toLocal().toQDateTime().toString(u"HH:mm");
    m_subtitle = smallLabelTodaySections(planRoutine ? time : time + QStringLiteral(" · ") + routine.advanceSummary(), this);
    subtitle->addWidget(m_subtitle);
    // Both conditions matter: the flag comes from the caller, while planLink is optional and is
    // dereferenced here. A plan routine without a link gets neither the tag nor the menu below.
    if (planRoutine && routine.planLink)
        subtitle->addWidget(new WishTag(state, *routine.planLink, 8, this));
    subtitle->addStretch(1);
    texts->addLayout(subtitle);
    row->addLayout(texts, 1);
    if (planRoutine && routine.planLink) {
        // The popup may outlive this tile (a rebuild while it is open): the entries hold guards, not the tile.
        QPointer<TodayRoutineTile> self(this);
        // A factory: called with a kind, it returns the callback for one menu entry. The routine
        // is copied into each callback, so the feedback concerns the routine as it was when the
        // tile was built.
        const auto feedback = [self, routine](PlanFeedbackKind kind) {
            return [self, routine, kind] {
                if (!self || !self->m_state)
                    return;
                // Looks for the TodayScreen among the ancestors at click time, when the tile sits
                // in its final parent chain. The loop runs to the top without stopping, so the
                // outermost match wins; without a match the tile itself serves as the screen.
                QWidget* screen = self;
                for (QWidget* w = self->parentWidget(); w; w = w->parentWidget()) {
                    if (qobject_cast<TodayScreen*>(w))
                        screen = w;
                }
                (void)givePlanRoutineFeedback(screen, *self->m_state, routine, kind);
            };
        };
        QList<ItemAction> actions{
            {QStringLiteral("太难了"), QIcon(), feedback(PlanFeedbackKind::hard)},
            {QStringLiteral("没时间"), QIcon(), feedback(PlanFeedbackKind::busy)},
            {QStringLiteral("太简单"), QIcon(), feedback(PlanFeedbackKind::easy)},
            {QStringLiteral("查看计划"), ItemIcons::icon(ItemIcon::route),
             [self, planId = routine.planLink->planId] {
                 if (self)
                     openWishPlan(self->window(), planId);
             }},
        };
        m_planMenu = new ItemActionsMenu(actions, true, ItemActionsMenu::kDefaultTooltip, this);
        row->addWidget(m_planMenu);
    }
    m_check = new DoneCheck(m_done, this);
    m_check->setFixedSize(40, 40);
    m_check->setToolTip(m_done ? QStringLiteral("取消打卡") : QStringLiteral("打卡完成"));
    // Captures a copy of the guard and the id rather than the caller's routine reference, which
    // need not outlive the constructor. The handler only changes the state; m_done and the tick's
    // tooltip stay as built.
    connect(m_check, &DoneCheck::tapped, this, [guard = m_state, id = routine.id] {
        if (guard)
            (void)guard->toggleRoutineCheckin(id);
    });
    row->addWidget(m_check);
    // An unchecked tile gets no effect at all, which opacity() reports as 1.0.
    if (m_done)
        setOpacity(this, kDoneOpacity);
}

QString TodayRoutineTile::subtitle() const
{
    return m_subtitle->text();
}

// Reads the value back from the installed effect instead of from m_done, so it tells what is
// really drawn: 0.6 for a checked tile, 1.0 where there is no effect.
double TodayRoutineTile::opacity() const
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

TodayDoneItemTile::TodayDoneItemTile(const Item& item, std::function<void(const Item&)> onCheckTap, QWidget* parent)
    : QWidget(parent), m_item(item)
{
    setObjectName(QStringLiteral("todayDoneItem_") + item.id);
    QHBoxLayout* row = tileRow(this);
    m_check = new DoneCheck(true, this);
    m_check->setFixedSize(40, 40);
    m_check->setToolTip(QStringLiteral("恢复为未完成"));
    // The callback is moved into the connection and gets the item as copied at construction. An
    // empty function is allowed and makes the tap do nothing.
    connect(m_check, &DoneCheck::tapped, this, [onCheckTap = std::move(onCheckTap), item] {
        if (onCheckTap)
            onCheckTap(item);
    });
    row->addWidget(m_check);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(new QuadrantTag(item.quadrant, this));
    titleRow->addWidget(titleLabel(item.title, true, true, this), 1);
    texts->addLayout(titleRow);
    // Without a completion time no subtitle label is made and m_subtitle stays null, which is why
    // subtitle() tests it and returns an empty string. A completion at 14:05 local time reads
    // "14:05 完成".
    if (item.completedAt) {
        m_subtitle =
            smallLabelTodaySections(item.completedAt->toLocal().toQDateTime().toString(u"HH:mm") + QStringLiteral(" 完成"), this);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);
    setOpacity(this, kDoneTileOpacity);
}

QString TodayDoneItemTile::subtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

TodayDoneRoutineTile::TodayDoneRoutineTile(AppState& state, const Routine& routine, QWidget* parent)
    : QWidget(parent), m_routine(routine)
{
    setObjectName(QStringLiteral("todayDoneRoutine_") + routine.id);
    QHBoxLayout* row = tileRow(this);
    m_check = new DoneCheck(true, this);
    m_check->setFixedSize(40, 40);
    m_check->setToolTip(QStringLiteral("取消打卡"));
    // This tile has no state member, so the guard lives in the connection alone. The tap uses the
    // same toggle as TodayRoutineTile; here the routine is shown as checked, so toggling takes the
    // check back.
    connect(m_check, &DoneCheck::tapped, this, [guard = QPointer<AppState>(&state), id = routine.id] {
        if (guard)
            (void)guard->toggleRoutineCheckin(id);
    });
    row->addWidget(m_check);
    row->addWidget(titleLabel(routine.title, true, true, this), 1);
    row->addWidget(new AppTag(QStringLiteral("例行"), this));
    setOpacity(this, kDoneTileOpacity);
}

TodayRoutinesHeader::TodayRoutinesHeader(int done, int total, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("todayRoutinesHeader"));
    // With no routines the count is dropped rather than shown as 0/0. For done 2 and total 5 the
    // title is "今日例行 2/5".
    m_title = total > 0 ? QStringLiteral("今日例行 %1/%2").arg(done).arg(total) : QStringLiteral("今日例行");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new SectionHeader(m_title, this), 1);
    m_manage = new QPushButton(QStringLiteral("管理"), this);
    m_manage->setProperty("variant", QStringLiteral("text"));
    m_manage->setIcon(TodayIcons::icon(TodayIcon::tune, currentTheme().scheme.primary));
    m_manage->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_manage, 0, Qt::AlignVCenter);
    connect(m_manage, &QPushButton::clicked, this, [this] { pushTodayPage(this, AppPages::routines()); });
}

// The expanded flag only picks the arrow icon and is not stored. The header never flips the arrow
// itself; whoever handles toggled() has to supply a header built with the new value.
TodayDoneHeader::TodayDoneHeader(int count, bool expanded, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("todayDoneHeader"));
    setCursor(Qt::PointingHandCursor);
    const AppThemeData& theme = currentTheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(4);
    m_title = new QLabel(QStringLiteral("今天已完成 %1 项").arg(count), this);
    m_title->setFont(theme.text.titleSmall.font());
    setTodayTextColor(m_title, theme.scheme.onSurfaceVariant);
    row->addWidget(m_title);
    row->addStretch(1);
    m_timeline = new QPushButton(QStringLiteral("今天的Plindo ›"), this);
    m_timeline->setProperty("variant", QStringLiteral("text"));
    m_timeline->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_timeline);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        TodayIcons::icon(expanded ? TodayIcon::expandLess : TodayIcon::expandMore, theme.scheme.onSurfaceVariant)
            .pixmap(20, 20));
    row->addWidget(icon);
    connect(m_timeline, &QPushButton::clicked, this, [this] { pushTodayPage(this, AppPages::dayTimeline()); });
}

QString TodayDoneHeader::title() const
{
    return m_title->text();
}

// Acts on release, and only inside the header, so pressing and then dragging off cancels the tap.
// The labels let mouse events through to the header, whereas a left click on the timeline button
// is consumed there and does not toggle the rows.
void TodayDoneHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit toggled();
}
