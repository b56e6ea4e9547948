/*
 * Drives the shared-list screens, dialogs and sheets of two users against one test service that
 * records requests and can be told to fail. Each test builds its own rig and usually prepares data
 * through the users' states, then works the widgets and checks texts, counts and requests. What
 * one user changes reaches the other through a pull, which is why refreshes stand between the
 * steps. Screen actions are coroutines: a test starts one, answers the dialog it opens, and then
 * either awaits it or waits for its effect on the page. The clipboard and two static values
 * outlive a rig and are reset before each test.
 */
#include "shared_ui_rig.h"

#include "accessible_names.h"

#include "app/app_pages.h"
#include "app/app_router.h"

#include "kit/controls/done_check.h"
#include "kit/controls/empty_state.h"
#include "kit/controls/length_limit.h"
#include "kit/pages/clipboard_text.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/form_dialog.h"
#include "kit/sheets/item_actions_menu.h"
#include "shared/shared_list_card.h"
#include "shared/shared_list_dialogs.h"
#include "shared/shared_list_entry_card.h"
#include "shared/shared_list_screen.h"
#include "shared/shared_lists_screen.h"
#include "shared/shared_members_sheet.h"
#include "shared/shared_task_detail.h"
#include "shared/shared_task_editor.h"
#include "shared/shared_task_tile.h"
#include "shared/shared_today_strip.h"
#include "test_registry.h"
#include "today/today_screen.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

class TstSharedScreens : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function. A join code left pending by one test would
    // start the join flow in the next overview that opens, and a false clipboard flag would let an
    // overview act on leftover text. Tests about the clipboard check set the flag to false
    // themselves.
    void init()
    {
        SharedListsScreen::pendingJoinCode().set(std::nullopt);
        SharedListsScreen::clipboardChecked() = true;
        QGuiApplication::clipboard()->clear();
    }

    // Follows one invite from the new list to the second user's page. The steps build on each
    // other: the task added in the middle is the single row the guest sees at the end.
    void createCopyInviteAndJoinByTypedCode()
    {
        SharedUiRig rig;
        SharedListsScreen* overview = rig.me.openOverview();
        // While the intro shows progress, having no cards says nothing about the user's lists, so
        // the empty check has to wait for this.
        QTRY_VERIFY(overview->intro() && !overview->introShowsProgress());
        QVERIFY(overview->cards().isEmpty());

        overview->createButton()->click();
        FormDialog* ask = rig.me.overlay<FormDialog>();
        QVERIFY(ask);
        auto* field = ask->findChild<QLineEdit*>(QStringLiteral("sharedTextField"));
        QCOMPARE(field->text(), QStringLiteral("家里"));
        // The suggested name comes selected, so typing replaces it at once.
        QCOMPARE(field->selectedText(), QStringLiteral("家里"));
        QCOMPARE(field->maxLength(), 30);
        // Past the limit the dialog says it under the field, the buttons below, not in the window's bar.
        field->setText(QString(30, u'家'));
        // setText fills the field to exactly 30 characters, which is allowed. The typed x would be
        // the 31st, and that refused key is what brings up the limit line.
        QTest::keyClicks(field, QStringLiteral("x"));
        QLabel* limit = lengthLimitLine(field);
        QVERIFY(limit);
        QCOMPARE(limit->text(), QStringLiteral("最多 30 个字"));
        // One turn of the event loop lets the new line be laid out; the position checks below need
        // its final geometry.
        QTest::qWait(0);
        QVERIFY(limit->isVisible());
        const QRect panelRect = ask->panel()->rect();
        // The line, the field and the buttons are all mapped into the panel's coordinates, as
        // positions relative to different parents could not be compared.
        const QRect limitRect(limit->mapTo(ask->panel(), QPoint(0, 0)), limit->size());
        QVERIFY(panelRect.contains(limitRect));
        // The mapped point is the first pixel row below the field, and taking one off gives its
        // last row. With a field at y 40 and 30 high, that is 69, so a line starting at 70,
        // directly under the field, passes.
        QVERIFY(limitRect.top() > field->mapTo(ask->panel(), QPoint(0, field->height())).y() - 1);
        QVERIFY(ask->buttons().first()->mapTo(ask->panel(), QPoint(0, 0)).y() > limitRect.bottom());
        QVERIFY(rig.me.barText().isEmpty());
        field->setText(QStringLiteral("家里"));
        // Shortening the text is enough to hide the line again; no key press is needed.
        QVERIFY(!limit->isVisible());
        QVERIFY(SharedUiRig::click(ask, QStringLiteral("新建")));
        QTRY_VERIFY(rig.me.listPage());
        SharedListScreen* page = rig.me.listPage();
        const SharedList list = rig.me.state.lists().first();
        QCOMPARE(page->bar()->title(), QStringLiteral("家里"));
        QCOMPARE(page->emptyState()->content().title, QStringLiteral("清单还是空的"));

        // Quick add reads the date; a second Enter while the first add runs adds nothing.
        page->quickAddField()->setText(QStringLiteral("周六前交物业费"));
        // A coroutine of this kind runs at the call until it first has to wait, so the adding flag
        // is already set on the next line and the second call meets it.
        QCoro::Task<void> first = page->_quickAdd();
        QVERIFY(page->isAdding());
        QVERIFY(!page->addButton()->isEnabled());
        QCoro::Task<void> second = page->_quickAdd();
        waitOutcome(std::move(first));
        waitOutcome(std::move(second));
        QTRY_COMPARE(page->rows().size(), 1);
        const SharedTask added = page->rows().first()->task();
        QCOMPARE(added.title, QStringLiteral("交物业费"));
        // The rig's day is Monday 2025-03-10, so "before Saturday" becomes 2025-03-15, and the
        // date words are cut from the title.
        QCOMPARE(added.dueDay, QStringLiteral("2025-03-15"));
        QVERIFY(page->quickAddField()->text().isEmpty());
        // One row alone would not prove that the second Enter was stopped before the service, so
        // the requests are counted. The blank text below must leave the count at 1 as well.
        QCOMPARE(rig.fixture.service().requests(QStringLiteral("/shared/task/create")).size(), 1);
        page->quickAddField()->setText(QStringLiteral("   "));
        waitOutcome(page->_quickAdd());
        QCOMPARE(rig.fixture.service().requests(QStringLiteral("/shared/task/create")).size(), 1);

        // The members sheet hands out the invite message.
        page->membersButton()->click();
        auto* members = rig.me.window()->findChild<SharedMembersSheet*>();
        QVERIFY(members);
        QCOMPARE(members->heading()->text(), QStringLiteral("成员 1/20"));
        QCOMPARE(members->codeLabel()->text(), list.inviteCode);
        // The user's own entry offers no menu, not even to the owner.
        QVERIFY(!members->menuOf(rig.me.account.userId));
        members->copyMessageButton()->click();
        const QString message = ClipboardText::read();
        QVERIFY(message.startsWith(QStringLiteral("我在「Plindo」建了共享清单「家里」，一起记待办吧。")));
        QVERIFY(message.contains(QStringLiteral("tavrel://shared?code=") + list.inviteCode));
        QCOMPARE(rig.me.barText(), QStringLiteral("邀请语已复制，发给家人即可"));
        // Reads the copied message back into its code, so the wording of the invite and the parser
        // have to change together.
        QCOMPARE(inviteCodeFromInviteText(message, InviteKind::shared), list.inviteCode);

        // The second user types the code in lower case; the dialog capitalises it.
        SharedListsScreen* theirs = rig.guest.openOverview();
        QTRY_VERIFY(theirs->intro() && !theirs->introShowsProgress());
        theirs->joinButton()->click();
        FormDialog* code = rig.guest.overlay<FormDialog>();
        auto* codeField = code->findChild<QLineEdit*>(QStringLiteral("sharedTextField"));
        QCOMPARE(codeField->maxLength(), kInviteCodeFieldLength);
        QTest::keyClicks(codeField, QStringLiteral("  "));
        QVERIFY(SharedUiRig::click(code, QStringLiteral("下一步")));
        QVERIFY(!code->isFinished()); // blank: stays open
        codeField->clear();
        QTest::keyClicks(codeField, list.inviteCode.toLower());
        QCOMPARE(codeField->text(), list.inviteCode);
        QVERIFY(SharedUiRig::click(code, QStringLiteral("下一步")));
        QTRY_VERIFY(rig.guest.overlay<ChoiceDialog>());
        ChoiceDialog* confirm = rig.guest.overlay<ChoiceDialog>();
        QCOMPARE(confirm->findChildren<QLabel*>().first()->text(), QStringLiteral("加入「家里」？"));
        // The question counts the members before the join, so it says 1 although the guest would
        // be the second.
        QVERIFY(SharedUiRig::labelsOf(confirm).contains(
            QStringLiteral("由 成员 创建，现在 1 人。\n加入后，你能看到和添加清单里的事项，也能勾选别人加的。")));
        confirm->button(QStringLiteral("加入"))->click();
        QTRY_VERIFY(rig.guest.listPage());
        QCOMPARE(rig.guest.barText(), QStringLiteral("已加入「家里」"));
        // The guest's state has never held this list, so the row shows that the page fetches the
        // tasks after a join.
        QTRY_COMPARE(rig.guest.listPage()->rows().size(), 1);
    }

    // The code typed as the members sheet shows it, letter-spaced or in groups, joins; so do a paste of it
    // in groups and a code typed with uneven gaps; the hint describes the codes issued.
    void codeTypedAsShownJoins()
    {
        SharedUiRig rig;
        const SharedList list = rig.me.createList(QStringLiteral("家里"));
        // Cuts the code into lower-case groups with one space between them. A code ABCDEFGHIJKL
        // with group 4 becomes "abcd efgh ijkl", and with group 1 each letter stands alone.
        const auto spaced = [&list](int group) {
            QString out;
            for (qsizetype i = 0; i < list.inviteCode.size(); i += group)
                out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + list.inviteCode.mid(i, group).toLower();
            return out;
        };
        SharedListsScreen* overview = rig.guest.openOverview();
        QTRY_VERIFY(overview->intro() && !overview->introShowsProgress());

        (void)overview->_joinFlow();
        // The dialog is up by the time _joinFlow returns, so it can be looked up without waiting.
        // The flow then goes on from the dialog's buttons, and its end is seen by the list page
        // opening.
        FormDialog* ask = rig.guest.overlay<FormDialog>();
        auto* field = ask->findChild<QLineEdit*>(QStringLiteral("sharedTextField"));
        QCOMPARE(list.inviteCode.size(), 12);
        QCOMPARE(field->placeholderText(), QStringLiteral("12 位邀请码"));
        auto* paste = field->findChild<QAction*>(QStringLiteral("pasteCode"));
        ClipboardText::write(spaced(4));
        paste->trigger();
        // A paste is cleaned before it reaches the field: three lower-case groups go in, and 12
        // capitals without gaps come out.
        QCOMPARE(field->text(), list.inviteCode);
        // Uneven groups, the second as long as an older code: the whole code, not that group.
        const QString uneven = list.inviteCode.left(4) + QStringLiteral(" ") + list.inviteCode.mid(4);
        ClipboardText::write(uneven);
        field->clear();
        paste->trigger();
        QCOMPARE(field->text(), list.inviteCode);
        field->clear();
        QTest::keyClicks(field, uneven.toLower());
        // Typing is treated differently from pasting: letters are capitalised but the gap stays,
        // giving 13 characters here. The field therefore has to hold more than the bare code, and
        // the gap has to go later.
        QCOMPARE(field->text(), uneven);
        QVERIFY(SharedUiRig::click(ask, QStringLiteral("下一步")));
        QTRY_VERIFY(rig.guest.overlay<ChoiceDialog>());
        rig.guest.overlay<ChoiceDialog>()->button(QStringLiteral("加入"))->click();
        QTRY_VERIFY(rig.guest.listPage());
        QCOMPARE(rig.guest.listPage()->listId(), list.id);
        const QList<RecordedRequest> joins = rig.fixture.service().requests(QStringLiteral("/shared/join"));
        QCOMPARE(joins.size(), 1);
        // The body of the one join request shows that the typed gap was taken out before the code
        // was sent.
        QCOMPARE(QJsonDocument::fromJson(joins.first().body).object().value(u"inviteCode").toString(), list.inviteCode);
    }

    // Goes through the ways into the join flow without typing: a link's pending code, an invite on
    // the clipboard, and a direct call with a code. The guest's lists carry over from one part to
    // the next, from none to one to two.
    void joinFromALinkAndFromTheClipboard()
    {
        SharedUiRig rig;
        const SharedList home = rig.me.createList(QStringLiteral("家里"));
        const SharedList weekend = rig.me.createList(QStringLiteral("周末采购"));

        // A link's code: the join flow starts with it, and the clipboard is not read in this run.
        SharedListsScreen::clipboardChecked() = false;
        SharedListsScreen::pendingJoinCode().set(home.inviteCode);
        // The clipboard holds the invite of the other list on purpose. Ending up in the first
        // list, with only one list joined, shows that the link's code won.
        ClipboardText::write(sharedInviteMessage(weekend));
        rig.guest.openOverview();
        QTRY_VERIFY(rig.guest.overlay<ChoiceDialog>());
        QVERIFY(SharedListsScreen::clipboardChecked());
        // The code is cleared when the overview takes it; left in place, the next overview would
        // ask about it again.
        QVERIFY(!SharedListsScreen::pendingJoinCode().value());
        rig.guest.overlay<ChoiceDialog>()->button(QStringLiteral("加入"))->click();
        QTRY_VERIFY(rig.guest.listPage());
        QCOMPARE(rig.guest.listPage()->listId(), home.id);
        QCOMPARE(rig.guest.state.lists().size(), 1);

        // The clipboard check: the message of a list already joined starts nothing, another one does.
        rig.guest.popToFirst();
        SharedListsScreen::clipboardChecked() = false;
        ClipboardText::write(sharedInviteMessage(home));
        SharedListsScreen* overview = rig.guest.openOverview();
        // That no question comes means something only after the check has run, so the test waits
        // for the flag, then for the loaded card, and then lets pending work finish.
        QTRY_VERIFY(SharedListsScreen::clipboardChecked());
        QTRY_COMPARE(overview->cards().size(), 1);
        SharedUiRig::settle();
        QVERIFY(!rig.guest.overlay<ChoiceDialog>());

        rig.guest.popToFirst();
        SharedListsScreen::clipboardChecked() = false;
        // Words in front of the invite must not hide it, as when a whole chat message is copied.
        // The guest is not in this list yet, so the question does come.
        QGuiApplication::clipboard()->setText(QStringLiteral("快来：") + sharedInviteMessage(weekend));
        rig.guest.openOverview();
        QTRY_VERIFY(rig.guest.overlay<ChoiceDialog>());
        rig.guest.overlay<ChoiceDialog>()->button(QStringLiteral("加入"))->click();
        QTRY_COMPARE(rig.guest.state.lists().size(), 2);

        // An invite of a list the user is in opens it without asking.
        rig.guest.popToFirst();
        (void)rig.guest.openOverview()->_joinFlow(home.inviteCode);
        QTRY_VERIFY(rig.guest.listPage());
        QVERIFY(!rig.guest.overlay<ChoiceDialog>());
    }

    // Covers two separate limits, 20 members in a list and 5 lists for a user, and then the paste
    // button of the code dialog.
    void fullListsAndTheListLimit()
    {
        SharedUiRig rig;
        const SharedList list = rig.me.createList(QStringLiteral("家里"));
        SharedInvite full;
        full.title = QStringLiteral("家里");
        full.memberCount = 20;
        full.maxMembers = 20;
        SharedListsScreen* overview = rig.me.openOverview();
        // The invite is filled in by hand with 20 of 20 members, so the dialog can be tested
        // without twenty accounts.
        QCoro::Task<bool> asked = confirmSharedJoin(overview, full);
        ChoiceDialog* dialog = rig.me.overlay<ChoiceDialog>();
        // A full list leaves only the cancel button, and pressing it makes the awaited answer
        // false.
        QCOMPARE(dialog->buttons().size(), 1);
        QVERIFY(SharedUiRig::labelsOf(dialog).contains(QStringLiteral("这张清单人数已满（20 人）。")));
        dialog->button(QStringLiteral("取消"))->click();
        QCOMPARE(waitOutcome(std::move(asked)).value, false);

        // Four more lists and the one created at the start make five, the limit. The overview is
        // already open and has to show the new cards by itself.
        for (int i = 0; i < 4; ++i)
            rig.me.createList(QStringLiteral("清单") + QString::number(i));
        QTRY_COMPARE(overview->cards().size(), 5);
        // At the limit the button still takes the click, but answers in the bar instead of opening
        // the name dialog. Joining stays enabled.
        overview->createButton()->click();
        QCOMPARE(rig.me.barText(), QStringLiteral("最多加入 5 张共享清单，先退出一张再新建"));
        QVERIFY(!rig.me.overlay<FormDialog>());
        QVERIFY(overview->joinButton()->isEnabled());
        // A list without tasks has nothing open, so its summary reads the same as for one whose
        // tasks are all done.
        QCOMPARE(overview->cards().first()->summary(), QStringLiteral("1 人 · 都做完了"));
        Q_UNUSED(list);

        // The paste button of the code dialog.
        (void)overview->_joinFlow();
        FormDialog* code = rig.me.overlay<FormDialog>();
        auto* field = code->findChild<QLineEdit*>(QStringLiteral("sharedTextField"));
        QAction* paste = field->findChild<QAction*>(QStringLiteral("pasteCode"));
        QCOMPARE(paste->toolTip(), QStringLiteral("从剪贴板粘贴"));
        ClipboardText::write(QStringLiteral("没有码"));
        paste->trigger();
        QCOMPARE(rig.me.barText(), QStringLiteral("剪贴板里没找到邀请码，请手动输入"));
        // Text without a code is refused as a whole: the bar says so and nothing of it lands in
        // the field.
        QVERIFY(field->text().isEmpty());
        ClipboardText::write(QStringLiteral("码是 ") + list.inviteCode);
        paste->trigger();
        QCOMPARE(field->text(), list.inviteCode);
        code->dismiss();
    }

    // A list whose tasks could not be read says so on its page instead of showing it empty, and shows its
    // tasks once a pull reads them.
    void aListThatCannotBeReadSaysSo()
    {
        SharedUiRig rig;
        const SharedList list = rig.me.createList(QStringLiteral("家里"));
        rig.guest.join(list.inviteCode);
        rig.me.add(list.id, QStringLiteral("买菜"));
        // The reply has status 200 but its JSON breaks off, so the read fails while the request
        // itself succeeds. Two faults are needed: the refresh below uses one, and the page's own
        // pull on opening uses the other.
        rig.fixture.service().injectFaults(QStringLiteral("/shared/pull"), 2, InjectedFault::reply(200, "{\"list\":"));
        // Earlier steps may have pulled already, so the wait below counts from this number instead
        // of from zero.
        const qsizetype pulls = rig.fixture.service().requests(QStringLiteral("/shared/pull")).size();
        rig.guest.refresh();

        SharedListScreen* page = rig.guest.openList(list.id);
        QTRY_COMPARE(rig.fixture.service().requests(QStringLiteral("/shared/pull")).size(), pulls + 2);
        // A request is counted when the service gets it, before the page has dealt with the reply,
        // so the page needs this moment to show its message.
        SharedUiRig::settle();
        QVERIFY(page->emptyState());
        QCOMPARE(page->emptyState()->content().title, QStringLiteral("没能读取这张清单"));
        QCOMPARE(page->emptyState()->content().subtitle, QStringLiteral("服务器无响应（200），下拉可以再试一次"));
        QVERIFY(page->rows().isEmpty());

        // Both faults are used up, so this pull succeeds. The page stays open throughout and has
        // to change from the message to the row through the state alone.
        QCoro::waitFor(rig.guest.state.refreshList(list.id));
        SharedUiRig::settle();
        QTRY_COMPARE(page->rows().size(), 1);
        QVERIFY(!page->emptyState());
        QVERIFY(page->notices().isEmpty());
    }

    // Takes one list through the daily work of two users, with the first as owner. The three tasks
    // made at the start are used to the end, so later counts depend on what earlier steps
    // finished, renamed or deleted.
    void workingTogetherInOneList()
    {
        SharedUiRig rig;
        const SharedList list = rig.me.createList(QStringLiteral("家里"));
        rig.guest.join(list.inviteCode);
        rig.me.refresh();
        const QString me = rig.me.account.userId;
        const QString guest = rig.guest.account.userId;
        // The dates are set around the rig's day, 2025-03-10. One task was due yesterday, one has
        // no date but an assignee, and one is due today and assigned to the owner, so each gives a
        // different subtitle.
        const SharedTask mine = rig.me.add(list.id, QStringLiteral("买菜"), QStringLiteral("2025-03-09"));
        const SharedTask forGuest = rig.me.add(list.id, QStringLiteral("取快递"), std::nullopt, guest);
        const SharedTask theirs = rig.guest.add(list.id, QStringLiteral("修水管"), QStringLiteral("2025-03-10"), me);
        rig.me.refresh();

        SharedListScreen* page = rig.me.openList(list.id);
        QTRY_COMPARE(page->rows().size(), 3);
        SharedTaskTile* late = page->row(mine.id);
        QVERIFY(late->subtitleIsRed());
        QCOMPARE(late->subtitle(), QStringLiteral("昨天截止 · 我添加"));
        QCOMPARE(page->row(forGuest.id)->subtitle(), QStringLiteral("指派给成员 · 我添加"));
        QCOMPARE(page->row(theirs.id)->subtitle(), QStringLiteral("今天截止 · 指派给我 · 成员添加"));
        // Only a day that has passed is red: 2025-03-09 is, while 2025-03-10, today, is not.
        QVERIFY(!page->row(theirs.id)->subtitleIsRed());
        // The owner may delete but not edit a current member's task.
        QStringList labels;
        for (const ItemAction& action : page->row(theirs.id)->menu()->actions())
            labels.append(action.label);
        QCOMPARE(labels, QStringList{QStringLiteral("删除")});

        // Ticking offline: the tick shows, is kept, and goes out with the next refresh.
        rig.fixture.service().injectFaults(QStringLiteral("/shared/task/done"), 3, InjectedFault::reply(503));
        waitOutcome(page->_toggle(page->row(mine.id)->task()));
        QCOMPARE(rig.me.barText(), QStringLiteral("没有网络，已先记在本机，联网后自动同步"));
        QCOMPARE(rig.me.state.pending().size(), 1);
        // Finishing a task moves it out of the open rows and creates the done header, so a missing
        // row means collapsed and not lost.
        QTRY_VERIFY(page->doneHeader());
        QCOMPARE(page->doneHeader()->text(), QStringLiteral("已完成 1 项"));
        QVERIFY(!page->row(mine.id)); // collapsed
        page->doneHeader()->click();
        QTRY_VERIFY(page->row(mine.id));
        QVERIFY(page->row(mine.id)->doneCheck()->isDone());
        // Once done, the subtitle names who finished the task in place of when it was due.
        QCOMPARE(page->row(mine.id)->subtitle(), QStringLiteral("由我完成 · 我添加"));
        rig.me.refresh();
        // The refresh sends the kept tick before the guest pulls. In the other order the guest
        // would still see the task as open.
        QVERIFY(rig.me.state.pending().isEmpty());
        rig.guest.refresh();
        QVERIFY(rig.guest.task(list.id, mine.id).isDone());

        // Filters.
        page->setFilter(SharedListScreen::Filter::open);
        QTRY_VERIFY(!page->doneHeader());
        // One of the three tasks is done, so the open filter leaves two and has no use for a done
        // header.
        QTRY_COMPARE(page->rows().size(), 2);
        // This filter goes by assignee and not by author: it keeps the guest's task assigned to
        // this user, and drops the open one this user added for the guest.
        page->setFilter(SharedListScreen::Filter::mine);
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows().first()->task().id, theirs.id);

        // Someone else's task opens read-only.
        (void)page->_open(page->row(theirs.id)->task());
        // The same call that opens the sheet has built the detail view, so it is looked up without
        // waiting.
        auto* detail = rig.me.window()->findChild<SharedTaskDetail*>();
        QVERIFY(detail);
        QCOMPARE(detail->lines(), (QStringList{QStringLiteral("成员添加"), QStringLiteral("指派给我"),
                                               QStringLiteral("今天截止")}));
        QVERIFY(detail->findChild<QLabel*>(QStringLiteral("onlyAuthor")));
        rig.me.overlay<AppSheet>()->dismiss();
        SharedUiRig::settle();

        // The guest edits their task on a stale copy: the fresh one is kept and a warning shown.
        rig.fixture.post(QStringLiteral("/shared/task/update"),
                         QJsonObject{{QStringLiteral("id"), theirs.id}, {QStringLiteral("version"), 1},
                                     {QStringLiteral("title"), QStringLiteral("修厨房水管")},
                                     {QStringLiteral("dueDay"), QStringLiteral("2025-03-10")},
                                     {QStringLiteral("assigneeId"), me}},
                         rig.guest.account.token);
        SharedListScreen* guestPage = rig.guest.openList(list.id);
        QTRY_VERIFY(guestPage->row(theirs.id));
        // The update above went straight to the service with the guest's token and raised the
        // task's version. The page has since pulled the new copy, so setting the version back to 1
        // makes this save look like one based on the old text.
        SharedTask stale = rig.guest.task(list.id, theirs.id);
        stale.version = 1;
        QCoro::Task<void> editing = guestPage->_edit(stale);
        auto* editor = rig.guest.window()->findChild<SharedTaskEditor*>();
        QVERIFY(editor);
        QCOMPARE(editor->saveButton()->text(), QStringLiteral("保存"));
        QVERIFY(editor->assigneeChips()[1]->isChecked()); // the owner, still a member
        editor->titleField()->setText(QStringLiteral("  "));
        editor->save();
        // A blank title does not end the sheet, so the edit is still running and the next save can
        // complete it.
        QVERIFY(!rig.guest.overlay<AppSheet>()->isFinished());
        editor->titleField()->setText(QStringLiteral("修水龙头"));
        editor->noteField()->setPlainText(QStringLiteral("  带扳手 "));
        editor->save();
        waitOutcome(std::move(editing));
        QCOMPARE(rig.guest.barText(), QStringLiteral("这条事项刚被修改过，已换成最新内容，请再改一次"));
        // The refused save leaves the title from the direct update in the state, not the one typed
        // in the editor.
        QCOMPARE(rig.guest.task(list.id, theirs.id).title, QStringLiteral("修厨房水管"));

        // A new task through the editor, assigned to the owner.
        QCoro::Task<void> adding = guestPage->_edit(std::nullopt, QStringLiteral("买灯泡"));
        // Without a task the editor starts a new one: the heading names the list and the passed
        // text is already the title.
        editor = rig.guest.overlay<AppSheet>()->findChild<SharedTaskEditor*>();
        QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("editorHeading"))->text(), QStringLiteral("添加到「家里」"));
        QCOMPARE(editor->titleField()->text(), QStringLiteral("买灯泡"));
        QCOMPARE(editor->dueChip()->text(), QStringLiteral("不设"));
        // There is nothing to clear while no day is set, so the button is hidden until one is
        // chosen.
        QVERIFY(editor->clearDueButton()->isHidden());
        editor->setDueDay(QDate(2025, 3, 11));
        QCOMPARE(editor->dueChip()->text(), QStringLiteral("明天截止"));
        editor->clearDueButton()->click();
        QCOMPARE(editor->dueChip()->text(), QStringLiteral("不设"));
        editor->assigneeChips()[1]->click();
        // The chips keep the members' order, with the owner at 1 and the guest at 2, and the
        // editing user is called "me" wherever they stand.
        QCOMPARE(editor->assigneeChips()[1]->text(), QStringLiteral("成员"));
        QCOMPARE(editor->assigneeChips()[2]->text(), QStringLiteral("我"));
        editor->save();
        waitOutcome(std::move(adding));
        rig.me.refresh();
        // The first number counts open tasks assigned to the user: the guest's task and the new
        // bulb task make 2. The second counts those due that day, which is only the guest's task.
        // The one due on 2025-03-09 is already done.
        QCOMPARE(rig.me.state.todaySummary(QDate(2025, 3, 10)), std::make_pair(2, 1));

        // Delete with confirmation.
        (void)page->_delete(rig.me.task(list.id, theirs.id));
        DangerConfirmDialog* confirm = rig.me.overlay<DangerConfirmDialog>();
        // The question shows the title from the direct update, since the task is read from the
        // refreshed state.
        QVERIFY(SharedUiRig::labelsOf(confirm).contains(QStringLiteral("确定删除「修厨房水管」？清单里的其他人也会看不到它。")));
        confirm->confirmButton()->click();
        QTRY_VERIFY(!rig.me.state.taskMap(list.id)->contains(theirs.id));

        // The entry card follows the state.
        rig.me.refresh();
        SharedListEntryCard card(&rig.me.state);
        // After the delete two tasks are open, the parcel assigned to the guest and the bulbs
        // assigned to this user, which gives 2 open and 1 assigned. The done task is not counted.
        QCOMPARE(card.summary(), QStringLiteral("1 张清单 · 未完成 2 · 指派给我 1"));
    }

    // With the service down a typed task is refused: its text stays once, selected, so the next one typed
    // replaces it instead of running on from it; nothing typed while a task is on its way mixes in; text
    // left in the field waits for the next visit to the list, and goes once the task is added.
    void refusedQuickAddKeepsItsTextOnce()
    {
        SharedUiRig rig;
        const SharedList list = rig.me.createList(QStringLiteral("家里"));
        const QString create = QStringLiteral("/shared/task/create");
        SharedListScreen* page = rig.me.openList(list.id);
        // The field belongs to this page, so it has to be looked up again after the page is
        // popped.
        QLineEdit* field = page->quickAddField();
        // Typed as an input method hands over Chinese: one key event carrying the text.
        const auto type = [](QWidget* into, const QString& text) {
            QTest::sendKeyEvent(QTest::Click, into, Qt::Key_unknown, text, Qt::NoModifier);
        };

        // A refused add is tried three times, so six faults cover both tasks typed here. The
        // seventh request, sent from the reopened page, gets through, which is the total checked
        // at the end.
        rig.fixture.service().injectFaults(create, 6, InjectedFault::reply(503));
        type(field, QStringLiteral("离线一"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(page->isAdding());
        type(field, QStringLiteral("插"));
        // Input is ignored while an add is running; otherwise the extra character would stay
        // behind or slip into the kept text.
        QCOMPARE(field->text(), QStringLiteral("离线一"));
        QTRY_VERIFY(!page->isAdding());
        QVERIFY(!rig.me.barText().isEmpty());
        QCOMPARE(field->text(), QStringLiteral("离线一"));
        QCOMPARE(field->selectedText(), QStringLiteral("离线一"));
        type(field, QStringLiteral("离线二"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!page->isAdding());
        // Without the selection the two texts would have run together as "离线一离线二".
        QCOMPARE(field->text(), QStringLiteral("离线二"));

        // Leaving takes the page and its field away, so the unsent text has to be kept somewhere
        // that outlives them for the new page to show it.
        rig.me.popToFirst();
        page = rig.me.openList(list.id);
        QCOMPARE(page->quickAddField()->text(), QStringLiteral("离线二"));
        QTest::keyClick(page->quickAddField(), Qt::Key_Return);
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows().first()->task().title, QStringLiteral("离线二"));
        QVERIFY(page->quickAddField()->text().isEmpty());
        rig.me.popToFirst();
        // A kept text that was not dropped after the successful add would come back here and
        // invite a second copy of the task.
        QVERIFY(rig.me.openList(list.id)->quickAddField()->text().isEmpty());
        QCOMPARE(rig.fixture.service().requests(create).size(), 7);
    }

    // Back from a list, the overview shows the list's counts as they are now; a member removed meanwhile
    // learns it on the list page, which turns into its notice, and the list's card is gone from the overview.
    void overviewFollowsWhatHappenedOnTheListPage()
    {
        SharedUiRig rig;
        const SharedList list = rig.me.createList(QStringLiteral("家里"));
        rig.guest.join(list.inviteCode);
        rig.me.add(list.id, QStringLiteral("买菜"));
        rig.guest.refresh();
        SharedListsScreen* overview = rig.guest.openOverview();
        QTRY_COMPARE(overview->cards().size(), 1);
        QCOMPARE(overview->cards().first()->summary(), QStringLiteral("2 人 · 未完成 1"));
        // Counts the pulls of both users, since they share one service. It works as a signal below
        // because only the guest acts while it is being watched.
        const auto pulls = [&rig] { return rig.fixture.service().requests(QStringLiteral("/shared/pull")).size(); };
        // Opened from its card, once the page's own pull is back.
        const auto openFromOverview = [&]() -> SharedListScreen* {
            // Taken before the page opens, as opening causes the one pull that the wait looks for.
            const qsizetype before = pulls();
            (void)overview->_openList(list.id);
            // Returns null on a timeout instead of using the test macros, because those leave with
            // a plain return, which a lambda that returns a pointer cannot do. The callers check
            // the result.
            if (!QTest::qWaitFor([&] { return rig.guest.listPage() && pulls() == before + 1; }))
                return nullptr;
            // The pull has only been counted so far; its reply must also be handled, or it could
            // arrive in the middle of the next step.
            SharedUiRig::settle();
            return rig.guest.listPage();
        };

        SharedListScreen* page = openFromOverview();
        QVERIFY(page);
        page->quickAddField()->setText(QStringLiteral("买牛奶"));
        waitOutcome(page->_quickAdd());
        QTRY_COMPARE(page->rows().size(), 2);
        rig.guest.navigator->pop();
        // The overview stayed underneath the list page, so this is the same object with its old
        // cards, which must now read 2 open instead of 1.
        QTRY_COMPARE(overview->cards().size(), 1);
        QTRY_COMPARE(overview->cards().first()->summary(), QStringLiteral("2 人 · 未完成 2"));

        // Removed while the page is open: the next action is refused.
        page = openFromOverview();
        QVERIFY(page);
        // Sent directly with the owner's token, so nothing tells the guest's app. Its page still
        // looks normal until the next request is refused.
        rig.fixture.post(QStringLiteral("/shared/kick"),
                         QJsonObject{{QStringLiteral("listId"), list.id}, {QStringLiteral("userId"), rig.guest.account.userId}},
                         rig.me.account.token);
        page->quickAddField()->setText(QStringLiteral("再买一瓶"));
        waitOutcome(page->_quickAdd());
        QCOMPARE(rig.guest.barText(), QStringLiteral("你已不在这张清单里"));
        // One refused add has three effects: the bar message, a page that counts as gone, and a
        // list removed from the state. The last is what empties the overview below.
        QTRY_VERIFY(page->isGone());
        QVERIFY(rig.guest.state.lists().isEmpty());
        rig.guest.navigator->pop();
        SharedUiRig::settle();
        QVERIFY(overview->cards().isEmpty());
    }

    // A screen reader hears a name for every control of a list's page: the "+" and the options in the
    // quick-add field among them.
    void listPageControlsAreNamed()
    {
        SharedUiRig rig;
        const SharedList list = rig.me.createList(QStringLiteral("家里"));
        rig.me.add(list.id, QStringLiteral("买菜"));
        SharedListScreen* page = rig.me.openList(list.id);
        // The row's own controls belong to the check, so the row has to be there before the names
        // are collected.
        QTRY_COMPARE(page->rows().size(), 1);
        page->quickAddField()->setText(QStringLiteral("买牛奶"));
        const QStringList unnamed = accessibleNames::unnamedControls(page);
        // On failure the message lists each nameless control on its own line.
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        QCOMPARE(page->optionsButton()->accessibleName(), QStringLiteral("备注、截止日期与指派"));
    }

    // Takes one list through its whole life: renamed, a member removed and let back in, handed
    // over, left and disbanded. Each step needs the membership and ownership left by the one
    // before, so they cannot be reordered.
    void membersTransferKickLeaveAndDisband()
    {
        SharedUiRig rig;
        const SharedList list = rig.me.createList(QStringLiteral("家里"));
        rig.guest.join(list.inviteCode);
        rig.me.refresh();
        SharedListScreen* page = rig.me.openList(list.id);
        QTRY_COMPARE(page->bar()->title(), QStringLiteral("家里"));
        QStringList menu;
        for (const ItemAction& action : page->listMenu()->actions())
            menu.append(action.label);
        // The owner gets all four entries; after the hand-over the same menu is down to two.
        QCOMPARE(menu, (QStringList{"重命名", "成员与邀请", "退出清单", "解散清单"}));

        // Rename.
        QCoro::Task<void> renaming = page->_rename();
        FormDialog* name = rig.me.overlay<FormDialog>();
        auto* field = name->findChild<QLineEdit*>(QStringLiteral("sharedTextField"));
        QCOMPARE(field->text(), QStringLiteral("家里"));
        // The spaces around the name are there to be trimmed, as the title checked below has none.
        field->setText(QStringLiteral(" 我们家 "));
        QVERIFY(SharedUiRig::click(name, QStringLiteral("保存")));
        waitOutcome(std::move(renaming));
        QTRY_COMPARE(page->bar()->title(), QStringLiteral("我们家"));

        // The owner kicks the guest: a new invite code; the guest's open page turns into the notice.
        SharedListScreen* guestPage = rig.guest.openList(list.id);
        QTRY_COMPARE(guestPage->bar()->title(), QStringLiteral("我们家"));
        page->membersButton()->click();
        auto* members = rig.me.overlay<AppSheet>()->findChild<SharedMembersSheet*>();
        QCOMPARE(members->memberNames(), (QStringList{QStringLiteral("成员（我）"), QStringLiteral("成员")}));
        QVERIFY(members->menuOf(rig.guest.account.userId));
        (void)members->_kick(rig.guest.account.userId, QStringLiteral("成员"));
        DangerConfirmDialog* kick = rig.me.overlay<DangerConfirmDialog>();
        QVERIFY(SharedUiRig::labelsOf(kick).contains(QStringLiteral("移出「成员」？")));
        kick->confirmButton()->click();
        // The label is there with the old code from the start, so only a different code shows that
        // the removal has gone through.
        QTRY_VERIFY(members->codeLabel() && members->codeLabel()->text() != list.inviteCode);
        QCOMPARE(members->heading()->text(), QStringLiteral("成员 1/20"));
        rig.me.overlay<AppSheet>()->dismiss();
        // Nothing is pushed to the guest; the removal is found by this pull, and the open page
        // then turns into the notice.
        waitOutcome(rig.guest.state.refreshList(list.id));
        QTRY_VERIFY(guestPage->isGone());
        QCOMPARE(guestPage->emptyState()->content().title, QStringLiteral("这张清单已经不在了"));

        // Back in by the new code; the owner hands the list over, then the guest-turned-owner is alone.
        rig.guest.join(rig.me.state.listById(list.id)->inviteCode);
        rig.me.refresh();
        page->membersButton()->click();
        members = rig.me.overlay<AppSheet>()->findChild<SharedMembersSheet*>();
        QCoro::Task<void> handing = members->_transfer(rig.guest.account.userId, QStringLiteral("成员"));
        ChoiceDialog* transfer = rig.me.overlay<ChoiceDialog>();
        // The confirmation spells out what is lost: the former owner stays a member but can no
        // longer remove others or disband the list.
        QVERIFY(SharedUiRig::labelsOf(transfer).contains(QStringLiteral("交出后你还是成员，但不能再移出别人、解散清单。")));
        transfer->button(QStringLiteral("转交"))->click();
        waitOutcome(std::move(handing));
        QVERIFY(!rig.me.state.listById(list.id)->isOwner());
        QTRY_VERIFY(!members->menuOf(rig.guest.account.userId)); // a member sees no menus
        rig.me.overlay<AppSheet>()->dismiss();
        // The page is still open, so its menu has to be rebuilt when the ownership changes.
        QTRY_COMPARE(page->listMenu()->actions().size(), 2);

        QCoro::Task<void> leaving = page->_leave();
        DangerConfirmDialog* leave = rig.me.overlay<DangerConfirmDialog>();
        QVERIFY(SharedUiRig::labelsOf(leave).contains(
            QStringLiteral("退出后就看不到这张清单了；你加的事项会留下，之后由创建人管理。")));
        leave->confirmButton()->click();
        waitOutcome(std::move(leaving));
        // Leaving also closes the list's page, which brings the user back to the bottom of the
        // stack.
        QTRY_COMPARE(rig.me.depth(), 1);
        QVERIFY(rig.me.state.lists().isEmpty());

        // The guest's state must first learn that it owns the list and is alone in it, as the
        // wording of the next question depends on both.
        rig.guest.refresh();
        SharedListScreen* alone = rig.guest.openList(list.id);
        QCoro::Task<void> asking = alone->_leave();
        QVERIFY(SharedUiRig::labelsOf(rig.guest.overlay<DangerConfirmDialog>())
                    .contains(QStringLiteral("你是最后一个人，退出后这张清单会解散。")));
        // Dismissing counts as no: the list stays, and the same page can go on to disband it.
        rig.guest.overlay<DangerConfirmDialog>()->dismiss();
        waitOutcome(std::move(asking));
        QCoro::Task<void> disbanding = alone->_disband();
        DangerConfirmDialog* disband = rig.guest.overlay<DangerConfirmDialog>();
        QVERIFY(SharedUiRig::labelsOf(disband).contains(QStringLiteral("解散「我们家」？")));
        disband->confirmButton()->click();
        waitOutcome(std::move(disbanding));
        QVERIFY(rig.guest.state.lists().isEmpty());
    }

    void ownerLeavingHandsTheListToTheEarliestMember()
    {
        SharedUiRig rig;
        const SharedList list = rig.me.createList(QStringLiteral("家里"));
        rig.guest.join(list.inviteCode);
        // Brings the new member into the owner's state. Without it the owner would seem to be
        // alone and would get the question about the list being disbanded.
        rig.me.refresh();
        SharedListScreen* page = rig.me.openList(list.id);
        QCoro::Task<void> asking = page->_leave();
        QVERIFY(SharedUiRig::labelsOf(rig.me.overlay<DangerConfirmDialog>())
                    .contains(QStringLiteral("你是创建人，退出后清单会交给「成员」（加入最早的成员）。")));
        // Only the question is tested here; dismissing it leaves the owner in place.
        rig.me.overlay<DangerConfirmDialog>()->dismiss();
        waitOutcome(std::move(asking));
    }

    // A link that comes while the overview is on top: the join is asked exactly once, on the overview left on
    // top after the routing, and the code is not used up by the page the routing pops.
    void linkWhileTheOverviewIsShown()
    {
        SharedUiRig rig;
        // The other user owns this list, so the one who follows the link is not in it and has to
        // be asked before joining.
        const SharedList weekend = rig.guest.createList(QStringLiteral("周末采购"));
        rig.showTodayUnderRoot();
        AppNavigator* navigator = rig.root->navigator();
        navigator->push(AppPages::sharedLists());
        SharedUiRig::settle();
        QPointer<SharedListsScreen> before = qobject_cast<SharedListsScreen*>(navigator->top());
        QVERIFY(before);
        AppRouter router(*rig.state, [] { return true; });
        router._handleAppLink(QUrl(QStringLiteral("tavrel://shared?code=") + weekend.inviteCode));
        QTRY_COMPARE(rig.root->findChildren<ChoiceDialog*>().size(), 1);
        // Gives a second question time to appear, so that the later checks do not pass merely by
        // being early.
        SharedUiRig::settle();
        auto* overview = qobject_cast<SharedListsScreen*>(navigator->top());
        QVERIFY(overview);
        // Pages lower in the stack are children of the navigator too, so a count of 1 rules out a
        // second overview stacked on the first.
        QCOMPARE(navigator->findChildren<SharedListsScreen*>().size(), 1);
        QVERIFY(!SharedListsScreen::pendingJoinCode().value());
        ChoiceDialog* question = rig.root->findChildren<ChoiceDialog*>().constFirst();
        // The question still has to be open: one asked on a page that the routing then popped
        // could not be answered.
        QVERIFY(!question->isFinished());
        question->button(QStringLiteral("加入"))->click();
        QTRY_VERIFY(qobject_cast<SharedListScreen*>(navigator->top()));
        QCOMPARE(rig.me.state.lists().size(), 1);
        QCOMPARE(rig.me.state.lists().constFirst().id, weekend.id);
        SharedUiRig::settle();
        QVERIFY(rig.root->findChildren<ChoiceDialog*>().isEmpty()); // no second question came
    }

    void entryCardAndTodayStrip()
    {
        SharedUiRig rig;
        // Without a state the card hides itself, so it can be created where shared lists are not
        // available.
        SharedListEntryCard none(nullptr);
        QVERIFY(none.isHidden());
        SharedListEntryCard card(&rig.me.state);
        QCOMPARE(card.summary(), QStringLiteral("和家人共用一张待办清单"));
        QVERIFY(!card.showsUnseenDot());
        // With nothing assigned and nothing due, make returns null instead of an empty strip.
        QVERIFY(!SharedTodayStrip::make(&rig.me.state, QDate(2025, 3, 10)));

        const SharedList home = rig.me.createList(QStringLiteral("家里"));
        rig.guest.join(home.inviteCode);
        rig.guest.add(home.id, QStringLiteral("倒垃圾"), QStringLiteral("2025-03-10"));
        rig.guest.add(home.id, QStringLiteral("买菜"), std::nullopt, rig.me.account.userId);
        rig.me.refresh();
        // The card was built before any list existed and follows the state by itself. Two tasks
        // are open, and only the shopping one is assigned to this user.
        QCOMPARE(card.summary(), QStringLiteral("1 张清单 · 未完成 2 · 指派给我 1"));
        QVERIFY(card.showsUnseenDot());
        std::unique_ptr<SharedTodayStrip> strip(SharedTodayStrip::make(&rig.me.state, QDate(2025, 3, 10)));
        // The strip counts separately: the shopping is assigned without a date, and the rubbish is
        // due that day without an assignee, so each number is 1.
        QCOMPARE(strip->text(), QStringLiteral("共享清单：指派给你 1 件，今天到期 1 件"));
        QCOMPARE(strip->singleListId(), home.id);
        // A count of zero drops its part of the sentence instead of showing 0.
        QCOMPARE(SharedTodayStrip::textFor(0, 3), QStringLiteral("共享清单：今天到期 3 件"));

        rig.me.createList(QStringLiteral("周末"));
        QCOMPARE(card.summary(), QStringLiteral("2 张清单 · 未完成 2 · 指派给我 1"));
        strip.reset(SharedTodayStrip::make(&rig.me.state, QDate(2025, 3, 10)));
        // The strip names a list only while there is exactly one. The second has no tasks, yet it
        // is enough to leave the id empty.
        QVERIFY(strip->singleListId().isEmpty());

        // The Today tab of a root that has the shared lists shows the strip.
        auto* today = rig.showTodayUnderRoot();
        // The strip turns up some time after the tab is shown, so the test waits for it before
        // reading its text.
        QTRY_VERIFY(today->findChild<SharedTodayStrip*>());
        QCOMPARE(today->findChild<SharedTodayStrip*>()->text(), QStringLiteral("共享清单：指派给你 1 件，今天到期 1 件"));
    }
};

PLINDO_TEST(TstSharedScreens)
#include "tst_shared_screens.moc"
