/*
 * Drives the detail page of a shared circle against the in-process service and compares what the
 * widgets show with what the service holds. init builds a new DetailRig; a test then sets up its
 * circle through service requests, refreshes the app state, opens the page with shown() and acts
 * by clicks. What is posted before shown() is part of the loaded detail; what is posted later is
 * unknown to the page until it asks again. Dialogs and sheets are looked up in the rig's window
 * after settle(), and answers of the service are awaited with the QTRY macros. Expected days and
 * times assume a clock at 12 March 2025, 20:00.
 */
#include "checkins/checkin_react_picker.h"
#include "checkins/detail/checkin_detail_calendar.h"
#include "checkins/detail/checkin_detail_check_card.h"
#include "checkins/detail/checkin_detail_header.h"
#include "checkins/detail/checkin_detail_invite.h"
#include "checkins/detail/checkin_detail_members.h"
#include "checkins/detail/checkin_detail_sheets.h"
#include "checkins/detail/checkin_detail_texts.h"
#include "detail_rig.h"
#include "kit/controls/busy_spinner.h"
#include "kit/controls/elided_label.h"
#include "kit/pages/clipboard_text.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/sheet_list_row.h"
#include "test_registry.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The year is fixed to the one the rig's circles start in, so a test names just month and day.
QDate d(int month, int day)
{
    return QDate(2025, month, day);
}

// Finds a tile by user id, or null when the page shows no tile for that member. Tests call it
// again after an update instead of keeping the pointer, so they do not depend on a tile surviving
// the change.
CheckinMemberTile* tileOf(CheckinDetailScreen* screen, const QString& userId)
{
    for (CheckinMemberTile* tile : screen->membersCard()->tiles()) {
        if (tile->member().userId == userId)
            return tile;
    }
    return nullptr;
}

// Collects label texts at any depth below the widget, since findChildren is recursive. The dialog
// tests use it to look for an exact message without needing an accessor for that label.
QStringList texts(QWidget* widget)
{
    QStringList out;
    for (QLabel* label : widget->findChildren<QLabel*>())
        out << label->text();
    return out;
}

} // namespace

// QTest calls init and cleanup around each test function, and around each data row too, so no
// circle, window or clipboard text carries over from one test to the next.
class TstCheckinDetailCircle : public QObject {
    Q_OBJECT
private:
    // Held by pointer so that init can build a new rig and cleanup can destroy it while the test
    // object itself lives on.
    std::unique_ptr<DetailRig> m_rig;
    // Stands in for the system clipboard: the functions installed in init read and write this
    // string.
    QString m_clipboard;

    // A circle of 小明 with 阿花 (checked in today with a note) and 老王 (not yet).
    QString circleOfThree()
    {
        DetailRig& r = *m_rig;
        // The list order is the joining order, which the tests rely on: tile 0 is 小明, tile 1 is 阿花
        // and tile 2 is 老王.
        const QString id = r.circle(r.me, {r.other, r.third});
        // Two days up to yesterday and none today, so the own streak is 2 while today is still
        // open.
        r.checkOn(r.me, id, {d(3, 10), d(3, 11)});
        r.checkOn(r.other, id, {d(3, 11)});
        // Posted directly because this check-in carries a note. It falls on the clock's current
        // day, which gives 阿花 the days 11 and 12 and the time 20:00.
        r.fixture.post(u"/checkin/check"_s, QJsonObject{{u"goalId"_s, id}, {u"note"_s, u"加油"_s}}, r.other.token);
        // The requests above went straight to the service, so the app's own state has to load them
        // before a page is opened.
        r.refresh();
        return id;
    }

private slots:
    void init()
    {
        m_rig = std::make_unique<DetailRig>();
        m_clipboard.clear();
        // Both functions capture this and work on m_clipboard, so a copy in the page can be read
        // back by the test and the desktop's clipboard is left alone.
        ClipboardText::install([this] { return m_clipboard; }, [this](const QString& text) { m_clipboard = text; });
    }
    void cleanup()
    {
        // The rig goes first, so its window and page are gone before the clipboard functions they
        // might use are taken away.
        m_rig.reset();
        // The installed functions hold this object's address and must not stay behind for tests
        // that run after it is destroyed.
        ClipboardText::install(nullptr, nullptr);
    }

    // The owner's view of a circle of three: every member in the service's order with the own tile marked,
    // the partners' actions by their state today, and the plain invite card at the end.
    void ownerSeesThePartners()
    {
        DetailRig& r = *m_rig;
        const QString id = circleOfThree();
        CheckinDetailScreen* screen = r.shown(id);
        QCOMPARE(screen->headerCard()->factsLabel()->text(), u"每天 · 3 人结伴"_s);
        // The own days 10 and 11 give both twos. The streak of the whole circle is 0 because 老王
        // has no check-in at all.
        QCOMPARE(screen->headerCard()->cells(),
                 QStringList({u"坚持天数=2"_s, u"连续天数=2"_s, u"全员连续=0"_s, u"今日=待打卡"_s}));
        QCOMPARE(screen->headerCard()->personalLine()->text(), u"本月个人打卡 2 天"_s);
        QCOMPARE(screen->membersCard()->heading()->text(), u"伙伴 · 3 人"_s);
        QCOMPARE(screen->membersCard()->tiles().size(), 3);

        CheckinMemberTile* mine = screen->membersCard()->tiles().at(0);
        QCOMPARE(mine->member().userId, r.me.userId);
        // The label may paint a shortened name, so the cast is there to read the full text, which
        // must carry the mark for the own tile.
        QCOMPARE(static_cast<ElidedLabel*>(mine->nameLabel())->fullText(), u"小明（我）"_s);
        // Parts a tile does not have are null pointers, so QVERIFY on the accessor tests whether
        // the part is there.
        QVERIFY(mine->ownerTag());
        QCOMPARE(mine->figuresLabel()->text(), u"连续 2 天 · 本月 2 次"_s);
        QCOMPARE(mine->todayLabel()->text(), u"今日未打卡"_s);
        QVERIFY(!mine->reactionRow());
        QCOMPARE(mine->strip()->marked(), QSet<int>({10, 11}));
        // The strip has a place for each day of March, not just for the 12 days gone by.
        QCOMPARE(mine->strip()->dayCount(), 31);

        CheckinMemberTile* hua = screen->membersCard()->tiles().at(1);
        QCOMPARE(hua->member().userId, r.other.userId);
        QVERIFY(!hua->ownerTag());
        QCOMPARE(hua->todayLabel()->text(), u"✓ 20:00"_s);
        QCOMPARE(hua->noteLabel()->text(), u"“加油”"_s);
        QCOMPARE(hua->reactButton()->text(), u"鼓励"_s);
        // A partner who has checked in today can be encouraged, one who has not can be nudged; the
        // two buttons exclude each other on 阿花's and 老王's tiles.
        QVERIFY(!hua->nudgeButton());
        QVERIFY(hua->menu());
        QCOMPARE(hua->menu()->objectName(), u"checkin-member-menu-"_s + r.other.userId);

        CheckinMemberTile* wang = screen->membersCard()->tiles().at(2);
        QCOMPARE(wang->todayLabel()->text(), u"今日未打卡"_s);
        QVERIFY(!wang->reactButton());
        QCOMPARE(wang->nudgeButton()->text(), u"催一下"_s);
        // The row exists even though nobody has reacted; its label is then empty.
        QVERIFY(wang->reactionRow());
        QCOMPARE(wang->reactionsLabel()->text(), QString());

        QVERIFY(screen->inviteCard());
        // With partners in the circle the card is plain; loneOwnerInvite covers the highlighted
        // form.
        QVERIFY(!screen->inviteCard()->isHighlighted());
        QCOMPARE(screen->inviteCard()->heading()->text(), u"邀请好友"_s);
        QCOMPARE(DetailRig::menuLabels(screen), QStringList({u"补打卡（最近两天）"_s, u"编辑目标"_s, u"归档目标"_s}));
    }

    // A member's view: no removal menus, "退出结伴" in place of the owner's entries.
    void memberSeesNoOwnerActions()
    {
        DetailRig& r = *m_rig;
        // 阿花 owns this circle and the signed-in user merely joined. No check-ins are needed, since
        // the menus here depend on the role.
        const QString id = r.circle(r.other, {r.me, r.third});
        r.refresh();
        CheckinDetailScreen* screen = r.shown(id);
        QCOMPARE(DetailRig::menuLabels(screen), QStringList({u"补打卡（最近两天）"_s, u"退出结伴"_s}));
        for (CheckinMemberTile* tile : screen->membersCard()->tiles())
            QVERIFY(!tile->menu());
        QVERIFY(tileOf(screen, r.other.userId)->ownerTag());
        QVERIFY(!tileOf(screen, r.me.userId)->ownerTag());
    }

    // Tapping a partner shows that partner's month with its records; "看我的" goes back.
    void partnersMonth()
    {
        DetailRig& r = *m_rig;
        const QString id = circleOfThree();
        CheckinDetailScreen* screen = r.shown(id);
        QCOMPARE(screen->calendarCard()->heading()->text(), u"打卡月历"_s);
        QVERIFY(!screen->calendarCard()->viewOwnLink());
        // An explicit point near the corner: without one, QTest would click the centre of the
        // tile.
        QTest::mouseClick(tileOf(screen, r.other.userId), Qt::LeftButton, {}, QPoint(4, 4));
        settle();
        QCOMPARE(screen->viewedMember(), r.other.userId);
        QCOMPARE(screen->calendarCard()->heading()->text(), u"阿花 的记录"_s);
        // 阿花's days: the 11th from checkOn and the 12th from the check-in with the note. The own
        // days 10 and 11 must be gone from the grid.
        QCOMPARE(screen->calendarCard()->grid()->filled(), QSet<int>({11, 12}));

        CheckinDetailMonthGrid* grid = screen->calendarCard()->grid();
        // The days are areas of one grid widget rather than widgets of their own, so the click is
        // aimed at the centre of the cell's rectangle.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(12).center().toPoint());
        settle();
        auto* record = r.overlay<CheckinDayRecordDialog>();
        QVERIFY(record);
        QCOMPARE(record->titleLabel()->text(), u"3 月 12 日"_s);
        QCOMPARE(record->lineLabel()->text(), u"阿花 于 20:00 打卡"_s);
        QCOMPARE(record->noteLabel()->text(), u"“加油”"_s);
        record->closeButton()->click();
        settle();

        screen->calendarCard()->viewOwnLink()->click();
        settle();
        QCOMPARE(screen->calendarCard()->heading()->text(), u"打卡月历"_s);
        // The own days are back, so the link switches the data of the grid and not just the
        // heading.
        QCOMPARE(screen->calendarCard()->grid()->filled(), QSet<int>({10, 11}));
    }

    // 老王's reaction is on the service before the page loads, then the user adds one through the
    // picker. The tile ends with the user's emoji on the button and the counts of both reactions
    // beside it.
    void reactShowsOnTheTile()
    {
        DetailRig& r = *m_rig;
        const QString id = circleOfThree();
        r.fixture.post(u"/checkin/react"_s,
                       QJsonObject{{u"goalId"_s, id}, {u"toUserId"_s, r.other.userId}, {u"emoji"_s, u"👍"_s}},
                       r.third.token);
        CheckinDetailScreen* screen = r.shown(id);
        QCOMPARE(tileOf(screen, r.other.userId)->reactionsLabel()->text(), u"👍1"_s);
        tileOf(screen, r.other.userId)->reactButton()->click();
        settle();
        auto* sheet = r.overlay<AppSheet>();
        QVERIFY(sheet);
        // The sheet is a general container, so the picker is searched for inside it by type.
        auto* picker = sheet->findChild<CheckinReactPicker*>();
        QVERIFY(picker);
        QCOMPARE(picker->titleText(), u"给 阿花 一个鼓励"_s);
        picker->tiles().at(1)->click(); // ❤️
        QTRY_COMPARE(r.requestCount(u"/checkin/react"_s), 2); // 老王's and mine
        // The tile is looked up on each try and tested for null first, so the wait holds even if
        // the tiles are rebuilt when the answer arrives.
        QTRY_VERIFY(tileOf(screen, r.other.userId) && tileOf(screen, r.other.userId)->reactButton()->text() == u"❤️"_s);
        // Equal counts keep the reaction sheet's order, though the heart's code sorts first.
        QCOMPARE(tileOf(screen, r.other.userId)->reactionsLabel()->text(), u"👍1 ❤️1"_s);
        // A reaction that succeeds is silent: the tile itself is the feedback.
        QVERIFY(!r.window.bar());
    }

    // The page is loaded while 阿花 still counts as checked in, so it goes on offering the react
    // button after she has undone her check-in. The refusal then has to reach the user as a
    // message.
    void reactRefusalShowsItsMessage()
    {
        DetailRig& r = *m_rig;
        const QString id = circleOfThree();
        CheckinDetailScreen* screen = r.shown(id);
        // 阿花 takes her check-in back meanwhile: the service refuses the reaction.
        r.post(u"/checkin/uncheck"_s, id, r.other);
        tileOf(screen, r.other.userId)->reactButton()->click();
        settle();
        r.overlay<AppSheet>()->findChild<CheckinReactPicker*>()->tiles().at(0)->click();
        QTRY_COMPARE(r.window.barText(), u"TA 今天还没打卡"_s);
    }

    // The once-a-day limit shows up as the second nudge's message, while the button stays
    // available for it to be tapped.
    void nudgeOncePerDay()
    {
        DetailRig& r = *m_rig;
        const QString id = circleOfThree();
        CheckinDetailScreen* screen = r.shown(id);
        tileOf(screen, r.third.userId)->nudgeButton()->click();
        QTRY_COMPARE(r.window.barText(), u"已催 老王 打卡"_s);
        // The first bar is closed so that the text read next belongs to the second nudge.
        r.window.bar()->close(FeedbackBar::CloseReason::dismissed);
        settle();
        tileOf(screen, r.third.userId)->nudgeButton()->click();
        QTRY_COMPARE(r.window.barText(), u"今天已经催过 TA 了，明天再催吧"_s);
        // The one request is the page's first load: neither nudge, accepted or refused, reloads
        // the detail.
        QCOMPARE(r.requestCount(u"/checkin/detail"_s), 1);
    }

    // Removing the partner whose month is shown: the confirmation warns about the code, the calendar goes
    // back to the own month, and the circle has a new invite code.
    void kickReplacesTheCode()
    {
        DetailRig& r = *m_rig;
        const QString id = circleOfThree();
        // Read from the service's list before the removal, to compare with the code that replaces
        // it.
        const QString oldCode = r.inviteCode(id, r.me);
        CheckinDetailScreen* screen = r.shown(id);
        QCOMPARE(screen->inviteCard()->codeLabel()->text(), oldCode);
        // 老王's month is put on screen first, so that removing him leaves the calendar without its
        // member and forces the switch back.
        QTest::mouseClick(tileOf(screen, r.third.userId), Qt::LeftButton, {}, QPoint(4, 4));
        settle();
        QCOMPARE(screen->calendarCard()->heading()->text(), u"老王 的记录"_s);
        ItemActionsPopup* popup = tileOf(screen, r.third.userId)->menu()->openPopup();
        QCOMPARE(popup->count(), 1);
        QCOMPARE(popup->labelAt(0), u"移出圈子"_s);
        popup->choose(0);
        settle();
        auto* confirm = r.overlay<DangerConfirmDialog>();
        QVERIFY(confirm);
        QVERIFY(texts(confirm).contains(u"把「老王」移出「一起早睡」后，TA 就看不到这个圈了，TA 的打卡历史会保留。\n\n"
                                        u"邀请码会换成新的：之前发出去、还没人用的邀请会失效，需要重新发。确定移出吗？"_s));
        QCOMPARE(confirm->confirmButton()->text(), u"移出"_s);
        confirm->confirmButton()->click();
        QTRY_COMPARE(r.window.barText(), u"已移出 老王，邀请码已更换"_s);
        QCOMPARE(screen->membersCard()->tiles().size(), 2);
        QCOMPARE(screen->viewedMember(), r.me.userId);
        QCOMPARE(screen->calendarCard()->heading()->text(), u"打卡月历"_s);
        // Read from the service again rather than from the page, so the last check proves that the
        // card shows the code now in force.
        const QString newCode = r.inviteCode(id, r.me);
        QVERIFY(newCode != oldCode);
        QCOMPARE(screen->inviteCard()->codeLabel()->text(), newCode);
    }

    // With the kick refused, the service's words appear in the bar and the three tiles remain: the
    // page must not drop a member before the service has agreed.
    void kickRefusalKeepsTheCards()
    {
        DetailRig& r = *m_rig;
        const QString id = circleOfThree();
        CheckinDetailScreen* screen = r.shown(id);
        // One injected fault answers the next kick request with 403, although the signed-in user
        // really is the owner here.
        r.inject(u"/checkin/kick"_s, 1, PagesRig::refusal(403, u"只有发起人可以移出成员"_s));
        tileOf(screen, r.third.userId)->menu()->openPopup()->choose(0);
        settle();
        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        QTRY_COMPARE(r.window.barText(), u"只有发起人可以移出成员"_s);
        QCOMPARE(screen->membersCard()->tiles().size(), 3);
    }

    // The user is a joiner in 阿花's circle. A confirmed leave emits backRequested once, marks the
    // page as changed for its opener and takes the goal out of the app state.
    void leaveClosesThePage()
    {
        DetailRig& r = *m_rig;
        const QString id = r.circle(r.other, {r.me});
        r.refresh();
        CheckinDetailScreen* screen = r.shown(id);
        // The spy is attached before the action, so a signal sent at any point during it is
        // counted.
        QSignalSpy back(screen, &CheckinDetailScreen::backRequested);
        QVERIFY(DetailRig::chooseMenu(screen, u"退出结伴"_s));
        auto* confirm = r.overlay<DangerConfirmDialog>();
        QVERIFY(texts(confirm).contains(u"退出「一起早睡」后，你和伙伴们将看不到彼此的打卡记录。确定退出吗？"_s));
        confirm->confirmButton()->click();
        QTRY_COMPARE(back.size(), 1);
        QVERIFY(screen->changed());
        QVERIFY(!r.state.goalById(id));
    }

    // While the service takes its time over a leave, the page shows it is waiting and takes no second
    // action; a failure gives the page back, the reply of a later try closes it.
    void slowLeaveShowsItIsWaiting()
    {
        DetailRig& r = *m_rig;
        const QString id = r.circle(r.other, {r.me});
        r.refresh();
        CheckinDetailScreen* screen = r.shown(id);
        QSignalSpy back(screen, &CheckinDetailScreen::backRequested);
        QVERIFY(!screen->busySpinner()->isVisible());

        // Three faults cover the whole first leave: a 503 is tried again, and the request count
        // below shows three attempts for one confirmation. With fewer faults a later attempt would
        // get through and close the page.
        r.inject(u"/checkin/leave"_s, 3, PagesRig::refusal(503, u"服务暂时不可用"_s));
        QVERIFY(DetailRig::chooseMenu(screen, u"退出结伴"_s));
        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        settle();
        // settle() has run and the leave is still open, because the attempts are not used up yet.
        // This is the waiting state being tested.
        QVERIFY(screen->closing());
        QVERIFY(screen->busySpinner()->isVisible());
        QVERIFY(!screen->body()->isEnabled());
        QVERIFY(!screen->menu()->isVisible());
        (void)screen->_leave();
        settle();
        // The direct call above stands for a second leave during the wait; it must return without
        // opening another confirmation.
        QVERIFY(!r.overlay<DangerConfirmDialog>());
        // Longer than the default five seconds of QTRY_VERIFY, to leave room for the repeated
        // attempts.
        QTRY_VERIFY_WITH_TIMEOUT(r.window.barText().startsWith(u"退出失败"_s), 10000);
        QVERIFY(!screen->closing());
        QVERIFY(!screen->busySpinner()->isVisible());
        QVERIFY(screen->body()->isEnabled());
        QVERIFY(screen->menu()->isVisible());
        QCOMPARE(r.fixture.service().requests(u"/checkin/leave"_s).size(), 3);

        // This time the request succeeds but is held for 600 ms, long enough to see that the page
        // is closing and has not yet sent backRequested.
        r.inject(u"/checkin/leave"_s, 1, InjectedFault::delayed(std::chrono::milliseconds(600)));
        QVERIFY(DetailRig::chooseMenu(screen, u"退出结伴"_s));
        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        settle();
        QVERIFY(screen->closing());
        QCOMPARE(back.size(), 0);
        QTRY_COMPARE(back.size(), 1);
        QVERIFY(!r.state.goalById(id));
        // Three failed attempts plus the single delayed one make 4.
        QCOMPARE(r.fixture.service().requests(u"/checkin/leave"_s).size(), 4);
    }

    // For a circle the confirmation says that the goal disappears for the partners too. A refused
    // archive keeps the page open and unchanged, so the opener is not told to reload.
    void ownerCannotLeaveButArchivesForAll()
    {
        DetailRig& r = *m_rig;
        const QString id = circleOfThree();
        CheckinDetailScreen* screen = r.shown(id);
        QSignalSpy back(screen, &CheckinDetailScreen::backRequested);
        QVERIFY(DetailRig::chooseMenu(screen, u"归档目标"_s));
        auto* confirm = r.overlay<DangerConfirmDialog>();
        QVERIFY(texts(confirm).contains(u"归档「一起早睡」后，全部伙伴都将不再看到它；打卡历史会保留。确定归档吗？"_s));
        // Injected after the dialog is open and before it is confirmed, so the fault meets the
        // archive request itself.
        r.inject(u"/checkin/archive"_s, 1, PagesRig::refusal(403, u"只有发起人可以归档"_s));
        confirm->confirmButton()->click();
        // An error bar with the short text of the failure.
        QTRY_VERIFY(r.window.barText().startsWith(u"归档失败，"_s));
        QCOMPARE(back.size(), 0);
        QVERIFY(!screen->changed());
    }

    // The invite message on the clipboard: the circle's opening with its size, the link and the code.
    void inviteTextOnTheClipboard()
    {
        DetailRig& r = *m_rig;
        const QString id = circleOfThree();
        const QString code = r.inviteCode(id, r.me);
        CheckinDetailScreen* screen = r.shown(id);
        screen->inviteCard()->copyButton()->click();
        // Compared without waiting: the text must be on the clipboard when the click returns. The
        // code appears twice, in the link and in the hint for typing it by hand, and the 3 counts
        // the owner as well.
        QCOMPARE(m_clipboard, u"「一起早睡」已经有 3 个人每天在「Plindo」打卡了，来凑一个？已装 App 的话，点这个链接直接加入：\n"
                              u"tavrel://checkin?code="_s + code +
                                  u"\n（链接打不开就手动来：打开 App 打卡页，点「加入结伴打卡」输入邀请码 "_s + code + u"）"_s);
        QTRY_COMPARE(r.window.barText(), u"邀请语已复制，发给好友吧"_s);
    }

    // A circle of one: the highlighted invite card near the top, and the lone owner's wording.
    void loneOwnerInvite()
    {
        DetailRig& r = *m_rig;
        // An empty joiner list leaves the owner as the sole member.
        const QString id = r.circle(r.me, {});
        r.refresh();
        CheckinDetailScreen* screen = r.shown(id);
        QVERIFY(screen->inviteCard()->isHighlighted());
        QCOMPARE(screen->inviteCard()->heading()->text(), u"现在只有你一个人，把邀请码发给好友"_s);
        // Above the check button.
        QVERIFY(screen->inviteCard()->mapTo(screen, QPoint()).y() < screen->checkCard()->mapTo(screen, QPoint()).y());
        screen->inviteCard()->copyButton()->click();
        QVERIFY(m_clipboard.startsWith(u"我在「Plindo」每天打卡「一起早睡」，缺个一起的人——来吗？已装 App 的话"_s));
        // Once in the link and once for typing by hand, as in the message for a larger circle.
        QCOMPARE(m_clipboard.count(r.inviteCode(id, r.me)), 2);
    }

    // Each row is flattened to title and subtitle joined by a bar, so one comparison checks the
    // wording, the number and the order of the choices. The sheet is dismissed without choosing.
    void shareChooserOffersBothPosters()
    {
        DetailRig& r = *m_rig;
        const QString id = circleOfThree();
        CheckinDetailScreen* screen = r.shown(id);
        screen->shareButton()->click();
        settle();
        auto* sheet = r.overlay<AppSheet>();
        QVERIFY(sheet);
        QStringList rows;
        for (SheetListRow* row : sheet->content()->findChildren<SheetListRow*>())
            rows << row->title() + u"|"_s + row->subtitle();
        QCOMPARE(rows, QStringList({u"我的成绩海报|我这个月的打卡月历与连续天数"_s, u"伙伴对比海报|全员热力条、连续天数排名与邀请码"_s}));
        sheet->dismiss();
    }

    // A day is read from two digits at the end of a full date: "2025-03-31" marks 31. A single
    // digit, letters or an empty string mark nothing and must not end up as day 0.
    void heatStripReadsDayNumbers_data()
    {
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<QSet<int>>("marked");
        QTest::addRow("days") << QStringList{u"2025-03-01"_s, u"2025-03-31"_s} << QSet<int>{1, 31};
        QTest::addRow("short or no number") << QStringList{u"2025-03-1"_s, u"2025-03-xx"_s, u""_s} << QSet<int>{};
    }
    // Builds the strip on its own, without a page or a service, since just the reading of the
    // dates is tested.
    void heatStripReadsDayNumbers()
    {
        QFETCH(QStringList, days);
        QFETCH(QSet<int>, marked);
        MonthHeatStrip strip(days, 31, Qt::red);
        QCOMPARE(strip.marked(), marked);
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
PLINDO_TEST(TstCheckinDetailCircle)
#include "tst_checkin_detail_circle.moc"
