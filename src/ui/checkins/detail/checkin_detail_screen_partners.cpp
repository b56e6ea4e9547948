/*
 * Lets the user encourage, remind or remove a partner and copy the invite text. The three
 * coroutines take the member by value, so it stays valid across the waits, and they guard the
 * page, its window and CheckinState with QPointer. Reacting and removing finish with _load so that
 * the page shows the new state, while a reminder only reports its result in a bar.
 */
#include "checkin_detail_screen.h"
#include "checkin_detail_texts.h"
#include "checkins/checkin_react_picker.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/clipboard_text.h"
#include "kit/sheets/confirm_dialog.h"
#include "services/checkin_exception.h"
#include "state/checkin_state.h"

// The page's operations on the partners of a circle and its invite.

QCoro::Task<void> CheckinDetailScreen::_pickReact(CheckinMember member)
{
    if (!m_checkins)
        co_return;
    QPointer<CheckinDetailScreen> self(this);
    QPointer<QWidget> host = window();
    QPointer<CheckinState> checkins = m_checkins;
    // A missing value means nothing was picked and ends the method; a value, even an empty string,
    // is passed on to react.
    const std::optional<QString> emoji = co_await showCheckinReactPicker(this, member.myReaction, member.name);
    if (!self || !emoji || !checkins)
        co_return;
    try {
        co_await checkins->react(m_goalId, *emoji, member.userId);
        if (!self)
            co_return;
        co_await _load();
    } catch (const CheckinException& e) {
        if (self && host)
            showWarningBar(host, e.message());
    } catch (...) {
        if (self && host)
            showErrorBar(host, QStringLiteral("鼓励失败"), std::current_exception());
    }
}

QCoro::Task<void> CheckinDetailScreen::_nudge(CheckinMember member)
{
    if (!m_checkins)
        co_return;
    QPointer<CheckinDetailScreen> self(this);
    QPointer<QWidget> host = window();
    QPointer<CheckinState> checkins = m_checkins;
    try {
        // No reload follows, because this method changes nothing that the page holds.
        co_await checkins->nudge(m_goalId, member.userId);
        if (self && host)
            showSuccessBar(host, QStringLiteral("已催 ") + member.name + QStringLiteral(" 打卡"));
    } catch (const CheckinException& e) {
        if (self && host)
            showWarningBar(host, e.message());
    } catch (...) {
        if (self && host)
            showErrorBar(host, QStringLiteral("催打卡失败"), std::current_exception());
    }
}

QCoro::Task<void> CheckinDetailScreen::_kick(CheckinMember member)
{
    if (!m_checkins || !m_detail)
        co_return;
    QPointer<CheckinDetailScreen> self(this);
    QPointer<QWidget> host = window();
    QPointer<CheckinState> checkins = m_checkins;
    // The text is built before the dialog opens, so m_detail is not needed again after the wait.
    const QString message = QStringLiteral("把「") + member.name + QStringLiteral("」移出「") + m_detail->goal.title +
                            QStringLiteral("」后，TA 就看不到这个圈了，TA 的打卡历史会保留。\n\n"
                                           "邀请码会换成新的：之前发出去、还没人用的邀请会失效，需要重新发。确定移出吗？");
    const bool confirmed = co_await showDangerConfirmDialog(this, message, QStringLiteral("移出成员"), QStringLiteral("移出"));
    if (!self || !confirmed || !checkins)
        co_return;
    try {
        co_await checkins->kickMember(m_goalId, member.userId);
        if (!self)
            co_return;
        // If the removed partner's records were on view, the page turns back to the user's own.
        // This comes before the reload, so that the fresh data is not shown for someone who has
        // left.
        if (m_viewed == member.userId)
            m_viewed = _myUserId();
        co_await _load();
        // The reload is another wait, so the page is tested once more before the bar is shown.
        if (self && host)
            showSuccessBar(host, QStringLiteral("已移出 ") + member.name + QStringLiteral("，邀请码已更换"));
    } catch (const CheckinException& e) {
        if (self && host)
            showWarningBar(host, e.message());
    } catch (...) {
        if (self && host)
            showErrorBar(host, QStringLiteral("移出失败"), std::current_exception());
    }
}

void CheckinDetailScreen::_copyInviteCode(const QString& code)
{
    // Without a loaded detail the count falls back to 1, which makes checkinInviteMessage choose
    // its opening for someone still looking for a partner.
    const int members = m_detail ? m_detail->goal.memberCount : 1;
    const QString title = m_detail ? m_detail->goal.title : QString();
    ClipboardText::write(checkinInviteMessage(title, members, code));
    showSuccessBar(window(), QStringLiteral("邀请语已复制，发给好友吧"));
}
