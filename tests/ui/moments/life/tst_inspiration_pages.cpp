/*
 * Drives the inspiration list, note and search pages through their real buttons and editors, then
 * checks both what the pages show and what the state holds. A test builds a rig, fills the state
 * or opens a page, and lets events settle before it asserts. The fake clock stamps the notes, so
 * tests advance it to tell a save from no save and to fix the order of the list. The cases cover
 * when a note is saved, refused, deleted, converted or restored, and how the list and the search
 * follow.
 */
#include "accessible_names.h"
#include "app/app_pages.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/length_limit.h"
#include "kit/controls/empty_state.h"
#include "kit/pages/page_bar.h"
#include "life_rig.h"
#include "models/record_limits.h"
#include "moments/inspiration_note_card.h"
#include "moments/inspiration_note_screen.h"
#include "moments/inspiration_screen.h"
#include "moments/inspiration_search_page.h"
#include "test_registry.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// The typed top() casts the page, so the result is null if something else ended up on top.
InspirationScreen* openList(LifeRig& rig)
{
    rig.push(AppPages::inspirationList());
    return rig.top<InspirationScreen>();
}

// Without an id the page starts a new note; with one it shows the stored note, or an empty page if
// the id names nothing.
InspirationNoteScreen* openNote(LifeRig& rig, std::optional<QString> id)
{
    rig.push(AppPages::inspirationNote(std::move(id)));
    return rig.top<InspirationNoteScreen>();
}

// Text goes in at the end wherever the cursor was, and without key events, so the editor needs no
// focus.
void type(InspirationNoteScreen* page, const QString& text)
{
    page->editor()->moveCursor(QTextCursor::End);
    page->editor()->insertPlainText(text);
}

// Inserting over a selection replaces it, so an empty text clears the editor.
void replaceText(InspirationNoteScreen* page, const QString& text)
{
    page->editor()->selectAll();
    page->editor()->insertPlainText(text);
}

// Leaves through the page bar's own button, the path on which a note is saved or refused. The note
// pointer may dangle once this returns.
void clickBack(InspirationNoteScreen* page)
{
    page->bar()->backButton()->click();
    settle();
}

// A note's title holds its whole text, line breaks included, not just the first line.
QStringList titles(const QList<Inspiration>& notes)
{
    QStringList out;
    for (const Inspiration& note : notes)
        out.append(note.title);
    return out;
}

} // namespace

class TstInspirationPages : public QObject {
    Q_OBJECT
private slots:
    // A note its list refuses (the state says why) stays on its page, unsaved, with what was typed, on leaving
    // as on 完成; once there is room, leaving saves it.
    void aRefusedNoteStaysWithWhatWasTyped()
    {
        LifeRig rig;
        // A reference to the live list: filling it here brings it straight to its record limit,
        // and the later size check and removal work on the same data.
        QList<Inspiration>& notes = AppStateTestAccess::inspirations(*rig.state);
        for (int i = 0; i < RecordLimits::kInspirations.records; ++i)
            notes.append(Inspiration(QStringLiteral("n%1").arg(i), QStringLiteral("旧灵感"), rig.clock.now()));
        QSignalSpy refused(rig.state.get(), &AppState::addRefused);
        InspirationNoteScreen* note = openNote(rig, std::nullopt);
        type(note, QStringLiteral("周末去爬山"));
        note->doneAction()->click();
        settle();
        clickBack(note);
        // One refusal came from 完成 and one from the back button; neither closed the page.
        QCOMPARE(refused.count(), 2);
        QCOMPARE(rig.top<InspirationNoteScreen>(), note);
        QCOMPARE(note->editor()->toPlainText(), QStringLiteral("周末去爬山"));
        // The button is shown while there is something unsaved, so its presence means the text
        // still counts as not stored.
        QVERIFY(note->doneAction()->isVisibleTo(note));
        QCOMPARE(notes.size(), RecordLimits::kInspirations.records);

        // Frees one place, so the same text that was refused twice now fits.
        notes.removeLast();
        clickBack(note);
        // The old pointer serves as an address to compare with and is not dereferenced, as the
        // page may be gone by now.
        QTRY_VERIFY(rig.top<InspirationNoteScreen>() != note);
        QCOMPARE(notes.constLast().title, QStringLiteral("周末去爬山"));
    }

    void emptyListLeadsToANewNoteThatNeedsText()
    {
        LifeRig rig;
        InspirationScreen* list = openList(rig);
        QVERIFY(list);
        QCOMPARE(list->bar()->title(), QStringLiteral("灵感备忘录"));
        QVERIFY(list->emptyState());
        QCOMPARE(list->emptyState()->titleLabel()->text(), QStringLiteral("灵感来得快，走得也快"));
        // With no notes there is nothing to search, so the action stays hidden until the list has
        // a card.
        QVERIFY(list->searchAction()->isHidden());
        QCOMPARE(list->emptyState()->actionButton()->text(), QStringLiteral("写一条"));
        list->emptyState()->actionButton()->click();
        settle();

        InspirationNoteScreen* note = rig.top<InspirationNoteScreen>();
        QVERIFY(note);
        QCOMPARE(note->bar()->title(), QStringLiteral("新灵感"));
        // A new note takes the focus at once, ready for typing; a stored note opens without it.
        QVERIFY(note->editor()->hasFocus());
        QVERIFY(note->convertAction()->isHidden());
        QVERIFY(note->deleteAction()->isHidden());
        QVERIFY(note->doneAction()->isHidden());
        QCOMPARE(note->metaLabel()->text(), QStringLiteral("3月10日 09:00 · 0 字"));

        // Spaces only: nothing to keep.
        type(note, QStringLiteral("   \n "));
        // Spaces and line breaks alone count as no text, so leaving adds no note and the count
        // stays at zero.
        QVERIFY(note->doneAction()->isHidden());
        clickBack(note);
        QCOMPARE(rig.nav()->top(), list);
        QCOMPARE(rig.state->inspirationCount(), 0);
    }

    void writtenNoteIsSavedOnLeavingAndListedUnderToday()
    {
        LifeRig rig;
        InspirationScreen* list = openList(rig);
        list->newNoteButton()->click();
        settle();
        InspirationNoteScreen* note = rig.top<InspirationNoteScreen>();
        // The count takes in the space and the line break: 买菜 is 2, the thumb 1, the break 1, 牛奶
        // 2, the space 1 and 鸡蛋 2, which makes 9.
        type(note, QStringLiteral("买菜👍🏽\n牛奶 鸡蛋"));
        QVERIFY(note->doneAction()->isVisibleTo(note));
        QVERIFY(note->convertAction()->isVisibleTo(note));
        // Graphemes: the thumb with its skin tone is one.
        QCOMPARE(note->metaLabel()->text(), QStringLiteral("3月10日 09:00 · 9 字"));
        QCOMPARE(rig.state->inspirationCount(), 0); // no save while typing

        clickBack(note);
        QCOMPARE(rig.nav()->top(), list);
        // The state keeps the text as one piece; the card splits it, with the first line as its
        // title and the remainder below.
        QCOMPARE(titles(rig.state->inspirations()), QStringList{QStringLiteral("买菜👍🏽\n牛奶 鸡蛋")});
        QCOMPARE(list->dayHeaders(), QStringList{QStringLiteral("今天")});
        QCOMPARE(list->cards().size(), 1);
        InspirationNoteCard* card = list->cards().first();
        QCOMPARE(card->titleLabel()->fullText(), QStringLiteral("买菜👍🏽"));
        QCOMPARE(card->restLabel()->fullText(), QStringLiteral("牛奶 鸡蛋"));
        QCOMPARE(card->timeLabel()->text(), QStringLiteral("09:00"));
        QVERIFY(list->searchAction()->isVisibleTo(list));
    }

    void existingNoteSavesOnlyRealChanges()
    {
        LifeRig rig;
        const Inspiration stored = await(rig.state->addInspiration(QStringLiteral("原来的想法")));
        // Half an hour passes, so a save would show as a changed updatedAt and as 09:30 in the
        // meta line.
        rig.clock.advanceMinutes(30);
        InspirationNoteScreen* note = openNote(rig, stored.id);
        QCOMPARE(note->bar()->title(), QStringLiteral("灵感"));
        QVERIFY(!note->editor()->hasFocus());
        QCOMPARE(note->editor()->toPlainText(), QStringLiteral("原来的想法"));
        QVERIFY(note->deleteAction()->isVisibleTo(note));
        QCOMPARE(note->metaLabel()->text(), QStringLiteral("3月10日 09:00 · 5 字"));

        // Trailing spaces only: not dirty, nothing saved.
        type(note, QStringLiteral("   "));
        QVERIFY(note->doneAction()->isHidden());
        // click() works on a hidden button too, so this proves that the page itself skips the save
        // when nothing real has changed.
        note->doneAction()->click();
        settle();
        QCOMPARE(rig.state->inspirationById(stored.id)->updatedAt, stored.updatedAt);

        // "完成" saves, stamps the meta line and drops the editor's focus.
        note->editor()->setFocus();
        // The three spaces typed before are still in the editor, and now they stand inside the
        // text, so they are kept: 5 + 3 + 5 = 13 characters.
        type(note, QStringLiteral("，再补一句"));
        note->doneAction()->click();
        settle();
        QCOMPARE(rig.state->inspirationById(stored.id)->title, QStringLiteral("原来的想法   ，再补一句"));
        QCOMPARE(note->metaLabel()->text(), QStringLiteral("3月10日 09:30 · 13 字"));
        QVERIFY(note->doneAction()->isHidden());
        QVERIFY(!note->editor()->hasFocus());

        // Cleared and left: the note keeps its text.
        replaceText(note, QString());
        // An empty text leaves nothing to turn into a to-do.
        QVERIFY(note->convertAction()->isHidden());
        clickBack(note);
        // Emptying a stored note is not a way to delete it: leaving closes the page and the last
        // saved text stands.
        QCOMPARE(rig.state->inspirationById(stored.id)->title, QStringLiteral("原来的想法   ，再补一句"));
        QCOMPARE(rig.nav()->depth(), 1);
    }

    void pastedTextIsHeldToTheLimit()
    {
        LifeRig rig;
        InspirationNoteScreen* note = openNote(rig, std::nullopt);
        // One insertion far past the limit: of 2500 characters the first 2000 stay and the
        // remainder is cut. Each is a single UTF-16 unit, so size() equals the number of
        // characters here.
        type(note, QString(2500, u'长'));
        QCOMPARE(note->editor()->toPlainText().size(), 2000);
        // A full text refuses more typing.
        type(note, QStringLiteral("多"));
        QCOMPARE(note->editor()->toPlainText(), QString(2000, u'长'));
        note->doneAction()->click();
        settle();
        QCOMPARE(rig.state->inspirations().first().title.size(), 2000);
    }

    // The editor is named for screen readers, as are the page's buttons; going past the limit says it.
    void noteEditorIsNamedAndTellsItsLimit()
    {
        LifeRig rig;
        InspirationNoteScreen* note = openNote(rig, std::nullopt);
        QCOMPARE(note->editor()->accessibleName(), QStringLiteral("灵感内容"));
        // The names of offending controls become the failure message, so a failing run tells which
        // ones to fix.
        const QStringList unnamed = accessibleNames::unnamedControls(note);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        // One character over the limit is enough to bring up the line.
        type(note, QString(2001, u'长'));
        QCOMPARE(lengthLimitLine(note->editor())->text(), QStringLiteral("最多 2000 个字"));
        QVERIFY(lengthLimitLine(note->editor())->isVisibleTo(note));
        // The limit is told beside the editor, not in the feedback bar.
        QVERIFY(rig.barText().isEmpty());
        clickBack(note);
    }

    void goingInactiveSavesOnlyUnsavedText()
    {
        LifeRig rig;
        const Inspiration stored = await(rig.state->addInspiration(QStringLiteral("周报")));
        InspirationNoteScreen* note = openNote(rig, stored.id);
        // Without this step a needless save would carry the same time as the stored note and go
        // unnoticed.
        rig.clock.advanceMinutes(5);
        // The signal is emitted by hand; the application's real state does not change.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        settle();
        QCOMPARE(rig.state->inspirationById(stored.id)->updatedAt, stored.updatedAt);

        // Now the text differs from the stored one, so the same signal has to save it.
        type(note, QStringLiteral("要交了"));
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        settle();
        QCOMPARE(rig.state->inspirationById(stored.id)->title, QStringLiteral("周报要交了"));
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(rig.top<InspirationNoteScreen>(), note); // the page stays open
    }

    void dayHeadersGroupNotesByTheDayTheyWereWritten()
    {
        LifeRig rig;
        // The clock is set before each note because it stamps the writing time. It ends at 10
        // March 2025, which makes 9 March 昨天, while a day in the previous year is headed by its
        // full date.
        rig.clock.set(FakeClock::at(2024, 12, 31, 22, 0));
        await(rig.state->addInspiration(QStringLiteral("跨年")));
        rig.clock.set(FakeClock::at(2025, 3, 9, 20, 0));
        await(rig.state->addInspiration(QStringLiteral("昨晚")));
        rig.clock.set(FakeClock::at(2025, 3, 10, 8, 0));
        await(rig.state->addInspiration(QStringLiteral("早上")));
        rig.clock.set(FakeClock::at(2025, 3, 10, 9, 0));
        await(rig.state->addInspiration(QStringLiteral("\n没有标题的")));
        InspirationScreen* list = openList(rig);
        QCOMPARE(list->dayHeaders(),
                 (QStringList{QStringLiteral("今天"), QStringLiteral("昨天"), QStringLiteral("2024年12月31日")}));
        // Four notes stand under three headers, as the two of 10 March share one. The newest comes
        // first, and its leading line break does not leave it with an empty title.
        QCOMPARE(list->cards().size(), 4);
        QCOMPARE(list->cards().first()->titleLabel()->fullText(), QStringLiteral("没有标题的"));
    }

    void listDeletesAndConvertsWithUndo()
    {
        LifeRig rig;
        const Inspiration keep = await(rig.state->addInspiration(QStringLiteral("留着")));
        // One minute apart, so the order is certain: the plan is the first card and the note to
        // keep is the last.
        rig.clock.advanceMinutes(1);
        const Inspiration plan = await(rig.state->addInspiration(QStringLiteral("整理书架\n旧书捐掉\n 留下常看的 ")));
        InspirationScreen* list = openList(rig);
        QCOMPARE(list->cards().size(), 2);

        list->cards().last()->deleteButton()->click();
        settle();
        QVERIFY(!rig.state->inspirationById(keep.id));
        QCOMPARE(rig.barText(), QStringLiteral("已删除灵感，可在回收站找回"));
        rig.pressBarAction();
        // Undo brings the note back under its old id, so the lookup with the same id works again.
        QVERIFY(rig.state->inspirationById(keep.id));
        QCOMPARE(list->cards().size(), 2);

        list->cards().first()->convertButton()->click();
        settle();
        QVERIFY(!rig.state->inspirationById(plan.id));
        QCOMPARE(rig.state->items().size(), 1);
        const Item made = rig.state->items().first();
        // The first line becomes the item's title and the others its note. Outer spaces are
        // trimmed, while the indent of the last line stays.
        QCOMPARE(made.title, QStringLiteral("整理书架"));
        QCOMPARE(made.note, std::optional<QString>(QStringLiteral("旧书捐掉\n 留下常看的")));
        QCOMPARE(rig.barText(), QStringLiteral("已转为待办，可在「待办」页继续安排"));
        rig.pressBarAction();
        // Undoing a conversion works on both sides: the item leaves the list and the inspiration
        // returns.
        QVERIFY(!rig.state->itemById(made.id));
        QCOMPARE(rig.state->trashEntries().size(), 1); // the item waits in the trash
        QVERIFY(rig.state->inspirationById(plan.id));
    }

    void notePageConvertsAndDeletesWithUndo()
    {
        LifeRig rig;
        InspirationNoteScreen* fresh = openNote(rig, std::nullopt);
        type(fresh, QStringLiteral("\n只有正文"));
        // The text was never saved as an inspiration; converting works straight from what is in
        // the editor.
        fresh->convertAction()->click();
        settle();
        // Converting closes the page by itself, which leaves the first page alone on the stack.
        QCOMPARE(rig.nav()->depth(), 1);
        QCOMPARE(rig.state->items().first().title, QStringLiteral("只有正文")); // stored text is trimmed first
        QCOMPARE(rig.barText(), QStringLiteral("已转为待办，可在「待办」页继续安排"));

        const Inspiration stored = await(rig.state->addInspiration(QStringLiteral("删掉它")));
        InspirationNoteScreen* note = openNote(rig, stored.id);
        // These characters are unsaved when the note is deleted, so undo restores the stored text
        // without them.
        type(note, QStringLiteral("没存的字"));
        note->deleteAction()->click();
        settle();
        QCOMPARE(rig.nav()->depth(), 1);
        QVERIFY(!rig.state->inspirationById(stored.id));
        QCOMPARE(rig.barText(), QStringLiteral("已删除灵感"));
        // The undo offer stays for ten seconds.
        QCOMPARE(rig.bar()->request().durationMs, 10000);
        rig.pressBarAction();
        QCOMPARE(rig.state->inspirationById(stored.id)->title, QStringLiteral("删掉它"));
    }

    void searchFindsAndOpensANote()
    {
        LifeRig rig;
        await(rig.state->addInspiration(QStringLiteral("周末爬山 Hiking")));
        // Makes the wanted note the newer one, so it comes first in the results.
        rig.clock.advanceMinutes(1);
        const Inspiration wanted = await(rig.state->addInspiration(QStringLiteral("买 hiking 鞋\n要防水")));
        InspirationScreen* list = openList(rig);
        list->searchAction()->click();
        settle();
        auto* search = rig.top<InspirationSearchPage>();
        QVERIFY(search);
        QCOMPARE(search->field()->placeholderText(), QStringLiteral("搜索灵感正文"));
        QCOMPARE(search->messageLabel()->text(), QStringLiteral("输入关键词，搜灵感正文"));

        search->setQuery(QStringLiteral(" 雪山 "));
        QVERIFY(search->messageLabel()->isVisibleTo(search));
        // The message repeats the query as typed, with its spaces.
        QCOMPARE(search->messageLabel()->text(), QStringLiteral("没有找到「 雪山 」相关的灵感"));

        search->setQuery(QStringLiteral("HIKING"));
        // Case is ignored: HIKING finds both Hiking and hiking.
        QCOMPARE(search->resultCount(), 2);
        QCOMPARE(search->resultTitle(0), QStringLiteral("买 hiking 鞋"));
        search->clearAction()->click();
        QCOMPARE(search->field()->text(), QString());
        // 防水 stands in the second line, so the search covers the whole text and not just the title
        // shown.
        search->setQuery(QStringLiteral("防水"));
        QCOMPARE(search->resultCount(), 1);

        // visualRect() is given in viewport coordinates, so the click has to go to the viewport
        // and not to the list view.
        const QRect row = search->results()->visualRect(search->results()->model()->index(0, 0));
        QTest::mouseClick(search->results()->viewport(), Qt::LeftButton, {}, row.center());
        settle();
        // The search page has left the stack; had it stayed under the note, the depth would be 4.
        QCOMPARE(rig.nav()->depth(), 3); // home, list, the note
        auto* note = rig.top<InspirationNoteScreen>();
        QVERIFY(note);
        QCOMPARE(note->noteId(), std::optional<QString>(wanted.id));
    }

    // A note that went away while its page was open: what is typed becomes a new note, and later saves
    // go to that one.
    void savingAVanishedNoteCreatesANewOne()
    {
        LifeRig rig;
        const Inspiration gone = await(rig.state->addInspiration(QStringLiteral("旧的")));
        InspirationNoteScreen* note = openNote(rig, gone.id);
        // The page is already open and keeps 旧的 in its editor, although the state no longer has
        // the note.
        await(rig.state->deleteInspiration(gone.id));
        type(note, QStringLiteral("，新写的"));
        note->doneAction()->click();
        settle();
        QCOMPARE(rig.state->inspirationCount(), 1);
        const Inspiration made = rig.state->inspirations().first();
        QVERIFY(made.id != gone.id);
        QCOMPARE(made.title, QStringLiteral("旧的，新写的"));
        // The page takes over the new note's id, and its object name follows. Without that, the
        // next save would create yet another note.
        QCOMPARE(note->noteId(), std::optional<QString>(made.id));
        QCOMPARE(note->objectName(), QStringLiteral("inspiration_note:") + made.id);

        type(note, QStringLiteral("。"));
        clickBack(note);
        // Still one note: the second save changed the one made by the first.
        QCOMPARE(rig.state->inspirationCount(), 1);
        QCOMPARE(rig.state->inspirationById(made.id)->title, QStringLiteral("旧的，新写的。"));

        // Opened on an id that names nothing: empty, titled as a note, and typing still lands.
        rig.clock.advanceMinutes(1);
        InspirationNoteScreen* unknown = openNote(rig, QStringLiteral("missing-id"));
        QCOMPARE(unknown->editor()->toPlainText(), QString());
        QCOMPARE(unknown->bar()->title(), QStringLiteral("灵感"));
        type(unknown, QStringLiteral("找回来"));
        clickBack(unknown);
        QCOMPARE(rig.state->inspirationCount(), 2);
        QCOMPARE(rig.state->inspirations().first().title, QStringLiteral("找回来"));
    }

    void pageTakenAwayKeepsWhatWasTyped()
    {
        LifeRig rig;
        InspirationNoteScreen* note = openNote(rig, std::nullopt);
        type(note, QStringLiteral("被链接打断"));
        // The navigator drops the page without its back button, and the text must still be saved.
        rig.nav()->popToFirst();
        settle();
        QCOMPARE(titles(rig.state->inspirations()), QStringList{QStringLiteral("被链接打断")});

        // Signing out moves the data on before the pages go: the typing does not land in the next owner's.
        await(rig.state->bindDataOwner(QStringLiteral("user-1")));
        note = openNote(rig, std::nullopt);
        type(note, QStringLiteral("账号里的"));
        // The page still holds unsaved text for user-1 when the owner changes back to local.
        await(rig.state->detachLocalData());
        rig.nav()->popToFirst();
        settle();
        QCOMPARE(rig.state->dataOwner(), QStringLiteral("local"));
        // Zero shows that neither the unsaved text nor the note saved earlier is in the local
        // list.
        QCOMPARE(rig.state->inspirationCount(), 0);
    }

    // A long list comes in batches that grow with the reader's scrolling, not with a value moved for them;
    // a new note keeps the cards made and the place.
    void longListGrowsAsItIsRead()
    {
        LifeRig rig;
        // Ten more than two batches, so there are still notes without a card after the list has
        // grown once.
        for (int i = 0; i < 2 * InspirationScreen::kBatch + 10; ++i)
            await(rig.state->addInspiration(QStringLiteral("灵感 %1").arg(i)));
        InspirationScreen* list = openList(rig);
        QScrollBar* bar = list->scrollArea()->verticalScrollBar();
        QCOMPARE(list->cards().size(), InspirationScreen::kBatch);
        // setValue() moves the bar without emitting actionTriggered, so this stands for a move the
        // reader did not make.
        bar->setValue(bar->maximum());
        settle();
        QCOMPARE(list->cards().size(), InspirationScreen::kBatch);
        // triggerAction() does emit actionTriggered, as a reader's own scrolling does, and the
        // second batch arrives.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        settle();
        QCOMPARE(list->cards().size(), 2 * InspirationScreen::kBatch);
        bar->setValue(bar->maximum());
        // The place is read with two batches shown; rebuilding the list from its first batch would
        // lose it.
        const int place = bar->value();
        await(rig.state->addInspiration(QStringLiteral("新的")));
        settle();
        // The new note gets no extra card: two batches stay shown out of 2 * kBatch + 11 notes.
        QCOMPARE(list->cards().size(), 2 * InspirationScreen::kBatch);
        QCOMPARE(bar->value(), place);
    }
};

PLINDO_TEST(TstInspirationPages)
#include "tst_inspiration_pages.moc"
