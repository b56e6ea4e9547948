#pragma once

// The to-do area: the to-do list with its filters and rows, and the quadrant matrix.

#include "models/item.h"
#include "models/wish_plan.h"
#include "state/capture_list.h"
#include "utils/observable.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppState;
class CaptureFilterBar;
class CaptureListView;
class EmptyState;
class MatrixBody;
class QStackedLayout;
class QToolButton;
class QuickAddBar;
class RebuildWhenShown;
class SegmentedChoice;
class TabTitleBar;

// Tab 0, the to-do tab: the quick-add bar, the shared-list entry, the filter chips and the nested list of
// items with its done section. Below 840 px a list/matrix switch can turn the body into the quadrant
// matrix. It holds no item data: it reads the central state and redraws on each of its changes. Without a
// central state it shows only its title.
class CaptureScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureScreen)
public:
    enum class View { list, matrix };

    explicit CaptureScreen(AppState* state = nullptr, QWidget* parent = nullptr);
    ~CaptureScreen() override;

    // Asks the to-do tab to focus its quick-capture field; gives the counter's former value.
    static int requestQuickAddFocus();
    static RequestCounter& quickAddFocusRequests();

    const CaptureFilters& filters() const { return m_filters; }
    View view() const { return m_view; }
    bool isWide() const;
    // The matrix takes the body: a narrow window in the matrix view.
    bool showsMatrix() const;

    TabTitleBar* titleBar() const { return m_bar; }
    QToolButton* searchButton() const { return m_search; }
    SegmentedChoice* viewSwitch() const { return m_switch; }
    QuickAddBar* quickAddBar() const { return m_quickAdd; }
    CaptureFilterBar* filterBar() const { return m_filterBar; }
    CaptureListView* listView() const { return m_list; }
    EmptyState* emptyState() const { return m_empty; }
    MatrixBody* matrixBody() const { return m_matrix; }
    // Where the shared-list entry card goes (the shared-list screens fill it).
    QWidget* sharedListSlot() const { return m_sharedListSlot; }

    void setView(View view);
    // The item search page, pushed on the window's navigator.
    void openSearch();
    // The AI breakdown of one item: suggestions in a sheet, the chosen ones added as children, the item
    // then shown expanded.
    QCoro::Task<void> _aiBreakdown(Item item);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What the list reads besides its filters: a change of the central state that leaves it alike leaves the
    // list (within the minute, so what the clock makes of deadlines stays current).
    struct Source {
        quint64 itemsRevision = 0;
        QDate day;
        qint64 minute = 0;
        QList<WishPlan> plans;
        bool operator==(const Source&) const = default;
        // The same data, whatever the minute.
        bool sameData(const Source& other) const
        {
            return itemsRevision == other.itemsRevision && day == other.day && plans == other.plans;
        }
    };
    Source currentSource() const;
    void onStateChanged();
    void rebuild();
    // More cards of the list read to its end.
    void readFurther();
    void relayout();
    void showEmpty(bool tagSelected, const QString& tag);
    void onQuickAddFocusRequest();

    // Cards are described as far as the list has been read, a few screens at a time: a card holds a whole
    // item, and tens of thousands of them would stay in memory unread.
    static constexpr int kCardsAtATime = 200;
    QPointer<AppState> m_state;
    CaptureFilters m_filters;
    int m_cards = kCardsAtATime;
    View m_view = View::list;
    bool m_builtWide = false; // the window width class the rows were last built for
    RebuildWhenShown* m_whenShown = nullptr;
    std::optional<Source> m_builtFrom;

    TabTitleBar* m_bar = nullptr;
    QToolButton* m_search = nullptr;
    SegmentedChoice* m_switch = nullptr;
    QuickAddBar* m_quickAdd = nullptr;
    QStackedLayout* m_bodyStack = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_sharedListSlot = nullptr;
    CaptureFilterBar* m_filterBar = nullptr;
    QStackedLayout* m_listStack = nullptr;
    CaptureListView* m_list = nullptr;
    QWidget* m_emptyHost = nullptr;
    EmptyState* m_empty = nullptr;
    MatrixBody* m_matrix = nullptr;
};
