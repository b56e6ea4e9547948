#pragma once

// The schedule area: the schedule tab with its calendar and day list, and the trash.

#include "schedule/calendar_view.h"
#include "schedule_rows.h"
#include "state/item_view.h"
#include "utils/date_time.h"
#include "utils/observable.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class AppState;
class CalendarDayIndex;
class EmptyState;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RebuildWhenShown;
class ScheduleCalendarCard;
class SchedulePickBanner;

// Tab 2: the calendar over the user's items, the selected day's schedule and deadlines, and the open items
// still waiting for a date. An item goes onto a day by a drag from the waiting list or by picking it and
// tapping the day; each change offers "撤销". Dates here are calendar dates of the local clock.
class ScheduleScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduleScreen)
public:
    static constexpr int kWaitingColumnWidth = 320;
    static constexpr int kListEndSpace = 96;
    // The day's list keeps at least this much height beside the calendar: the calendar's rows shrink for it,
    // and where even the smallest rows leave less (a low narrow window) the calendar scrolls with the list.
    static constexpr int kLeastDayListHeight = 180;
    // About a tall window's worth each; a taller one is filled batch by batch.
    static constexpr int kWaitingBatch = 30;
    static constexpr int kDayBatch = 30;
    // No row is lower than this (with the gap to the next).
    static constexpr int kMinRowHeight = 56;
    // How many rows a fresh list makes at first: what the window's height can show, up to a batch.
    int firstBatch(int batch) const;

    // Without a state the calendar shows no items.
    explicit ScheduleScreen(AppState* state = nullptr, QWidget* parent = nullptr);
    ~ScheduleScreen() override;

    // Asks the schedule tab to open its quick add.
    static void requestQuickAdd() { quickAddRequests().request(); }
    static RequestCounter& quickAddRequests();
    // Asks the schedule tab to show the calendar date of the moment (its time of day is dropped).
    static QDate requestDay(const DateTime& when);
    static Observable<std::optional<QDate>>& requestedDay();

    // "3月10日 星期一".
    static QString dayTitle(QDate day);
    // "添加到今天" on the calendar's today, else "添加到 " and the day.
    static QString quickAddTitle(QDate day, QDate today);

    QDate selectedDay() const { return m_selected; }
    QDate shownDay() const { return m_shown; }
    CalendarFormat format() const { return m_format; }
    // The picked item while the pick counts: a visible item that is not done.
    std::optional<Item> pickedItem() const;
    bool isWideLayout() const { return m_wide; }
    // A low narrow window: the calendar is the top of the scrolling list rather than above it.
    bool calendarScrolls() const { return !m_wide && m_calendarScrolls; }

    CalendarView* calendar() const { return m_calendar; }
    QWidget* calendarCard() const;
    bool calendarCardBordered() const;
    SchedulePickBanner* pickBanner() const { return m_banner; }
    QPushButton* addButton() const { return m_fab; }
    QToolButton* todayButton() const { return m_today; }
    QString dayHeading() const;
    QString deadlineHeading() const; // empty without deadlines
    QString waitingHeading() const;
    QList<ScheduleRow*> rows(ScheduleRow::Kind kind) const;
    ScheduleRow* row(ScheduleRow::Kind kind, const QString& itemId) const;
    // Rows made since the screen was (a rebuild keeps the rows that still read alike).
    int rowsMade() const { return m_rowsMade; }
    EmptyState* dayEmptyState() const { return m_dayEmpty; }
    EmptyState* waitingEmptyState() const { return m_waitingEmpty; }
    const CalendarDayIndex* dayIndex() const { return m_index.get(); }

    // The today button: selects and shows today; a pick stays.
    void goToToday();
    void _openQuickAdd();
    void _togglePick(const Item& item);
    void _cancelPick();
    void _onDetailSelection();
    void _tapToDetail(const Item& item);
    QCoro::Task<void> _dropPicked(Item item, QDate day);
    QCoro::Task<void> _scheduleOnDay(Item item, QDate day);
    QCoro::Task<void> _changeTime(Item item);
    QCoro::Task<void> _clearSchedule(Item item);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildAppBar(QVBoxLayout* column, QWidget* content);
    void applyLayout(bool wide);
    void applyDayRequest();
    void showDay(QDate selected, QDate shown);
    void setPick(std::optional<QString> id);
    void onDayTapped(QDate day, QDate shownDay);
    void onItemDropped(const QString& itemId, QDate day);
    void rebuild();
    // Shown again with the items and the day the lists were built for: takes the views back instead.
    bool takeViewsBack();
    // On a change of the central state: the lists show items alone, so a change elsewhere leaves them.
    void onStateChanged();
    void rebuildDayList();
    void appendDayRows(int count);
    bool growDayList();
    void rebuildWaitingList();
    void appendWaitingRows(int count);
    bool growWaitingList();
    void placeWaitingList();
    void refreshPickLook();
    // When and in which look a list's rows were last made or checked: a row is kept while it reads alike.
    struct RowsLook {
        int theme = -1;
        QDate day;
        DateTime at;
    };
    // Empties the list's layout, keeping aside the rows a remade list may take again.
    void clearRows(QVBoxLayout* rows, RowsLook& look);
    void dropSpareRows();
    ScheduleRow* makeRow(ScheduleRow::Kind kind, const Item& item);
    QList<ItemAction> actionsFor(ScheduleRow::Kind kind, const Item& item);
    void onRowTapped(const Item& item);
    void startDrag(ScheduleRow* row, QPoint grabbedAt);
    void placeFab();
    // Sizes the calendar's rows to the room the window leaves, and on a narrow window decides whether the
    // calendar stays above the list or scrolls with it.
    void fitCalendar();
    void placeNarrowCalendar(bool scrolls);
    void restyle();

    QPointer<AppState> m_state;
    std::unique_ptr<CalendarDayIndex> m_index;
    QDate m_selected;
    QDate m_shown;
    CalendarFormat m_format = CalendarFormat::month;
    std::optional<QString> m_picked;
    bool m_wide = false;
    bool m_layoutApplied = false;
    bool m_calendarScrolls = false;
    bool m_dragging = false;
    bool m_rebuildPending = false;
    bool m_released = false; // the lists and the day index let go of the items while hidden
    // The item list's revision and the day the lists were built for.
    std::optional<std::pair<quint64, QDate>> m_builtFrom;
    RebuildWhenShown* m_whenShown = nullptr;
    int m_themeGeneration = 0;
    RowsLook m_dayLook;
    RowsLook m_waitingLook;
    QHash<QString, ScheduleRow*> m_spareRows; // while a list is remade: rows it may take again, by kind and id
    int m_rowsMade = 0;

    QLabel* m_titleLabel = nullptr;
    QToolButton* m_today = nullptr;
    QPushButton* m_fab = nullptr;
    ScheduleCalendarCard* m_card = nullptr;
    CalendarView* m_calendar = nullptr;
    SchedulePickBanner* m_banner = nullptr;

    QWidget* m_dayList = nullptr;
    QVBoxLayout* m_dayRows = nullptr;
    QWidget* m_waitingList = nullptr;
    QVBoxLayout* m_waitingRows = nullptr;
    QLabel* m_dayHeading = nullptr;
    QLabel* m_deadlineHeading = nullptr;
    QLabel* m_waitingHeading = nullptr;
    EmptyState* m_dayEmpty = nullptr;
    EmptyState* m_waitingEmpty = nullptr;
    ItemView m_dayScheduled;
    ItemView m_dayDeadlines;
    int m_dayShown = 0; // rows of both lists made so far
    QDate m_dayListDay;
    ItemView m_waitingItems;
    int m_waitingShown = 0;

    QWidget* m_wideBody = nullptr;
    QVBoxLayout* m_wideRight = nullptr;
    QScrollArea* m_waitingScroll = nullptr;
    QVBoxLayout* m_waitingHolder = nullptr;
    QScrollArea* m_dayScroll = nullptr;
    QVBoxLayout* m_dayHolder = nullptr;
    QWidget* m_narrowBody = nullptr;
    QVBoxLayout* m_narrowColumn = nullptr;
    QScrollArea* m_narrowScroll = nullptr;
    QVBoxLayout* m_narrowHolder = nullptr;
    // Where the narrow calendar and banner stand: above the list, or at the top of its scrolling content.
    QWidget* m_narrowFixedTop = nullptr;
    QWidget* m_narrowScrolledTop = nullptr;
    // The strips at the foot of each layout's list column where the floating "添加" stands: the lists end
    // above them, so no row ever passes under the button.
    QWidget* m_wideLane = nullptr;
    QWidget* m_narrowLane = nullptr;
};
