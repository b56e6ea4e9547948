/*
 * Carries out the delete and move-to-today commands on an item and offers to undo them. Each
 * changes the state first and builds its undo from what that call returned: the removed items, or
 * the earlier time. The undo handlers hold the state by QPointer, since they run later, when it
 * may be gone.
 */
#include "item_commands.h"

#include "kit/pages/app_feedback.h"
#include "kit/pages/undo_snackbar.h"
#include "kit/sheets/confirm_dialog.h"
#include "plans/plan_task_actions.h"
#include "state/app_state.h"
#include "utils/logical_day.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<void> confirmDeleteItem(QWidget* context, AppState& state, Item item)
{
    // Items whose plan the state finds are handed over to their own confirmation, and nothing
    // below runs for them.
    if (state.planOf(item.planLink)) {
        co_await confirmDeletePlanItem(context, state, item);
        co_return;
    }
    QPointer<QWidget> screen(context);
    QPointer<AppState> guard(&state);
    const QString message = QStringLiteral("确定删除「") + item.title +
                            QStringLiteral("」？其子事项也会一并删除。\n删除后可在「设置 → 回收站」找回。");
    const QString title = QStringLiteral("删除事项");
    const bool confirmed = co_await showDangerConfirmDialog(context, message, title);
    if (!confirmed || !screen || !guard)
        co_return;
    // The window carries the undo bar, because the screen itself may close while the deletion is
    // awaited.
    QPointer<QWidget> messenger(screen->window());
    const QString id = item.id;
    const QList<Item> removed = co_await state.deleteItem(id);
    // An empty list leaves nothing to restore, so no undo is offered.
    if (!messenger || removed.isEmpty())
        co_return;
    showDeleteUndoSnackBar(messenger, QStringLiteral("已删除「") + item.title + QStringLiteral("」"), [guard, removed] {
        if (guard)
            (void)guard->restoreItems(removed);
    });
}

bool canOfferDoToday(const AppState&, const Item& item)
{
    return item.status != ItemStatus::done && !AppState::isScheduledToday(item);
}

QCoro::Task<void> scheduleItemToday(QWidget* context, AppState& state, Item item)
{
    QPointer<QWidget> messenger(context ? context->window() : nullptr);
    QPointer<AppState> guard(&state);
    const QString id = item.id;
    const QDate today = LogicalDay::today();
    const OptDateTime previous = co_await state.scheduleOnDay(id, today);
    if (!guard)
        co_return;
    // Read again because the parameter is a copy from before the move, and the message has to show
    // the new time.
    const std::optional<Item> moved = state.itemById(id);
    if (!moved || !messenger)
        co_return;
    const QString timePart =
        moved->scheduledAt ? QStringLiteral(" ") + moved->scheduledAt->toLocal().toQDateTime().toString(u"HH:mm")
                           : QString();
    InfoBarOptions options;
    options.actionLabel = QStringLiteral("撤销");
    options.onAction = [guard, id, previous] {
        if (!guard)
            return;
        // Without an earlier time to put back, undo clears the schedule instead.
        if (previous)
            (void)guard->scheduleItem(id, previous);
        else
            (void)guard->clearSchedule(id);
    };
    showInfoBar(messenger,
                QStringLiteral("已把「") + item.title + QStringLiteral("」排到今天") + timePart +
                    QStringLiteral("，去今日页就能看到"),
                options);
}
