#include "plan_task_actions.h"

#include "kit/pages/app_feedback.h"
#include "kit/pages/undo_snackbar.h"
#include "kit/sheets/choice_dialog.h"
#include "state/app_state.h"

#include <QPointer>
#include <QWidget>

namespace {

const QString kPlanTitleFallback = QStringLiteral("心愿计划");
const QString kProjectTaskKey = QStringLiteral("_project");

QCoro::Task<void> restoreWishWithPlan(QPointer<QWidget> messenger, AppState& state, LifeGoal wish,
                                     std::optional<PlanAbandonUndo> undo)
{
    QPointer<AppState> guard(&state);
    co_await state.restoreLifeGoal(wish);
    if (!undo || !guard)
        co_return;
    const std::optional<WishPlanStatus> status = co_await state.restoreAbandonedPlan(*undo);
    if (status == WishPlanStatus::paused && messenger)
        showInfoBar(messenger, QStringLiteral("同时进行的计划已满，这份计划先恢复成了暂停"));
}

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
    QPointer<AppState> guard(&state);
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
        if (messenger)
            showInfoBar(messenger, QStringLiteral("计划已暂停，计划里的事先不出现、不提醒"));
        co_return;
    }
    const QString id = item.id;
    const QList<Item> removed = co_await state.deleteItem(id);
    if (!messenger || removed.isEmpty())
        co_return;
    showDeleteUndoSnackBar(messenger, QStringLiteral("已删除「") + item.title + QStringLiteral("」"), [guard, removed] {
        if (guard)
            (void)guard->restoreItems(removed);
    });
}

QCoro::Task<void> confirmDeletePlanRoutine(QWidget* context, AppState& state, Routine routine)
{
    QPointer<QWidget> messenger(context ? context->window() : nullptr);
    QPointer<QWidget> caller(context);
    QPointer<AppState> guard(&state);
    const std::optional<WishPlan> plan = state.planOf(routine.planLink);
    if (!plan)
        co_return;
    const std::optional<LifeGoal> wish = state.wishOfPlan(*plan);
    const QString wishTitle = wish ? wish->title : kPlanTitleFallback;

    const std::optional<PlanTaskDeleteChoice> choice = co_await askDeletePlanTask(context, routine.title, wishTitle);
    if (!choice || !guard)
        co_return;
    if (*choice == PlanTaskDeleteChoice::pausePlan) {
        const QString planId = plan->id;
        co_await state.pauseWishPlan(planId);
        if (messenger)
            showInfoBar(messenger, QStringLiteral("计划已暂停，计划里的事先不出现、不提醒"));
        co_return;
    }
    const QString id = routine.id;
    const std::optional<Routine> removed = co_await state.deleteRoutine(id);
    if (!removed || !messenger || !caller)
        co_return;
    showDeleteUndoSnackBar(messenger, QStringLiteral("已删除「") + routine.title + QStringLiteral("」"),
                           [guard, restored = *removed] {
                               if (guard)
                                   (void)guard->restoreRoutine(restored);
                           });
}

QCoro::Task<void> detachPlanItemWithCheck(QWidget* context, AppState& state, Item item)
{
    QPointer<QWidget> messenger(context ? context->window() : nullptr);
    const QString id = item.id;
    co_await state.detachPlanItem(id);
    if (messenger)
        showInfoBar(messenger,
                    QStringLiteral("「") + item.title + QStringLiteral("」已转为普通待办，不再跟着计划调整"));
}

QCoro::Task<void> detachPlanRoutineWithCheck(QWidget* context, AppState& state, Routine routine)
{
    QPointer<QWidget> messenger(context ? context->window() : nullptr);
    const QString id = routine.id;
    co_await state.detachPlanRoutine(id);
    if (messenger)
        showInfoBar(messenger,
                    QStringLiteral("「") + routine.title + QStringLiteral("」已转为普通例行，不再跟着计划调整"));
}

QCoro::Task<void> deleteLifeGoalWithPlan(QWidget* context, AppState& state, LifeGoal wish)
{
    QPointer<QWidget> messenger(context ? context->window() : nullptr);
    QPointer<AppState> guard(&state);
    std::optional<PlanAbandonUndo> undo;
    if (const std::optional<WishPlan> plan = state.openPlanForWish(wish.id)) {
        const QList<DialogChoice> choices{
            {QStringLiteral("取消"), QString(), QStringLiteral("text")},
            {QStringLiteral("保留，变成普通事项"), QStringLiteral("keep"), QStringLiteral("text")},
            {QStringLiteral("一起删除"), QStringLiteral("delete"), QStringLiteral("danger")},
        };
        const QString title = QStringLiteral("这个愿望有一份进行中的计划");
        const QString message = QStringLiteral("删除「") + wish.title +
                                QStringLiteral("」后，它的计划也随之结束。\n计划排出来的例行和待办怎么处理？");
        const std::optional<QString> answer = co_await showChoiceDialog(context, title, message, choices);
        if (!answer || !guard)
            co_return;
        const QString planId = plan->id;
        undo = co_await state.abandonWishPlan(planId, *answer == u"delete");
    }
    const QString wishId = wish.id;
    const std::optional<LifeGoal> removed = co_await state.deleteLifeGoal(wishId);
    if (!removed || !messenger)
        co_return;
    InfoBarOptions options;
    options.durationMs = 10'000;
    options.actionLabel = QStringLiteral("撤销");
    options.onAction = [guard, messenger, restoredWish = *removed, undo]() {
        if (guard)
            (void)restoreWishWithPlan(messenger, *guard, restoredWish, undo);
    };
    showInfoBar(messenger, QStringLiteral("已删除愿望「") + wish.title + QStringLiteral("」，可在回收站找回"), options);
}

QCoro::Task<bool> confirmAchieveWish(QWidget* context, AppState& state, LifeGoal wish)
{
    if (!state.openPlanForWish(wish.id))
        co_return true;
    const QList<DialogChoice> choices{
        {QStringLiteral("还没有"), QString(), QStringLiteral("text")},
        {QStringLiteral("圆梦了"), QStringLiteral("yes"), QStringLiteral("filled")},
    };
    const QString title = QStringLiteral("圆梦了？");
    const QString message = QStringLiteral("把「") + wish.title +
                            QStringLiteral("」标记为已圆梦，这份计划也随之完成，计划里的例行不再出现。");
    const std::optional<QString> answer = co_await showChoiceDialog(context, title, message, choices);
    co_return answer == u"yes";
}
