/*
 * Runs what the goal page does to its data: checking in and undoing it, the note, make-ups,
 * editing, archiving, leaving, posters and the hand-over to the focus timer. The coroutines that
 * change data through CheckinState largely share one pattern: test m_detail and m_checkins, take
 * guarded copies, wait for a dialog or the service, then test the page again before touching its
 * members. A change is followed by setChanged and usually by _load, so the page shows fetched data
 * instead of patching m_detail. Archiving and leaving both go through _confirmAndClose, which ends
 * by asking for the page to be left.
 */
#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "app/page_route.h"
#include "checkin_detail_check_card.h"
#include "checkin_detail_screen.h"
#include "checkin_detail_sheets.h"
#include "checkin_detail_texts.h"
#include "checkins/checkin_celebration.h"
#include "checkins/checkin_dialogs.h"
#include "checkins/checkin_feedback.h"
#include "checkins/checkin_feedback_haptic.h"
#include "checkins/checkin_poster.h"
#include "checkins/circle_poster.h"
#include "checkins/create/checkin_editor_sheet.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/confirm_dialog.h"
#include "models/focus_config.h"
#include "services/checkin_exception.h"
#include "shell/home_tabs.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "state/focus_timer_state.h"
#include "utils/logical_day.h"

// The page's operations on today's check-in, the month's records and the goal itself.

bool CheckinDetailScreen::haptics() const
{
    // Without an app state the haptics count as on, just as the celebration level below falls back
    // to full.
    return m_appState ? m_appState->checkinHaptics() : true;
}

QCoro::Task<void> CheckinDetailScreen::_toggleCheck()
{
    // A tap while a check-in is still running is dropped, so one check is not sent twice.
    if (!m_detail || m_checking || !m_checkins)
        co_return;
    // The page, its window and the state may each be destroyed while the coroutine is suspended. A
    // QPointer turns null when that happens, which is what the tests after the waits rely on.
    QPointer<CheckinDetailScreen> self(this);
    QPointer<QWidget> host = window();
    QPointer<CheckinState> checkins = m_checkins;
    // A copy, since m_detail may change during a wait while the title is still needed for the
    // offline message.
    const CheckinGoal goal = m_detail->goal;
    // Filled only by an online check-in that is worth celebrating, and shown after the reload.
    // Undoing, an offline check-in and a failed check leave it empty.
    std::optional<CheckinFeedback> celebration;
    CheckinGoal after = goal;
    try {
        if (goal.checkedToday) {
            const bool confirmed = co_await confirmUncheckToday(this, goal);
            if (!self || !confirmed || !checkins)
                co_return;
            co_await checkins->uncheck(m_goalId);
            if (!self)
                co_return;
        } else {
            m_checking = true;
            // The card is drawn as busy before the wait begins and is set back further down,
            // whether the call returned or threw.
            m_checkCard->setGoal(goal, true);
            after = co_await checkins->check(m_goalId);
            if (!self || !checkins)
                co_return;
            const QList<CheckinGoal> today = checkins->todayGoals();
            // An empty pending list would also be found on a day without goals, so the day's own
            // list must hold something too. With three goals today and none pending, allDone is
            // true.
            const bool allDone = !today.isEmpty() && checkins->todayPending().isEmpty();
            const CheckinFeedback feedback = checkinFeedbackFor(after, allDone, int(checkins->todayDone().size()));
            checkinFeedbackHaptic(feedback, haptics());
            // An offline check-in is reported as a success that will be synced later. It gets no
            // celebration, though the haptic has already run.
            if (checkins->isPendingSync(m_goalId)) {
                showSuccessBar(host, QStringLiteral("没网，「") + goal.title +
                                         QStringLiteral("」的打卡已记在本机，联网后自动补上"));
            } else {
                const CheckinCelebrationLevel level =
                    m_appState ? m_appState->checkinCelebration() : CheckinCelebrationLevel::full;
                if (shouldCelebrate(feedback, level))
                    celebration = feedback;
            }
        }
        setChanged();
        co_await _load();
    } catch (const CheckinException& e) {
        if (self && host)
            showWarningBar(host, e.message());
    } catch (...) {
        if (self && host)
            showErrorBar(host, QStringLiteral("操作失败"), std::current_exception());
    }
    if (!self)
        co_return;
    // Success and a caught exception both arrive here, so the button is released in one place. The
    // goal is read from m_detail again because the local copy dates from before the change.
    m_checking = false;
    if (m_detail)
        m_checkCard->setGoal(m_detail->goal, false);
    if (!celebration)
        co_return;
    const QString quote = m_appState ? m_appState->lifeCardQuote() : QString();
    // The three actions hold the guarded pointer instead of this, so calling one after the page is
    // gone does nothing.
    const CelebrationAction openToday = [self] {
        if (self)
            if (AppNavigator* navigator = navigatorOf(self))
                navigator->push(AppPages::dayTimeline());
    };
    const CelebrationAction poster = [self] {
        // Dropping the returned task does not cancel it: a QCoro coroutine runs on after its Task
        // is destroyed.
        if (self)
            (void)self->_sharePoster();
    };
    const CelebrationAction writeNote = [self] {
        if (self)
            (void)self->_editTodayNote();
    };
    co_await showCheckinCelebration(this, *celebration, after, openToday, poster, writeNote, quote);
}

QCoro::Task<void> CheckinDetailScreen::_editTodayNote()
{
    if (!m_detail || !m_detail->goal.checkedToday || !m_checkins)
        co_return;
    QPointer<CheckinDetailScreen> self(this);
    QPointer<QWidget> host = window();
    QPointer<CheckinState> checkins = m_checkins;
    const CheckinGoal goal = m_detail->goal;
    const std::optional<QString> note = co_await promptTodayNote(this, goal);
    // Only a missing value stops here. An empty string passes this test and is sent on as the
    // note.
    if (!self || !note || !checkins)
        co_return;
    try {
        // The note is saved by checking in again with a text, which is why the goal had to be
        // checked today already.
        co_await checkins->check(m_goalId, *note);
        if (!self)
            co_return;
        setChanged();
        showSuccessBar(host, QStringLiteral("备注已更新"));
        co_await _load();
    } catch (...) {
        if (self && host)
            showErrorBar(host, QStringLiteral("备注保存失败"), std::current_exception());
    }
}

void CheckinDetailScreen::_startFocus()
{
    if (!m_detail || !m_focusTimer)
        return;
    FocusTimerState& timer = *m_focusTimer;
    const FocusTarget target(FocusTargetKind::checkin, m_goalId, m_detail->goal.title);
    // A focus phase still at its start does not count as under way; it takes the other branch,
    // gets this goal as its target and is started.
    if (timer.phase() == FocusPhase::focus && !timer.atStart()) {
        // A focus under way goes on; only what it is for moves to this goal.
        if (!target.sameAs(timer.target()))
            timer.setFocusTarget(target);
    } else {
        // Any other phase has to be left before the target is set and the timer started.
        if (timer.phase() != FocusPhase::focus)
            timer.skipBreak();
        timer.setFocusTarget(target);
        timer.start();
    }
    HomeTabs::tabRequest().set(HomeTabs::todayTab);
    // Popping the stack takes this page with it: nothing of it is touched after.
    if (AppNavigator* navigator = navigatorOf(this))
        navigator->popToFirst();
}

QCoro::Task<void> CheckinDetailScreen::_showDayRecord(QString userId, int day)
{
    const CheckinDetail* detail = shownMonthDetail();
    const std::optional<CheckinMember> member = _memberOf(userId);
    const QDate first = checkinMonthStart(m_month);
    // The day must exist in the shown month: for "2024-02" day 29 passes and day 30 is refused. An
    // unreadable m_month gives an invalid date and ends here as well.
    if (!detail || !member || !first.isValid() || day < 1 || day > first.daysInMonth())
        co_return;
    const QDate date(first.year(), first.month(), day);
    // A day without a stored record still opens the dialog, whose line then goes without a time.
    const std::optional<CheckinDayRecord> record = member->monthRecords.contains(CheckinState::_dayKey(date))
                                                       ? std::optional(member->monthRecords.value(CheckinState::_dayKey(date)))
                                                       : std::nullopt;
    const QString subject = userId == _myUserId() ? QStringLiteral("我") : member->name;
    co_await showCheckinDayRecord(this, date, subject, record);
}

QCoro::Task<void> CheckinDetailScreen::_makeup()
{
    if (!m_detail || !m_checkins)
        co_return;
    QPointer<CheckinDetailScreen> self(this);
    QPointer<QWidget> host = window();
    QPointer<CheckinState> checkins = m_checkins;
    const CheckinGoal goal = m_detail->goal;
    const QStringList ownDays = ownShownMonthDays();
    QList<CheckinMakeupRow> rows;
    // Offers yesterday and the day before, counted from the logical day: if that is 1 March 2024,
    // the rows are 29 and 28 February.
    for (int back = 1; back <= 2; ++back) {
        CheckinMakeupRow row;
        row.day = LogicalDay::today().addDays(-back);
        const QString key = CheckinState::_dayKey(row.day);
        // A day of another month than the one shown is never taken as done.
        row.done = key.startsWith(m_month) && ownDays.contains(key);
        row.scheduled = goal.scheduledOn(row.day);
        rows.append(row);
    }
    const std::optional<QDate> day = co_await showCheckinMakeupSheet(this, rows);
    if (!self || !day || !checkins)
        co_return;
    try {
        const CheckinGoal after = co_await checkins->checkOn(m_goalId, *day);
        if (!self || !checkins)
            co_return;
        setChanged();
        // Asked of the state, not of the queue's length: a second offline make-up replaces the first.
        if (checkins->isPendingOn(m_goalId, *day)) {
            // The streak message and the reload are left to make-ups that are not waiting in the
            // local queue.
            showInfoBar(host, QStringLiteral("没有网络，已先记在本机，联网后自动补上"));
            co_return;
        }
        showSuccessBar(host, QStringLiteral("已补打 ") + checkinShortDayText(*day) + QStringLiteral("，连续 ") +
                                 QString::number(after.streak) + QStringLiteral(" 天"));
        co_await _load();
    } catch (const CheckinException& e) {
        // CheckinException brings its own text for the user and has to be caught before the
        // catch-all. Anything else gets the fixed failure text together with the exception.
        if (self && host)
            showWarningBar(host, e.message());
    } catch (...) {
        if (self && host)
            showErrorBar(host, QStringLiteral("补打失败"), std::current_exception());
    }
}

QCoro::Task<void> CheckinDetailScreen::_edit()
{
    if (!m_detail || !m_checkins)
        co_return;
    QPointer<CheckinDetailScreen> self(this);
    const std::optional<bool> saved = co_await showCheckinEditorSheet(this, *m_checkins, m_detail->goal);
    // Comparing the optional with true stops on both a missing result and false, so only a real
    // save reloads the page.
    if (!self || saved != true)
        co_return;
    setChanged();
    co_await _load();
}

QCoro::Task<void> CheckinDetailScreen::_archive()
{
    if (!m_detail || !m_checkins)
        co_return;
    // This reference into m_detail is used only to build the message, before the first wait.
    const CheckinGoal& goal = m_detail->goal;
    const QString message =
        goal.shared ? QStringLiteral("归档「") + goal.title + QStringLiteral("」后，全部伙伴都将不再看到它；打卡历史会保留。确定归档吗？")
                    : QStringLiteral("归档「") + goal.title + QStringLiteral("」后它将从列表消失，打卡历史会保留。确定归档吗？");
    co_await _confirmAndClose(message, QStringLiteral("归档目标"), QStringLiteral("归档"), QStringLiteral("归档失败"),
                              &CheckinState::archive);
}

QCoro::Task<void> CheckinDetailScreen::_leave()
{
    if (!m_detail || !m_checkins)
        co_return;
    const QString message = QStringLiteral("退出「") + m_detail->goal.title +
                            QStringLiteral("」后，你和伙伴们将看不到彼此的打卡记录。确定退出吗？");
    co_await _confirmAndClose(message, QStringLiteral("退出结伴"), QStringLiteral("退出"), QStringLiteral("退出失败"),
                              &CheckinState::leave);
}

// The common path of _archive and _leave, where action is the CheckinState method to run once the
// user has confirmed. The strings come by value so that they live in the coroutine's frame across
// the waits.
QCoro::Task<void> CheckinDetailScreen::_confirmAndClose(QString message, QString title, QString confirmLabel,
                                                        QString failure, GoalAction action)
{
    if (m_closing)
        co_return;
    QPointer<CheckinDetailScreen> self(this);
    QPointer<QWidget> host = window();
    QPointer<CheckinState> checkins = m_checkins;
    const bool confirmed = co_await showDangerConfirmDialog(this, message, title, confirmLabel);
    // m_closing is tested a second time because another closing action may have started while the
    // dialog was open.
    if (!self || !confirmed || !checkins || m_closing)
        co_return;
    // The service may take a while: the page shows it is waiting and takes no second action meanwhile.
    setClosing(true);
    // The local copy keeps the id alive even if the page is destroyed during the call.
    const QString goalId = m_goalId;
    try {
        co_await (checkins->*action)(goalId);
    } catch (...) {
        // A failure makes the page usable again. After success it stays in the closing state,
        // since it is about to be left.
        if (self) {
            setClosing(false);
            if (host)
                showErrorBar(host, failure, std::current_exception());
        }
        co_return;
    }
    if (!self)
        co_return;
    // The change is marked before the signal goes out, and nothing follows the signal, because its
    // receiver may remove the page.
    setChanged();
    emit backRequested();
}

QCoro::Task<void> CheckinDetailScreen::_showShareChooser()
{
    if (!m_detail)
        co_return;
    // A comparison needs partners, so an unshared goal or a circle of one goes straight to the
    // personal poster without a question.
    if (!m_detail->goal.shared || m_detail->members.size() <= 1) {
        co_await _sharePoster();
        co_return;
    }
    QPointer<CheckinDetailScreen> self(this);
    const std::optional<CheckinShareKind> kind = co_await showCheckinShareChooser(this);
    if (!self || !kind)
        co_return;
    if (*kind == CheckinShareKind::circle)
        co_await _shareCirclePoster();
    else
        co_await _sharePoster();
}

QCoro::Task<void> CheckinDetailScreen::_sharePoster()
{
    // A poster shows only the month its data belongs to.
    const CheckinDetail* detail = shownMonthDetail();
    if (!detail)
        co_return;
    const CheckinDaysStyle style = m_appState ? m_appState->checkinDaysStyle() : CheckinDaysStyle::kept;
    co_await showCheckinPosterDialog(this, style, detail->goal, m_month, ownShownMonthDays());
}

QCoro::Task<void> CheckinDetailScreen::_shareCirclePoster()
{
    const CheckinDetail* detail = shownMonthDetail();
    // Sharing is tested again because the detail may have changed while the chooser was open.
    if (!detail || !detail->goal.shared)
        co_return;
    co_await showCirclePosterDialog(this, detail->goal, detail->members, m_month);
}
