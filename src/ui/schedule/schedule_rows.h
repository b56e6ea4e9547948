#pragma once

#include "kit/sheets/item_actions_menu.h"
#include "models/item.h"

#include <QFrame>
#include <QPixmap>
#include <optional>

class DoneCheck;
class ElidedLabel;
class QLabel;
class QToolButton;

// One item card of the schedule tab: a scheduled row of the selected day, a deadline row of that day or a
// waiting row of the items without a date. The picked item's card is filled and bordered in the primary
// colour. Rows report what the user does; the screen changes the data.
class ScheduleRow final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduleRow)
public:
    enum class Kind { scheduled, deadline, waiting };
    static constexpr int kLongPressMs = 500;
    static constexpr int kChipWidth = 200;
    static constexpr double kDraggedOpacity = 0.35;

    ScheduleRow(Kind kind, const Item& item, bool picked, QList<ItemAction> actions, QWidget* parent = nullptr);
    ~ScheduleRow() override;

    Kind kind() const { return m_kind; }
    const Item& item() const { return m_item; }
    bool isPicked() const { return m_picked; }
    QString title() const;
    QString subtitle() const;
    QColor subtitleColor() const { return m_subtitleColor; }
    QColor titleColor() const { return m_titleColor; }
    DoneCheck* doneCheck() const { return m_check; }
    QToolButton* clearButton() const { return m_clear; }
    ItemActionsMenu* menu() const { return m_menu; }

    // The chip that follows the pointer while the row is dragged, and where in it the pointer holds it.
    QPixmap dragChip(QPoint grabbedAt, QPoint* hotSpot) const;
    // The row stays in place, faded, while it is dragged.
    void setDragging(bool dragging);

signals:
    void tapped();
    void doneToggled();
    void clearRequested();
    // A waiting row was grabbed: at once when moved on wide windows, after a long press on narrow ones.
    void dragRequested(QPoint grabbedAt);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void cancelLongPress();
    void restyle();

    Kind m_kind;
    Item m_item;
    bool m_picked;
    DoneCheck* m_check = nullptr;
    QToolButton* m_clear = nullptr;
    ItemActionsMenu* m_menu = nullptr;
    ElidedLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_leading = nullptr;
    QColor m_titleColor;
    QColor m_subtitleColor;
    std::optional<QPoint> m_pressAt;
    bool m_dragStarted = false;
    int m_longPress = 0;
};
