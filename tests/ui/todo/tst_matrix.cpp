/*
 * Drives the matrix screen with synthetic mouse events and direct state changes, then reads back
 * which chips its containers show. A test builds its own ItemsFixture, adds items to the fixture's
 * state, shows a MatrixScreen on that state and reaches the widgets through body, container and
 * chip. Between a change and a check on the chips the tests let the event loop run with
 * ItemsFixture::settle(). Where a matrix has to keep up with changes, a second one is built from
 * the same state, and its chips are the measure of what the first must show.
 */
#include "kit/pages/feedback_bar.h"
#include "kit/sheets/item_actions_menu.h"
#include "render_shot.h"
#include "shell/tab_title_bar.h"
#include "test_registry.h"
#include "todo/matrix_body.h"
#include "todo/matrix_chip.h"
#include "todo/matrix_container.h"
#include "todo/matrix_drag.h"
#include "todo/matrix_screen.h"
#include "todo_rig.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Leaves the other fields at their defaults, so a caller can add a date or a parent to the result
// before handing it to add().
NewItemFields inQuadrant(Quadrant quadrant)
{
    NewItemFields fields;
    fields.quadrant = quadrant;
    return fields;
}

// Follows the order of the container's chips, so a comparison checks the order as well as the
// members. Items beyond the batch made so far have no chip and do not appear.
QStringList chipTitles(MatrixContainer* container)
{
    QStringList out;
    for (MatrixChip* chip : container->chips())
        out.append(chip->item().title);
    return out;
}

// What each chip of every container shows, in order: title, due line and its alert, menu.
QStringList matrixChipFaces(MatrixBody* body)
{
    QStringList out;
    // The tray comes first and the four cells follow in a fixed order, so two lists can be
    // compared entry by entry.
    for (Quadrant quadrant : {Quadrant::unsorted, Quadrant::importantUrgent, Quadrant::importantNotUrgent,
                              Quadrant::notImportantUrgent, Quadrant::notImportantNotUrgent}) {
        for (MatrixChip* chip : body->cell(quadrant)->chips()) {
            // A chip without an alert still adds an empty part, as in "title|due||menu", so a lost
            // alert cannot be mistaken for a change in another part.
            out.append(QStringList{chip->item().title, chip->dueText(),
                                   chip->dueAlert() ? QStringLiteral("alert") : QString(),
                                   chip->menuLabels().join(u',')}
                           .join(u'|'));
        }
        // The mark closes a container even when it is empty. Without it, a chip moving from the
        // end of one container to the start of the next would leave the list unchanged.
        out.append(QStringLiteral("--"));
    }
    return out;
}

// A point of the chip's upper or lower half (left or right half in the tray), in global coordinates.
QPoint half(MatrixChip* chip, bool after)
{
    // The quarter points stay clear of the middle line where the two halves meet: a tray chip 200
    // wide gives x 50 or 150. The point is worked out before the drag starts, so it fits the
    // layout as it was then.
    const QRect r = chip->rect();
    const QPoint local = chip->isHorizontal() ? QPoint(after ? r.width() * 3 / 4 : r.width() / 4, r.height() / 2)
                                              : QPoint(r.width() / 3, after ? r.height() * 3 / 4 : r.height() / 4);
    return chip->mapToGlobal(local);
}

// A free point of the container below (or beside) its chips.
QPoint background(MatrixContainer* container)
{
    // Lies 12 pixels in from the right and bottom edges. That is free only while the chips do not
    // reach the corner, so use it on containers with few chips.
    return container->mapToGlobal(QPoint(container->width() - 12, container->height() - 12));
}

// Global, because the target differs from the chip that receives the mouse events; callers map the
// point back into the chip's own coordinates.
QPoint centerPoint(QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Presses 20 pixels in from the chip's left edge at half its height and lets go at the global
// point. A move to another container makes a new chip there, so look the chip up again with
// chipFor() instead of using the old pointer.
void dragChip(MatrixChip* chip, QPoint global)
{
    dragTo(chip, QPoint(20, chip->height() / 2), global);
    ItemsFixture::settle();
}

} // namespace

// Has no members: what a test needs lives in its own fixture, so no slot depends on another having
// run before it.
class TstMatrix : public QObject {
    Q_OBJECT
private slots:
    void trayToAnEmptyCellAndUndo()
    {
        // Three items without a quadrant start in the tray. The middle one is moved, so the undo
        // has to put it back between its neighbours and not merely at an end.
        ItemsFixture f;
        f.add(QStringLiteral("甲"));
        const Item b = f.add(QStringLiteral("乙"));
        f.add(QStringLiteral("丙"));
        auto* screen = showScreen(f, new MatrixScreen(f.state.get()));
        QCOMPARE(screen->titleBar()->titleLabel()->text(), QStringLiteral("四象限决策"));
        MatrixBody* body = screen->body();
        MatrixContainer* tray = body->tray();
        MatrixContainer* urgent = body->cell(Quadrant::importantUrgent);
        QCOMPARE(tray->headerText(), QStringLiteral("未归类（3）"));
        QCOMPARE(tray->hintText(), QStringLiteral("拖进下方象限即可归类"));
        QCOMPARE(urgent->headerText(), QStringLiteral("重要且紧急"));
        QCOMPARE(urgent->hintText(), QStringLiteral("马上做"));
        QCOMPARE(urgent->emptyText(), QStringLiteral("拖事项到这里"));

        // While dragged, the chip dims and the cell under the pointer lights up.
        MatrixChip* chip = tray->chipFor(b.id);
        // Press, move and release are sent one by one, not through dragChip(), because the checks
        // in between need a drag that is still under way.
        sendMouse(chip, QEvent::MouseButtonPress, QPoint(20, 20));
        // The chip receives the events even while the pointer is over another widget, so the
        // target point has to be given in the chip's coordinates.
        sendMouse(chip, QEvent::MouseMove, chip->mapFromGlobal(centerPoint(urgent)));
        QVERIFY(body->drag()->isActive());
        QVERIFY(urgent->isHighlighted());
        QVERIFY(body->drag()->dragCard());
        // The card lies 24 pixels left of and 18 above the pointer, both positions taken in the
        // body's coordinates.
        QCOMPARE(body->drag()->dragCard()->pos(), body->mapFromGlobal(centerPoint(urgent)) - QPoint(24, 18));
        sendMouse(chip, QEvent::MouseButtonRelease, chip->mapFromGlobal(centerPoint(urgent)));
        ItemsFixture::settle();
        QCOMPARE(chipTitles(urgent), QStringList{QStringLiteral("乙")});
        QCOMPARE(chipTitles(tray), (QStringList{QStringLiteral("甲"), QStringLiteral("丙")}));
        QCOMPARE(f.barText(), QStringLiteral("已移到「重要·紧急」"));
        QVERIFY(!urgent->isHighlighted());

        // The bar's button takes the move back. The bar has to be up at this point, as the text
        // check before it shows.
        f.bar()->actionButton()->click();
        ItemsFixture::settle();
        // Polls, and reads the tray anew at each try, so chips made while the undo is still
        // running are seen.
        QTRY_COMPARE(chipTitles(body->tray()),
                     (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
        QVERIFY(body->cell(Quadrant::importantUrgent)->chips().isEmpty());
    }

    void dropsBeforeOrAfterAChipByHalves()
    {
        ItemsFixture f;
        // The start is X, Y in the target cell, P, Q in the source cell and T1, T2 in the tray.
        // Each later step builds on the order the one before it left.
        const Item x = f.add(QStringLiteral("X"), inQuadrant(Quadrant::importantNotUrgent));
        const Item y = f.add(QStringLiteral("Y"), inQuadrant(Quadrant::importantNotUrgent));
        const Item p = f.add(QStringLiteral("P"), inQuadrant(Quadrant::notImportantUrgent));
        const Item q = f.add(QStringLiteral("Q"), inQuadrant(Quadrant::notImportantUrgent));
        const Item t1 = f.add(QStringLiteral("T1"));
        const Item t2 = f.add(QStringLiteral("T2"));
        auto* screen = showScreen(f, new MatrixScreen(f.state.get()));
        MatrixBody* body = screen->body();
        MatrixContainer* plan = body->cell(Quadrant::importantNotUrgent);

        // Lower half of X: right below it; upper half of X: right above it.
        dragChip(body->cell(Quadrant::notImportantUrgent)->chipFor(p.id), half(plan->chipFor(x.id), true));
        // P lands between X and Y, which tells a drop after X from one that only appends to the
        // cell.
        QCOMPARE(chipTitles(plan), (QStringList{QStringLiteral("X"), QStringLiteral("P"), QStringLiteral("Y")}));
        QCOMPARE(f.barText(), QStringLiteral("已移到「重要·不急」"));
        dragChip(body->cell(Quadrant::notImportantUrgent)->chipFor(q.id), half(plan->chipFor(x.id), false));
        // X is no longer alone at the top of its neighbours' order: P already follows it, and Q
        // must still come directly before X.
        QCOMPARE(chipTitles(plan),
                 (QStringList{QStringLiteral("Q"), QStringLiteral("X"), QStringLiteral("P"), QStringLiteral("Y")}));

        // The tray by left and right halves.
        dragChip(plan->chipFor(y.id), half(body->tray()->chipFor(t1.id), true));
        // T2 after Y shows that the right half of T1 means the next place and not the end of the
        // tray.
        QCOMPARE(chipTitles(body->tray()),
                 (QStringList{QStringLiteral("T1"), QStringLiteral("Y"), QStringLiteral("T2")}));
        QCOMPARE(f.barText(), QStringLiteral("已放回未归类"));
        dragChip(plan->chipFor(x.id), half(body->tray()->chipFor(t1.id), false));
        // The left half of T1, the first chip, puts X at the very start of the tray: T1, Y, T2
        // becomes X, T1, Y, T2.
        QCOMPARE(chipTitles(body->tray()),
                 (QStringList{QStringLiteral("X"), QStringLiteral("T1"), QStringLiteral("Y"), QStringLiteral("T2")}));
        // T2 is checked by its title alone, so the returned Item is not needed.
        Q_UNUSED(t2);
    }

    // Within one container: the item goes to its end, and no bar shows.
    void dropsWithinOneContainer()
    {
        ItemsFixture f;
        const Item a = f.add(QStringLiteral("A"), inQuadrant(Quadrant::importantUrgent));
        f.add(QStringLiteral("B"), inQuadrant(Quadrant::importantUrgent));
        f.add(QStringLiteral("C"), inQuadrant(Quadrant::importantUrgent));
        auto* screen = showScreen(f, new MatrixScreen(f.state.get()));
        MatrixContainer* cell = screen->body()->cell(Quadrant::importantUrgent);
        // The point is past the last chip, so A moves from first to last and A, B, C becomes B, C,
        // A.
        dragChip(cell->chipFor(a.id), background(cell));
        QCOMPARE(chipTitles(cell), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
        QVERIFY(!f.bar());
        // Let go over itself: a drop on its own cell.
        MatrixChip* b = cell->chips().first();
        // The pointer travels just 10 pixels, from x 20 to x 30, and is still over B when
        // released. B is no target for itself, so the drop counts for the cell and B goes to the
        // end: B, C, A becomes C, A, B.
        dragTo(b, QPoint(20, b->height() / 2), b->mapToGlobal(QPoint(30, b->height() / 2)));
        ItemsFixture::settle();
        QCOMPARE(chipTitles(cell), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
        QVERIFY(!f.bar());
    }

    void emptyTrayInvitesTheDrop()
    {
        ItemsFixture f;
        // The one item sits in a cell, which leaves the tray empty and its invitation visible.
        const Item a = f.add(QStringLiteral("A"), inQuadrant(Quadrant::notImportantNotUrgent));
        auto* screen = showScreen(f, new MatrixScreen(f.state.get()));
        MatrixBody* body = screen->body();
        QCOMPARE(body->tray()->emptyText(), QStringLiteral("「待办」里未归类的事项会出现在这里"));
        MatrixChip* chip = body->cell(Quadrant::notImportantNotUrgent)->chipFor(a.id);
        sendMouse(chip, QEvent::MouseButtonPress, QPoint(20, 20));
        sendMouse(chip, QEvent::MouseMove, chip->mapFromGlobal(centerPoint(body->tray())));
        // Has to be read before the release, since the drop fills the tray and the empty text then
        // has no place.
        QCOMPARE(body->tray()->emptyText(), QStringLiteral("松手放回未归类"));
        sendMouse(chip, QEvent::MouseButtonRelease, chip->mapFromGlobal(centerPoint(body->tray())));
        ItemsFixture::settle();
        QCOMPARE(chipTitles(body->tray()), QStringList{QStringLiteral("A")});
        QCOMPARE(f.barText(), QStringLiteral("已放回未归类"));
    }

    void chipMenusAndFaces()
    {
        ItemsFixture f;
        // The items cover one case each: no quadrant, a schedule already past, a deadline well
        // ahead, a child and a finished item.
        const Item inbox = f.add(QStringLiteral("收件"));
        NewItemFields urgent = inQuadrant(Quadrant::importantUrgent);
        urgent.scheduledAt = f.clock.now().addDays(-1);
        const Item late = f.add(QStringLiteral("昨天的"), urgent);
        NewItemFields later = inQuadrant(Quadrant::importantNotUrgent);
        later.deadline = f.clock.now().addDays(11);
        const Item due = f.add(QStringLiteral("远期"), later);
        NewItemFields child = inQuadrant(Quadrant::importantUrgent);
        // The child has its parent's quadrant, so its absence from that cell can come only from
        // being a child.
        child.parentId = late.id;
        f.add(QStringLiteral("子事项"), child);
        const Item done = f.add(QStringLiteral("做完"), inQuadrant(Quadrant::importantUrgent));
        // Finished before the matrix is first built, so the check below covers the first showing
        // and not the removal of a chip.
        await(f.state->toggleDone(done.id));
        auto* screen = showScreen(f, new MatrixScreen(f.state.get()));
        MatrixBody* body = screen->body();
        // A tray chip offers a move to each of the four quadrants, and nothing to put it back, as
        // it is there already.
        QCOMPARE(body->tray()->chipFor(inbox.id)->menuLabels(),
                 (QStringList{QStringLiteral("今天做"), QStringLiteral("编辑"), QStringLiteral("移到「重要·紧急」"),
                              QStringLiteral("移到「重要·不急」"), QStringLiteral("移到「不重要·紧急」"),
                              QStringLiteral("移到「不重要·不急」"), QStringLiteral("删除")}));
        MatrixChip* lateChip = body->cell(Quadrant::importantUrgent)->chipFor(late.id);
        // The chip's own quadrant is left out and the way back to the tray takes its place, so
        // this menu has seven entries like the tray chip's.
        QCOMPARE(lateChip->menuLabels(),
                 (QStringList{QStringLiteral("今天做"), QStringLiteral("编辑"), QStringLiteral("移到「重要·不急」"),
                              QStringLiteral("移到「不重要·紧急」"), QStringLiteral("移到「不重要·不急」"),
                              QStringLiteral("放回未归类"), QStringLiteral("删除")}));
        // Done and child items never show.
        QCOMPARE(chipTitles(body->cell(Quadrant::importantUrgent)), QStringList{QStringLiteral("昨天的")});
        QCOMPARE(lateChip->dueText(), QStringLiteral("昨天"));
        QVERIFY(lateChip->dueAlert());
        MatrixChip* dueChip = body->cell(Quadrant::importantNotUrgent)->chipFor(due.id);
        // Eleven days after the fixture's start on 10 March is 21 March. A date that far ahead is
        // written as a date and raises no alert.
        QCOMPARE(dueChip->dueText(), QStringLiteral("3月21日"));
        QVERIFY(!dueChip->dueAlert());

        // A menu move goes the same way as a drop.
        lateChip->menu()->openPopup()->choose(int(lateChip->menuLabels().indexOf(QStringLiteral("放回未归类"))));
        ItemsFixture::settle();
        // The menu entry was chosen by looking up its label, so the test does not depend on its
        // position. The item joins the tray after the one already there.
        QTRY_COMPARE(chipTitles(body->tray()), (QStringList{QStringLiteral("收件"), QStringLiteral("昨天的")}));
        QCOMPARE(f.barText(), QStringLiteral("已放回未归类"));
    }

    // Long containers come in batches that grow with the reader's scrolling, down a cell and along the tray;
    // a value moved for them grows nothing, and an edit keeps the chips made and the place.
    // Moving one item remakes only its chip, in its new cell; every container then shows what a fresh
    // matrix shows, in the same order with the same faces and menus.
    void aMoveRemakesOnlyTheMovedChip()
    {
        ItemsFixture f;
        NewItemFields fields;
        QList<Item> added;
        // Even numbers go to the tray and odd ones to the important and urgent cell, three each.
        // Number 3 alone has a deadline, so one face in the comparison carries a due line.
        for (int i = 0; i < 6; ++i) {
            fields.quadrant = i % 2 ? Quadrant::importantUrgent : Quadrant::unsorted;
            // The same fields object serves each pass, so the deadline is cleared explicitly for
            // the others. The OptDateTime wrapper gives both branches a common type with nullopt.
            fields.deadline = i == 3 ? OptDateTime(f.clock.now().addDays(1)) : std::nullopt;
            added.append(f.add(QStringLiteral("事 %1").arg(i), fields));
        }
        MatrixBody* body = showScreen(f, new MatrixScreen(f.state.get()))->body();
        const QList<Quadrant> all{Quadrant::unsorted, Quadrant::importantUrgent, Quadrant::importantNotUrgent,
                                  Quadrant::notImportantUrgent, Quadrant::notImportantNotUrgent};
        // chipsMade() is a running count, so it is noted after the first showing and only the
        // difference is checked later.
        QList<int> made;
        for (Quadrant quadrant : all)
            made.append(body->cell(quadrant)->chipsMade());
        // Number 2 is the middle one of the tray's 0, 2 and 4, so its leaving touches a neighbour
        // on either side.
        await(f.state->setQuadrant(added.at(2).id, Quadrant::importantNotUrgent));
        ItemsFixture::settle();
        // The new cell makes one chip. The tray, which lost one, must make none: the chips on both
        // sides of the gap stay as they are.
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(body->cell(all.at(i))->chipsMade() - made.at(i),
                     all.at(i) == Quadrant::importantNotUrgent ? 1 : 0);

        const auto faces = [](MatrixContainer* container) {
            QStringList out;
            for (MatrixChip* chip : container->chips())
                out.append(chip->item().title + u'|' + chip->dueText() + u'|' + chip->menuLabels().join(u','));
            return out;
        };
        // The first matrix stays alive beside the new one, since the faces of both are read below.
        MatrixBody* fresh = showScreen(f, new MatrixScreen(f.state.get()))->body();
        for (Quadrant quadrant : all)
            QCOMPARE(faces(body->cell(quadrant)), faces(fresh->cell(quadrant)));
    }

    // Some minutes later a change remakes its chip and the chip whose deadline passed meanwhile (its due
    // line turns red); chips with dates that still read right stay.
    void aLaterChangeRemakesOnlyChipsTheClockChanged()
    {
        // Four chips share a cell: one to rename, one whose deadline is 30 minutes off, one due in
        // three days and one scheduled six hours ahead.
        ItemsFixture f;
        NewItemFields fields = inQuadrant(Quadrant::importantUrgent);
        const Item plain = f.add(QStringLiteral("甲"), fields);
        fields.deadline = f.clock.now().addSecs(30 * 60);
        const Item passing = f.add(QStringLiteral("乙"), fields);
        fields.deadline = f.clock.now().addDays(3);
        f.add(QStringLiteral("丙"), fields);
        // Without this the last item would take over the three-day deadline from the one before,
        // as fields is reused.
        fields.deadline.reset();
        fields.scheduledAt = f.clock.now().addSecs(6 * 3600);
        f.add(QStringLiteral("丁"), fields);
        MatrixBody* body = showScreen(f, new MatrixScreen(f.state.get()))->body();
        MatrixContainer* cell = body->cell(Quadrant::importantUrgent);
        // The alert must be off at first, or the check after the clock moves would prove nothing.
        QVERIFY(!cell->chipFor(passing.id)->dueAlert());
        const int before = cell->chipsMade();

        // 45 minutes take the clock 15 past the first deadline, while the schedule six hours ahead
        // is still more than five hours away.
        f.clock.advanceMinutes(45);
        // A copy is edited and handed to updateItem(), so the change reaches the matrix through
        // the state and not behind its back.
        Item renamed = *f.state->itemById(plain.id);
        renamed.title = QStringLiteral("甲改");
        await(f.state->updateItem(renamed));
        ItemsFixture::settle();
        // One chip for the new title and one for the passed deadline; the other two must not be
        // counted.
        QCOMPARE(cell->chipsMade() - before, 2);
        QVERIFY(cell->chipFor(passing.id)->dueAlert());
        MatrixBody* fresh = showScreen(f, new MatrixScreen(f.state.get()))->body();
        QCOMPARE(matrixChipFaces(body), matrixChipFaces(fresh));
    }

    // A matrix not shown leaves its chips on a change and, shown again, shows what a fresh one shows.
    // Hidden, it holds no view of the item list: the state's next change edits its list in place, where a
    // view still held would make it copy every item.
    void hiddenMatrixCatchesUpWhenShown()
    {
        ItemsFixture f;
        const Item a = f.add(QStringLiteral("甲"), inQuadrant(Quadrant::importantUrgent));
        const Item b = f.add(QStringLiteral("乙"));
        auto* screen = showScreen(f, new MatrixScreen(f.state.get()));
        // Noted before hiding, so that any chip made while the screen is hidden shows up in the
        // count.
        const int before = screen->body()->cell(Quadrant::importantUrgent)->chipsMade();
        screen->hide();
        // QList shares its data and copies it when written to while another holder exists. An
        // unchanged address after the next change thus shows that no one else held the list;
        // constData() itself never causes a copy.
        const Item* const kept = AppStateTestAccess::items(*f.state).constData();
        await(f.state->setQuadrant(b.id, Quadrant::importantUrgent));
        // Has to come before the add() below, because appending may move the list to new memory
        // for reasons of its own.
        QCOMPARE(AppStateTestAccess::items(*f.state).constData(), kept);
        Item renamed = *f.state->itemById(a.id);
        renamed.title = QStringLiteral("甲改");
        await(f.state->updateItem(renamed));
        f.add(QStringLiteral("丙"));
        ItemsFixture::settle();
        // A move, a rename and an addition have gone by, and the cell has still made no chip.
        QCOMPARE(screen->body()->cell(Quadrant::importantUrgent)->chipsMade(), before);
        screen->show();
        ItemsFixture::settle();
        MatrixBody* fresh = showScreen(f, new MatrixScreen(f.state.get()))->body();
        QCOMPARE(matrixChipFaces(screen->body()), matrixChipFaces(fresh));
    }

    // Shown again with nothing changed, the matrix takes back the views its chips were built from instead of
    // building them again; a new day meanwhile builds them again, as a fresh matrix shows them.
    void returnWithNothingChangedTakesTheViewsBack()
    {
        ItemsFixture f;
        NewItemFields evening = inQuadrant(Quadrant::importantUrgent);
        // The date is the clock's starting day, so one day later it belongs to yesterday and the
        // chip must read differently.
        evening.scheduledAt = ItemsFixture::at(3, 10, 18, 0);
        f.add(QStringLiteral("甲"), evening);
        f.add(QStringLiteral("乙"));
        auto* screen = showScreen(f, new MatrixScreen(f.state.get()));
        MatrixBody* body = screen->body();
        // Held here, the views built for the first showing keep their picks: views built anew get others.
        const ItemView built = body->cell(Quadrant::importantUrgent)->items();
        const QStringList faces = matrixChipFaces(body);
        screen->hide();
        screen->show();
        ItemsFixture::settle();
        // Compares where the views begin and not what they contain: views built again could hold
        // the same items and still start elsewhere.
        QVERIFY(body->cell(Quadrant::importantUrgent)->items().begin() == built.begin());
        QCOMPARE(matrixChipFaces(body), faces);

        screen->hide();
        // The items stay untouched here, so the new date is the one thing that can call for new
        // views.
        f.clock.advanceDays(1);
        screen->show();
        ItemsFixture::settle();
        QVERIFY(body->cell(Quadrant::importantUrgent)->items().begin() != built.begin());
        QVERIFY(matrixChipFaces(body) != faces); // 甲 is behind now
        MatrixBody* fresh = showScreen(f, new MatrixScreen(f.state.get()))->body();
        QCOMPARE(matrixChipFaces(body), matrixChipFaces(fresh));
    }

    void longContainersGrowAsTheyAreRead()
    {
        ItemsFixture f;
        // Items are written straight into the state's list. That works because no matrix is shown
        // yet that would have to hear of them.
        QList<Item>& stored = AppStateTestAccess::items(*f.state);
        // The first showing makes fewer than kBatch chips and the scroll adds kBatch, so under 2 *
        // kBatch are made. The 20 more make sure the count is not cut short by the end of the
        // list.
        for (int i = 0; i < 2 * MatrixContainer::kBatch + 20; ++i) {
            for (const Quadrant quadrant : {Quadrant::unsorted, Quadrant::importantUrgent}) {
                // The id joins quadrant and number, since both containers use the same numbers and
                // titles.
                Item item(QStringLiteral("m-%1-%2").arg(int(quadrant)).arg(i), QStringLiteral("事 %1").arg(i),
                          f.clock.now(), f.clock.now());
                item.quadrant = quadrant;
                item.order = i;
                stored.append(item);
            }
        }
        MatrixBody* body = showScreen(f, new MatrixScreen(f.state.get()))->body();
        const QList<MatrixContainer*> containers{body->tray(), body->cell(Quadrant::importantUrgent)};
        QList<int> places;
        for (MatrixContainer* container : containers) {
            auto* scroll = container->findChild<QScrollArea*>();
            // The tray runs sideways and the cells downwards, so the bar that matters differs.
            QScrollBar* bar = container->isTray() ? scroll->horizontalScrollBar() : scroll->verticalScrollBar();
            // Fresh items make what the window can show of the container.
            const int first = container->firstBatch();
            QVERIFY(first < MatrixContainer::kBatch);
            QCOMPARE(container->chips().size(), first);
            // Setting the value directly stands for a move made by code and must add no chips,
            // even at the very end.
            bar->setValue(bar->maximum());
            ItemsFixture::settle();
            QCOMPARE(container->chips().size(), first);
            // triggerAction() emits actionTriggered, as a reader's own scrolling does and
            // setValue() does not. That is how this step differs from the one above, although both
            // ask for the maximum.
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            ItemsFixture::settle();
            QCOMPARE(container->chips().size(), first + MatrixContainer::kBatch);
            // Taken after the growth, so it is the place the reader is at once the new batch is
            // there.
            places.append(bar->value());
        }
        // Has no quadrant and so belongs to the tray, yet the cell is checked as well: it must
        // keep its chips and place too.
        f.add(QStringLiteral("新事项"));
        ItemsFixture::settle();
        for (MatrixContainer* container : containers) {
            auto* scroll = container->findChild<QScrollArea*>();
            QScrollBar* bar = container->isTray() ? scroll->horizontalScrollBar() : scroll->verticalScrollBar();
            QCOMPARE(container->chips().size(), container->firstBatch() + MatrixContainer::kBatch);
            // The containers are visited in the same order as before, so takeFirst() returns the
            // place noted for this one.
            QCOMPARE(bar->value(), places.takeFirst());
        }
    }

    // Titles of 300,000 characters held from before the limits, in every container: each chip measures only the
    // beginning it shows, so the matrix draws as quickly as with short titles.
    void longTitlesDrawQuickly()
    {
        ItemsFixture f;
        const QString title = renderShot::heldLongText();
        for (const Quadrant quadrant : {Quadrant::unsorted, Quadrant::importantUrgent, Quadrant::importantNotUrgent,
                                        Quadrant::notImportantUrgent, Quadrant::notImportantNotUrgent}) {
            f.hold(title, [quadrant](Item& item) { item.quadrant = quadrant; });
        }
        MatrixScreen* screen = showScreen(f, new MatrixScreen(f.state.get()));
        // value(0) gives a null pointer for an empty list, so a missing chip fails the next check
        // instead of stopping the run.
        MatrixChip* chip = screen->body()->cell(Quadrant::importantUrgent)->chips().value(0);
        QVERIFY(chip);
        // The chip's item must still hold the whole title; otherwise the time below would be that
        // of a short text.
        QCOMPARE(chip->item().title, title);
        const qint64 ms = renderShot::drawMs(screen);
        // The measured time goes into the message, so a failure tells how far off the limit it
        // was.
        QVERIFY2(ms < renderShot::kQuickDrawMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
PLINDO_TEST(TstMatrix)
#include "tst_matrix.moc"
