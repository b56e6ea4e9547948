/*
 * Carries out a drop and offers to undo it. The former quadrant and index are noted before the
 * placement, because that may change them, and the info bar's action passes them to undoPlacement.
 */
#include "matrix_drop.h"

#include "items/quadrant_info.h"
#include "kit/pages/app_feedback.h"
#include "state/app_state.h"

#include <QPointer>
#include <QWidget>

namespace {

QCoro::Task<void> undoPlacement(QPointer<AppState> state, QString id, Quadrant quadrant, int position)
{
    if (!state)
        co_return;
    co_await state->setQuadrant(id, quadrant);
    // The state may have gone during the wait. Position -1 means the item was not top-level, so
    // only its quadrant is restored.
    if (state && position >= 0)
        co_await state->reorderItem(id, position);
}

} // namespace

QCoro::Task<void> matrixDropItem(QWidget* screen, AppState& state, Item item, Quadrant target, bool after,
                                 std::optional<QString> anchorId)
{
    QPointer<AppState> guard(&state);
    // Tracks the window, so the message can still appear if the screen itself has closed.
    QPointer<QWidget> messenger(screen ? screen->window() : nullptr);
    const Quadrant former = item.quadrant;
    int position = -1;
    const QList<Item> topLevel = state.topLevelItems();
    for (qsizetype i = 0; i < topLevel.size(); ++i) {
        if (topLevel.at(i).id == item.id) {
            position = int(i);
            break;
        }
    }
    co_await state.placeInQuadrant(item.id, target, after, anchorId);
    // A move within the same quadrant gets no message and so no undo.
    if (target == former || !guard || !messenger)
        co_return;
    const QString text = target == Quadrant::unsorted
                             ? QStringLiteral("已放回未归类")
                             : QStringLiteral("已移到「%1」").arg(QuadrantInfo::shortLabel(target));
    InfoBarOptions options;
    options.actionLabel = QStringLiteral("撤销");
    options.onAction = [guard, id = item.id, former, position] { (void)undoPlacement(guard, id, former, position); };
    showInfoBar(messenger, text, options);
}
