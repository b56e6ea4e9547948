/*
 * Runs the deletion of an item that belongs to a wish plan: the user chooses between deleting the
 * entry and pausing the plan, then the choice is carried out on the app state and reported in a
 * bar. askDeletePlanTask turns the dialog's answer into an enum, and confirmDeletePlanItem checks
 * what still exists after the waits.
 */
#include "plan_task_actions.h"

#include "app_feedback.h"
#include "choice_dialog.h"
#include "state/app_state.h"
#include "undo_snackbar.h"

#include <QPointer>
#include <QWidget>

namespace {

const QString kPlanTitleFallback = QStringLiteral("心愿计划");
const QString kProjectTaskKey = QStringLiteral("_project");

} // namespace

QCoro::Task<std::optional<PlanTaskDeleteChoice>> askDeletePlanTask(QWidget* context, QString entryTitle,
                                                                    QString wishTitle, std::optional<QString> note)
{
    const QString message = QStringLiteral("「") + entryTitle + QStringLiteral("」是心愿「") + wishTitle +
                            QStringLiteral("」的计划排出来的。") + note.value_or(QString()) +
                            QStringLiteral("\n如果只是这阵子顾不上，可以先暂停整个计划，回来再接着做。");
    const QList<DialogChoice> choices{
        {QStringLiteral("取消"), QString(), QStringLiteral("text")},
        {QStringLiteral("暂停整个计划"), QStringLiteral("pause"), QStringLiteral("text")},
        {QStringLiteral("只删这一条"), QStringLiteral("delete"), QStringLiteral("danger")},
    };
    const QString title = QStringLiteral("删除这条计划任务？");
    // The answer is matched against the second field of the choices; anything but pause or delete,
    // no answer included, counts as cancelled.
    const std::optional<QString> answer = co_await showChoiceDialog(context, title, message, choices);
    if (answer == u"pause")
        co_return PlanTaskDeleteChoice::pausePlan;
    if (answer == u"delete")
        co_return PlanTaskDeleteChoice::deleteOne;
    co_return std::nullopt;
}

QCoro::Task<void> confirmDeletePlanItem(QWidget* context, AppState& state, Item item)
{
    QPointer<QWidget> messenger(context ? context->window() : nullptr);
    // The reference could dangle after a wait, while the guard turns null when the state is
    // destroyed.
    QPointer<AppState> guard(&state);
    // The link is dereferenced further down, which relies on planOf giving none for an item
    // without one.
    const std::optional<WishPlan> plan = state.planOf(item.planLink);
    if (!plan)
        co_return;
    const std::optional<LifeGoal> wish = state.wishOfPlan(*plan);
    const QString wishTitle = wish ? wish->title : kPlanTitleFallback;
    std::optional<QString> note;
    if (item.planLink->taskKey == kProjectTaskKey)
        note = QStringLiteral("里面的计划待办和里程碑会一起删掉。");

    const std::optional<PlanTaskDeleteChoice> choice = co_await askDeletePlanTask(context, item.title, wishTitle, note);
    if (!choice || !guard)
        co_return;
    if (*choice == PlanTaskDeleteChoice::pausePlan) {
        const QString planId = plan->id;
        co_await state.pauseWishPlan(planId);
        // The plan is paused by now either way; a closed window just means there is no bar.
        if (messenger)
            showInfoBar(messenger, QStringLiteral("计划已暂停，计划里的事先不出现、不提醒"));
        co_return;
    }
    const QString id = item.id;
    // The removed items are kept because undo hands them to restoreItems; an empty list leaves
    // nothing to undo and shows no bar.
    const QList<Item> removed = co_await state.deleteItem(id);
    if (!messenger || removed.isEmpty())
        co_return;
    // The undo can be clicked after this coroutine has ended, so the lambda owns copies of the
    // items and the guard.
    showDeleteUndoSnackBar(messenger, QStringLiteral("已删除「") + item.title + QStringLiteral("」"), [guard, removed] {
        if (guard)
            (void)guard->restoreItems(removed);
    });
}
