#pragma once

#include "models/checkin.h"
#include "models/item.h"
#include "models/routine.h"
#include "state/item_view.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <optional>

class AppState;
class CheckinState;
class TimerSource;

// The Today tab's completion count: open and done today items, routines and check-in goals of today.
struct TodayCounts {
    int total = 0;
    int done = 0;

    bool allDone() const { return total >= 1 && done >= total; }
    double ratio() const { return total == 0 ? 0.0 : double(done) / total; }
    friend bool operator==(const TodayCounts&, const TodayCounts&) = default;
};

// What the Today tab shows at one rebuild. The item lists point into the state's list as it was then, so
// a rebuild copies no item (thousands may be due).
struct TodayChoice {
    ItemView overdue;
    ItemView todayList; // plan and own items together, in the order shown
    ItemView planItems;
    ItemView ownItems;
    QList<Routine> planRoutines;
    QList<Routine> ownRoutines;
    ItemView doneItems;              // done today, lingering completions left out
    int doneTodayCount = 0;          // items done today, lingering completions included
    QList<CheckinGoal> doneCheckins; // goals scheduled today and checked
    TodayCounts counts;
};

// Chooses the Today tab's lists and keeps an item completed there in its place for a moment: the first
// completion freezes the order of the overdue and today lists, each completion lingers 700 ms on its own
// one-shot timer, and the order follows the data again once the last one has ended. With a check-in state,
// today's check-in goals count too.
class TodayLists final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayLists)
public:
    static constexpr std::chrono::milliseconds kLinger{700};

    // Neither the state nor the timers are owned; the timers must outlive this.
    TodayLists(AppState& state, TimerSource& timers, QObject* parent = nullptr);
    ~TodayLists() override;

    // Not frozen, it also remembers the order chosen, which the next completion freezes.
    TodayChoice choose();
    static TodayCounts counts(const AppState& state, const CheckinState* checkins = nullptr);

    // Not owned; may go before this.
    void setCheckins(CheckinState* checkins);

    bool frozen() const { return m_frozenOverdueIds.has_value() || m_frozenTodayIds.has_value(); }
    bool isLingering(const QString& id) const { return m_lingering.contains(id); }
    const QSet<QString>& lingering() const { return m_lingering; }
    int runningTimers() const { return int(m_lingerTimers.size()); }

    // Freezes the order, marks the item lingering and stores it as done (setting done, never toggling,
    // so a second tap before the row redraws cannot reopen it); its linger starts once it is stored.
    QCoro::Task<void> complete(QString id);
    // Stops every linger without rebuilding (the screen is going).
    void cancelAll();

signals:
    // A linger ended: the lists are to be chosen again.
    void changed();

private:
    // The frozen order over the today items of now: matched along them where they kept that order, else
    // by their ids (false from the first when the order moved too far for it).
    bool chooseFrozenInOrder(const ItemView& todayItems, QList<const Item*>& overdue,
                             QList<const Item*>& todayList) const;
    void chooseFrozenByIds(const ItemView& todayItems, QList<const Item*>& overdue,
                           QList<const Item*>& todayList) const;
    void _startLinger(const QString& id);
    void _lingerEnded(const QString& id);

    // The today items and today's done items as last read, kept while an order is frozen: the choice at the
    // end of a linger then reads them again only when the items changed meanwhile. Dropped once unfrozen, so
    // that no view of the state's list is held for long (the state's next change would copy its list).
    struct ReadItems {
        quint64 revision = 0;
        QDate day;
        int dayStart = 0;
        quint64 zone = 0;
        ItemView today;
        ItemView done;
    };
    std::optional<ReadItems> m_read;

    QPointer<AppState> m_state;
    QPointer<CheckinState> m_checkins;
    TimerSource& m_timers;
    QSet<QString> m_lingering;
    QHash<QString, int> m_lingerTimers;
    std::optional<QStringList> m_frozenOverdueIds;
    std::optional<QStringList> m_frozenTodayIds;
    QStringList m_lastOverdueIds;
    QStringList m_lastTodayIds;
};
