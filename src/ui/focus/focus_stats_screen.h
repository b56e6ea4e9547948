#pragma once

#include "focus/focus_statistics.h"
#include "kit/pages/scroll_page.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <optional>

class AppState;
class FocusMonthBars;
class FocusNavigator;
class FocusSession;
class FocusStatCard;
class QPushButton;
class QToolButton;

// "专注统计": all-time totals, one day's sessions, the split of a period by target or by quadrant and a month
// chart, all over the central state's visible focus sessions, optionally narrowed to one target. It keeps
// no copy of the sessions: every change of the state rebuilds the cards from the state's list.
class FocusStatsScreen final : public ScrollPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusStatsScreen)
public:
    explicit FocusStatsScreen(AppState& state, QWidget* parent = nullptr);

    QDate today() const { return m_today; }
    QDate day() const { return m_day; }
    FocusPeriod period() const { return m_period; }
    QDate anchor() const { return m_anchor; }
    bool byQuadrant() const { return m_byQuadrant; }
    QDate month() const { return m_month; }
    const std::optional<QString>& filterKey() const { return m_filterKey; }

    // The sessions every card reads.
    QList<FocusSession> shownSessions() const;

    QToolButton* shareButton() const { return m_share; }
    QPushButton* addButton() const { return m_add; }
    // Absent while the user has no visible session.
    QPushButton* filterChip() const { return m_filterChip; }
    QToolButton* clearFilterButton() const { return m_clearFilter; }
    FocusStatCard* totalsCard() const { return m_totals; }
    FocusStatCard* dayCard() const { return m_dayCard; }
    FocusStatCard* distributionCard() const { return m_distribution; }
    FocusStatCard* monthCard() const { return m_monthCard; }
    FocusNavigator* dayNavigator() const { return m_dayNav; }
    FocusNavigator* periodNavigator() const { return m_periodNav; }
    FocusNavigator* monthNavigator() const { return m_monthNav; }
    FocusMonthBars* monthChart() const { return m_chart; }

    void setPeriod(FocusPeriod period);
    void setByQuadrant(bool byQuadrant);
    void setFilter(const std::optional<QString>& key);

    QCoro::Task<void> _pickFilter();
    QCoro::Task<void> _share();

private:
    void rebuild();
    QWidget* _filterBar(const QList<FocusSession>& all);
    FocusStatCard* _totalsCard(const QList<FocusSession>& shown);
    FocusStatCard* _dayCard(const QList<FocusSession>& shown);
    FocusStatCard* _distributionCard(const QList<FocusSession>& shown);
    FocusStatCard* _monthCard(const QList<FocusSession>& shown);

    QPointer<AppState> m_state;
    QDate m_today;
    QDate m_day;
    FocusPeriod m_period = FocusPeriod::week;
    QDate m_anchor;
    bool m_byQuadrant = false;
    QDate m_month;
    std::optional<QString> m_filterKey;
    QString m_filterTitle;

    QToolButton* m_share = nullptr;
    QPushButton* m_add = nullptr;
    QWidget* m_cards = nullptr;
    QPushButton* m_filterChip = nullptr;
    QToolButton* m_clearFilter = nullptr;
    FocusStatCard* m_totals = nullptr;
    FocusStatCard* m_dayCard = nullptr;
    FocusStatCard* m_distribution = nullptr;
    FocusStatCard* m_monthCard = nullptr;
    FocusNavigator* m_dayNav = nullptr;
    FocusNavigator* m_periodNav = nullptr;
    FocusNavigator* m_monthNav = nullptr;
    FocusMonthBars* m_chart = nullptr;
};
