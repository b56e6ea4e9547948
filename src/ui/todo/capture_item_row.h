#pragma once

#include "state/capture_list.h"
#include "todo/swipe_reveal.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class DoneCheck;
class ElidedLabel;
class ItemActionsMenu;
class QToolButton;

enum class RowDragPhase { start, move, finish };

// What a row's controls do; each belongs to the list that built the row.
struct CaptureRowCallbacks {
    std::function<void()> onToggleExpand; // none without children
    std::function<void()> onToggleDone;
    std::function<void()> onOpen;
    std::function<void()> onAddChild;
    std::function<void()> onAiBreakdown;
    std::function<void()> onDelete;
    std::function<void()> onMoveUp;
    std::function<void()> onMoveDown;
    std::function<void()> onDoToday; // none when the item cannot be done today
    // Only rows with a reorder index: the drag of this row, at global pointer positions.
    std::function<void(RowDragPhase, QPoint)> onDrag;
};

// One item's row of the to-do list: the expand arrow, the done check, title, parent line and meta line,
// the drag handle (wide windows, reorderable rows) and the menu. A tap opens the item on wide windows and
// opens or closes its children on narrow ones; a long press starts a drag of a reorderable row; a
// sideways swipe moves the card the row heads, when it has one.
class CaptureItemRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureItemRow)
public:
    CaptureItemRow(AppState& state, const CaptureNode& node, CaptureRowCallbacks callbacks, QWidget* parent = nullptr);
    ~CaptureItemRow() override;

    const Item& item() const { return m_node.item; }
    const CaptureNode& node() const { return m_node; }
    // The row menu's entries, in order.
    QStringList menuLabels() const;
    ItemActionsMenu* menu() const { return m_menu; }
    DoneCheck* doneCheck() const { return m_check; }
    QToolButton* expandButton() const { return m_expand; }
    QWidget* dragHandle() const { return m_handle; }
    ElidedLabel* titleLabel() const { return m_title; }
    // The meta parts as shown, in order ("重要·紧急", "75%", "#a #b" ...).
    QStringList metaTexts() const;
    QString parentLine() const;

    // The card this row heads follows its sideways swipes.
    void setSwipeTarget(SwipeReveal* card) { m_swipe = card; }
    // The drag handle's press: starts the drag at once.
    void startDrag(QPoint global);
    void feedDrag(RowDragPhase phase, QPoint global);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildMeta(AppState& state, QWidget* host);
    void tap();
    void cancelLongPress();

    CaptureNode m_node;
    CaptureRowCallbacks m_callbacks;
    QToolButton* m_expand = nullptr;
    DoneCheck* m_check = nullptr;
    ElidedLabel* m_title = nullptr;
    QWidget* m_parentLine = nullptr;
    QWidget* m_meta = nullptr;
    QWidget* m_handle = nullptr;
    ItemActionsMenu* m_menu = nullptr;
    QPointer<SwipeReveal> m_swipe;

    bool m_pressed = false;
    bool m_moved = false;
    bool m_swiping = false;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_lastGlobal;
    int m_longPressTimer = 0;
};
