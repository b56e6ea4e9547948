#pragma once

#include "models/item.h"
#include "today/swipe_row.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class DoneCheck;
class ElidedLabel;
class ItemActionsMenu;
class QLabel;

// What a Today task tile asks of its screen.
struct TodayTileActions {
    std::function<void(const Item&)> onCheckTap;
    std::function<void(const Item&, SwipeDirection)> onSwipe;
    std::function<void(const Item&)> onReschedule;
    std::function<void(const QString& itemId)> onToggleExpanded;
    // Focus on the item (start: begin the timer too), or with none drop the timer's item target.
    std::function<void(const std::optional<Item>&, bool start)> onFocus;
};

// How the screen shows one tile at this rebuild.
struct TodayTileView {
    bool expanded = false;    // the project's sub-task block is open
    bool detailPanel = false; // the window is wide: taps open the detail panel
    std::optional<QString> focusItemId;
    bool focusRunning = false;
    std::optional<bool> project;    // the item has visible children; asked of the state when not given
    std::optional<double> progress; // a project's share of done children; asked of the state when not given
    quint64 plansGeneration = 0;    // which wish plans the wish tag and "查看计划" were read from
};

// One open item of the Today tab: a card that swipes both ways and always springs back (right completes,
// left deletes), with the done check, quadrant tag, title, timing line, project progress, wish tag and the
// row's menu; an open project may show its open children below it. Flows that outlive a rebuild run on
// the screen given, not on the tile.
class TodayTaskTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayTaskTile)
public:
    TodayTaskTile(AppState& state, QWidget* screen, const Item& item, const TodayTileView& view,
                  TodayTileActions actions, QWidget* parent = nullptr);

    const Item& item() const { return m_item; }
    // Whether this tile shows the item as given with that view, today and now: a rebuild keeps it then.
    bool showsAlike(const Item& item, const TodayTileView& view) const;
    SwipeRow* swipeRow() const { return m_swipe; }
    DoneCheck* doneCheck() const { return m_check; }
    ItemActionsMenu* menu() const { return m_menu; }
    QString metaText() const { return m_metaText; }
    QStringList tagTexts() const;
    bool titleStruckThrough() const;
    // The open children shown under the project, or the hint when all are done; empty when closed.
    QStringList subtaskTitles() const;
    QList<DoneCheck*> subtaskChecks() const;
    QList<ItemActionsMenu*> subtaskMenus() const;

private:
    QWidget* buildCard(const TodayTileView& view, QWidget* parent);
    QWidget* buildSubtasks();
    QList<Item> openChildren() const;
    QWidget* subtaskRow(const Item& child);
    void onCardTapped();

    QPointer<AppState> m_state;
    QPointer<QWidget> m_screen;
    Item m_item;
    TodayTileActions m_actions;
    bool m_project = false;
    std::optional<double> m_progress;
    bool m_detailPanel = false;
    bool m_expanded = false;
    bool m_focusTarget = false;
    bool m_focusRunning = false;
    quint64 m_plansGeneration = 0;
    bool m_behind = false;
    QString m_metaText;
    QList<Item> m_children; // the open children shown under an expanded project
    SwipeRow* m_swipe = nullptr;
    DoneCheck* m_check = nullptr;
    ElidedLabel* m_title = nullptr;
    ItemActionsMenu* m_menu = nullptr;
    QWidget* m_subtasks = nullptr;
};
