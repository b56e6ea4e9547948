/*
 * Lays out one wish as a row and runs the flows the user starts from it. The constructor takes its
 * own copy of the wish, works out the status line first and then builds the labels and buttons
 * from both; nothing here refreshes them later. A press on the row starts a timer that tells a
 * tap, which opens the editor, from a hold, which opens the actions sheet. The coroutines work on
 * local copies and QPointer guards, because a change of the state can destroy the tile while they
 * are suspended.
 */
#include "wishes_section_tile.h"

#include "kit/controls/elided_label.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/wish_editor_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/sheet_list_row.h"
#include "plans/plan_task_actions.h"
#include "plans/wish_editor_sheet.h"
#include "plans/wish_plan_engine.h"
#include "state/app_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "wish_plan_route.h"
#include "wish_plan_wizard_start.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb kGoldWishesSectionTile = 0xFFF5B502;

// Month and day are not zero-padded: the fifth of March 2024 reads 2024年3月5日.
QString fullDateWishesSectionTile(const QDate& day)
{
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

// The category icon on a round tint of the wish's colour.
class TileBadge final : public QWidget {
public:
    TileBadge(WishIcon icon, QColor color, QWidget* parent) : QWidget(parent), m_icon(icon), m_color(color)
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_color, 0.18));
        p.drawEllipse(QRectF(rect()));
        // The inset of 6 on each side leaves a 16 by 16 icon inside the 28 by 28 circle.
        WishIcons::paint(p, m_icon, QRectF(rect()).adjusted(6, 6, -6, -6), m_color);
    }

private:
    WishIcon m_icon;
    QColor m_color;
};

// An empty ring in the wish's colour: the achieve button of an open wish.
QIcon ringIcon(const QColor& color)
{
    // Drawn larger than it is shown: at the buttons' icon size of 22 the scale is 22/48, so the 36
    // wide ring comes out about 16.5 wide with a stroke of about 1.65.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3.6));
    p.drawEllipse(QRectF(6, 6, 36, 36));
    return QIcon(pixmap);
}

QToolButton* tileButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(34, 34);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// What the actions sheet closes with.
QCoro::Task<std::optional<QString>> chooseAction(QWidget* context, LifeGoal goal, bool achieved, bool offersPlan,
                                                 std::optional<WishPlanStatus> planStatus)
{
    // The values are captured by copy, so the sheet's content holds no reference to the tile,
    // which may be rebuilt while the sheet is open.
    const AppSheet::Builder build = [goal, achieved, offersPlan, planStatus](AppSheet& sheet) -> QWidget* {
        const AppThemeData& theme = currentTheme();
        const QColor color = QColor::fromRgba(goal.color());
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("wishActions"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(12, 16, 12, 16);
        column->setSpacing(2);
        auto* head = new QHBoxLayout;
        head->setContentsMargins(12, 0, 12, 8);
        head->setSpacing(10);
        head->addWidget(new IconBox(WishIcons::icon(WishCategoryLook::icon(goal.category), color), 22));
        auto* title = new ElidedLabel(1, box);
        title->setFullText(goal.title);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        head->addWidget(title, 1);
        column->addLayout(head);
        auto* divider = new QFrame(box);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.outlineVariant.name()));
        column->addWidget(divider);
        // This helper captures by reference because it runs only while the sheet is being built.
        // The click handler inside outlives that, so it takes the sheet and its own copy of the
        // answer. The answer also names the row: "plan" gives "action_plan".
        auto add = [&](QWidget* leading, const QString& label, const QString& subtitle, const QString& answer) {
            auto* row = new SheetListRow(leading, label, subtitle);
            row->setObjectName(QStringLiteral("action_") + answer);
            QObject::connect(row, &SheetListRow::clicked, &sheet, [&sheet, answer] { sheet.closeWith(answer); });
            column->addWidget(row);
        };
        // An empty planStatus means the wish has no open plan, so the row offers to make one;
        // otherwise it leads to the existing plan, with its own subtitle while that is paused.
        if (offersPlan) {
            const QString subtitle = !planStatus ? QStringLiteral("把这个心愿排成分阶段的计划，落到每天的日程里")
                                     : *planStatus == WishPlanStatus::paused ? QStringLiteral("计划暂停中")
                                                                             : QStringLiteral("看进度、调整或暂停");
            add(new IconBox(ItemIcons::icon(ItemIcon::route, color), 24),
                planStatus ? QStringLiteral("查看计划") : QStringLiteral("帮我规划"), subtitle, QStringLiteral("plan"));
        }
        // Both directions answer "toggle". The caller tells them apart by the achieved flag it
        // read before opening the sheet.
        if (achieved)
            add(new IconBox(WishIcons::icon(WishIcon::replay, theme.scheme.onSurfaceVariant), 24),
                QStringLiteral("撤销圆梦"), QStringLiteral("放回还在路上的愿望"), QStringLiteral("toggle"));
        else
            add(new IconBox(WishIcons::icon(WishIcon::checkCircleFilled, QColor::fromRgba(kGoldWishesSectionTile)), 24),
                QStringLiteral("圆梦打卡"), QStringLiteral("标记为已完成，移入「已圆梦」"), QStringLiteral("toggle"));
        add(new IconBox(ItemIcons::icon(ItemIcon::edit, theme.scheme.onSurfaceVariant), 24), QStringLiteral("编辑愿望"),
            QString(), QStringLiteral("edit"));
        // Built without the helper because this row needs a style sheet of its own to put its
        // labels in the error colour.
        auto* remove = new SheetListRow(new IconBox(ItemIcons::icon(ItemIcon::deleteOutline, theme.scheme.error), 24),
                                        QStringLiteral("删除愿望"));
        remove->setObjectName(QStringLiteral("action_delete"));
        remove->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(theme.scheme.error.name()));
        QObject::connect(remove, &SheetListRow::clicked, &sheet, [&sheet] { sheet.closeWith(QStringLiteral("delete")); });
        column->addWidget(remove);
        return box;
    };
    const std::optional<QVariant> answer = co_await showAppEditorSheet(context, build, 1.0);
    // A sheet closed without an answer becomes nullopt, which the caller takes as "do nothing".
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace

// Picks the first text that applies: achievement, then the plan's state, then the target age. An
// open wish whose plan has no snapshot falls back to the age texts.
WishStatusLine WishTile::statusLine(const AppState& state, const LifeGoal& goal)
{
    const bool achieved = goal.achievedAt.has_value();
    // An achieved wish skips the plan lookup, so its line tells of the achievement even if a plan
    // is still open for it.
    const std::optional<WishPlan> plan = achieved ? std::nullopt : state.openPlanForWish(goal.id);
    const std::optional<PlanSnapshot> snapshot = plan ? state.planSnapshot(plan->id) : std::nullopt;
    const QString label = WishCategoryLook::label(goal.category);
    if (!plan || !snapshot) {
        if (achieved) {
            const QString head = goal.achievedAge ? QStringLiteral("%1 岁圆梦").arg(*goal.achievedAge)
                                                  : QStringLiteral("已圆梦");
            return {head + QStringLiteral(" · ") + fullDateWishesSectionTile(goal.achievedAt->toLocal().date()),
                    WishStatusLine::Tone::secondary};
        }
        if (!goal.targetAge)
            return {label + QStringLiteral(" · 此生完成"), WishStatusLine::Tone::secondary};
        const std::optional<qint64> daysLeft = state.lifeGoalDaysLeft(goal);
        // Without a day count the line still names the target age but leaves out the countdown.
        if (!daysLeft)
            return {QStringLiteral("%1 · %2 岁前").arg(label).arg(*goal.targetAge), WishStatusLine::Tone::secondary};
        // Zero days left still counts as in time and reads 剩 0 天; a value of -5 turns into 超期 5 天
        // in the error tone.
        if (*daysLeft < 0)
            return {QStringLiteral("已过 %1 岁 · 超期 %2 天").arg(*goal.targetAge).arg(-*daysLeft),
                    WishStatusLine::Tone::error};
        return {QStringLiteral("%1 · %2 岁前 · 剩 %3 天").arg(label).arg(*goal.targetAge).arg(*daysLeft),
                WishStatusLine::Tone::secondary};
    }
    // The order matters: a paused plan says so whatever its dates are, and the progress text is
    // reached only by a plan that is running today.
    if (plan->status == WishPlanStatus::paused)
        return {QStringLiteral("计划暂停中"), WishStatusLine::Tone::secondary};
    if (snapshot->today < plan->startDate)
        return {QStringLiteral("计划 %1 开始").arg(WishPlanEngine::md(plan->startDate)), WishStatusLine::Tone::secondary};
    // The end date belongs to the plan, so on that very day the progress is still shown.
    if (snapshot->today > plan->endDate())
        return {QStringLiteral("计划的日子已走完"), WishStatusLine::Tone::secondary};
    // The phase index counts from zero, so index 1 is shown as 第 2 阶段. With no current phase the
    // first one is named.
    const int phase = snapshot->phase ? snapshot->phase->index + 1 : 1;
    return {QStringLiteral("第 %1 阶段 · 本周 %2/%3").arg(phase).arg(snapshot->weekDone).arg(snapshot->weekDue),
            WishStatusLine::Tone::primary};
}

// The status line is computed from m_goal, not from the goal argument, which has been moved from
// by then. This relies on m_goal being declared before m_line, since members are initialised in
// that order.
WishTile::WishTile(AppState& state, LifeGoal goal, QWidget* parent)
    : QWidget(parent), m_state(&state), m_goal(std::move(goal)), m_line(statusLine(state, m_goal))
{
    setObjectName(QStringLiteral("wishTile:") + m_goal.id);
    setCursor(Qt::PointingHandCursor);
    const AppThemeData& theme = currentTheme();
    const QColor color = QColor::fromRgba(m_goal.color());
    const bool achieved = m_goal.achievedAt.has_value();
    const std::optional<WishPlan> plan = achieved ? std::nullopt : state.openPlanForWish(m_goal.id);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    row->setSpacing(12);
    row->addWidget(new TileBadge(WishCategoryLook::icon(m_goal.category), color, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(1, this);
    title->setFullText(m_goal.title);
    title->setFont(AppTextRoles::bodyStrong(theme.text).font());
    m_title = title;
    auto* status = new ElidedLabel(1, this);
    status->setFullText(m_line.text);
    status->setProperty("textRole", QStringLiteral("bodySmall"));
    const QColor tone = m_line.tone == WishStatusLine::Tone::error     ? theme.scheme.error
                        : m_line.tone == WishStatusLine::Tone::primary ? theme.scheme.primary
                                                                       : theme.scheme.onSurfaceVariant;
    status->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
    m_status = status;
    // The labels let mouse events through to the tile; otherwise a tap or hold on the text would
    // have the label as its target instead of the row.
    for (QLabel* label : {m_title, m_status})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_title);
    texts->addWidget(m_status);
    row->addLayout(texts, 1);

    // When planning is not offered no button is created and m_plan stays null, so users of
    // planButton() have to check it.
    if (state.showPlanEntryFor(m_goal)) {
        m_plan = tileButton(this);
        m_plan->setObjectName(QStringLiteral("wishPlanButton"));
        m_plan->setToolTip(plan ? QStringLiteral("查看计划") : QStringLiteral("帮我规划"));
        m_plan->setAccessibleName(m_plan->toolTip());
        m_plan->setIcon(plan ? WishIcons::icon(WishIcon::routeFilled, theme.scheme.primary)
                             : ItemIcons::icon(ItemIcon::route, theme.scheme.outline));
        row->addWidget(m_plan);
        connect(m_plan, &QToolButton::clicked, this, &WishTile::pressPlan);
    }
    m_achieve = tileButton(this);
    m_achieve->setObjectName(QStringLiteral("wishAchieveButton"));
    m_achieve->setToolTip(achieved ? QStringLiteral("撤销圆梦") : QStringLiteral("圆梦打卡"));
    m_achieve->setAccessibleName(m_achieve->toolTip());
    m_achieve->setIcon(achieved ? WishIcons::icon(WishIcon::checkCircleFilled, QColor::fromRgba(kGoldWishesSectionTile))
                                : ringIcon(withAlpha(color, 0.9)));
    row->addWidget(m_achieve);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_achieve, &QToolButton::clicked, this, [this] { (void)pressAchieve(); });

    if (achieved) {
        // The effect fades the tile together with its labels and buttons, which stay usable.
        auto* faded = new QGraphicsOpacityEffect(this);
        faded->setOpacity(0.6);
        setGraphicsEffect(faded);
    }
    // Started by a left press and stopped by any release, so it fires only when the button has
    // been down for kLongPressMs, 500 ms.
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(kLongPressMs);
    connect(m_hold, &QTimer::timeout, this, [this] {
        // Set before the sheet opens, so the release that ends this press is not taken for a tap
        // as well.
        m_longPressed = true;
        (void)_showActions();
    });
}

void WishTile::pressPlan()
{
    if (!m_state)
        return;
    // Looked up again at the moment of the press, so the choice between opening a plan and
    // starting one follows the current state and not the icon drawn earlier.
    if (const std::optional<WishPlan> plan = m_state->openPlanForWish(m_goal.id))
        openWishPlan(host(), plan->id);
    else
        (void)startWishPlanning(host(), *m_state, m_goal);
}

QCoro::Task<void> WishTile::pressAchieve()
{
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    // A copy in the coroutine's own frame: m_goal goes away with the tile, which may happen during
    // either wait below.
    const LifeGoal goal = m_goal;
    // Achieving asks for confirmation first; taking an achievement back goes straight to the
    // toggle.
    if (!goal.achievedAt) {
        const bool go = co_await confirmAchieveWish(this, *state, goal);
        if (!go || !state)
            co_return;
    }
    co_await state->toggleLifeGoalAchieved(goal.id);
}

QCoro::Task<void> WishTile::_showActions()
{
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    QPointer<WishTile> self(this);
    // The tile is rebuilt whenever the state changes: the flows continue on the screen it stands in.
    QPointer<QWidget> screen = host();
    // The success bar comes after the toggle, which may have replaced this tile, so it is shown on
    // the window instead.
    QPointer<QWidget> messenger = window();
    const LifeGoal goal = m_goal;
    const bool achieved = goal.achievedAt.has_value();
    const std::optional<WishPlan> plan = achieved ? std::nullopt : state->openPlanForWish(goal.id);
    const std::optional<WishPlanStatus> planStatus =
        plan ? std::optional<WishPlanStatus>(plan->status) : std::nullopt;
    const bool offersPlan = state->showPlanEntryFor(goal);
    const std::optional<QString> answer = co_await chooseAction(this, goal, achieved, offersPlan, planStatus);
    // Each guard is checked again after the wait. If the tile was replaced while the sheet was
    // open, the answer is dropped, because it was given for a wish that may have changed since.
    if (!answer || !self || !state || !screen)
        co_return;
    if (*answer == QStringLiteral("plan")) {
        co_await startWishPlanning(screen, *state, goal);
    } else if (*answer == QStringLiteral("toggle")) {
        if (!achieved) {
            const bool go = co_await confirmAchieveWish(screen, *state, goal);
            if (!go || !state)
                co_return;
        }
        co_await state->toggleLifeGoalAchieved(goal.id);
        // The achieved flag still holds the value from before the toggle, so the message appears
        // for a wish just achieved and not for one put back.
        if (!achieved && messenger)
            showSuccessBar(messenger, QStringLiteral("恭喜圆梦！「%1」已移入已圆梦").arg(goal.title));
    } else if (*answer == QStringLiteral("edit")) {
        co_await showLifeGoalEditor(screen, *state, goal);
    } else if (*answer == QStringLiteral("delete")) {
        co_await deleteLifeGoalWithPlan(screen, *state, goal);
    }
}

QWidget* WishTile::host()
{
    // A tile without a parent has to serve as its own host, and then flows end with it.
    return parentWidget() ? parentWidget() : this;
}

void WishTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_longPressed = false;
        m_hold->start();
    }
    QWidget::mousePressEvent(event);
}

void WishTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Both flags are read before the timer is stopped and reset. A release after 300 ms finds the
    // timer active and opens the editor; after 600 ms it has fired and the release does nothing
    // more. Letting go outside the tile also cancels the tap.
    const bool wasHeld = m_longPressed;
    const bool pending = m_hold->isActive();
    m_hold->stop();
    m_longPressed = false;
    if (event->button() == Qt::LeftButton && pending && !wasHeld && rect().contains(event->position().toPoint()) &&
        m_state)
        (void)showLifeGoalEditor(host(), *m_state, m_goal);
    QWidget::mouseReleaseEvent(event);
}

void WishTile::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted so that the event does not travel on to the parent widget.
    event->accept();
    (void)_showActions();
}

void WishTile::paintEvent(QPaintEvent*)
{
    // The background takes the theme at each paint, whereas the icon and text colours were fixed
    // in the constructor and change only with a new tile.
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.scheme.surfaceContainerLow);
    const double radius = AppShapes::of(theme).sm;
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
