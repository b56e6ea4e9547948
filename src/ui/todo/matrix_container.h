#pragma once

#include "models/enums.h"
#include "models/item.h"
#include "state/item_view.h"

#include <QDate>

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
    // How many chips fresh items make at first: what the window can show of a cell or the tray, up to a
    // batch.
    int firstBatch() const;
    static constexpr int kStripHeight = 56;
    static constexpr int kTrayBarHeight = 6;

    MatrixContainer(AppState& state, Quadrant quadrant, MatrixDrag* drag, QWidget* parent = nullptr);

    Quadrant quadrant() const { return m_quadrant; }
    bool isTray() const { return m_quadrant == Quadrant::unsorted; }
    // Chips of items shown alike stay; the others are made anew.
    void setItems(ItemView items);
    const ItemView& items() const { return m_items; }
    // Lets go of the items' view (it shares the central state's list); the chips stay until the next setItems.
    void releaseItems() { m_items.letGo(); }
    // The view let go of, over the same unchanged list (ItemView::takeBack).
    bool takeItemsBack(const QList<Item>& list) { return m_items.takeBack(list); }
    // Chips made since the container was.
    int chipsMade() const { return m_chipsMade; }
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
    ItemView m_items;
    QList<MatrixChip*> m_chips;
    // What a made chip's look follows besides its item: the theme, the day, the minute (a due line).
    int m_themeGeneration = 0;
    int m_builtTheme = -1;
    QDate m_builtDay;
    qint64 m_builtMinute = 0;
    DateTime m_builtAt;
    int m_chipsMade = 0;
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
