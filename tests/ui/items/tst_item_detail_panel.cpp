/*
 * Operates the item detail panel as a user would and checks what reaches the state: chips, tiles
 * and pickers write at once, while title and note are committed on Enter, on loss of focus or when
 * the panel goes away. Tests use a bare panel, or a full home shell that shows a panel for the id
 * selected in ItemDetailController; one of them adds a second device that syncs through a local
 * service. That selection is static and shared between tests, so it has to be cleared again.
 * Pickers and dialogs are answered before their task is awaited.
 */
#include "account/auth_form_widgets.h"
#include "app/app_navigator.h"
#include "app/my_app.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "items/item_detail_children.h"
#include "items/item_detail_controller.h"
#include "items/item_detail_panel.h"
#include "items/item_editor_sheet.h"
#include "items/item_form_controls.h"
#include "items/item_time_tiles.h"
#include "items/tag_editor.h"
#include "items_fixture.h"
#include "kit/controls/done_check.h"
#include "kit/controls/length_limit.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "models/record_limits.h"
#include "render_shot.h"
#include "services/platform/window_service.h"
#include "shell/home_shell.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "test_registry.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The program's root over the fixture's state: the home shell in a window wide enough for the panel, the
// panel built by the shell for the selected id.
struct ShellFixture : ItemsFixture {
    // The order of the members matters: windowService is built on prefs, and root has to be gone
    // before either of them.
    MemoryPrefsStore prefs;
    WindowService windowService{prefs};
    std::unique_ptr<MyApp> root;
    HomeShell* shell = nullptr;

    // The small size is for the base fixture's own window. The shell gets a separate one, 1000
    // wide, which is above the 840 from which details open in a panel.
    ShellFixture() : ItemsFixture(QSize(400, 300))
    {
        // Set before the shell and the root are built and cleared only after the root is gone, so
        // the instance is valid for as long as they live.
        WindowService::setInstance(&windowService);
        // Drops a selection left by an earlier test, whose id would mean nothing to this fixture's
        // state.
        ItemDetailController::close();
        AppObjects objects;
        objects.appState = state.get();
        shell = new HomeShell(state.get());
        root = std::make_unique<MyApp>(objects, shell);
        root->resize(1000, 720);
        root->show();
        // Widgets get keyboard focus only in the active window, and the tests depend on focus
        // changes to commit texts.
        QApplication::setActiveWindow(root.get());
        settle();
    }
    ~ShellFixture()
    {
        // The selection is closed while the shell still exists, then the root goes, and the
        // service instance is withdrawn last.
        ItemDetailController::close();
        root.reset();
        WindowService::setInstance(nullptr);
    }

    // Null when the shell shows no detail panel, since qobject_cast passes a null pointer through.
    ItemDetailPanel* panel() const { return qobject_cast<ItemDetailPanel*>(shell->detailPanel()); }
    // Settling gives the shell time to react to the new selection. Opening another id replaces the
    // panel, so a pointer from an earlier call must not be used afterwards.
    ItemDetailPanel* open(const QString& id)
    {
        ItemDetailController::open(id);
        settle();
        return panel();
    }
};

// A panel of its own, outside any shell.
struct PanelFixture : ItemsFixture {
    // Owned by the screen as its child. A test that deletes the panel itself must set this back to
    // null, or the next show() would delete it twice.
    ItemDetailPanel* panel = nullptr;

    ItemDetailPanel* show(const QString& id)
    {
        // Harmless on the first call, when the pointer is null. Later it ends the previous panel,
        // and pointers to that one become invalid.
        delete panel;
        panel = new ItemDetailPanel(*state, id, screen);
        panel->resize(360, 700);
        panel->show();
        settle();
        return panel;
    }
};

// One installation's sync client, signed in to an account of the service.
struct PanelSyncClient {
    // Declared in order of use: the token callback reads token, and engine works on remote.
    QString token;
    ApiRemoteDataSource remote;
    SyncEngine engine{remote};

    // The token callback captures this and reads the member whenever it is called, so the client
    // has to stay at the address where it was built.
    PanelSyncClient(const LocalServiceFixture& service, const QString& accountToken)
        : token(accountToken),
          remote([]() -> QCoro::Task<bool> { co_return false; }, [this]() -> AccessToken { return token; },
                 service.baseUrl())
    {
    }
};

// Another installation of the same account, over a store of its own, editing as its screens would.
struct OtherPanelDevice {
    // An SQLite database opened as :memory: belongs to its own connection, so this device shares
    // nothing with the first one except what passes through the service. The members below build
    // on each other in this order.
    std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(QStringLiteral(":memory:"));
    InMemorySecureStore secure;
    StorageService storage{*prefs, secure};
    std::unique_ptr<AppState> state = std::make_unique<AppState>(storage);
    PanelSyncClient sync;

    OtherPanelDevice(const LocalServiceFixture& service, const LocalServiceFixture::Account& account)
        : sync(service, account.token)
    {
        prefs->setBool(QStringLiteral("seeded_v1"), true);
        await(state->load(false));
        await(state->bindDataOwner(account.userId));
    }
    ~OtherPanelDevice()
    {
        // The state goes first so that it can queue no further saves; the ones already queued are
        // then written while storage and prefs still exist.
        state.reset();
        runTask(storage._flushPendingSaves());
    }
    // Storage refers to this object's own prefs and secure store, so a copy would end up working
    // on those of another device.
    OtherPanelDevice(const OtherPanelDevice&) = delete;
    OtherPanelDevice& operator=(const OtherPanelDevice&) = delete;

    // One sync run of this device. A change needs two runs to arrive: one on the device that made
    // it, then one on the device that receives it.
    void pass() { await(state->runSync(sync.engine)); }
    // Changes the given fields on top of the item as this device holds it. The item must have
    // arrived by a sync before, because the lookup is dereferenced unchecked.
    void edit(const QString& id, const ItemChanges& changes)
    {
        await(state->updateItem(state->itemById(id)->copyWith(changes)));
    }
};

// Replaces the whole text, and an empty text clears the field. Taking the focus makes the field
// left behind commit, while the new text stays uncommitted until this field is left in turn.
void typeInto(GrowingTextEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    field->insertPlainText(text);
}

} // namespace

// Writes finish after the click that caused them, so stored values are mostly polled with QTRY_.
// Where nothing may change, the test settles first and compares once, since polling would succeed
// immediately and prove nothing.
class TstItemDetailPanel : public QObject {
    Q_OBJECT
private slots:
    void everyFieldIsWrittenAtOnce()
    {
        PanelFixture f;
        NewItemFields tagged;
        // These tags belong to another item and are there to turn up as suggestions further down.
        tagged.tags = {QStringLiteral("家里"), QStringLiteral("工作")};
        f.add(QStringLiteral("旧事"), tagged);
        const Item item = f.add(QStringLiteral("整理书架"));
        ItemDetailPanel* p = f.show(item.id);
        QCOMPARE(p->titleField()->text(), QStringLiteral("整理书架"));
        QCOMPARE(p->scheduleTile()->value(), QStringLiteral("未设置"));
        QCOMPARE(p->scheduleTile()->tone(), TimeRowTile::Tone::muted);

        p->statusControl()->button(1)->click();
        QTRY_COMPARE(f.item(item.id).status, ItemStatus::doing);
        p->quadrantChips()->chip(Quadrant::importantUrgent)->click();
        QTRY_COMPARE(f.item(item.id).quadrant, Quadrant::importantUrgent);
        QVERIFY(p->quadrantChips()->chip(Quadrant::importantUrgent)->isChecked());

        // The pick stops at a date dialog and then at a time dialog, so both are answered in that
        // order before the task is awaited.
        auto pick = p->pickSchedule();
        QVERIFY(f.answerDate(QDate(2025, 3, 11)));
        QVERIFY(f.answerTime(QTime(10, 0)));
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        QTRY_COMPARE(f.item(item.id).scheduledAt, OptDateTime(ItemsFixture::at(3, 11, 10, 0)));
        QCOMPARE(p->scheduleTile()->value(), QStringLiteral("3月11日 10:00"));

        pick = p->pickDeadline();
        // 9 March 18:00 lies before the fixture's day, 10 March, which is what gives the tile its
        // error tone.
        QVERIFY(f.answerDate(QDate(2025, 3, 9)));
        QVERIFY(f.answerTime(QTime(18, 0)));
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        QTRY_COMPARE(f.item(item.id).deadline, OptDateTime(ItemsFixture::at(3, 9, 18, 0)));
        QCOMPARE(p->deadlineTile()->tone(), TimeRowTile::Tone::error); // overdue

        p->presetChips()->chip(2)->click(); // 截止前 1 小时
        QTRY_COMPARE(f.item(item.id).remindAnchor, std::optional<QString>(Item::anchorDeadline));
        // The reminder is kept as an anchor plus a lead of 60 minutes, not as a fixed time, so it
        // can follow the deadline.
        QCOMPARE(f.item(item.id).remindLeadMinutes, 60);
        QCOMPARE(p->reminderTile()->value(), QStringLiteral("截止前 1 小时"));

        // The blanks around the tag are trimmed before it is stored, and the input is emptied for
        // the next one.
        p->tagEditor()->input()->setText(QStringLiteral(" 读书 "));
        QTest::keyClick(p->tagEditor()->input(), Qt::Key_Return);
        QTRY_COMPARE(f.item(item.id).tags, QStringList{QStringLiteral("读书")});
        QCOMPARE(p->tagEditor()->input()->text(), QString());
        QCOMPARE(p->tagEditor()->suggestions(), (QStringList{QStringLiteral("家里"), QStringLiteral("工作")}));
        // Index 1 is the second suggestion just compared. Taking it appends the tag after the
        // existing one, and clicking a tag's chip removes that tag.
        p->tagEditor()->suggestionChips().at(1)->click();
        QTRY_COMPARE(f.item(item.id).tags, (QStringList{QStringLiteral("读书"), QStringLiteral("工作")}));
        QTest::mouseClick(p->tagEditor()->chipFor(QStringLiteral("读书")), Qt::LeftButton);
        QTRY_COMPARE(f.item(item.id).tags, QStringList{QStringLiteral("工作")});

        p->scheduleTile()->clearButton()->click();
        QTRY_VERIFY(!f.item(item.id).scheduledAt);
        p->reminderTile()->clearButton()->click();
        QTRY_VERIFY(!f.item(item.id).remindAnchor);
        QCOMPARE(p->reminderTile()->value(), QStringLiteral("未设置"));
    }

    void titleAndNoteCommits()
    {
        PanelFixture f;
        NewItemFields fields;
        fields.note = QStringLiteral("旧备注");
        const Item item = f.add(QStringLiteral("买菜"), fields);
        ItemDetailPanel* p = f.show(item.id);
        typeInto(p->titleField(), QStringLiteral("买菜和水果"));
        QTest::keyClick(p->titleField(), Qt::Key_Return);
        QTRY_COMPARE(f.item(item.id).title, QStringLiteral("买菜和水果"));

        // An emptied title is never written; an emptied note is removed.
        typeInto(p->titleField(), QStringLiteral("  "));
        typeInto(p->noteField(), QString());
        // The title lost the focus to the note, and now the note loses it too, so both have had
        // their chance to commit.
        p->tagEditor()->input()->setFocus();
        ItemsFixture::settle();
        QCOMPARE(f.item(item.id).title, QStringLiteral("买菜和水果"));
        QTRY_VERIFY(!f.item(item.id).note);

        // Text typed and not yet committed is kept when the panel goes away.
        typeInto(p->titleField(), QStringLiteral("买菜、水果和牛奶"));
        typeInto(p->noteField(), QStringLiteral("去超市"));
        // The note still has the focus here, so nothing but the end of the panel can commit it.
        delete f.panel;
        f.panel = nullptr;
        QTRY_COMPARE(f.item(item.id).title, QStringLiteral("买菜、水果和牛奶"));
        QCOMPARE(f.item(item.id).note, std::optional<QString>(QStringLiteral("去超市")));
    }

    // Two devices of one account, the panel open on the second. A title or note that reaches the item through
    // a sync shows in a field the user has not changed, a field the user typed in keeps the typed text, and
    // only what the user changed is written back: when the panel closes, or when the note is left with Tab.
    void syncedTextsAreNotWrittenBack_data()
    {
        QTest::addColumn<bool>("typeNote");
        QTest::addColumn<bool>("typedFirst");
        // typedFirst means something only when a note is typed at all, so three rows cover the
        // cases.
        QTest::addRow("closed") << false << false;
        QTest::addRow("note typed after the sync, then Tab") << true << false;
        QTest::addRow("note typed before the sync, then Tab") << true << true;
    }
    void syncedTextsAreNotWrittenBack()
    {
        QFETCH(bool, typeNote);
        QFETCH(bool, typedFirst);
        LocalServiceFixture service;
        const LocalServiceFixture::Account account = service.registerPhoneAccount();
        ShellFixture f;
        await(f.state->bindDataOwner(account.userId));
        PanelSyncClient sync(service, account.token);
        OtherPanelDevice other(service, account);
        NewItemFields fields;
        fields.note = QStringLiteral("旧备注");
        const Item item = f.add(QStringLiteral("旧标题"), fields);
        // The item goes up from this device and down to the other. Without both runs the other
        // device would have nothing to edit.
        await(f.state->runSync(sync.engine));
        other.pass();

        ItemDetailPanel* p = f.open(item.id);
        p->titleField()->setFocus(); // looked at, not changed
        const QString mine = QStringLiteral("我写的备注");
        const auto typeTheNote = [&] {
            // Moving the clock before each edit keeps any two edits from carrying the same time.
            f.clock.advanceSecs(10);
            typeInto(p->noteField(), mine);
        };
        if (typeNote && typedFirst)
            typeTheNote();
        f.clock.advanceSecs(10);
        ItemChanges elsewhere;
        elsewhere.title = QStringLiteral("新标题");
        elsewhere.note = QStringLiteral("新备注");
        other.edit(item.id, elsewhere);
        // The other device sends its edit before this one syncs, so the new title and note arrive
        // while the panel is open.
        other.pass();
        await(f.state->runSync(sync.engine));
        ItemsFixture::settle();
        QCOMPARE(p->titleField()->text(), QStringLiteral("新标题"));
        // A note typed before the sync is still uncommitted at this point, so the field and the
        // item differ: the field shows the typed text, which must win over the incoming one.
        QCOMPARE(p->noteField()->text(), typedFirst ? mine : QStringLiteral("新备注"));

        if (typeNote) {
            if (!typedFirst)
                typeTheNote();
            f.clock.advanceSecs(10);
            // Tab has to move the focus on instead of adding a tab character to the note, because
            // leaving the field is what commits it.
            QTest::keyClick(p->noteField(), Qt::Key_Tab);
            ItemsFixture::settle();
        } else {
            ItemDetailController::close();
            f.settle();
            QVERIFY(!f.shell->detailPanel());
        }
        const QString note = typeNote ? mine : QStringLiteral("新备注");
        QTRY_COMPARE(f.item(item.id).note, std::optional<QString>(note));
        QCOMPARE(f.item(item.id).title, QStringLiteral("新标题"));
        await(f.state->runSync(sync.engine));
        // One more round in both directions shows that the account agrees on the result: the title
        // from the other device, and the note typed here or, if none was typed, the other
        // device's.
        other.pass();
        QCOMPARE(other.state->itemById(item.id)->title, QStringLiteral("新标题"));
        QCOMPARE(other.state->itemById(item.id)->note, std::optional<QString>(note));
    }

    // A title and a note of 300,000 characters held from before the limits: the panel opens and follows resizes
    // quickly, showing their beginnings (and saying so), and writes nothing back when left without an edit. Typing
    // past the beginning is refused; an edit stores what the field holds.
    void longTextsOpenQuicklyAndStayWhole()
    {
        PanelFixture f;
        const QString text = renderShot::heldLongText();
        const Item held = f.hold(text, [&text](Item& item) { item.note = text; });
        // Any write after this would carry a later updatedAt than the held item, which the
        // comparison further down would reveal.
        f.clock.advanceSecs(60);
        QElapsedTimer clock;
        clock.start();
        ItemDetailPanel* p = f.show(held.id);
        const qint64 openMs = clock.elapsed();
        // Opening may take twice the quick-draw limit, while the six resizes below share a single
        // one.
        QVERIFY2(openMs < 2 * renderShot::kQuickDrawMs, qPrintable(QStringLiteral("open: %1 ms").arg(openMs)));
        clock.restart();
        // Each width differs from the one before, so every step forces the text to be laid out
        // again.
        for (const int width : {300, 420, 360, 480, 320, 400}) {
            p->resize(width, 700);
            ItemsFixture::settle();
        }
        const qint64 resizeMs = clock.elapsed();
        QVERIFY2(resizeMs < renderShot::kQuickDrawMs, qPrintable(QStringLiteral("resizes: %1 ms").arg(resizeMs)));
        QCOMPARE(p->titleField()->text(), text.left(RecordLimits::kTitleChars));
        QCOMPARE(p->noteField()->text(), text.left(RecordLimits::kNoteChars));
        // The pointer is tested first because the line saying that the text is cut may not exist.
        QVERIFY(cutTextLine(p->titleField()) && cutTextLine(p->titleField())->isVisibleTo(p));
        QVERIFY(cutTextLine(p->noteField()) && cutTextLine(p->noteField())->isVisibleTo(p));

        // Looked at and left, Enter included: nothing is written.
        p->titleField()->setFocus();
        // The field holds only the beginning of the title, so a commit that merely compared field
        // and item would see a difference and cut the stored text down.
        QTest::keyClick(p->titleField(), Qt::Key_Return);
        p->noteField()->setFocus();
        p->tagEditor()->input()->setFocus();
        ItemsFixture::settle();
        delete f.panel;
        f.panel = nullptr;
        ItemsFixture::settle();
        QCOMPARE(f.item(held.id).title, text);
        QCOMPARE(f.item(held.id).note, std::optional<QString>(text));
        QCOMPARE(f.item(held.id).updatedAt, held.updatedAt);

        p = f.show(held.id);
        p->titleField()->setFocus();
        p->titleField()->moveCursor(QTextCursor::End);
        // The field is already at its limit, so the insertion leaves it unchanged.
        p->titleField()->insertPlainText(QStringLiteral("再加一句"));
        QCOMPARE(p->titleField()->text(), text.left(RecordLimits::kTitleChars));
        // Replacing the whole text is a real edit, so this title is stored and the cut notice
        // disappears. The untouched note must keep its full length.
        typeInto(p->titleField(), QStringLiteral("短一点的标题"));
        QTest::keyClick(p->titleField(), Qt::Key_Return);
        QTRY_COMPARE(f.item(held.id).title, QStringLiteral("短一点的标题"));
        QVERIFY(!cutTextLine(p->titleField())->isVisibleTo(p));
        QCOMPARE(f.item(held.id).note, std::optional<QString>(text));
    }

    // A note the item's list refuses (its bytes are full; the state says why) stays in its field, not taken: the
    // item keeps its note, a change from elsewhere does not set the field back, and once there is room the
    // field's text is written.
    void aRefusedNoteStaysInItsField()
    {
        PanelFixture f;
        const Item item = f.add(QStringLiteral("短的"));
        // A reference to the state's own list: appending and removing here goes around the limit
        // that the state applies to its own writes.
        QList<Item>& items = AppStateTestAccess::items(*f.state);
        // Size of an item as JSON, with one byte more while it is dirty. The loop below adds these
        // sizes up against the byte limit of the list.
        const auto bytesOf = [](const Item& held) {
            QByteArray text;
            held.appendJson(text);
            return text.size() + (held.dirty ? 1 : 0);
        };
        qsizetype held = 0;
        for (const Item& stored : std::as_const(items))
            held += bytesOf(stored);
        Item filler(QString(), QStringLiteral("旧事"), item.createdAt, item.createdAt);
        filler.note = QString(5000, u'记');
        for (int i = 0;; ++i) {
            // Zero padding to five digits keeps the ids equally long, so fillers differ in id but
            // not in size.
            filler.id = QStringLiteral("filler-%1").arg(i, 5, 10, QLatin1Char('0'));
            // Stops before the filler that would pass the limit, so the room left is smaller than
            // one filler.
            if (held + bytesOf(filler) > RecordLimits::kItems.bytes)
                break;
            held += bytesOf(filler);
            items.append(filler);
        }
        QSignalSpy refused(f.state.get(), &AppState::addRefused);
        ItemDetailPanel* p = f.show(item.id);
        // At three bytes of UTF-8 a character this note needs 18,000 bytes. The room left is less
        // than one filler, about 15,000 bytes plus its other fields, so the note cannot fit.
        const QString note(6000, u'想');
        typeInto(p->noteField(), note);
        p->tagEditor()->input()->setFocus();
        QTRY_COMPARE(refused.count(), 1);
        QVERIFY(!f.item(item.id).note);
        QCOMPARE(p->noteField()->text(), note);

        await(f.state->setQuadrant(item.id, Quadrant::importantUrgent));
        ItemsFixture::settle();
        QCOMPARE(p->noteField()->text(), note);

        // Two fillers free more than 30,000 bytes, enough for the 18,000 of the note.
        items.removeLast();
        items.removeLast();
        // Nothing is typed again: entering and leaving the field is enough to retry the refused
        // text.
        p->noteField()->setFocus();
        p->tagEditor()->input()->setFocus();
        QTRY_COMPARE(f.item(item.id).note, std::optional<QString>(note));
        QCOMPARE(refused.count(), 1);
    }

    void aPickWritesOnlyItsOwnField()
    {
        PanelFixture f;
        const Item item = f.add(QStringLiteral("旧标题"));
        ItemDetailPanel* p = f.show(item.id);
        typeInto(p->titleField(), QStringLiteral("新标题"));
        auto pick = p->pickDeadline(); // the picker takes the focus: the title is committed meanwhile
        ItemsFixture::settle();
        // Commits directly, so the title is stored while the picker is open even if the focus did
        // not move.
        p->commitTitle();
        QTRY_COMPARE(f.item(item.id).title, QStringLiteral("新标题"));
        QVERIFY(f.answerDate(QDate(2025, 3, 14)));
        QVERIFY(f.answerTime(QTime(17, 0)));
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        QTRY_COMPARE(f.item(item.id).deadline, OptDateTime(ItemsFixture::at(3, 14, 17, 0)));
        // The pick began while the item still had its old title. Writing back a copy taken at that
        // moment would undo the new one.
        QCOMPARE(f.item(item.id).title, QStringLiteral("新标题"));

        // The item is deleted while its schedule is being picked: the pick writes nothing.
        pick = p->pickSchedule();
        ItemsFixture::settle();
        await(f.state->deleteItem(item.id));
        // Whether the dialogs are still there to be answered is left open; what counts is that the
        // task ends without failing.
        f.answerDate(QDate(2025, 3, 15));
        f.answerTime(QTime(9, 0));
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        QVERIFY(!f.state->itemById(item.id));
        // itemById() no longer finds the deleted item, so the stored items are searched for a
        // schedule written too late.
        for (const Item& stored : f.storedItems())
            QVERIFY(!stored.scheduledAt);
    }

    void anchorWarningAndReminderPick()
    {
        PanelFixture f;
        NewItemFields fields;
        fields.deadline = ItemsFixture::at(3, 12, 18, 0);
        Item item = f.add(QStringLiteral("交作业"), fields);
        item.remindAnchor = Item::anchorDeadline;
        item.remindLeadMinutes = 60;
        await(f.state->updateItem(item));
        ItemDetailPanel* p = f.show(item.id);
        QVERIFY(!p->anchorWarningShown());
        // Without a deadline the reminder's anchor points at nothing. The panel warns and keeps
        // the anchor, and the preset that counts back from the deadline is disabled.
        p->deadlineTile()->clearButton()->click();
        QTRY_VERIFY(p->anchorWarningShown());
        QCOMPARE(f.item(item.id).remindAnchor, std::optional<QString>(Item::anchorDeadline)); // kept
        QVERIFY(!p->presetChips()->chip(2)->isEnabled());

        auto pick = p->pickDeadline();
        QVERIFY(f.answerDate(QDate(2025, 3, 13)));
        QVERIFY(f.answerTime(QTime(20, 0)));
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        QTRY_VERIFY(!p->anchorWarningShown());
        // The kept anchor takes effect again with the new deadline: 13 March 20:00 less 60 minutes
        // is 19:00.
        QCOMPARE(f.item(item.id).effectiveRemindAt(), OptDateTime(ItemsFixture::at(3, 13, 19, 0)));

        // The reminder pick starts where the relative reminder would fire and ends the relative one.
        pick = p->pickReminder();
        ItemsFixture::settle();
        QCOMPARE(f.overlay<DatePickerDialog>()->calendar()->selectedDate(), QDate(2025, 3, 13));
        QVERIFY(f.answerDate(QDate(2025, 3, 13)));
        auto* time = f.window->findChild<WheelTimePicker*>();
        // The time wheel is found only after the date was answered, and it starts at the computed
        // 19:00 instead of a default.
        QCOMPARE(time->selection(), QTime(19, 0));
        QVERIFY(f.answerTime(QTime(7, 30)));
        QVERIFY(!waitOutcome(std::move(pick)).failed());
        // A picked time is absolute, so the anchor is removed and none of the three relative
        // presets stays checked.
        QTRY_VERIFY(!f.item(item.id).remindAnchor);
        QCOMPARE(f.item(item.id).remindAt, OptDateTime(ItemsFixture::at(3, 13, 7, 30)));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!p->presetChips()->chip(i)->isChecked());
    }

    void childrenAndParentLink()
    {
        PanelFixture f;
        NewItemFields fields;
        fields.quadrant = Quadrant::importantNotUrgent;
        const Item parent = f.add(QStringLiteral("准备旅行"), fields);
        ItemDetailPanel* p = f.show(parent.id);
        QCOMPARE(p->children()->caption(), QStringLiteral("子任务"));
        QVERIFY(!p->parentLink()->isVisibleTo(p));
        p->children()->input()->setText(QStringLiteral(" 订机票 "));
        QTest::keyClick(p->children()->input(), Qt::Key_Return);
        QTRY_COMPARE(p->children()->caption(), QStringLiteral("子任务（1）"));
        QCOMPARE(p->children()->input()->text(), QString());
        const Item child = f.state->childrenOf(parent.id).first();
        QCOMPARE(child.title, QStringLiteral("订机票"));
        // The new child takes over the quadrant of its parent.
        QCOMPARE(child.quadrant, Quadrant::importantNotUrgent);
        p->children()->input()->setText(QStringLiteral("   "));
        // A title of blanks adds no child, so the count stays at 1.
        QTest::keyClick(p->children()->input(), Qt::Key_Return);
        ItemsFixture::settle();
        QCOMPARE(f.state->childrenOf(parent.id).size(), 1);

        // The child's mark completes it; a tap on the row opens it.
        ItemDetailChildRow* row = p->children()->rows().first();
        emit row->doneCheck()->tapped();
        QTRY_COMPARE(f.item(child.id).status, ItemStatus::done);
        // The rows are fetched again instead of reusing the earlier pointer, so the check holds
        // even if the list was rebuilt after the change.
        QTRY_VERIFY(p->children()->rows().first()->titleFont().strikeOut());
        ItemDetailController::close();
        // The point lies beside the completion mark, so the click counts as a tap on the row. No
        // shell is listening here: the selection changes, but this panel stays.
        QTest::mouseClick(p->children()->rows().first(), Qt::LeftButton, {}, QPoint(80, 10));
        QCOMPARE(ItemDetailController::selectedId().value(), std::optional<QString>(child.id));
        ItemDetailController::close();

        ItemDetailPanel* childPanel = f.show(child.id);
        QVERIFY(childPanel->parentLink()->isVisibleTo(childPanel));
        QCOMPARE(childPanel->parentLink()->text(), QStringLiteral("上级：准备旅行"));
        childPanel->parentLink()->click();
        QCOMPARE(ItemDetailController::selectedId().value(), std::optional<QString>(parent.id));
        ItemDetailController::close();

        // A parent in the trash gives no link.
        Item trashedParent = f.item(parent.id);
        // Set through an update because deleteItem() would take the child along, and the child's
        // panel has to go on showing a living item.
        trashedParent.deletedAt = f.clock.now();
        await(f.state->updateItem(trashedParent));
        QTRY_VERIFY(!childPanel->parentLink()->isVisibleTo(childPanel));
    }

    void deleteClosesThePanelAndUndoes()
    {
        ShellFixture f;
        const Item parent = f.add(QStringLiteral("搬家"));
        NewItemFields child;
        child.parentId = parent.id;
        f.add(QStringLiteral("打包"), child);
        f.add(QStringLiteral("叫车"), child);
        ItemDetailPanel* p = f.open(parent.id);
        QVERIFY(p);
        auto task = p->deleteItem();
        f.settle();
        // Looked up below the root, since the shell lives in a window of its own and not in the
        // base fixture's. The feedback bar is found the same way.
        QVERIFY(f.root->findChild<DangerConfirmDialog*>());
        f.root->findChild<DangerConfirmDialog*>()->confirmButton()->click();
        QVERIFY(!waitOutcome(std::move(task)).failed());
        f.settle();
        QVERIFY(!ItemDetailController::selectedId().value());
        QVERIFY(!f.shell->detailPanel());
        QVERIFY(f.state->items().isEmpty());
        FeedbackBar* bar = FeedbackHost::of(f.root.get())->currentBar();
        QCOMPARE(bar->messageText(), QStringLiteral("已删除「搬家」，可在回收站找回"));
        bar->actionButton()->click();
        QTRY_COMPARE(f.state->items().size(), 3);
        f.settle();
        // The undo restores the items but does not select one, so the panel stays closed.
        QVERIFY(!f.shell->detailPanel());
    }

    void planItemDeleteReachesThePlanChoice()
    {
        ShellFixture f;
        const ItemsFixture::PlanSetup plan = f.addPlan();
        ItemDetailPanel* p = f.open(plan.task.id);
        auto task = p->deleteItem();
        f.settle();
        auto* dialog = f.root->findChild<ChoiceDialog*>();
        QVERIFY(dialog);
        QVERIFY(!f.root->findChild<DangerConfirmDialog*>());
        dialog->button(QStringLiteral("只删这一条"))->click();
        QVERIFY(!waitOutcome(std::move(task)).failed());
        f.settle();
        QVERIFY(!f.state->itemById(plan.task.id));
        QVERIFY(!f.shell->detailPanel()); // it found its item gone and closed
    }

    void escapeAndSwitchesKeepTypedText()
    {
        ShellFixture f;
        const Item first = f.add(QStringLiteral("第一件"));
        const Item second = f.add(QStringLiteral("第二件"));
        ItemDetailPanel* p = f.open(first.id);
        typeInto(p->titleField(), QStringLiteral("第一件事"));
        // Escape closes the panel and, unlike a cancel, keeps what was typed.
        QTest::keyClick(p->titleField(), Qt::Key_Escape);
        f.settle();
        QVERIFY(!ItemDetailController::selectedId().value());
        QCOMPARE(f.item(first.id).title, QStringLiteral("第一件事"));

        // Another item replaces the panel: the note typed for the first one is kept.
        p = f.open(first.id);
        typeInto(p->noteField(), QStringLiteral("记得带伞"));
        // The selection moves straight from one item to the other, so the note has to be stored
        // under the id it was typed for, not the newly selected one.
        p = f.open(second.id);
        QCOMPARE(p->titleField()->text(), QStringLiteral("第二件"));
        QTRY_COMPARE(f.item(first.id).note, std::optional<QString>(QStringLiteral("记得带伞")));

        // A tab switch closes it too.
        typeInto(p->titleField(), QStringLiteral("第二件事"));
        f.shell->switchTab(HomeShell::scheduleTab);
        f.settle();
        QVERIFY(!f.shell->detailPanel());
        QCOMPARE(f.item(second.id).title, QStringLiteral("第二件事"));
    }

    void shortcutMovesTheOpenItem()
    {
        ShellFixture f;
        const Item item = f.add(QStringLiteral("写计划"));
        ItemDetailPanel* p = f.open(item.id);
        QVERIFY(p->quadrantChips()->chip(Quadrant::unsorted)->isChecked());
        // The key goes to the shell, which applies it to the open item. The chip in the panel then
        // follows the change in the state.
        QTest::keyClick(f.shell, Qt::Key_2, Qt::ControlModifier);
        QTRY_COMPARE(f.item(item.id).quadrant, Quadrant::importantNotUrgent);
        QTRY_VERIFY(p->quadrantChips()->chip(Quadrant::importantNotUrgent)->isChecked());
    }

    void missingItemClosesThePanel()
    {
        ShellFixture f;
        const Item item = f.add(QStringLiteral("会被删"));
        QVERIFY(f.open(item.id));
        // Deleted directly in the state, without the panel's own command, so the panel has to
        // notice by itself. An id that never existed ends the same way: the selection is dropped.
        await(f.state->deleteItem(item.id));
        f.settle();
        QVERIFY(!ItemDetailController::selectedId().value());
        QVERIFY(!f.shell->detailPanel());
        ItemDetailController::open(QStringLiteral("never-existed"));
        f.settle();
        QVERIFY(!ItemDetailController::selectedId().value());
    }

    void panelOrSheetByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("panel");
        // The limit is inclusive: at 840 the details go to the panel, one pixel less and they open
        // as an editor sheet.
        QTest::addRow("840") << 840 << true;
        QTest::addRow("839") << 839 << false;
    }
    void panelOrSheetByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, panel);
        ItemsFixture f(QSize(width, 700));
        ItemDetailController::close();
        const Item item = f.add(QStringLiteral("看牙"));
        QCOMPARE(useDetailPanel(f.screen), panel);
        openItemDetails(f.screen, *f.state, item);
        f.settle();
        // No shell exists in this fixture, so the choice of a panel shows up as a selected id and
        // the choice of a sheet as an editor in the window.
        QCOMPARE(ItemDetailController::selectedId().value().has_value(), panel);
        QCOMPARE(f.window->findChild<ItemEditor*>() != nullptr, !panel);
        if (!panel)
            QCOMPARE(f.window->findChild<ItemEditor*>()->heading(), QStringLiteral("编辑事项"));
        ItemDetailController::close();
        // Opening the same item twice changes nothing.
        QSignalSpy changes(&ItemDetailController::selectedId(), &ObservableBase::changed);
        ItemDetailController::open(item.id);
        ItemDetailController::open(item.id);
        QCOMPARE(changes.count(), 1);
        ItemDetailController::close();
    }
};

PLINDO_TEST(TstItemDetailPanel)
#include "tst_item_detail_panel.moc"
