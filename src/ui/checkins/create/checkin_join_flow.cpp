/*
 * Carries an invite code from a link, the clipboard or the dialog to CheckinState::join and
 * reports the outcome in the screen's window. The steps are coroutines that pause at dialogs and
 * at the join itself, and the screen, the state or the flow may be gone when they resume, so the
 * guards are repeated after a wait. A flag shared by all flows keeps the link and the clipboard
 * from both making an offer.
 */
#include "checkin_join_flow.h"

#include "checkin_join_dialog.h"
#include "checkins/invite_code.h"
#include "checkins/tab/checkin_screen.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/clipboard_text.h"
#include "kit/sheets/choice_dialog.h"
#include "services/checkin_exception.h"
#include "state/checkin_state.h"

#include <QWidget>

CheckinJoinFlow::CheckinJoinFlow(QWidget* screen, CheckinState* checkin)
    : QObject(screen), m_screen(screen), m_checkin(checkin)
{
}

void CheckinJoinFlow::listenToScreenHooks()
{
    // The flow is the receiver of both connections, so they end when it is destroyed.
    connect(&CheckinScreen::pendingJoinCode(), &ObservableBase::changed, this, &CheckinJoinFlow::_onPendingJoin);
    connect(&CheckinScreen::clipboardJoinChecks(), &ObservableBase::changed, this,
            [this] { (void)_maybeCheckClipboardInvite(); });
}

bool& CheckinJoinFlow::_clipboardChecked()
{
    // One flag for the whole process: a second flow, made for a new screen, sees the look as
    // already done.
    static bool checked = false;
    return checked;
}

void CheckinJoinFlow::setCheckinState(CheckinState* checkin)
{
    m_checkin = checkin;
}

// A kept-alive tab counts as shown while its window is: a link's confirmation may open before the shell
// has switched to the tab.
bool CheckinJoinFlow::shown() const
{
    return m_screen && m_screen->window()->isVisible();
}

void CheckinJoinFlow::_onPendingJoin()
{
    const std::optional<QString> code = CheckinScreen::pendingJoinCode().value();
    // Returning before the code is cleared leaves it waiting, so a later call can still take it.
    if (!code || code->isEmpty() || !shown() || !m_checkin)
        return;
    // Cleared before the join starts, so a repeated change signal finds nothing and one link opens
    // one dialog. The local copy keeps the text.
    CheckinScreen::pendingJoinCode().set(std::nullopt);
    // The link wins this run: the tab entered right after it must not offer the clipboard's code as well.
    _clipboardChecked() = true;
    (void)_joinWithCode(*code, true);
}

QCoro::Task<void> CheckinJoinFlow::_maybeCheckClipboardInvite()
{
    // A call while hidden or without a state does not use up the run's single look; from the next
    // step on it is spent, even if a link code is waiting or the clipboard holds no invite.
    if (_clipboardChecked() || !shown() || !m_checkin)
        co_return;
    _clipboardChecked() = true;
    if (CheckinScreen::pendingJoinCode().value())
        co_return;
    const std::optional<QString> code = inviteCodeFromInviteText(ClipboardText::read(), InviteKind::checkin);
    if (!code || !shown() || !m_checkin)
        co_return;
    const QList<CheckinGoal> goals = m_checkin->goals();
    // A circle the user already belongs to is not offered again. Only the stored code is
    // upper-cased, so the match relies on the extracted code being in capitals.
    for (const CheckinGoal& goal : goals) {
        if (goal.inviteCode && goal.inviteCode->toUpper() == *code)
            co_return;
    }
    const QString found = *code;
    co_await _joinWithCode(found, true, true);
}

QCoro::Task<void> CheckinJoinFlow::_joinCircle()
{
    // Taken before the first wait. Afterwards self must be tested before shown(), which reads
    // members of a flow that may no longer exist.
    QPointer<CheckinJoinFlow> self(this);
    if (!shown() || !m_checkin)
        co_return;
    const std::optional<QString> text = co_await askCheckinInviteCode(m_screen);
    if (!self || !text || text->isEmpty() || !shown())
        co_return;
    const QString typed = *text;
    co_await _joinWithCode(typed);
}

QCoro::Task<void> CheckinJoinFlow::_joinWithCode(QString code, bool confirmFirst, bool fromClipboard)
{
    // Input that yields no code ends here without a message.
    const QString upper = typedInviteCode(code);
    if (upper.isEmpty() || !m_screen)
        co_return;
    QPointer<CheckinJoinFlow> self(this);
    const QPointer<QWidget> messenger(m_screen->window());
    if (confirmFirst) {
        const QString message = (fromClipboard ? QStringLiteral("剪贴板里发现邀请码 ") : QStringLiteral("检测到邀请码 ")) +
                                upper + QStringLiteral("，要和好友结伴打卡吗？");
        const QList<DialogChoice> choices{{QStringLiteral("取消"), QStringLiteral("no")},
                                          {QStringLiteral("加入"), QStringLiteral("yes"), QStringLiteral("filled")}};
        const QString title = QStringLiteral("加入结伴打卡");
        const std::optional<QString> answer = co_await showChoiceDialog(m_screen, title, message, choices);
        // A dismissed dialog gives no answer, which also differs from "yes" and so counts as a
        // refusal.
        if (answer != QStringLiteral("yes") || !self || !shown())
            co_return;
    }
    // Read after the confirmation, so a state set in the meantime is the one used.
    const QPointer<CheckinState> state = m_checkin;
    if (!state)
        co_return;
    std::exception_ptr failure;
    try {
        const CheckinGoal joined = co_await state->join(upper);
        // Success needs just the window: the message appears even if the flow has gone during the
        // join.
        if (messenger)
            showSuccessBar(messenger, QStringLiteral("已加入「") + joined.title + QStringLiteral("」，一起坚持！"));
        co_return;
    } catch (...) {
        // Kept past the handler so that one check of flow, screen and window covers both kinds of
        // error below.
        failure = std::current_exception();
    }
    if (!self || !shown() || !messenger)
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const CheckinException& refused) {
        showErrorBar(messenger, refused.message());
    } catch (...) {
        showErrorBar(messenger, QStringLiteral("加入失败"), failure);
    }
}
