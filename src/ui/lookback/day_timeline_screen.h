#pragma once

#include "kit/pages/scroll_page.h"
#include "lookback/day_timeline.h"
#include "models/checkin_reply.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QSet>
#include <optional>

class AppState;
class CheckinState;
class EmptyState;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class TimelineRuler;
class TimelineWeekStrip;

// One logical day as a ruler: what was completed, checked off, focused on and checked in, by time of day,
// under a week strip that moves between days and never passes today. Reads the central and the check-in
// state at every rebuild; the only change it starts is the edit or delete of a focus session.
class DayTimelineScreen final : public ScrollPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DayTimelineScreen)
public:
    static inline const QString kNotFoundError = QStringLiteral("往日的打卡要等服务端更新后才能回看");
    static inline const QString kLoadError = QStringLiteral("这天的打卡没加载出来，下面暂时不含打卡");

    // Without a check-in state the day shows no check-ins and no service marks.
    DayTimelineScreen(AppState& state, CheckinState* checkins, QWidget* parent = nullptr);

    QDate day() const { return _day; }
    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    const QSet<QString>& marks() const { return _marks; }
    const QSet<QString>& fetchedMonths() const { return _fetchedMonths; }
    QString title() const;
    // The timeline of the selected day as the screen shows it.
    DayTimeline timeline() const;

    QToolButton* shareButton() const { return m_share; }
    TimelineWeekStrip* weekStrip() const { return m_strip; }
    QLabel* headerDate() const { return m_headerDate; }
    QLabel* headerSummary() const { return m_headerSummary; }
    QWidget* errorBanner() const { return m_banner; }
    QPushButton* retryButton() const { return m_retry; }
    QProgressBar* progressBar() const { return m_progress; }
    // One of the two is shown.
    TimelineRuler* ruler() const { return m_ruler; }
    EmptyState* emptyState() const { return m_empty; }

    void _select(const DateTime& moment);
    QCoro::Task<void> _loadCheckins();
    QCoro::Task<void> _loadWeekMarks();
    QDate _weekStart() const;
    bool _isToday() const;
    static DayTimeline _timelineOf(QDate day, const AppState& state, const QList<CheckinDayEntry>& checkins);
    QCoro::Task<void> _showPoster(DayTimeline timeline, QString title, QString quote);

private:
    void rebuild();
    QList<CheckinDayEntry> shownCheckins() const;
    bool isMarked(QDate date, QDate today) const;
    QWidget* header(const DayTimeline& timeline, QWidget* parent);
    QWidget* errorBannerFor(const QString& message, QWidget* parent);

    QPointer<AppState> m_state;
    QPointer<CheckinState> m_checkins;
    QDate _day;
    QList<CheckinDayEntry> _checkins;
    bool _loading = false;
    std::optional<QString> _error;
    QSet<QString> _marks;
    QSet<QString> _fetchedMonths;

    QToolButton* m_share = nullptr;
    TimelineWeekStrip* m_strip = nullptr;
    QLabel* m_headerDate = nullptr;
    QLabel* m_headerSummary = nullptr;
    QWidget* m_banner = nullptr;
    QPushButton* m_retry = nullptr;
    QProgressBar* m_progress = nullptr;
    TimelineRuler* m_ruler = nullptr;
    EmptyState* m_empty = nullptr;
};
