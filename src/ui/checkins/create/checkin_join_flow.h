#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class CheckinState;
class QWidget;

// The check-in screen's ways into a friend's circle: the code of an app link waiting in
// CheckinScreen::pendingJoinCode, an invite found on the clipboard when the tab is entered (once per run),
// and the join dialog. Every way ends in _joinWithCode; a code from a link or the clipboard is joined only
// after the user confirms. Lives as a child of its screen, which hands it the events of its two hooks.
class CheckinJoinFlow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinJoinFlow)
public:
    CheckinJoinFlow(QWidget* screen, CheckinState* checkin);

    // For a host that does not subscribe itself: the flow follows CheckinScreen's two hooks directly.
    void listenToScreenHooks();
    // A host may get its check-in state after the flow was made. Without one the flow leaves codes waiting.
    void setCheckinState(CheckinState* checkin);

    // Takes a waiting link code while the screen is shown and offers to join it.
    void _onPendingJoin();
    // The one clipboard look of this run: an invite of a circle the user is not in yet is offered.
    QCoro::Task<void> _maybeCheckClipboardInvite();
    // The join dialog, then the join of the typed or pasted code.
    QCoro::Task<void> _joinCircle();
    QCoro::Task<void> _joinWithCode(QString code, bool confirmFirst = false, bool fromClipboard = false);

    // Set by the first clipboard look of the run and never reset (tests start a fresh "run" by clearing it).
    static bool& _clipboardChecked();

private:
    bool shown() const;

    QPointer<QWidget> m_screen;
    QPointer<CheckinState> m_checkin;
};
