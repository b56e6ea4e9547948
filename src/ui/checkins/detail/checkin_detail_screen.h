#pragma once

// One check-in's page: header, calendar, today's card, members, invitations and their sheets.

#include "models/checkin_stats.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class CheckinDetailCalendar;
class CheckinDetailCheckCard;
class CheckinDetailFocusButton;
class CheckinDetailHeader;
class CheckinInviteCard;
class CheckinMembersCard;
class BusySpinner;
class CheckinState;
class FocusTimerState;
class ItemActionsMenu;
class PageBar;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

// What the goal detail page reads besides the goal id. Without the central state the check-in settings
// take their defaults; without a focus timer there is no timer button.
struct CheckinDetailDeps {
    CheckinState* checkins = nullptr;
    AppState* appState = nullptr;
    FocusTimerState* focusTimer = nullptr;
    // The signed-in account's id, "" when nobody is signed in.
    std::function<QString()> myUserId;
};

// The page of one check-in goal: facts and streaks, today's check-in with undo and note, a timer start, a
// month calendar with each day's record, make-up check-ins of the last two days, the owner's edit and
// archive, a member's leave and the posters; for a circle also the partners and the invite. It reads the
// service one month at a time through the check-in state, and tells its opener whether it changed
// anything.
class CheckinDetailScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinDetailScreen)
public:
    CheckinDetailScreen(QString goalId, CheckinDetailDeps deps, QWidget* parent = nullptr);
    ~CheckinDetailScreen() override;

    // The objects of the running root.
    static CheckinDetailDeps rootDeps();
    // Pushes the goal's page over `context` (through its route, or over `deps` when given) and completes
    // once it has gone: true when something was changed on it, so the opener refreshes.
    static QCoro::Task<bool> open(QWidget* context, QString goalId, std::optional<CheckinDetailDeps> deps = {});

    const QString& goalId() const { return m_goalId; }
    const std::optional<CheckinDetail>& detail() const { return m_detail; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    bool changed() const { return m_changed; }
    bool checking() const { return m_checking; }
    // An archive or a leave waits for the service: the page shows a spinner in its bar and takes no
    // further action until the reply.
    bool closing() const { return m_closing; }
    const QString& month() const { return m_month; }
    const std::optional<QString>& viewedMember() const { return m_viewed; }
    // What the body shows: "loading", "error" or "detail".
    QString view() const;

    QString _myUserId() const;
    std::optional<CheckinMember> _memberOf(const QString& userId) const;
    bool _isCurrentMonth() const;
    // The detail when it is the shown month's; none while that month has not arrived.
    const CheckinDetail* shownMonthDetail() const;

    PageBar* bar() const { return m_bar; }
    QToolButton* shareButton() const { return m_share; }
    BusySpinner* busySpinner() const { return m_busy; }
    QWidget* body() const { return m_body; }
    ItemActionsMenu* menu() const { return m_menu; }
    QLabel* errorLabel() const { return m_errorText; }
    QPushButton* retryButton() const { return m_retry; }
    CheckinDetailHeader* headerCard() const { return m_header; }
    CheckinDetailCheckCard* checkCard() const { return m_checkCard; }
    CheckinDetailFocusButton* focusButton() const { return m_focusButton; }
    CheckinDetailCalendar* calendarCard() const { return m_calendar; }
    CheckinMembersCard* membersCard() const { return m_members; }
    CheckinInviteCard* inviteCard() const { return m_invite; }

    QCoro::Task<void> _load();
    void _shiftMonth(int delta);
    void _viewMember(const QString& userId);
    QCoro::Task<void> _toggleCheck();
    QCoro::Task<void> _editTodayNote();
    void _startFocus();
    QCoro::Task<void> _showDayRecord(QString userId, int day);
    QCoro::Task<void> _makeup();
    QCoro::Task<void> _edit();
    QCoro::Task<void> _archive();
    QCoro::Task<void> _leave();
    // Asks the danger question, runs the goal action and, once it succeeded, leaves the page.
    using GoalAction = QCoro::Task<void> (CheckinState::*)(QString goalId);
    QCoro::Task<void> _confirmAndClose(QString message, QString title, QString confirmLabel, QString failure,
                                       GoalAction action);
    QCoro::Task<void> _showShareChooser();
    QCoro::Task<void> _sharePoster();
    QCoro::Task<void> _shareCirclePoster();
    QCoro::Task<void> _pickReact(CheckinMember member);
    QCoro::Task<void> _nudge(CheckinMember member);
    QCoro::Task<void> _kick(CheckinMember member);
    void _copyInviteCode(const QString& code);

signals:
    void backRequested();
    // The changed flag was set (it is never cleared).
    void changedSet();

private:
    void render();
    void rebuildCards();
    void clearCards();
    void refreshFocusButton();
    bool isBeingTimed() const;
    void setChanged();
    QColor goalColor() const;
    QStringList ownShownMonthDays() const;
    bool haptics() const;
    void setClosing(bool closing);

    QString m_goalId;
    CheckinDetailDeps m_deps;
    QPointer<CheckinState> m_checkins;
    QPointer<AppState> m_appState;
    QPointer<FocusTimerState> m_focusTimer;
    std::optional<CheckinDetail> m_detail;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_changed = false;
    bool m_checking = false;
    bool m_closing = false;
    QString m_month;
    std::optional<QString> m_viewed;
    int m_loadSequence = 0;

    PageBar* m_bar = nullptr;
    QToolButton* m_share = nullptr;
    ItemActionsMenu* m_menu = nullptr;
    BusySpinner* m_busy = nullptr;
    QWidget* m_body = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<QPointer<QWidget>> m_cards;
    CheckinDetailHeader* m_header = nullptr;
    CheckinDetailCheckCard* m_checkCard = nullptr;
    CheckinDetailFocusButton* m_focusButton = nullptr;
    CheckinDetailCalendar* m_calendar = nullptr;
    CheckinMembersCard* m_members = nullptr;
    CheckinInviteCard* m_invite = nullptr;
};
