#pragma once

#include "kit/pages/scroll_page.h"
#include "models/checkin_stats.h"

#include <QCoroTask>
#include <QPointer>
#include <optional>

class AnnualMonthBars;
class AppState;
class CheckinState;
class PullRefresh;
class QLabel;
class QPushButton;
class QToolButton;

// "年度人生报告": one calendar year of completions, focus and achieved wishes counted from the central
// state, with the check-in service's yearly summary and the life progress; the current year and the four
// before it; saved as a poster. Stores nothing and changes no data.
class AnnualReportScreen final : public ScrollPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnualReportScreen)
public:
    AnnualReportScreen(AppState& state, CheckinState* checkins, QWidget* parent = nullptr);

    int year() const { return _year; }
    const std::optional<CheckinAnnual>& annual() const { return _annual; }
    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }

    QToolButton* backArrow() const { return m_back; }
    QToolButton* forwardArrow() const { return m_forward; }
    QLabel* yearLabel() const { return m_yearLabel; }
    QLabel* headline() const { return m_headline; }
    QLabel* heroLine() const { return m_heroLine; }
    // Label → value of the eight statistics.
    QString statValue(const QString& label) const;
    QLabel* statusLine() const { return m_status; }
    AnnualMonthBars* monthBars() const { return m_monthBars; }
    QLabel* monthlyCaption() const { return m_monthlyCaption; }
    // Label → value of the trace card's rows.
    QString traceValue(const QString& label) const;
    QPushButton* posterButton() const { return m_posterButton; }
    PullRefresh* pullRefresh() const { return m_pull; }

    QCoro::Task<void> _loadCheckin();
    void _shiftYear(int step);
    QCoro::Task<void> _showPoster(int done, int focusMinutes, int achieved, std::optional<CheckinAnnual> annual);

private:
    void rebuild();
    QWidget* heroCard(bool hasData, int done, int focusMinutes, QWidget* parent);
    QWidget* statGrid(int done, int focusCount, int focusMinutes, int achieved, QWidget* parent);
    QWidget* monthlyCard(QWidget* parent);
    QWidget* traceCard(const QStringList& achieved, QWidget* parent);

    QPointer<AppState> m_state;
    QPointer<CheckinState> m_checkins;
    int _year;
    std::optional<CheckinAnnual> _annual;
    bool _loading = false;
    std::optional<QString> _error;

    PullRefresh* m_pull = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QLabel* m_yearLabel = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_heroLine = nullptr;
    QList<std::pair<QString, QLabel*>> m_stats;
    QLabel* m_status = nullptr;
    AnnualMonthBars* m_monthBars = nullptr;
    QLabel* m_monthlyCaption = nullptr;
    QList<std::pair<QString, QLabel*>> m_trace;
    QPushButton* m_posterButton = nullptr;
};
