#pragma once

// The today area: the Today tab, its sections, cards and banners.

#include "models/item.h"
#include "models/wish_plan.h"
#include "state/today_lists.h"
#include "today/swipe_row.h"
#include "utils/observable.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class CheckinState;
class FocusTimerCard;
class FocusTimerState;
struct FocusFinish;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RebuildWhenShown;
class TimerSource;
class TodayAllDoneCard;
class TodayCheckinStrip;
class TodayDoneHeader;
class TodayHeader;
class TodayOverdueHeader;
class TodayQuoteFooter;
class TodayRowColumn;
class TodayRoutineTile;
class TodayRoutinesHeader;
class TodayStatsCard;
class TodayTaskTile;
struct TodayTileView;

// Tab 3, where the shell opens: everything of the user's logical today. The header greets and counts;
// below it the health banners, the all-done card, the focus timer, the shared-list strip, the overdue and
// today tasks, the wish plans' items and routines, the day's routines (beside the main column from 840 px,
// with the statistics card) with the check-in strip, what is done today (check-ins included) and the day's
// quote. It follows the central, check-in and shared-list states: a change it shows is chosen again and
// reaches the rows it changed, the others keep their widgets; a change it does not show, or a return to
// the tab with nothing changed, costs no rebuild. Completing an item here keeps it in place for a moment
// (TodayLists).
class TodayScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayScreen)
public:
    // Overdue and today tiles are built in batches, the first one about a tall window's worth: a list of
    // thousands would hold the window for seconds. More are built as the reader nears the end of what is shown.
    static constexpr int kTileBatch = 20;

    static constexpr int kWideFrom = 840;
    static constexpr int kSideWidth = 300;

    // Without a central state it shows only its header. Without timers, Qt's. Without a check-in state,
    // the application's, if any.
    explicit TodayScreen(AppState* state = nullptr, FocusTimerState* focusTimer = nullptr,
                         TimerSource* timers = nullptr, QWidget* parent = nullptr, CheckinState* checkins = nullptr);
    ~TodayScreen() override;

    // Tells the today tab that it was entered.
    static void notifyEntered() { enteredCount().request(); }
    static RequestCounter& enteredCount();
    // Asks the today tab to open its quick add.
    static void requestQuickAdd() { quickAddRequests().request(); }
    static RequestCounter& quickAddRequests();

    // ---- What is shown (tests) ------------------------------------------------------------------------
    TodayHeader* header() const { return m_header; }
    TodayLists* lists() const { return m_lists; }
    bool isWideLayout() const { return m_wide; }
    bool doneExpanded() const { return m_doneExpanded; }
    QList<TodayTaskTile*> overdueTiles() const;
    QList<TodayTaskTile*> todayTiles() const;
    QList<TodayTaskTile*> planTiles() const;
    QList<TodayRoutineTile*> routineTiles() const;
    QList<TodayRoutineTile*> planRoutineTiles() const;
    QList<QWidget*> doneTiles() const;
    // The column each part stands in: the main one, or the side one of wide windows.
    QWidget* mainColumn() const { return m_main; }
    QScrollArea* mainScroll() const { return m_mainScroll; }
    QWidget* sideColumn() const { return m_side; }
    // The widgets of the main column below the banners, in their order (each has its object name).
    QStringList mainSections() const;
    // How many rows (tiles, headers, hints) the sections have made so far: what the rebuilds cost.
    int rowsMade() const;
    QString hintText() const;
    QString planTitle() const;
    TodayAllDoneCard* allDoneCard() const;
    TodayQuoteFooter* quoteFooter() const;
    TodayStatsCard* statsCard() const;
    TodayOverdueHeader* overdueHeader() const;
    TodayRoutinesHeader* routinesHeader() const;
    TodayDoneHeader* doneHeader() const;
    TodayCheckinStrip* checkinStrip() const;
    QPushButton* addButton() const { return m_fab; }
    FocusTimerCard* focusCard() const { return m_focusCard; }

    // ---- Flows -----------------------------------------------------------------------------------------
    void rebuild();
    void _onEntered();
    void _openQuickAdd();
    void _onCheckTap(const Item& item);
    void _openCheckin();
    QCoro::Task<void> _completeItem(Item item);
    QCoro::Task<void> _onSwipe(Item item, SwipeDirection direction);
    QCoro::Task<void> _reschedule(Item item);
    QCoro::Task<void> _rescheduleAll(int dayOffset);
    // Focus hooks (today_focus.cpp).
    void _showPhaseFinished(const FocusFinish& finish);
    // "开始专注这件事", "改为专注这件事" (start false) and "取消专注目标" (no item).
    void _focusItem(const std::optional<Item>& item, bool start);
    QCoro::Task<void> _offerFinishFocus(Item item);

protected:
    void resizeEvent(QResizeEvent* event) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the tab shows is read from these; equal sources show alike.
    struct Source {
        quint64 items = 0;
        QDate day;
        int hour = -1;
        qint64 minute = 0;
        int dayStart = 0;
        bool wide = false;
        QByteArray others; // routines, check-ins, shared lists, plans and wishes, quote, focus count, settings
        friend bool operator==(const Source&, const Source&) = default;
    };

    void requestRebuild();
    // A change of the tab's own (a linger, an expanded row, another batch): the next rebuild goes through.
    void requestOwnRebuild();
    void refreshPlansAfterThisFrame();
    void onFocusChanged();
    bool windowIsWide() const;
    Source currentSource();
    quint64 plansGeneration();
    void relayoutMain();
    void updateCards(const TodayChoice& choice, bool allDone, bool whole);
    void updateTasks(const TodayChoice& choice, bool planEmpty);
    bool updatePlan(const TodayChoice& choice);
    void updateRoutines(const TodayChoice& choice);
    void updateDone(const TodayChoice& choice);
    void updateStats(const TodayChoice& choice);
    void dropStats();
    void noteProjects(const QList<const Item*>& shown);
    TodayTileView tileView(const Item& item) const;
    std::function<QWidget*(QWidget*)> tileMaker(const Item& item, const TodayTileView& view);
    void placeFab();
    void restyle();
    void installFocusHooks();
    void removeFocusHooks();

    QPointer<AppState> m_state;
    QPointer<FocusTimerState> m_focusTimer;
    QPointer<CheckinState> m_checkins;
    TodayLists* m_lists = nullptr;
    bool m_doneExpanded = false;
    QSet<QString> m_expandedProjects;
    bool m_wide = false;
    bool m_rebuildQueued = false;
    bool m_ownChange = true;
    std::optional<Source> m_builtFrom;
    QList<WishPlan> m_plans; // as last read, to tell when the plans change
    QByteArray m_wishes;     // the wishes (their names are on the plans' tags and cards), as last read
    quint64 m_plansGeneration = 0;
    // Moves on with every rebuild from a changed source: what is made from most of it (the plans' review and
    // notice cards) is made again when it moves.
    quint64 m_sourceGeneration = 0;
    RebuildWhenShown* m_whenShown = nullptr;
    // What the focus timer showed at the last rebuild: target item, running, a focus under way.
    std::optional<QString> m_focusItem;
    bool m_focusRunning = false;
    bool m_focusUnderWay = false;
    QStringList m_shownOverdueIds;
    QHash<QString, double> m_projectProgress; // shown items with visible children: their share done
    // What the streak and the overdue count were read from.
    struct StatsSource {
        quint64 items = 0;
        QDate day;
        int dayStart = 0;
        qint64 minute = 0;
        friend bool operator==(const StatsSource&, const StatsSource&) = default;
    };
    std::optional<std::pair<StatsSource, std::pair<int, int>>> m_statsRead;
    int m_tileBudget = kTileBatch;
    int m_tilesHeld = 0;

    TodayHeader* m_header = nullptr;
    QScrollArea* m_mainScroll = nullptr;
    QScrollArea* m_sideScroll = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_main = nullptr;
    QWidget* m_side = nullptr;
    QVBoxLayout* m_mainSections = nullptr;
    QVBoxLayout* m_sideSections = nullptr;
    QPushButton* m_fab = nullptr;
    QWidget* m_fabLane = nullptr;
    QList<QWidget*> m_banners;
    FocusTimerCard* m_focusCard = nullptr;
    TodayRowColumn* m_tasks = nullptr;
    TodayRowColumn* m_plan = nullptr;
    TodayRowColumn* m_routines = nullptr;
    TodayRowColumn* m_done = nullptr;

    QPointer<TodayAllDoneCard> m_allDone;
    QPointer<QWidget> m_sharedStrip;
    QPointer<TodayQuoteFooter> m_quote;
    QPointer<TodayStatsCard> m_stats;
    QPointer<TodayOverdueHeader> m_overdueHeader;
    QPointer<TodayRoutinesHeader> m_routinesHeader;
    QPointer<TodayDoneHeader> m_doneHeader;
    QPointer<TodayCheckinStrip> m_checkinStrip;
    QList<QPointer<TodayTaskTile>> m_overdueTiles;
    QList<QPointer<TodayTaskTile>> m_todayTiles;
    QList<QPointer<TodayTaskTile>> m_planTiles;
    QList<QPointer<TodayRoutineTile>> m_routineTiles;
    QList<QPointer<TodayRoutineTile>> m_planRoutineTiles;
    QList<QPointer<QWidget>> m_doneTiles;
    QPointer<QWidget> m_hint;
    QPointer<QWidget> m_planHeader;
    int m_cardsMade = 0;
};
