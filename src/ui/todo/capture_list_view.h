#pragma once

#include "state/capture_list.h"

#include <QDate>
#include <QPointer>
#include <QScrollArea>
#include <functional>

class AppState;
class CaptureItemRow;
class CardColumn;
class QTimer;
class ReorderDrag;
class SwipeReveal;

// What the list asks of the tab that holds it.
struct CaptureListHost {
    std::function<void(const QString& id)> toggleExpanded;
    std::function<void()> toggleDone;  // the done section
    std::function<void()> toggleOlder; // its older part
    std::function<void(const Item& item)> aiBreakdown;
    // The list was read as far as the cards it holds and more are held back: a longer list, please.
    std::function<void()> readFurther;
};

// The scrolling list of the to-do tab: item cards (swipeable, with nested children), the done header and
// the older header. Entries are made as they scroll into reach, so thousands of items cost only the rows
// near the screen, and a fresh list makes only what the window can show before its first frame. A new list
// from a change keeps the widgets of the entries it shows alike.
class CaptureListView final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureListView)
public:
    // At most what a fresh list makes before its first frame.
    static constexpr int kBatch = 40;
    // The cards made on one tick of the making ahead: a slice and the frame after it stay well within the
    // time a scroll may wait.
    static constexpr int kSlice = 6;
    // How far the cards made reach below the shown part of the list, in heights of it.
    static constexpr int kScreensAhead = 2;
    // Cards described but not made, below which the next ones are described.
    static constexpr int kDescribedAhead = 80;
    // No card is lower than this: the cards a window's height can show at most.
    static constexpr int kMinEntryHeight = 56;

    CaptureListView(AppState& state, CaptureListHost host, QWidget* parent = nullptr);
    ~CaptureListView() override;

    void setList(CaptureList list);
    // The same list described further along (its first entries as before): the entries made stay as they
    // are, and a drag over them goes on.
    void extendList(CaptureList list);
    const CaptureList& list() const { return m_list; }

    // How many entries a fresh list makes at first: what the window's height can show, up to a batch.
    int firstBatch() const;
    // What is on the list now (made entries only).
    int madeEntryCount() const { return int(m_entryWidgets.size()); }
    // Entry widgets made since the view was (a list updated by a change makes only the changed ones).
    int entriesMade() const { return m_entriesMade; }
    QList<CaptureItemRow*> rows() const;
    CaptureItemRow* rowFor(const QString& id) const;
    SwipeReveal* cardFor(const QString& id) const;
    QWidget* doneHeader() const;
    QWidget* olderHeader() const;
    QWidget* entryWidget(int index) const { return m_entryWidgets.value(index); }
    ReorderDrag* reorder() const { return m_reorder; }

private:
    // What a made row's look follows besides its entry.
    struct Look {
        int theme = -1;
        bool wide = false;
        QDate day;
        qint64 minute = 0;
        DateTime moment;
    };
    Look currentLook() const;
    void appendEntries(int count);
    // Asks for the next cards once few described ones are left to make, between events: describing them
    // then never holds up a scroll that reaches them.
    void readAheadLater();
    // Makes the cards ahead of the reading, one slice per tick between events, until they reach a few
    // screens below the shown part (or the list's end): a scroll never waits for more than a slice, and the
    // list's end shows once the reading reaches it, with no further scroll.
    void makeAheadLater();
    void makeAhead();
    bool wantsMoreMade() const;
    QWidget* makeEntry(const CaptureEntry& entry);
    QWidget* makeNode(const CaptureNode& node, QWidget* parent, SwipeReveal* card, QWidget* dragEntry,
                      const std::function<QList<QWidget*>()>& siblings, QWidget* siblingContainer);
    QWidget* makeHeader(const CaptureEntry& entry);
    void onTopReorder(int from, int to);
    void autoScroll(QPoint global);
    // How far one step of the auto-scroll moves (negative: up) with the pointer there; 0 outside the edges.
    int edgeStep(QPoint global) const;
    void edgeScrollStep();

    QPointer<AppState> m_state;
    CaptureListHost m_host;
    CaptureList m_list;
    QWidget* m_content = nullptr;
    CardColumn* m_column = nullptr;
    QList<QWidget*> m_entryWidgets;
    Look m_look;
    int m_themeGeneration = 0;
    int m_entriesMade = 0;
    bool m_readAheadQueued = false;
    bool m_makeQueued = false;
    ReorderDrag* m_reorder = nullptr;
    QTimer* m_edgeScroll = nullptr;
    QPoint m_dragPoint;
};
