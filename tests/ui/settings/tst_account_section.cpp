/*
 * Drives the account part of the settings page as a user would, clicking its buttons, tiles and
 * dialogs, and checks the outcome in the message bar, the local state and the requests the service
 * received. The two text tests call static functions of AccountSection, while each of the others
 * builds its own SettingsRig, signs in and then opens the page. Failures are injected for a
 * service path before the tap that should meet them. Passes run asynchronously, so a test waits
 * for the message or for the section to be idle before it reads results or taps again.
 */
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/text_entry_dialog.h"
#include "settings_rig.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

// A push reply that refuses the record of this key as worth retrying.
InjectedFault retryableRejection(const QString& key)
{
    // The service answers per record: nothing is accepted, and the one rejected entry is marked as
    // not permanent, which keeps the record in line for a later pass.
    const QJsonObject body{
        {QStringLiteral("accepted"), QJsonArray()},
        {QStringLiteral("purged"), QJsonArray()},
        {QStringLiteral("rejected"), QJsonArray{QJsonObject{{QStringLiteral("key"), key},
                                                            {QStringLiteral("permanent"), false},
                                                            {QStringLiteral("reason"), QStringLiteral("storage")}}}},
    };
    // The status stays 200 because the request itself succeeds and only the record is refused. A
    // 403, as injected further down, fails the pass instead and leads to a different message.
    return InjectedFault::reply(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Looks the record up by id in the state's own list and returns its dirty mark, meaning that it
// still has to be uploaded.
bool isDirty(AppState& state, const QString& id)
{
    for (const Item& item : AppStateTestAccess::items(state)) {
        if (item.id == id)
            return item.dirty;
    }
    // An id that is not in the list reads as not dirty, so a negative answer alone does not show
    // that the record exists.
    return false;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data". A test that
// builds its rig inside the slot therefore starts every row with a fresh account state.
class AccountSectionTest final : public QObject {
    Q_OBJECT

private slots:
    void identityText_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        QTest::addRow("both, phone first") << "13900001111"
                                           << "a@example.com"
                                           << "手机 13900001111 · 邮箱 a@example.com";
        QTest::addRow("phone") << "13900001111"
                               << ""
                               << "手机 13900001111";
        QTest::addRow("e-mail") << ""
                                << "a@example.com"
                                << "邮箱 a@example.com";
        // With neither value there is nothing to list, and the text becomes an invitation to
        // manage the bindings.
        QTest::addRow("neither") << ""
                                 << ""
                                 << "管理手机号与邮箱绑定";
    }
    void identityText()
    {
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(QString, expected);
        AuthUser user;
        user.id = QStringLiteral("u1");
        // An empty column leaves the field as AuthUser creates it instead of storing an empty
        // string, so the rows stand for a missing phone or e-mail.
        if (!phone.isEmpty())
            user.phone = phone;
        if (!email.isEmpty())
            user.email = email;
        QCOMPARE(AccountSection::_identityText(user), expected);
    }

    void clockWarning_data()
    {
        QTest::addColumn<qint64>("driftMs");
        QTest::addColumn<QString>("secondLine");
        // 599'000 ms is one second short of ten minutes: no warning, hence the empty second line.
        QTest::addRow("9:59 ahead") << qint64(599'000) << QString();
        // 10 × 60'000 ms: the limit itself already warns.
        QTest::addRow("exactly 10 minutes")
            << qint64(600'000) << "本机时间与服务器相差约 10 分钟，可能导致多端同步互相覆盖，请到系统设置校准时间";
        // The sign is dropped: -900'000 / 60'000 = -15 is shown as 15, with the same words
        // whichever clock is ahead.
        QTest::addRow("15 minutes behind")
            << qint64(-900'000) << "本机时间与服务器相差约 15 分钟，可能导致多端同步互相覆盖，请到系统设置校准时间";
        // 11 × 60'000 + 59'999 = 719'999 ms, one millisecond short of twelve minutes, is shown as
        // 11. The negative sign matters here: rounding down before dropping it would give 12.
        QTest::addRow("fraction dropped")
            << qint64(-(11 * 60'000 + 59'999))
            << "本机时间与服务器相差约 11 分钟，可能导致多端同步互相覆盖，请到系统设置校准时间";
    }
    void clockWarning()
    {
        QFETCH(qint64, driftMs);
        QFETCH(QString, secondLine);
        // The missing first argument stands for an account that has never synced, which fixes the
        // first line and leaves only the drift to vary.
        const QString text = AccountSection::syncSubtitle(std::nullopt, std::chrono::milliseconds(driftMs));
        QCOMPARE(text, secondLine.isEmpty() ? QStringLiteral("尚未同步") : QStringLiteral("尚未同步\n") + secondLine);
        // Without a value there is nothing to judge, and the clock does not count as off.
        QCOMPARE(AccountSection::clockIsOff(std::nullopt), false);
    }

    // The card shows the account, the last sync and, after a reply from a service whose clock runs 15
    // minutes ahead of this machine's, the warning in place of the cloud.
    void summaryShowsAccountAndClock()
    {
        SettingsRig r;
        SettingsScreen* page = r.openSettings();
        QVERIFY(page);
        // isVisibleTo asks whether the label would show if its section were shown, so the check
        // does not depend on the section being on screen or its group being expanded.
        QVERIFY(page->accountSummary()->signedOutLabel()->isVisibleTo(page->accountSummary()));
        QVERIFY(page->accountActions()->signedOutLabel()->isVisibleTo(page->accountActions()));
        // The signed-out page is left behind, and page is assigned again once the account is
        // signed in.
        r.root->navigator()->popToFirst();

        // Only the state's clock moves, by 15 × 60 = 900 seconds, which is beyond the ten-minute
        // limit. It is set before signing in so that the passes run with the shifted time.
        r.s.clock.set(DateTime(QDateTime::currentDateTime()).addSecs(-15 * 60));
        r.signIn(QStringLiteral("13900002001"));
        page = r.openSettings();
        AccountSection* summary = page->accountSummary();
        summary->syncButton()->click();
        // Once the message is there the pass has ended, so the tile's text below belongs to a
        // finished sync.
        QTRY_COMPARE(r.barText(), QStringLiteral("已同步，云端数据是最新的"));
        QCOMPARE(summary->userLabel()->text(), QStringLiteral("13900002001"));
        QCOMPARE(summary->securityTile()->subtitle(), QStringLiteral("手机 13900002001"));
        const QString subtitle = summary->syncTile()->subtitle();
        // The rest of the first line varies with the time of the run, so only its start is
        // compared. The line break in the next check shows that the warning sits on a line of its
        // own.
        QVERIFY2(subtitle.startsWith(QStringLiteral("上次同步：")), qPrintable(subtitle));
        QVERIFY2(subtitle.contains(QStringLiteral("\n本机时间与服务器相差约 15 分钟")), qPrintable(subtitle));
    }

    // The stages share one rig and build on each other: the record refused in the second is the
    // one the retry uploads in the third, and the record uploaded in the first is the one purged
    // in the last.
    void manualSyncOutcomes()
    {
        SettingsRig r;
        // The fixture's clock starts on a fixed day in 2025. Moving it to the present keeps a
        // large drift from the service's time out of this test.
        r.s.clock.set(DateTime(QDateTime::currentDateTime()));
        r.signIn(QStringLiteral("13900002002"));
        SettingsScreen* page = r.openSettings();
        AccountSection* summary = page->accountSummary();

        // Success.
        const Item first = await(r.s.state->addItem(QStringLiteral("写周报")));
        summary->syncButton()->click();
        QTRY_COMPARE(r.barText(), QStringLiteral("已同步，云端数据是最新的"));
        QVERIFY(!isDirty(*r.s.state, first.id));
        // The message can appear while the section is still busy, and a tap during that time runs
        // nothing, so each stage waits for it to be idle.
        QTRY_VERIFY(!summary->busy());

        // The push refuses the record as worth retrying: it is marked again.
        const Item second = await(r.s.state->addItem(QStringLiteral("交房租")));
        r.h.inject(QStringLiteral("/sync/push"), 1, retryableRejection(u"item:" + second.id));
        // Emptying the bar first means that the text waited for next comes from this tap and not
        // from the stage before.
        r.clearBar();
        summary->syncButton()->click();
        QTRY_COMPARE(r.barText(), QStringLiteral("部分数据未能上传，稍后会自动重试"));
        QVERIFY(isDirty(*r.s.state, second.id));
        QTRY_VERIFY(!summary->busy());

        // The service refuses the pass: "同步未完成" with the friendly text and a retry that syncs.
        r.h.inject(QStringLiteral("/sync/pull"), 1, InjectedFault::reply(403));
        r.clearBar();
        summary->syncButton()->click();
        // Only the start is compared, as the friendly text after the comma is worded elsewhere.
        QTRY_VERIFY(r.barText().startsWith(QStringLiteral("同步未完成，")));
        QCOMPARE(r.barAction(), QStringLiteral("重试"));
        // A failed pass must leave the mark in place, or the retry below would have nothing to
        // upload.
        QVERIFY(isDirty(*r.s.state, second.id));
        QTRY_VERIFY(!summary->busy());
        r.bar()->actionButton()->click();
        QTRY_COMPARE(r.barText(), QStringLiteral("已同步，云端数据是最新的"));
        QVERIFY(!isDirty(*r.s.state, second.id));
        QTRY_VERIFY(!summary->busy());

        // A purge from the trash goes with the tap; while the service refuses it, the tap is not "up to date".
        (void)await(r.s.state->deleteItem(first.id));
        // The service already holds this record from the first stage, so removing it here is not
        // enough: its key, "item:" plus the id, stays queued until the service takes the purge.
        await(r.s.state->purgeFromTrash(r.s.state->trashEntries()));
        QCOMPARE(r.s.state->pendingPurges().values(), QStringList{u"item:" + first.id});
        r.h.inject(QStringLiteral("/sync/purge"), 1, InjectedFault::reply(403));
        r.clearBar();
        summary->syncButton()->click();
        QTRY_VERIFY(r.barText().startsWith(QStringLiteral("同步未完成，")));
        // The refusal keeps the key queued, and the next tap sends it again without a new purge.
        QCOMPARE(r.s.state->pendingPurges().values(), QStringList{u"item:" + first.id});
        QTRY_VERIFY(!summary->busy());
        r.clearBar();
        summary->syncButton()->click();
        QTRY_COMPARE(r.barText(), QStringLiteral("已同步，云端数据是最新的"));
        QVERIFY(r.s.state->pendingPurges().isEmpty());
    }

    // A tap while the background pass waits for the service reports a pass that really ran after it:
    // one message, and the record made after the background pass took its records goes up too.
    void manualSyncDuringRunningPass()
    {
        SettingsRig r;
        r.s.clock.set(DateTime(QDateTime::currentDateTime()));
        r.signIn(QStringLiteral("13900002003"));
        SettingsScreen* page = r.openSettings();
        AccountSection* summary = page->accountSummary();

        // The delay holds the background pass open long enough for the record to be added and the
        // button tapped while it runs.
        r.h.inject(QStringLiteral("/sync/pull"), 1, InjectedFault::delayed(400ms));
        bool backgroundDone = false;
        // The rig and the flag are passed as parameters because the lambda object is gone once
        // this statement ends, while the coroutine resumes later. Parameters live on in the
        // coroutine's frame; captures would not.
        [](SettingsRig* rig, bool* done) -> QCoro::Task<void> {
            co_await rig->gate->driver()->syncNow();
            *done = true;
        }(&r, &backgroundDone);
        // The record must be added only after the background pass has begun, or that pass could be
        // the one that uploads it.
        QTRY_VERIFY(r.s.state->syncing());
        const Item late = await(r.s.state->addItem(QStringLiteral("后来的事")));

        summary->syncButton()->click();
        summary->syncButton()->click(); // the second tap of a quick double tap runs nothing
        QVERIFY(summary->busy());
        // The wait covers two passes, the delayed one and the tap's own, hence a limit above the
        // default.
        QTRY_VERIFY_WITH_TIMEOUT(!summary->busy(), 10000);
        // The flag lives on this test's stack, so the background pass has to be over before the
        // test returns. It also shows that the tap did not report early.
        QVERIFY(backgroundDone);
        QCOMPARE(r.barText(), QStringLiteral("已同步，云端数据是最新的"));
        QVERIFY2(!isDirty(*r.s.state, late.id), "the tap's own pass pushed the late record");
    }

    // Whatever is still queued after the tap's pass is not up to date, and the clearing sign-out counts it
    // among the changes it would lose: a record added while the pass was out, a check-in or a shared-list tick
    // queued offline, a trash setting not uploaded. The copy an import revived over a purge is not among them:
    // the pass that revives it sends it.
    void queuedAfterThePassIsNotUpToDateAndCounted_data()
    {
        QTest::addColumn<QString>("queued");
        QTest::addRow("revived copy of an import") << "revived";
        QTest::addRow("record added during the pass") << "during";
        QTest::addRow("check-in queued offline") << "checkin";
        QTest::addRow("shared-list tick queued") << "tick";
        QTest::addRow("trash setting not uploaded") << "trash";
    }
    void queuedAfterThePassIsNotUpToDateAndCounted()
    {
        QFETCH(QString, queued);
        SettingsRig r;
        r.s.clock.set(DateTime(QDateTime::currentDateTime()));
        r.signIn(QStringLiteral("13900002008"));
        // The check-in and shared-list queues are stored per account, so the rows that fill them
        // need this id.
        const QString owner = r.h.auth.currentUser()->id;
        if (queued == u"revived") {
            // The record goes up first so that the later purge concerns something the service
            // knows. The backup is taken while the record still exists.
            const Item rent = await(r.s.state->addItem(QStringLiteral("交房租")));
            QVERIFY(runTask(r.gate->driver()->syncNow()).ok());
            const QString backup = await(r.s.state->exportBackup());
            (void)await(r.s.state->deleteItem(rent.id));
            await(r.s.state->emptyTrash());
            QVERIFY(runTask(r.gate->driver()->syncNow()).ok());
            // Starting from zero, whatever is pending after the import comes from the import
            // alone.
            QVERIFY(r.s.state->pendingChanges() == 0);
            // Moves the state's clock on so that the import does not carry the same time as the
            // purge it has to win over.
            r.s.clock.advanceSecs(5);
            QVERIFY(await(r.s.state->importBackup(backup)));
        } else if (queued == u"during") {
            // Gives the pass something to push. The delay on that push then leaves room for a
            // second record while the request is out.
            await(r.s.state->addItem(QStringLiteral("先加的事")));
            r.h.inject(QStringLiteral("/sync/push"), 1, InjectedFault::delayed(400ms));
        } else if (queued == u"checkin") {
            const PendingCheckin check{QStringLiteral("g1"), LogicalDay::today().toString(Qt::ISODate), clockNow(),
                                       std::nullopt};
            // The check-in is written to storage directly, and binding the owner again loads it
            // into the queue, as the size check confirms.
            r.checkinStorage.savePendingCheckins({check}, owner);
            QCoro::waitFor(r.checkins.bindOwner(owner));
            QCOMPARE(r.checkins.pending().size(), 1);
        } else if (queued == u"tick") {
            r.checkinStorage.saveSharedPending(owner, QStringLiteral(R"([{"taskId":"t1","listId":"l1","done":true}])"));
            // signIn has already bound this owner, so the state is detached first and then picks
            // up the stored tick on the new bind. The rig's timers move only by hand, so no timer
            // sends the tick by itself.
            QCoro::waitFor(r.sharedLists.detach());
            QCoro::waitFor(r.sharedLists.bindOwner(owner));
            QCOMPARE(r.sharedLists.pending().size(), 1);
        } else {
            await(r.s.state->setTrashAutoCleanDays(30));
        }

        SettingsScreen* page = r.openSettings();
        AccountSection* summary = page->accountSummary();
        r.clearBar();
        summary->syncButton()->click();
        if (queued == u"during") {
            // Once the push has reached the service, the pass has taken its records, and the one
            // added next can no longer travel with it.
            QTRY_VERIFY(!r.h.requests(QStringLiteral("/sync/push")).isEmpty());
            await(r.s.state->addItem(QStringLiteral("同步途中加的事")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!summary->busy(), 10000);
        // The tap's pass has sent the revived copy and nothing is left, so this row ends before
        // the sign-out, which would have no changes to count.
        if (queued == u"revived") {
            QCOMPARE(r.barText(), QStringLiteral("已同步，云端数据是最新的"));
            QCOMPARE(r.s.state->pendingChanges(), 0);
            return;
        }
        QCOMPARE(r.barText(), QStringLiteral("部分数据未能上传，稍后会自动重试"));

        page->accountActionsGroup()->setExpanded(true);
        page->accountActions()->logoutTile()->click();
        settle();
        r.overlay<ChoiceDialog>()->button(QStringLiteral("退出并清除本机数据"))->click();
        settle();
        DangerConfirmDialog* confirm = r.overlay<DangerConfirmDialog>();
        QVERIFY(confirm);
        QStringList texts;
        // The warning is looked for in the joined text of all labels, so the check does not depend
        // on which label carries it.
        for (const QLabel* label : confirm->findChildren<QLabel*>())
            texts.append(label->text());
        // Each remaining row leaves exactly one change behind. In "during", for example, the first
        // record went up with the push and only the second one counts.
        QVERIFY2(texts.join(u'\n').contains(QStringLiteral("还有 1 项改动没有同步到云端，清除后将无法找回")),
                 qPrintable(texts.join(u'\n')));
        // Cancelling ends the row without clearing anything, and the account must still be signed
        // in.
        confirm->cancelButton()->click();
        settle();
        QVERIFY(r.h.auth.currentUser());
    }

    // "退出" keeps the account's data on this machine, "退出并清除本机数据" removes it; both end on the
    // sign-in page, and signing in again shows which.
    void signOutVariants_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::addRow("keep") << false;
        QTest::addRow("clear") << true;
    }
    void signOutVariants()
    {
        QFETCH(bool, clear);
        SettingsRig r;
        r.s.clock.set(DateTime(QDateTime::currentDateTime()));
        const QString phone = QStringLiteral("13900002004");
        r.signIn(phone);
        // Kept only on this machine: the service never sees it.
        r.h.inject(QStringLiteral("/sync/push"), 100, InjectedFault::reply(403));
        await(r.s.state->addItem(QStringLiteral("只在本机的事")));
        SettingsScreen* page = r.openSettings();
        page->accountActionsGroup()->setExpanded(true);
        page->accountActions()->logoutTile()->click();
        settle();
        ChoiceDialog* dialog = r.overlay<ChoiceDialog>();
        QVERIFY(dialog);
        QVERIFY(dialog->button(QStringLiteral("退出并清除本机数据")));
        dialog->button(clear ? QStringLiteral("退出并清除本机数据") : QStringLiteral("退出"))->click();
        settle();
        // Only the clearing variant asks a second time, since a plain sign-out loses nothing.
        if (clear) {
            DangerConfirmDialog* confirm = r.overlay<DangerConfirmDialog>();
            QVERIFY(confirm);
            QCOMPARE(confirm->confirmButton()->text(), QStringLiteral("清除并退出"));
            // The item the service never got goes with the device's copy: the message says how many such
            // changes there are.
            const qsizetype unsynced = r.s.state->pendingChanges();
            QVERIFY(unsynced >= 1);
            QStringList texts;
            for (const QLabel* label : confirm->findChildren<QLabel*>())
                texts.append(label->text());
            QVERIFY2(texts.join(u'\n').contains(
                         QStringLiteral("还有 %1 项改动没有同步到云端，清除后将无法找回").arg(unsynced)),
                     qPrintable(texts.join(u'\n')));
            confirm->confirmButton()->click();
        }
        QTRY_VERIFY(r.showsSignIn());
        // Back to the gate alone: the rig pops the settings page when the gate leaves its home
        // view.
        QTRY_COMPARE(r.root->navigator()->depth(), 1);
        // Both variants hand the state back to the local owner; what differs is whether the
        // account's records are still stored.
        QTRY_COMPARE(r.s.state->dataOwner(), AppState::localOwner);

        // The service refused each push of the item, so if it shows up after this sign-in it can
        // only come from the copy on this machine.
        r.signIn(phone);
        // The owner is switched before the owner's items are read back, so wait for the read to land.
        const auto found = [&r] {
            for (const Item& item : r.items()) {
                if (item.title == QStringLiteral("只在本机的事"))
                    return true;
            }
            return false;
        };
        // An empty list is a valid end only after clearing, so only the keeping variant waits for
        // items to arrive.
        QTRY_VERIFY(!r.items().isEmpty() || clear);
        QTRY_COMPARE(found(), !clear);
    }

    void signOutCancelled()
    {
        SettingsRig r;
        r.signIn(QStringLiteral("13900002005"));
        SettingsScreen* page = r.openSettings();
        page->accountActions()->logoutTile()->click();
        settle();
        r.overlay<ChoiceDialog>()->button(QStringLiteral("退出并清除本机数据"))->click();
        settle();
        r.overlay<DangerConfirmDialog>()->cancelButton()->click();
        settle();
        QVERIFY(r.h.auth.currentUser());
        // Two pages, the gate and the settings page: cancelling at the second dialog leaves the
        // user where they were.
        QCOMPARE(r.root->navigator()->depth(), 2);
    }

    // The typed word decides: anything but "注销" (blanks around it allowed) closes without deleting.
    void deletion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("deleted");
        // Only blanks around the word are dropped; one inside it makes it a different word.
        QTest::addRow("wrong word") << "注 销" << false;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("blanks around") << "  注销 " << true;
    }
    void deletion()
    {
        QFETCH(QString, typed);
        QFETCH(bool, deleted);
        SettingsRig r;
        r.s.clock.set(DateTime(QDateTime::currentDateTime()));
        r.signIn(QStringLiteral("13900002006"));
        await(r.s.state->addItem(QStringLiteral("账号里的事")));
        // Kept for the last check, since the state has another owner once the account is deleted.
        const QString owner = r.s.state->dataOwner();
        SettingsScreen* page = r.openSettings();
        page->accountActions()->deleteTile()->click();
        settle();
        DangerConfirmDialog* first = r.overlay<DangerConfirmDialog>();
        QVERIFY(first);
        QCOMPARE(first->confirmButton()->text(), QStringLiteral("继续"));
        first->confirmButton()->click();
        settle();
        TextEntryDialog* word = r.overlay<TextEntryDialog>();
        QVERIFY(word);
        word->lineField()->setText(typed);
        word->button(QStringLiteral("注销账号"))->click();
        if (!deleted) {
            settle();
            QVERIFY(r.h.auth.currentUser());
            // The word is checked before anything is sent, so a wrong one must leave no trace at
            // the service.
            QVERIFY(r.h.requests(QStringLiteral("/auth/account/delete")).isEmpty());
            QCOMPARE(r.root->navigator()->depth(), 2);
            return;
        }
        QTRY_VERIFY(r.showsSignIn());
        QTRY_COMPARE(r.root->navigator()->depth(), 1);
        QVERIFY(!r.h.auth.currentUser());
        // Nothing of the account is left on this machine.
        await(r.s.state->bindDataOwner(owner));
        // The old owner is bound again without signing in, so stored leftovers would show up here.
        QVERIFY(r.items().isEmpty());
    }

    // A refused deletion shows the service's words, a failing service the client's; both keep the account
    // signed in with its data, and neither offers a retry.
    void deletionFailures()
    {
        SettingsRig r;
        r.s.clock.set(DateTime(QDateTime::currentDateTime()));
        r.signIn(QStringLiteral("13900002007"));
        await(r.s.state->addItem(QStringLiteral("留着的事")));
        SettingsScreen* page = r.openSettings();
        // Walks through both steps, the warning and the typed word, up to the request. It can be
        // used again only when the section is idle, which is why the test waits between the two
        // attempts.
        auto confirmBoth = [&] {
            page->accountActions()->deleteTile()->click();
            settle();
            r.overlay<DangerConfirmDialog>()->confirmButton()->click();
            settle();
            TextEntryDialog* word = r.overlay<TextEntryDialog>();
            word->lineField()->setText(QStringLiteral("注销"));
            word->button(QStringLiteral("注销账号"))->click();
        };
        // The words in "error" are what the user should read after the prefix, while the code
        // beside them must not appear in the message.
        const QByteArray refusal = QStringLiteral(R"({"error":"账号有未结清的共享清单","code":"refused"})").toUtf8();
        r.h.inject(QStringLiteral("/auth/account/delete"), 1, InjectedFault::reply(409, refusal));
        confirmBoth();
        QTRY_COMPARE(r.barText(), QStringLiteral("注销未成功：账号有未结清的共享清单"));
        // An empty action text means that the bar has no button, so a deletion is repeated only by
        // going through both dialogs again.
        QCOMPARE(r.barAction(), QString());
        QTRY_VERIFY(!page->accountActions()->busy());

        // A service failure: the account client words it itself.
        r.h.inject(QStringLiteral("/auth/account/delete"), 1, InjectedFault::reply(503));
        r.clearBar();
        confirmBoth();
        // The wording after the prefix belongs to the account client, so only the start is
        // compared.
        QTRY_VERIFY2(r.barText().startsWith(QStringLiteral("注销未成功：")), qPrintable(r.barText()));
        QCOMPARE(r.barAction(), QString());
        QVERIFY(r.h.auth.currentUser());
        // The one record added above has survived both failed attempts.
        QCOMPARE(r.items().size(), 1);
        QCOMPARE(r.root->navigator()->depth(), 2);
    }
};

PLINDO_TEST(AccountSectionTest)
#include "tst_account_section.moc"
