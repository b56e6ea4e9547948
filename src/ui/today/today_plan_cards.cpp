/*
 * Builds the wish plans' cards for the Today tab and handles the feedback on a plan's routine. The
 * two factories, review and autoNotice, compose the text, then add buttons whose handlers act on
 * the AppState through a QPointer. The card itself only paints its background and opens its plan
 * on a click. givePlanRoutineFeedback is a coroutine that stores the feedback first and answers on
 * the screen afterwards.
 */
#include "today_plan_cards.h"

#include "kit/controls/elided_label.h"
#include "kit/icons/plan_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/pages/app_feedback.h"
#include "plans/plan_adjust_sheet.h"
#include "plans/wish_plan_route.h"
#include "plans/wish_tag.h"
#include "state/app_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

QString wishName(AppState& state, const WishPlan& plan)
{
    // A plan whose wish is not found goes by the general name instead.
    const std::optional<LifeGoal> wish = state.wishOfPlan(plan);
    return WishTag::shortName(wish ? wish->title : QStringLiteral("心愿计划"), 10);
}

} // namespace

TodayPlanCard::TodayPlanCard(const QIcon& icon, const QString& text, QString planId, QWidget* parent)
    : QWidget(parent), m_planId(std::move(planId))
{
    setObjectName(QStringLiteral("todayPlanCard"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(8);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(icon.pixmap(20, 20));
    row->addWidget(iconLabel);
    m_text = new ElidedLabel(1, this);
    m_text->setFullText(text);
    // The text takes all the spare width, which pushes the buttons added later to the right edge.
    row->addWidget(m_text, 1);
}

QString TodayPlanCard::text() const
{
    return m_text->fullText();
}

// Buttons line up in the order of the calls, and m_buttons keeps that order for buttons() and
// button().
QPushButton* TodayPlanCard::addButton(const QString& label)
{
    auto* button = new QPushButton(label, this);
    button->setProperty("variant", QStringLiteral("text"));
    button->setProperty("size", QStringLiteral("compact"));
    button->setCursor(Qt::PointingHandCursor);
    layout()->addWidget(button);
    m_buttons.append(button);
    return button;
}

QPushButton* TodayPlanCard::button(const QString& label) const
{
    // The first button with exactly this label wins; a label the card does not have gives null.
    for (QPushButton* button : m_buttons) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

TodayPlanCard* TodayPlanCard::review(AppState& state, const PlanReview& review, QWidget* parent)
{
    const WishPlan& plan = review.snapshot.plan;
    const QColor accent = currentTheme().scheme.primary;
    auto* card = new TodayPlanCard(PlanIcons::icon(PlanIcon::healthSafety, accent),
                                   wishName(state, plan) + QStringLiteral(" · ") + review.advice.headline, plan.id,
                                   parent);
    // The handlers may run long after this call, when the state could be gone; they hold a
    // QPointer and a copy of the id rather than the references passed in.
    QPointer<AppState> guard(&state);
    const QString planId = plan.id;
    // A review that calls for action offers two ways out, keeping the plan for now (marked with
    // true) or opening the adjust sheet. Otherwise one button acknowledges it (marked with false).
    if (review.advice.callsForAction()) {
        connect(card->addButton(QStringLiteral("这周先这样")), &QPushButton::clicked, card, [guard, planId] {
            if (guard)
                (void)guard->markPlanReviewed(planId, true);
        });
        connect(card->addButton(QStringLiteral("看看怎么调")), &QPushButton::clicked, card,
                [guard, planId, review, window = QPointer<QWidget>(card->window())] {
                    if (guard && window)
                        (void)showPlanAdjustSheet(window, *guard, planId, review);
                });
    } else {
        connect(card->addButton(QStringLiteral("知道了")), &QPushButton::clicked, card, [guard, planId] {
            if (guard)
                (void)guard->markPlanReviewed(planId, false);
        });
    }
    return card;
}

TodayPlanCard* TodayPlanCard::autoNotice(AppState& state, const WishPlan& plan, QWidget* parent)
{
    QString text = wishName(state, plan) + QStringLiteral(" · 计划自己调轻了一点");
    // The last entry of the history supplies the reason; a plan without history gets the bare
    // sentence.
    if (!plan.history.isEmpty())
        text += QStringLiteral("：") + plan.history.last().summary;
    auto* card = new TodayPlanCard(TodayIcons::icon(TodayIcon::tune, currentTheme().scheme.primary), text, plan.id,
                                   parent);
    QPointer<AppState> guard(&state);
    const QString planId = plan.id;
    // Decided once, when the card is made: a card made while nothing can be undone has only the
    // acknowledging button.
    if (state.canUndoPlanRevision(planId))
        connect(card->addButton(QStringLiteral("撤销")), &QPushButton::clicked, card, [guard, planId] {
            if (guard)
                (void)guard->undoLastPlanRevision(planId);
        });
    connect(card->addButton(QStringLiteral("知道了")), &QPushButton::clicked, card, [guard, planId] {
        if (guard)
            (void)guard->markPlanReviewed(planId, false);
    });
    return card;
}

void TodayPlanCard::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QColor fill = theme.scheme.primaryContainer;
    // Half opaque, so the page's background shows through the card.
    fill.setAlphaF(0.5F);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const double radius = AppShapes::of(theme).sm;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

void TodayPlanCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The release has to fall inside the card, so dragging off it before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openWishPlan(this, m_planId);
    QWidget::mouseReleaseEvent(event);
}

QCoro::Task<void> givePlanRoutineFeedback(QWidget* screen, AppState& state, Routine routine, PlanFeedbackKind kind)
{
    // Both are guarded because the screen or the state can be destroyed while the feedback is
    // being stored. The routine comes by value for the same reason: the coroutine can outlive the
    // caller's object.
    QPointer<QWidget> guard(screen);
    QPointer<AppState> stateGuard(&state);
    const std::optional<WishPlan> plan = state.planOf(routine.planLink);
    if (!plan)
        co_return;
    const QString planId = plan->id;
    // The link is dereferenced only after planOf has found a plan through it.
    const QString taskKey = routine.planLink->taskKey;
    co_await state.addPlanFeedback(planId, taskKey, kind);
    if (!guard || !stateGuard)
        co_return;
    // Every kind other than easy leads to the adjust sheet.
    if (kind == PlanFeedbackKind::easy)
        showInfoBar(guard, QStringLiteral("记下了。下次调整计划时会把它加一点量"));
    else
        co_await showPlanAdjustSheet(guard, *stateGuard, planId);
}
