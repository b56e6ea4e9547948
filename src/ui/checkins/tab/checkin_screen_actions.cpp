// The check-in actions of the tab: checking in and undoing, the linger of a just-checked goal, the celebration
// and its follow-ups, notes, posters, the goal detail, and nudging or encouraging a partner.
#include "app/app_pages.h"
#include "app/page_route.h"
#include "checkin_screen.h"
#include "checkin_tab_goal_card.h"
#include "checkins/checkin_celebration.h"
#include "checkins/checkin_dialogs.h"
#include "checkins/checkin_feedback.h"
#include "checkins/checkin_feedback_haptic.h"
#include "checkins/checkin_poster.h"
#include "checkins/checkin_react_picker.h"
#include "checkins/detail/checkin_detail_screen.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/choice_dialog.h"
#include "services/checkin_exception.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "utils/timer_source.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A coroutine that finishes with false at once. The toggle action in cardActions() is a plain
// function that hands back tasks, so it needs a ready one for the case where there is no goal to
// check.
QCoro::Task<bool> noCheckMade()
{
    co_return false;
}

} // namespace

// Checks the goal in, or undoes today's check after asking. The result is true only when a new
// check went through; an undo gives false even when it succeeds. The goal is taken by value
// because the coroutine outlives the call that started it.
QCoro::Task<bool> CheckinScreen::_toggleCheck(CheckinGoal goal)
{
    // The screen or the state may be destroyed during any co_await below. Both guarded pointers
    // then turn null, so they are tested again before members or the state are used.
    QPointer<CheckinScreen> self(this);
    QPointer<CheckinState> checkins = m_deps.checkins;
    if (!checkins)
        co_return false;
    const QString id = goal.id;
    if (goal.checkedToday) {
        const bool confirmed = co_await confirmUncheckToday(this, goal);
        if (!confirmed || !self || !checkins)
            co_return false;
        try {
            co_await checkins->uncheck(id);
        } catch (const CheckinException& e) {
            if (self)
                showWarningBar(self, e.message());
        } catch (...) {
            if (self)
                showErrorBar(self, QStringLiteral("撤销失败"), std::current_exception());
        }
        co_return false;
    }
    // A second tap while the first request is still running ends here. The id is inserted before
    // this path first awaits, so two taps cannot both get past the test.
    if (m_busyIds.contains(id))
        co_return false;
    m_busyIds.insert(id);
    // Both marks are set before the request, so a rebuild caused by the state changing during
    // check() already finds the goal busy and lingering.
    m_lingeringIds.insert(id);
    rebuild();

    bool made = false;
    try {
        const CheckinGoal updated = co_await checkins->check(id);
        // Set straight after the await, so an exception from the feedback steps below cannot make
        // a check that went through count as failed and lose its linger.
        made = true;
        if (!self || !checkins)
            co_return true;
        // An empty pending list alone does not mean a finished day: with 3 goals today and 0
        // pending this is true, with 0 goals and 0 pending it is false.
        const bool allDone = !checkins->todayGoals().isEmpty() && checkins->todayPending().isEmpty();
        const CheckinFeedback feedback = checkinFeedbackFor(updated, allDone, checkins->todayDoneCount());
        AppState* app = m_deps.app;
        checkinFeedbackHaptic(feedback, app ? app->checkinHaptics() : true);
        // A check still waiting to be synced gets a bar that says so and offers a note; the
        // celebration belongs to the other branch, so the two do not appear together.
        if (checkins->isPendingSync(id)) {
            showSuccessBar(this,
                           QStringLiteral("没网，「") + updated.title + QStringLiteral("」的打卡已记在本机，联网后自动补上"),
                           QStringLiteral("写备注"), [self, updated] {
                               // The task is dropped on purpose: a QCoro task starts running at
                               // once and carries on without its handle. The guard matters because
                               // the bar's button may be pressed after the screen is gone.
                               if (self)
                                   (void)self->_editNote(updated);
                           });
        } else if (shouldCelebrate(feedback, app ? app->checkinCelebration() : CheckinCelebrationLevel::full)) {
            // Started without being awaited, so the busy mark below is cleared right away. The
            // celebration comes 450 ms after this point, ahead of the linger's end at 700 ms.
            m_deps.timers->start(std::chrono::milliseconds(kCelebrateDelayMs), [self, updated, feedback] {
                if (self)
                    (void)self->_celebrate(updated, feedback);
            });
        }
    } catch (const CheckinException& e) {
        if (self)
            showWarningBar(self, e.message());
    } catch (...) {
        if (self)
            showErrorBar(self, QStringLiteral("打卡失败"), std::current_exception());
    }
    // No member may be touched once the screen is gone, but the caller still learns whether the
    // check was made.
    if (!self)
        co_return made;
    m_busyIds.remove(id);
    // After a failure the linger mark goes at once with the busy mark. After a success it stays
    // through this rebuild, and the timer started below removes it.
    if (!made)
        m_lingeringIds.remove(id);
    rebuild();
    if (made)
        _scheduleLingerEnd(id);
    co_return made;
}

// Keeps at most one linger timer for a goal. Scheduling again starts the full time over: a call at
// 0 ms and another at 300 ms end the linger at 1000 ms, not at 700 ms.
void CheckinScreen::_scheduleLingerEnd(const QString& goalId)
{
    // Without this cancel the older timer would still fire, ending the new linger early and
    // removing the newer timer's entry from the hash.
    if (const auto running = m_lingerTimers.constFind(goalId); running != m_lingerTimers.cend())
        m_deps.timers->cancel(*running);
    QPointer<CheckinScreen> self(this);
    const int timer = m_deps.timers->start(std::chrono::milliseconds(kLingerMs), [self, goalId] {
        if (!self)
            return;
        // The entry goes as soon as its timer has fired, so the hash holds only running timers and
        // a later call does not cancel a spent id.
        self->m_lingerTimers.remove(goalId);
        self->m_lingeringIds.remove(goalId);
        self->rebuild();
    });
    m_lingerTimers.insert(goalId, timer);
}

// Shows the celebration and gives it three follow-ups. They may be called long after this point,
// so each one tests the guarded screen first, and the poster and note actions keep only the goal's
// id.
QCoro::Task<void> CheckinScreen::_celebrate(CheckinGoal goal, CheckinFeedback feedback)
{
    QPointer<CheckinScreen> self(this);
    const QString id = goal.id;
    const QString quote = m_deps.app ? m_deps.app->lifeCardQuote() : QString();
    const CelebrationAction openToday = [self] {
        if (self)
            (void)pushPageAndWait(self, AppPages::dayTimeline());
    };
    const CelebrationAction poster = [self, id] {
        if (self)
            (void)self->_sharePoster(id);
    };
    const CelebrationAction note = [self, id] {
        if (!self || !self->m_deps.checkins)
            return;
        // The goal is looked up again because it may have been undone or removed since the
        // celebration opened. _editNote saves through the same check() call that checks a goal in,
        // so it is reached only while today's check stands.
        const std::optional<CheckinGoal> now = self->m_deps.checkins->goalById(id);
        if (now && now->checkedToday)
            (void)self->_editNote(*now);
    };
    co_await showCheckinCelebration(this, feedback, goal, openToday, poster, note, quote);
}

// Fetches the goal's detail and opens the poster with the days of the signed-in user, whose id is
// read before the request starts.
QCoro::Task<void> CheckinScreen::_sharePoster(QString goalId)
{
    QPointer<CheckinScreen> self(this);
    QPointer<CheckinState> checkins = m_deps.checkins;
    if (!checkins)
        co_return;
    const QString me = userId();
    const CheckinDaysStyle style = m_deps.app ? m_deps.app->checkinDaysStyle() : CheckinDaysStyle::kept;
    try {
        const CheckinDetail detail = co_await checkins->detail(goalId);
        if (!self)
            co_return;
        // Stays empty when no member carries the user's id; the poster dialog opens all the same,
        // without days.
        QStringList days;
        for (const CheckinMember& member : detail.members) {
            if (member.userId == me)
                days = member.monthDays;
        }
        co_await showCheckinPosterDialog(this, style, detail.goal, detail.month, days);
    } catch (const CheckinException& e) {
        if (self)
            showWarningBar(self, e.message());
    } catch (...) {
        if (self)
            showErrorBar(self, QStringLiteral("海报生成失败"), std::current_exception());
    }
}

QCoro::Task<void> CheckinScreen::_editNote(CheckinGoal goal)
{
    QPointer<CheckinScreen> self(this);
    QPointer<CheckinState> checkins = m_deps.checkins;
    const std::optional<QString> note = co_await promptTodayNote(this, goal);
    // Only a missing value counts as cancelled. An empty text is still a value, so it is passed on
    // and saved as the note.
    if (!note || !self || !checkins)
        co_return;
    try {
        co_await checkins->check(goal.id, *note);
        if (self)
            showSuccessBar(self, QStringLiteral("备注已更新"));
    } catch (...) {
        if (self)
            showErrorBar(self, QStringLiteral("备注保存失败"), std::current_exception());
    }
}

// Waits until the detail page closes and refreshes the goals only if it reports a change, so
// merely looking at a goal costs no refresh here.
QCoro::Task<void> CheckinScreen::_openDetail(QString goalId)
{
    QPointer<CheckinScreen> self(this);
    QPointer<CheckinState> checkins = m_deps.checkins;
    const bool changed = co_await CheckinDetailScreen::open(this, goalId);
    if (changed && self && checkins)
        co_await checkins->refresh(true);
}

QCoro::Task<void> CheckinScreen::_nudgeMember(CheckinGoal goal, CheckinMember member)
{
    QPointer<CheckinScreen> self(this);
    QPointer<CheckinState> checkins = m_deps.checkins;
    const QString message = member.name + QStringLiteral(" 今天还没打卡，拍一拍催一下？（每天限一次）");
    const QList<DialogChoice> choices{{QStringLiteral("取消"), QString()},
                                      {QStringLiteral("催一下"), QStringLiteral("nudge"), QStringLiteral("tonal")}};
    const std::optional<QString> answer = co_await showChoiceDialog(this, QStringLiteral("催打卡"), message, choices);
    // Covers both ways of declining: a dismissed dialog gives no value and the cancel choice gives
    // an empty string, and neither equals "nudge".
    if (answer != QStringLiteral("nudge") || !self || !checkins)
        co_return;
    try {
        co_await checkins->nudge(goal.id, member.userId);
        if (self)
            showSuccessBar(self, QStringLiteral("已催 ") + member.name + QStringLiteral(" 打卡"));
    } catch (const CheckinException& e) {
        if (self)
            showWarningBar(self, e.message());
    } catch (...) {
        if (self)
            showErrorBar(self, QStringLiteral("催打卡失败"), std::current_exception());
    }
}

// Sends the picked emoji to one member's check-in. Closing the picker without a choice ends
// quietly; a refusal from the state shows its own message, and other errors show a general one.
QCoro::Task<void> CheckinScreen::_reactToMember(CheckinGoal goal, CheckinMember member)
{
    QPointer<CheckinScreen> self(this);
    QPointer<CheckinState> checkins = m_deps.checkins;
    const std::optional<QString> emoji = co_await showCheckinReactPicker(this, member.myReaction, member.name);
    if (!emoji || !self || !checkins)
        co_return;
    try {
        co_await checkins->react(goal.id, *emoji, member.userId);
        if (self)
            showSuccessBar(self, QStringLiteral("已把 ") + *emoji + QStringLiteral(" 送给 ") + member.name);
    } catch (const CheckinException& e) {
        if (self)
            showWarningBar(self, e.message());
    } catch (...) {
        if (self)
            showErrorBar(self, QStringLiteral("鼓励失败"), std::current_exception());
    }
}

// Builds the callbacks for the goal cards. They pass ids rather than goals: a card lives as long
// as the screen, so each action fetches the goal as it is at that moment instead of acting on an
// old copy.
CheckinCardActions CheckinScreen::cardActions()
{
    QPointer<CheckinScreen> self(this);
    // Gives nothing when the screen, the state or the goal is gone. A goal found here therefore
    // also proves that the screen is alive, which is why the actions below use self without
    // testing it again.
    const auto goalOf = [self](const QString& id) -> std::optional<CheckinGoal> {
        if (!self || !self->m_deps.checkins)
            return std::nullopt;
        return self->m_deps.checkins->goalById(id);
    };
    CheckinCardActions actions;
    actions.toggle = [self, goalOf](const QString& id) -> QCoro::Task<bool> {
        const std::optional<CheckinGoal> goal = goalOf(id);
        if (!goal)
            return noCheckMade();
        return self->_toggleCheck(*goal);
    };
    actions.open = [self](const QString& id) {
        if (self)
            (void)self->_openDetail(id);
    };
    actions.editNote = [self, goalOf](const QString& id) {
        if (const std::optional<CheckinGoal> goal = goalOf(id); goal && goal->checkedToday)
            (void)self->_editNote(*goal);
    };
    actions.react = [self, goalOf](const QString& id, const CheckinMember& member) {
        if (const std::optional<CheckinGoal> goal = goalOf(id))
            (void)self->_reactToMember(*goal, member);
    };
    actions.nudge = [self, goalOf](const QString& id, const CheckinMember& member) {
        if (const std::optional<CheckinGoal> goal = goalOf(id))
            (void)self->_nudgeMember(*goal, member);
    };
    return actions;
}
