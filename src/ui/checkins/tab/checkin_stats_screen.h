#pragma once

#include "models/checkin_stats.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

class CheckinGoalStatsCard;
class CheckinMonthCard;
class CheckinPageStates;
class CheckinState;
class CheckinTotalsCard;
class EmptyState;
class PageBar;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// "成就统计": the user's check-in achievements over all goals, from the service each time the page opens:
// the totals, a month calendar that pages back to the first check-in, and each goal's figures with its last
// four weeks. The page writes nothing and keeps nothing after it closes. Refreshed by its bar action or F5.
class CheckinStatsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinStatsScreen)
public:
    explicit CheckinStatsScreen(CheckinState& checkins, QWidget* parent = nullptr);
    ~CheckinStatsScreen() override;

    // What the body shows: "loading", "error", "empty" or "list".
    QString view() const;
    const std::optional<CheckinStats>& stats() const { return m_stats; }
    const std::optional<QString>& error() const { return m_error; }
    QDate calMonth() const { return m_calMonth; }
    bool calEnabled() const { return m_calEnabled; }
    bool calLoading() const { return m_calLoading; }
    const std::optional<QString>& calError() const { return m_calError; }
    bool hasCalendar(const QString& monthKey) const { return m_calendars.contains(monthKey); }

    PageBar* pageBar() const { return m_bar; }
    QToolButton* refreshAction() const { return m_refresh; }
    QLabel* errorLabel() const;
    QPushButton* retryButton() const;
    EmptyState* emptyState() const;
    // The list's parts; null or empty while the list is not shown.
    CheckinTotalsCard* totalsCard() const { return m_totals; }
    CheckinMonthCard* monthCard() const { return m_monthCard; }
    QList<CheckinGoalStatsCard*> goalCards() const { return m_goalCards; }
    QString sectionTitle() const;

    QCoro::Task<void> _load();
    QCoro::Task<void> _loadCalendar();
    void _shiftMonth(int delta);
    QDate _minMonth() const;
    std::optional<int> _journeyDays() const;

signals:
    void backRequested();

private:
    void rebuild();
    void buildList();
    void clearList();
    void refreshMonthCard();

    QPointer<CheckinState> m_checkins;
    std::optional<CheckinStats> m_stats;
    bool m_loading = true;
    std::optional<QString> m_error;
    QDate m_calMonth;
    QHash<QString, CheckinCalendar> m_calendars;
    bool m_calEnabled = true;
    bool m_calLoading = false;
    std::optional<QString> m_calError;

    PageBar* m_bar = nullptr;
    QToolButton* m_refresh = nullptr;
    CheckinPageStates* m_states = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    CheckinTotalsCard* m_totals = nullptr;
    CheckinMonthCard* m_monthCard = nullptr;
    QLabel* m_section = nullptr;
    QList<CheckinGoalStatsCard*> m_goalCards;
};
