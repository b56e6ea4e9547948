/*
 * Tests the detail page on a personal goal: checking in and undoing, notes, changing months,
 * make-ups, failures, closing and the focus timer. Most tests place the page straight in the rig's
 * window; those about its closing result open it through an AppNavigator and collect the answer
 * with openAndNote. Service answers come from real requests, from faults injected for a number of
 * requests, or from a fixed detail set with serve(), and these must be in place before the request
 * they are meant for. States that last only until an answer arrives are compared right after the
 * click, before the event loop runs again.
 */
#include "app/app_navigator.h"
#include "checkins/checkin_celebration.h"
#include "checkins/checkin_dialogs.h"
#include "checkins/detail/checkin_detail_calendar.h"
#include "checkins/detail/checkin_detail_check_card.h"
#include "checkins/detail/checkin_detail_header.h"
#include "checkins/detail/checkin_detail_sheets.h"
#include "detail_rig.h"
#include "kit/pages/page_bar.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/confirm_dialog.h"
#include "shell/home_shell.h"
#include "test_registry.h"
#include "utils/logical_day.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QDate dCheckinDetailScreen(int month, int day)
{
    return QDate(2025, month, day);
}

// Opens the page and stores its closing result. The arguments are taken by value because the
// coroutine outlives the caller's expression, and the optional is shared and stays empty until the
// page closes. A QCoro task starts at once and keeps running when its handle is discarded, so
// callers may drop it and find the page on top of the navigator immediately.
QCoro::Task<void> openAndNote(QWidget* context, QString goalId, CheckinDetailDeps deps,
                              std::shared_ptr<std::optional<bool>> out)
{
    *out = co_await CheckinDetailScreen::open(context, goalId, deps);
}

// The labels of the make-up sheet's rows: "<date>|<state>|<enabled>".
QStringList makeupRows(AppSheet* sheet)
{
    QStringList out;
    for (QWidget* row : sheet->content()->findChildren<QWidget*>(u"makeupRow"_s)) {
        // Relies on the date label coming before the state label in the row.
        const QList<QLabel*> labels = row->findChildren<QLabel*>();
        auto* button = row->findChild<QPushButton*>(u"makeupButton"_s);
        out << labels.value(0)->text() + u"|"_s + labels.value(1)->text() + u"|"_s +
                   (button->isEnabled() ? u"on"_s : u"off"_s);
    }
    return out;
}

// Row 0 is yesterday and row 1 the day before, in the order makeupRows lists them. at() requires
// that the row exists.
void makeUp(AppSheet* sheet, int row)
{
    sheet->content()->findChildren<QWidget*>(u"makeupRow"_s).at(row)->findChild<QPushButton*>(u"makeupButton"_s)->click();
    settle();
}

} // namespace

// The rig is rebuilt around each test, but HomeShell's tab request is static and outlives it, so
// cleanup has to reset that separately.
class TstCheckinDetailScreen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DetailRig> m_rig;

private slots:
    void init() { m_rig = std::make_unique<DetailRig>(); }
    void cleanup()
    {
        m_rig.reset();
        // Without this, the Today tab requested by the focus test would still be set when a later
        // test begins.
        HomeShell::tabRequest().set(-1);
    }

    // Given a personal goal kept up for two days, when the user checks in on the page, the streak grows,
    // the day fills in and the day's last goal is celebrated; undoing asks first and takes it back.
    void checkAndUndo()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s, u"🏃"_s);
        r.checkOn(r.me, id, {dCheckinDetailScreen(3, 10), dCheckinDetailScreen(3, 11)});
        r.refresh();
        // open() rather than shown(), because the loading view has to be seen before the first
        // answer arrives.
        CheckinDetailScreen* screen = r.open(id);
        QCOMPARE(screen->view(), u"loading"_s);
        QCOMPARE(screen->bar()->title(), u"打卡详情"_s);
        QTRY_COMPARE(screen->view(), u"detail"_s);
        QCOMPARE(screen->bar()->title(), u"晨跑"_s);
        QCOMPARE(screen->month(), u"2025-03"_s);
        QCOMPARE(screen->headerCard()->factsLabel()->text(), u"每天"_s);
        // Checked in on the 10th and 11th: two days in all, two in a row, two this month, today
        // still open. A personal goal has the month's count where a circle shows the streak of the
        // whole group.
        QCOMPARE(screen->headerCard()->cells(),
                 QStringList({u"坚持天数=2"_s, u"连续天数=2"_s, u"本月打卡=2"_s, u"今日=待打卡"_s}));
        QVERIFY(!screen->headerCard()->personalLine());
        QCOMPARE(screen->checkCard()->buttonText(), u"现在打卡"_s);
        QCOMPARE(screen->calendarCard()->grid()->filled(), QSet<int>({10, 11}));
        QCOMPARE(screen->calendarCard()->grid()->today(), 12);
        // The page is on the current month, and there is no later one to go to.
        QVERIFY(!screen->calendarCard()->nextButton()->isEnabled());
        QCOMPARE(DetailRig::menuLabels(screen), QStringList({u"补打卡（最近两天）"_s, u"编辑目标"_s, u"归档目标"_s}));

        screen->checkCard()->button()->click();
        // Compared without waiting: the button must be blocked as soon as the click returns, so a
        // second tap cannot send another check-in.
        QCOMPARE(screen->checkCard()->buttonText(), u"打卡中…"_s);
        QVERIFY(!screen->checkCard()->button()->isEnabled());
        // This is the user's one goal, so checking it in completes the day and brings up the
        // celebration.
        QTRY_VERIFY(r.overlay<CelebrationDialog>());
        QVERIFY(screen->changed());
        // The 10th, 11th and 12th now run together, so the streak goes from 2 to 3.
        QCOMPARE(screen->headerCard()->cells().value(1), u"连续天数=3"_s);
        QCOMPARE(screen->checkCard()->buttonText(), u"今日已打卡 20:00 · 点击撤销"_s);
        QCOMPARE(screen->checkCard()->noteButton()->text(), u"写今日备注"_s);
        QCOMPARE(screen->calendarCard()->grid()->filled(), QSet<int>({10, 11, 12}));
        r.overlay<CelebrationDialog>()->dismiss();
        settle();

        // The same button now undoes the check-in, and it asks first. Cancelling must send nothing
        // and leave the day done.
        screen->checkCard()->button()->click();
        settle();
        auto* confirm = r.overlay<DangerConfirmDialog>();
        QVERIFY(confirm);
        confirm->cancelButton()->click();
        settle();
        QCOMPARE(r.requestCount(u"/checkin/uncheck"_s), 0);
        QCOMPARE(screen->checkCard()->state(), CheckinDetailButtonState::done);

        screen->checkCard()->button()->click();
        settle();
        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        QTRY_COMPARE(screen->checkCard()->buttonText(), u"现在打卡"_s);
        QCOMPARE(r.requestCount(u"/checkin/uncheck"_s), 1);
        QCOMPARE(screen->calendarCard()->grid()->filled(), QSet<int>({10, 11}));
        // Undoing reloads the page as well, but must not celebrate.
        QVERIFY(!r.overlay<CelebrationDialog>());
    }

    // Offline, the check-in is kept on the machine: the page says so, celebrates nothing, and its reload
    // (which fails) leaves the page as it was.
    void offlineCheckIsRecordedLocally()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s);
        r.refresh();
        CheckinDetailScreen* screen = r.shown(id);
        // The connection is cut after the page has loaded, so the check-in and the reload that
        // follows it are what fail.
        r.goOffline();
        screen->checkCard()->button()->click();
        QTRY_COMPARE(r.window.barText(), u"没网，「晨跑」的打卡已记在本机，联网后自动补上"_s);
        // checking() lasts beyond the message, so the final state is compared after it has ended.
        QTRY_VERIFY(!screen->checking());
        QVERIFY(!r.overlay<CelebrationDialog>());
        QVERIFY(screen->changed());
        // The check-in waits in the queue for the next connection, which is why the page already
        // counts as changed.
        QVERIFY(r.state.isPendingSync(id));
        QCOMPARE(screen->view(), u"detail"_s);
    }

    // A refusal differs from being offline: nothing is queued or changed, the service's message is
    // shown and the button returns to its open state.
    void refusedCheckShowsItsMessage()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s);
        r.refresh();
        CheckinDetailScreen* screen = r.shown(id);
        r.inject(u"/checkin/check"_s, 1, PagesRig::refusal(409, u"这个目标已归档"_s));
        screen->checkCard()->button()->click();
        QTRY_COMPARE(r.window.barText(), u"这个目标已归档"_s);
        QTRY_VERIFY(!screen->checking());
        QCOMPARE(screen->checkCard()->buttonText(), u"现在打卡"_s);
        QVERIFY(!screen->changed());
        // The first load alone; a refused check-in does not fetch the detail again.
        QCOMPARE(r.requestCount(u"/checkin/detail"_s), 1);
    }

    // A note can be written once today is checked in. The page shows it on the note button after
    // saving and reports a change to its opener.
    void noteIsSavedAndShown()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s);
        r.checkOn(r.me, id, {dCheckinDetailScreen(3, 12)});
        r.refresh();
        CheckinDetailScreen* screen = r.shown(id);
        // Check-ins made with checkOn carry the time 21:00, unlike those made at the clock's
        // 20:00.
        QCOMPARE(screen->checkCard()->buttonText(), u"今日已打卡 21:00 · 点击撤销"_s);
        screen->checkCard()->noteButton()->click();
        settle();
        auto* dialog = r.overlay<TodayNoteDialog>();
        QVERIFY(dialog);
        // The spaces at both ends must be trimmed before saving, as the button text below shows.
        dialog->field()->setText(u"  五公里  "_s);
        dialog->saveButton()->click();
        QTRY_COMPARE(r.window.barText(), u"备注已更新"_s);
        QTRY_COMPARE(screen->checkCard()->noteButton()->text(), u"备注：五公里"_s);
        QVERIFY(screen->changed());
    }

    // The mend: a month's data never lands on another month's grid. While the next month loads the grid
    // shows its loading look under the new label; when that load fails, label, grid and taps go back to
    // the month still on screen.
    void failedMonthLoadKeepsTheShownMonth()
    {
        DetailRig& r = *m_rig;
        // The goal starts in February, so there is an earlier month to page back to, with the 20th
        // as its one check-in.
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(2, 1), u"晨跑"_s);
        r.checkOn(r.me, id, {dCheckinDetailScreen(2, 20), dCheckinDetailScreen(3, 10)});
        r.refresh();
        CheckinDetailScreen* screen = r.shown(id);
        screen->calendarCard()->previousButton()->click();
        // The month and its label change with the click, ahead of the data. The grid shows its
        // loading look meanwhile, so February's label never stands over March's days.
        QCOMPARE(screen->month(), u"2025-02"_s);
        QCOMPARE(screen->calendarCard()->monthLabel()->text(), u"2025年2月"_s);
        QVERIFY(screen->calendarCard()->grid()->isLoading());
        QVERIFY(!screen->calendarCard()->previousButton()->isEnabled());
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->calendarCard()->grid()->filled(), QSet<int>({20}));
        // Today is 12 March, which is not in this grid, so no day is marked as today.
        QVERIFY(!screen->calendarCard()->grid()->today());
        QVERIFY(screen->calendarCard()->nextButton()->isEnabled());

        // Injected after March and February have loaded, so it meets the request for going forward
        // again.
        r.inject(u"/checkin/detail"_s, 1, PagesRig::refusal(400, u"请求有误"_s));
        screen->calendarCard()->nextButton()->click();
        QCOMPARE(screen->calendarCard()->monthLabel()->text(), u"2025年3月"_s);
        QVERIFY(screen->calendarCard()->grid()->isLoading());
        QTRY_VERIFY(!screen->loading());
        // The month has to fall back along with the label; otherwise the next tap or page turn
        // would start from March while February is on screen.
        QCOMPARE(screen->month(), u"2025-02"_s);
        QCOMPARE(screen->calendarCard()->monthLabel()->text(), u"2025年2月"_s);
        QCOMPARE(screen->calendarCard()->grid()->firstDay(), dCheckinDetailScreen(2, 1));
        QCOMPARE(screen->calendarCard()->grid()->filled(), QSet<int>({20}));
        QCOMPARE(screen->view(), u"detail"_s);

        CheckinDetailMonthGrid* grid = screen->calendarCard()->grid();
        // The tap is resolved to 20 February, which proves that the cells belong to the restored
        // month.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(20).center().toPoint());
        settle();
        auto* record = r.overlay<CheckinDayRecordDialog>();
        QVERIFY(record);
        QCOMPARE(record->titleLabel()->text(), u"2 月 20 日"_s);
        QCOMPARE(record->lineLabel()->text(), u"我 于 21:00 打卡"_s);
        record->closeButton()->click();
        settle();
        // A day without a check-in opens nothing.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(21).center().toPoint());
        settle();
        QVERIFY(!r.overlay<CheckinDayRecordDialog>());
    }

    // With nothing loaded yet a failure takes over the whole page, unlike a failed change of
    // month. Sharing is hidden, as there is no detail to share.
    void firstLoadFailureOffersRetry()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s);
        // A single fault, so the retry gets the real answer.
        r.inject(u"/checkin/detail"_s, 1, PagesRig::refusal(403, u"你不在这个打卡圈里"_s));
        CheckinDetailScreen* screen = r.open(id);
        QTRY_COMPARE(screen->view(), u"error"_s);
        QCOMPARE(screen->errorLabel()->text(), u"你不在这个打卡圈里"_s);
        QVERIFY(!screen->shareButton()->isVisible());
        screen->retryButton()->click();
        QCOMPARE(screen->view(), u"loading"_s);
        QTRY_COMPARE(screen->view(), u"detail"_s);
    }

    // Make-ups online and offline; a second offline make-up of the same day replaces the first in the
    // queue and is still reported as kept on the machine.
    void makeupOnlineAndOffline()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s);
        // The 9th and 10th are done and the 11th is open. The sheet therefore offers yesterday and
        // shows the day before as done, and making up the 11th joins the days to a streak of 3.
        r.checkOn(r.me, id, {dCheckinDetailScreen(3, 9), dCheckinDetailScreen(3, 10)});
        r.refresh();
        CheckinDetailScreen* screen = r.shown(id);
        QVERIFY(DetailRig::chooseMenu(screen, u"补打卡（最近两天）"_s));
        auto* sheet = r.overlay<AppSheet>();
        QVERIFY(sheet);
        QCOMPARE(makeupRows(sheet), QStringList({u"3月11日 星期二|可以补打|on"_s, u"3月10日 星期一|已打过卡|off"_s}));
        makeUp(sheet, 0);
        QTRY_COMPARE(r.window.barText(), u"已补打 3月11日，连续 3 天"_s);
        QVERIFY(screen->changed());
        // Awaited, because the grid is filled by a reload that may finish after the message
        // appears.
        QTRY_COMPARE(screen->calendarCard()->grid()->filled(), QSet<int>({9, 10, 11}));

        const QString second = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"读书"_s);
        r.refresh();
        CheckinDetailScreen* offline = r.shown(second);
        // The second page must be loaded before the connection goes, or there would be no menu to
        // use.
        r.goOffline();
        for (int round = 0; round < 2; ++round) {
            // Both rounds end with the same text. An old bar left open would satisfy the
            // comparison before the second make-up had done anything.
            if (FeedbackBar* bar = r.window.bar())
                bar->close(FeedbackBar::CloseReason::dismissed);
            settle();
            QVERIFY(DetailRig::chooseMenu(offline, u"补打卡（最近两天）"_s));
            makeUp(r.overlay<AppSheet>(), 0);
            QTRY_COMPARE(r.window.barText(), u"没有网络，已先记在本机，联网后自动补上"_s);
            // Still 1 after the second round: the queue keeps one entry for this goal and day. The
            // row can be tapped again because a queued make-up does not show the day as done.
            QCOMPARE(r.state.pending().size(), 1);
        }
        QVERIFY(r.state.isPendingOn(second, dCheckinDetailScreen(3, 11)));
        QVERIFY(offline->changed());
    }

    // A goal due only on some weekdays offers the make-up only for its due days.
    void makeupRespectsDueDays()
    {
        // Today, 12 March 2025, is itself a Wednesday, so the two days the sheet lists are the
        // Tuesday and Monday before it.
        DetailRig& r = *m_rig;
        // Wednesday only: neither Tuesday nor Monday is due.
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"周三游泳"_s, {}, 0, QJsonArray{3});
        r.refresh();
        CheckinDetailScreen* screen = r.shown(id);
        QVERIFY(DetailRig::chooseMenu(screen, u"补打卡（最近两天）"_s));
        QCOMPARE(makeupRows(r.overlay<AppSheet>()),
                 QStringList({u"3月11日 星期二|这一天不用打卡|off"_s, u"3月10日 星期一|这一天不用打卡|off"_s}));
    }

    // A detail that lists no member for the signed-in user: nothing of the month is the user's, and both
    // make-up days are offered as not done.
    void detailWithoutOwnMember()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s);
        r.refresh();
        const QJsonObject goal{{u"id"_s, id}, {u"title"_s, u"晨跑"_s}, {u"role"_s, u"owner"_s}, {u"streak"_s, 4}};
        const QJsonObject stranger{{u"userId"_s, u"someone-else"_s}, {u"name"_s, u"路人"_s},
                                   {u"monthDays"_s, QJsonArray{u"2025-03-10"_s, u"2025-03-11"_s}}};
        // Replaces the service's own answer, which would list the owner. The stranger's days are
        // the two make-up days on purpose: taking them for the user's would turn both rows off.
        r.serve(u"/checkin/detail"_s, QJsonObject{{u"goal"_s, goal}, {u"month"_s, u"2025-03"_s},
                                                  {u"members"_s, QJsonArray{stranger}}});
        CheckinDetailScreen* screen = r.shown(id);
        // The streak comes from the goal and stays at 4. The cell for the total days is left out
        // and the month counts 0, since both depend on the own member.
        QCOMPARE(screen->headerCard()->cells(), QStringList({u"连续天数=4"_s, u"本月打卡=0"_s, u"今日=待打卡"_s}));
        QVERIFY(screen->calendarCard()->grid()->filled().isEmpty());
        QCOMPARE(screen->calendarCard()->heading()->text(), u"打卡月历"_s);
        QVERIFY(DetailRig::chooseMenu(screen, u"补打卡（最近两天）"_s));
        QCOMPARE(makeupRows(r.overlay<AppSheet>()),
                 QStringList({u"3月11日 星期二|可以补打|on"_s, u"3月10日 星期一|可以补打|on"_s}));
    }

    // On the 1st, yesterday belongs to the month before: it is never taken as done from this month's data.
    void firstOfMonthMakeupIsNeverDone()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s);
        // Moved before refresh() and the page's opening, so both work with 1 April as today and 31
        // March as yesterday.
        r.clock.set(FakeClock::at(2025, 4, 1, 20, 0));
        r.refresh();
        // An April detail that also carries the last of March for the user.
        const QJsonObject goal{{u"id"_s, id}, {u"title"_s, u"晨跑"_s}, {u"role"_s, u"owner"_s}};
        const QJsonObject mine{{u"userId"_s, r.me.userId}, {u"name"_s, u"小明"_s},
                               {u"monthDays"_s, QJsonArray{u"2025-03-31"_s}}};
        r.serve(u"/checkin/detail"_s, QJsonObject{{u"goal"_s, goal}, {u"month"_s, u"2025-04"_s},
                                                  {u"members"_s, QJsonArray{mine}}});
        CheckinDetailScreen* screen = r.shown(id);
        QCOMPARE(screen->month(), u"2025-04"_s);
        QVERIFY(DetailRig::chooseMenu(screen, u"补打卡（最近两天）"_s));
        const QStringList rows = makeupRows(r.overlay<AppSheet>());
        // The served 2025-03-31 would mark yesterday as done if the days were matched without
        // regard to the month.
        QCOMPARE(rows.value(0), u"3月31日 星期一|可以补打|on"_s);
    }

    // Opened before the day start on the 1st, the page is still on the month before, with its last day
    // as today.
    void beforeDayStartOnTheFirst()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s);
        // At 02:00 with a day start of 180 minutes, that is 03:00, the logical day is still 31
        // March.
        r.clock.set(FakeClock::at(2025, 4, 1, 2, 0));
        LogicalDay::setDayStartMinute(180);
        CheckinDetailScreen* screen = r.shown(id);
        QCOMPARE(screen->month(), u"2025-03"_s);
        QCOMPARE(screen->calendarCard()->monthLabel()->text(), u"2025年3月"_s);
        QCOMPARE(screen->calendarCard()->grid()->today(), 31);
        // April has not begun by the logical day, although the calendar date is already the 1st.
        QVERIFY(!screen->calendarCard()->nextButton()->isEnabled());
    }

    // Archiving from the page's menu closes it and hands true to whoever opened it, so the list
    // behind knows that it has to reload.
    void archiveClosesWithTrue()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s);
        r.refresh();
        // The plain widget is the navigator's bottom page; a depth of 1 afterwards means that just
        // this one is left.
        auto* navigator = new AppNavigator(new QWidget, r.window.window.get());
        navigator->resize(900, 760);
        navigator->show();
        auto result = std::make_shared<std::optional<bool>>();
        (void)openAndNote(navigator, id, r.deps(r.me), result);
        // Available at once, because openAndNote runs up to its first wait before returning.
        auto* screen = qobject_cast<CheckinDetailScreen*>(navigator->top());
        QVERIFY(screen);
        QTRY_COMPARE(screen->view(), u"detail"_s);
        QVERIFY(DetailRig::chooseMenu(screen, u"归档目标"_s));
        auto* confirm = r.overlay<DangerConfirmDialog>();
        QVERIFY(confirm);
        // The dialog has several labels; one of them must hold exactly the wording for a personal
        // goal, which does not speak of partners.
        bool named = false;
        for (QLabel* label : confirm->findChildren<QLabel*>())
            named |= label->text() == u"归档「晨跑」后它将从列表消失，打卡历史会保留。确定归档吗？"_s;
        QVERIFY(named);
        confirm->confirmButton()->click();
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, true);
        QCOMPARE(navigator->depth(), 1);
        QVERIFY(!r.state.goalById(id));
    }

    // Going back without having done anything answers false, so the opener can tell this from a
    // closed page that changed the goal.
    void backWithoutChangeAnswersFalse()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s);
        auto* navigator = new AppNavigator(new QWidget, r.window.window.get());
        navigator->show();
        auto result = std::make_shared<std::optional<bool>>();
        (void)openAndNote(navigator, id, r.deps(r.me), result);
        auto* screen = qobject_cast<CheckinDetailScreen*>(navigator->top());
        QTRY_COMPARE(screen->view(), u"detail"_s);
        screen->bar()->backButton()->click();
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, false);
    }

    // Starting a focus for the goal times it and brings the Today tab forward; on a focus already under
    // way for something else only the target moves.
    void focusStartSwitchesToToday()
    {
        DetailRig& r = *m_rig;
        const QString id = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"晨跑"_s);
        r.refresh();
        auto* navigator = new AppNavigator(new QWidget, r.window.window.get());
        navigator->show();
        auto result = std::make_shared<std::optional<bool>>();
        (void)openAndNote(navigator, id, r.deps(r.me), result);
        auto* screen = qobject_cast<CheckinDetailScreen*>(navigator->top());
        QTRY_COMPARE(screen->view(), u"detail"_s);
        QVERIFY(!screen->focusButton()->isTimed());
        QCOMPARE(screen->focusButton()->button()->text(), u"开始计时"_s);
        screen->focusButton()->button()->click();
        // Starting the timer closes the page by itself, which completes the opener's wait.
        QTRY_VERIFY(result->has_value());
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(HomeShell::tabRequest().value(), int(HomeShell::todayTab));
        QVERIFY(r.focus.running());
        QVERIFY(r.focus.target()->sameAs(FocusTarget(FocusTargetKind::checkin, id, u"晨跑"_s)));

        // Shown again while it runs: the button says so, and a tap only goes to Today.
        HomeShell::tabRequest().set(-1);
        // Placed straight in the window and not on the navigator, so here the tab request and the
        // timer are what is checked.
        CheckinDetailScreen* again = r.shown(id);
        QVERIFY(again->focusButton()->isTimed());
        QCOMPARE(again->focusButton()->button()->text(), u"正在为它计时 · 去今日页看看"_s);
        // Kept to show that later taps do not restart the running focus.
        const OptDateTime startedAt = r.focus.startedAt();
        again->focusButton()->button()->click();
        QCOMPARE(HomeShell::tabRequest().value(), int(HomeShell::todayTab));
        QCOMPARE(r.focus.startedAt(), startedAt);

        // Another goal's page moves the running focus to that goal without restarting it.
        const QString other = r.goalOn(r.me, dCheckinDetailScreen(3, 1), u"读书"_s);
        CheckinDetailScreen* otherPage = r.shown(other);
        QVERIFY(!otherPage->focusButton()->isTimed());
        // The focus runs for 晨跑, so this page offers to take it over: the target changes and the
        // start time, and with it the time already spent, is kept.
        otherPage->focusButton()->button()->click();
        QCOMPARE(r.focus.target()->id, other);
        QCOMPARE(r.focus.startedAt(), startedAt);
        QVERIFY(r.focus.running());
    }
};

// As a Q_OBJECT class in a source file, it needs its generated .moc included below.
PLINDO_TEST(TstCheckinDetailScreen)
#include "tst_checkin_detail_screen.moc"
