/*
 * Leads from a tapped wish to the wizard page, and from there to the adopted plan. The local
 * checks run before the service is asked, so a wish that cannot be planned costs no request. Both
 * routes, resuming a draft and planning afresh, end in the same push function, which waits on the
 * page's future. The widgets and the app state can go away during a wait, so they are held in
 * guarded pointers and tested again afterwards.
 */
#include "wish_plan_wizard_start.h"

#include "app/app_navigator.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/choice_dialog.h"
#include "plans/wish_plan_engine.h"
#include "plans/wish_plan_wizard_rules.h"
#include "services/wish_plan_api.h"
#include "services/wish_plan_api_exception.h"
#include "state/app_state.h"
#include "wish_plan_route.h"
#include "wish_plan_wizard_progress.h"
#include "wish_plan_wizard_screen.h"

#include <QCoroFuture>
#include <QPointer>

namespace {

// The walk starts at the widget itself and the nearest navigator wins. Without one it falls back
// to the root navigator, which callers still test for null.
AppNavigator* navigatorOfWishPlanWizardStart(QWidget* context)
{
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<AppNavigator*>(w))
            return navigator;
    }
    return appNavigatorKey().navigator();
}

// The texts and choices are taken by value so that they live in this coroutine's frame while the
// dialog is open.
QCoro::Task<std::optional<QString>> ask(QWidget* context, QString title, QString message, QList<DialogChoice> choices)
{
    co_return co_await showChoiceDialog(context, title, message, choices);
}

} // namespace

QCoro::Task<void> startWishPlanning(QWidget* context, AppState& state, LifeGoal wish)
{
    QPointer<QWidget> caller(context);
    QPointer<AppState> app(&state);
    if (wish.achievedAt)
        co_return;
    // Tested before the limit on running plans, so a wish that already has an open plan still
    // opens it when the limit is reached.
    if (const std::optional<WishPlan> open = state.openPlanForWish(wish.id)) {
        openWishPlan(context, open->id);
        co_return;
    }
    if (!state.canRunAnotherPlan()) {
        const QList<DialogChoice> ok{{QStringLiteral("知道了"), QStringLiteral("ok"), QStringLiteral("filled")}};
        const std::optional<QString> answer =
            co_await ask(context, QStringLiteral("同时进行的计划有点多了"),
                         QStringLiteral("最多同时推进 3 个心愿计划，再多容易哪个都顾不上。先暂停或结束一个，再来规划这个心愿。"),
                         ok);
        (void)answer;
        co_return;
    }
    const std::optional<PendingPlan> pending = co_await state.pendingPlanFor(wish.id);
    if (!caller || !app)
        co_return;
    if (pending) {
        const QList<DialogChoice> choices{{QStringLiteral("重新规划"), QStringLiteral("replan")},
                                          {QStringLiteral("接着看"), QStringLiteral("resume"), QStringLiteral("filled")}};
        // The two-argument arg() fills both places in one pass, so a title that itself contains
        // "%1" stays as written.
        const QString message = QStringLiteral("%1为「%2」排的计划还没加入日程。接着看，还是重新规划？")
                                    .arg(WishPlanEngine::md(pending->savedAt.toLocal().date()), wish.title);
        const std::optional<QString> answer =
            co_await ask(caller, QStringLiteral("上次排好的计划还在"), message, choices);
        // Dismissing the dialog gives no answer and ends here, with the kept draft untouched.
        if (!caller || !app || !answer)
            co_return;
        if (*answer == QStringLiteral("resume")) {
            // Resuming skips the title and service checks below; the empty status tells the wizard
            // that the service was not asked.
            co_await _pushWizard(caller, *app, wish, std::nullopt, pending);
            co_return;
        }
    }
    // The service refuses a title over its limit only once the conditions were filled in: say it now.
    if (!WishPlanWizardRules::wishTitleFits(wish.title)) {
        showWarningBar(caller, WishPlanWizardRules::wishTitleLimitText() + QStringLiteral("，改短一些再来规划"));
        co_return;
    }
    QPointer<WishPlanApi> api = sharedWishPlanApi();
    if (!api) {
        showInfoBar(caller, QStringLiteral("心愿计划暂未开放，敬请期待"));
        co_return;
    }
    // Taken before the wait, so a failure can still be shown in the window when only the calling
    // widget has gone.
    QPointer<QWidget> messenger = caller->window();
    std::optional<PlanAiStatus> status;
    QString failure;
    try {
        QCoro::Task<PlanAiStatus> call = api->status();
        status = co_await _withProgress(caller, std::move(call));
    } catch (const WishPlanApiException& error) {
        failure = error.message();
    } catch (...) {
        failure = errorTextOf(std::current_exception());
    }
    // Status is empty exactly when the call threw, and failure then holds the text to show.
    if (!status) {
        if (messenger)
            showErrorBar(messenger, failure);
        co_return;
    }
    if (!caller || !app || !navigatorOfWishPlanWizardStart(caller))
        co_return;
    if (!status->enabled) {
        showInfoBar(caller, QStringLiteral("心愿计划暂未开放，敬请期待"));
        co_return;
    }
    co_await _pushWizard(caller, *app, wish, status, std::nullopt);
}

QCoro::Task<void> _pushWizard(QWidget* context, AppState& state, LifeGoal wish, std::optional<PlanAiStatus> status,
                              std::optional<PendingPlan> pending)
{
    QPointer<AppNavigator> navigator = navigatorOfWishPlanWizardStart(context);
    if (!navigator)
        co_return;
    auto* wizard = new WishPlanWizardScreen(state, sharedWishPlanApi(), wish.id, std::move(status), std::move(pending));
    // The future is taken before the push and held here, so the wait does not depend on the page
    // staying alive.
    QFuture<QString> outcome = wizard->outcome();
    navigator->push(wizard);
    QPointer<WishPlanWizardScreen> page(wizard);
    const QString planId = co_await outcome;
    // Pop only while the wizard is on top; with another page above it, a pop would remove the
    // wrong one, so the wizard is deleted directly.
    if (page) {
        if (navigator && navigator->top() == page)
            navigator->pop();
        else
            page->deleteLater();
    }
    if (planId.isEmpty() || !navigator)
        co_return;
    showSuccessBar(navigator, QStringLiteral("计划已加入日程，今天要做的在今日页"));
    openWishPlan(navigator, planId);
}
