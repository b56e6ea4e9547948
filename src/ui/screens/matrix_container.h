#pragma once

#include "models/enums.h"
#include "models/item.h"

#include <QPointer>
#include <QWidget>

class AppState;
class MatrixChip;
class MatrixDrag;
class QLabel;
class QBoxLayout;
class QScrollArea;
class QStackedLayout;

// The tray of unsorted items (chips in a row) or one quadrant cell (chips in a column): its header, hint,
// chips or empty text, and the highlight while an item hovers over it or over one of its chips.
class MatrixContainer final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MatrixContainer)
public:
    // About a tall cell's worth; a taller one is filled batch by batch.
    static constexpr int kBatch = 20;
    static constexpr int kStripHeight = 56;
    static constexpr int kTrayBarHeight = 6;

    MatrixContainer(AppState& state, Quadrant quadrant, MatrixDrag* drag, QWidget* parent = nullptr);

    Quadrant quadrant() const { return m_quadrant; }
    bool isTray() const { return m_quadrant == Quadrant::unsorted; }
    void setItems(QList<Item> items);
    const QList<Item>& items() const { return m_items; }
    QList<MatrixChip*> chips() const;
    MatrixChip* chipFor(const QString& id) const;

    bool overChip() const { return m_overChip; }
    void setOverChip(bool over);
    bool hoveredItself() const { return m_hoverSelf; }
    void setHoveredItself(bool hover);
    bool isHighlighted() const { return m_overChip || m_hoverSelf; }

    QString headerText() const;
    QString hintText() const;
    // The tray's centred text or the cell's empty title; empty while chips show.
    QString emptyText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void appendChips(int count);
    void refreshTexts();

    QPointer<AppState> m_state;
    Quadrant m_quadrant;
    QPointer<MatrixDrag> m_drag;
    QList<Item> m_items;
    QList<MatrixChip*> m_chips;
    bool m_overChip = false;
    bool m_hoverSelf = false;

    QLabel* m_header = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_hint = nullptr;
    QStackedLayout* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_strip = nullptr;
    QBoxLayout* m_stripLayout = nullptr;
    QLabel* m_emptyText = nullptr;
    QWidget* m_emptyState = nullptr;
};
