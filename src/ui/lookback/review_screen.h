#pragma once

// The look-back area: day, week and year reviews, the day timeline, the annual report and their posters.

#include "kit/pages/scroll_page.h"
#include "utils/date_time.h"

#include <QPointer>
#include <functional>

class AppState;
class CheckinState;
class QLabel;
class QToolButton;
class ReviewCompletionBar;
class ReviewEntryCard;
class ReviewOverviewCard;
class ReviewQuadrantChart;
class ReviewTrendChart;

// "回顾": the way into the annual report and the day timeline, today's and this week's figures, a week's
// completions per day, a week's and a month's completion rates, the open items by quadrant and a week's
// summary with advice. Every number comes from the central state at each rebuild; the week and the month
// step back independently and never past now.
class ReviewScreen final : public ScrollPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewScreen)
public:
    ReviewScreen(AppState& state, CheckinState* checkins, QWidget* parent = nullptr);

    int weekOffset() const { return _weekOffset; }
    int monthOffset() const { return _monthOffset; }
    DateTime _weekAnchor() const;
    DateTime _monthAnchor() const;
    QString _weekLabel() const;
    QString _monthLabel() const;

    ReviewEntryCard* annualCard() const { return m_annual; }
    ReviewEntryCard* timelineCard() const { return m_timeline; }
    const QList<ReviewOverviewCard*>& overviewCards() const { return m_overview; }
    QLabel* trendTitle() const { return m_trendTitle; }
    QToolButton* weekBack() const { return m_weekBack; }
    QToolButton* weekForward() const { return m_weekForward; }
    ReviewTrendChart* trendChart() const { return m_trend; }
    ReviewCompletionBar* weekBar() const { return m_weekBar; }
    QLabel* monthTitle() const { return m_monthTitle; }
    QToolButton* monthBack() const { return m_monthBack; }
    QToolButton* monthForward() const { return m_monthForward; }
    ReviewCompletionBar* monthBar() const { return m_monthBar; }
    ReviewQuadrantChart* quadrantChart() const { return m_quadrants; }
    QLabel* summaryTitle() const { return m_summaryTitle; }
    QLabel* summaryText() const { return m_summary; }
    QLabel* adviceText() const { return m_advice; }

    void shiftWeek(int step);
    void shiftMonth(int step);

private:
    void rebuild();
    void addOverview(QWidget* parent);
    QWidget* periodHeader(QLabel*& title, QToolButton*& back, QToolButton*& forward, bool canForward,
                          std::function<void(int)> shift, bool small, QWidget* parent);
    QWidget* weeklySummary(QWidget* parent);
    void _openFocusStats();

    QPointer<AppState> m_state;
    QPointer<CheckinState> m_checkins;
    int _weekOffset = 0;
    int _monthOffset = 0;

    ReviewEntryCard* m_annual = nullptr;
    ReviewEntryCard* m_timeline = nullptr;
    QList<ReviewOverviewCard*> m_overview;
    QLabel* m_trendTitle = nullptr;
    QToolButton* m_weekBack = nullptr;
    QToolButton* m_weekForward = nullptr;
    ReviewTrendChart* m_trend = nullptr;
    ReviewCompletionBar* m_weekBar = nullptr;
    QLabel* m_monthTitle = nullptr;
    QToolButton* m_monthBack = nullptr;
    QToolButton* m_monthForward = nullptr;
    ReviewCompletionBar* m_monthBar = nullptr;
    ReviewQuadrantChart* m_quadrants = nullptr;
    QLabel* m_summaryTitle = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_advice = nullptr;
};
