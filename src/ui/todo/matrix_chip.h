#pragma once

#include "models/item.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppState;
class ItemActionsMenu;
class MatrixDrag;

// One item of the matrix: its title and due line on the surface colour with the compact actions menu at
// the end. On wide windows moving the pointer with the button down drags it and a tap opens it; on narrow
// ones a long press of 500 ms starts the drag. While another item hovers over it, it remembers whether
// that item would land after it (right half in the tray, lower half in a cell).
class MatrixChip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MatrixChip)
public:
    static constexpr int kTrayWidth = 150;
    static constexpr int kHeight = 48;
    static constexpr int kLongPressMs = 500;

    MatrixChip(AppState& state, Item item, bool horizontal, MatrixDrag* drag, QWidget* parent = nullptr);
    ~MatrixChip() override;

    const Item& item() const { return m_item; }
    bool isHorizontal() const { return m_horizontal; }
    bool hover() const { return m_hover; }
    bool after() const { return m_after; }
    // After keeps its value when not given.
    void setHover(bool hover, std::optional<bool> after = std::nullopt);
    // Whether a drop at the point lands after this chip; exactly half counts as before.
    bool isAfter(QPoint global) const;
    QString dueText() const { return m_due; }
    bool dueAlert() const { return m_dueAlert; }
    bool overdue() const { return m_overdue; }
    ItemActionsMenu* menu() const { return m_menu; }
    QStringList menuLabels() const;

    QSize sizeHint() const override { return {m_horizontal ? kTrayWidth : 160, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void cancelLongPress();

    QPointer<AppState> m_state;
    Item m_item;
    bool m_horizontal;
    QPointer<MatrixDrag> m_drag;
    ItemActionsMenu* m_menu = nullptr;
    QString m_due;
    bool m_dueAlert = false;
    bool m_overdue = false;
    bool m_hover = false;
    bool m_after = false;

    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_lastGlobal;
    int m_longPressTimer = 0;
};
