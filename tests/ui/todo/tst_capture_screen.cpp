#include "account/auth_form_widgets.h"
#include "items/quick_add_bar.h"
#include "kit/controls/done_check.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/empty_state.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/item_actions_menu.h"
#include "models/record_limits.h"
#include "render_shot.h"
#include "theme/theme_controller.h"
#include "shell/tab_title_bar.h"
#include "test_registry.h"
#include "todo/capture_filter_bar.h"
#include "todo/capture_item_row.h"
#include "todo/capture_list_view.h"
#include "todo/capture_screen.h"
#include "todo/matrix_body.h"
#include "todo/matrix_container.h"
#include "todo/reorder_drag.h"
#include "todo/swipe_reveal.h"
#include "todo_rig.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

QStringList rowTitles(CaptureListView* list)
{
    QStringList out;
    for (CaptureItemRow* row : list->rows())
        out.append(row->item().title);
    return out;
}

void clickWidget(QWidget* widget)
{
    sendMouse(widget, QEvent::MouseButtonPress, widget->rect().center());
    sendMouse(widget, QEvent::MouseButtonRelease, widget->rect().center());
    ItemsFixture::settle();
}

// What each made entry shows, in order: headers by name, rows by their texts, check, menu and nesting.
QStringList shownEntries(CaptureListView* list)
{
    QStringList out;
    for (int i = 0; i < list->madeEntryCount(); ++i) {
        QWidget* entry = list->entryWidget(i);
        const QList<CaptureItemRow*> rows = entry->findChildren<CaptureItemRow*>();
        if (rows.isEmpty())
            out.append(entry->accessibleName());
        for (CaptureItemRow* row : rows) {
            out.append(QStringList{QString::number(row->node().depth), row->titleLabel()->fullText(),
                                   row->doneCheck()->isDone() ? QStringLiteral("done") : QStringLiteral("open"),
                                   row->metaTexts().join(u','), row->parentLine(), row->menuLabels().join(u','),
                                   row->expandButton() ? row->expandButton()->toolTip() : QString()}
                           .join(u'|'));
        }
    }
    return out;
}

// The made entries' names, top to bottom as the list holds them.
QStringList entryNames(CaptureListView* list)
{
    QStringList names;
    for (int i = 0; i < list->madeEntryCount(); ++i)
        names.append(list->entryWidget(i)->objectName());
    return names;
}

QPoint centerOf(QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// `open` open items in order ("bulk-<i>") and one done item, put straight into the state's list.
void seedLongList(ItemsFixture& f, int open)
{
    QList<Item>& stored = AppStateTestAccess::items(*f.state);
    for (int i = 0; i < open; ++i) {
        Item item(QStringLiteral("bulk-%1").arg(i), QStringLiteral("事项 %1").arg(i), f.clock.now(), f.clock.now());
        item.order = i;
        stored.append(item);
    }
    Item finished(QStringLiteral("bulk-done"), QStringLiteral("做完的"), f.clock.now(), f.clock.now());
    finished.status = ItemStatus::done;
    finished.completedAt = f.clock.now();
    stored.append(finished);
}

// Lets the cards made ahead of the reading, a slice per tick, come until no more come.
void settleMaking(CaptureListView* list)
{
    int still = 0;
    for (int i = 0; i < 2000 && still < 8; ++i) {
        const int made = list->madeEntryCount();
        const qsizetype described = list->list().entries.size();
        ItemsFixture::settle();
        still = made == list->madeEntryCount() && described == list->list().entries.size() ? still + 1 : 0;
    }
}

// One notch of the wheel over the list, queued as the window hands it on.
void postWheelNotch(QWidget* viewport)
{
    const QPoint local = viewport->rect().center();
    QCoreApplication::postEvent(viewport, new QWheelEvent(QPointF(local), QPointF(viewport->mapToGlobal(local)), QPoint(),
                                                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                                          Qt::NoScrollPhase, false));
}

// The lowest point of the made entries, in the viewport's coordinates.
int madeBottomInView(CaptureListView* list)
{
    QWidget* last = list->entryWidget(list->madeEntryCount() - 1);
    return last->mapTo(list->viewport(), QPoint(0, last->height())).y();
}

// A list longer than is described at first, on screen, with its first card picked up by the handle.
struct LongListDrag {
    CaptureListView* list = nullptr;
    QString id;
    QWidget* handle = nullptr;
};

LongListDrag startLongListDrag(ItemsFixture& f, int open)
{
    seedLongList(f, open);
    auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
    LongListDrag drag{screen->listView()};
    if (drag.list->list().held == 0)
        return drag;
    CaptureItemRow* first = drag.list->rows().first();
    drag.id = first->item().id;
    drag.handle = first->dragHandle();
    if (drag.handle)
        sendMouse(drag.handle, QEvent::MouseButtonPress, drag.handle->rect().center());
    return drag;
}

} // namespace

class TstCaptureScreen : public QObject {
    Q_OBJECT
private slots:
    void emptyListFocusesQuickAdd()
    {
        ItemsFixture f;
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        QVERIFY(screen->emptyState() && screen->emptyState()->isVisible());
        QCOMPARE(screen->emptyState()->titleLabel()->text(), QStringLiteral("清单还是空的"));
        QCOMPARE(screen->emptyState()->actionButton()->text(), QStringLiteral("记一件事"));
        QVERIFY(!screen->filterBar()->isVisible());
        screen->emptyState()->actionButton()->click();
        QVERIFY(screen->quickAddBar()->field()->hasFocus());
        QCOMPARE(screen->titleBar()->titleLabel()->text(), QStringLiteral("待办清单"));
        QVERIFY(!screen->viewSwitch()->isVisible());

        // The shell's Ctrl+N asks through the counter.
        screen->quickAddBar()->field()->clearFocus();
        const int before = CaptureScreen::quickAddFocusRequests().value();
        QCOMPARE(CaptureScreen::requestQuickAddFocus(), before);
        QVERIFY(screen->quickAddBar()->field()->hasFocus());
    }

    // Open rows of the full list are dragged (handle on wide windows), never moved by menu; a drop on the
    // done header makes the item the last open one; a drop where it was changes nothing.
    void reorderByHandleOntoTheDoneHeader()
    {
        ItemsFixture f;
        const Item a = f.add(QStringLiteral("A 写周报"));
        f.add(QStringLiteral("B 买菜"));
        f.add(QStringLiteral("C 跑步"));
        const Item done = f.add(QStringLiteral("D 已做"));
        await(f.state->toggleDone(done.id));
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureListView* list = screen->listView();
        QCOMPARE(rowTitles(list), (QStringList{QStringLiteral("A 写周报"), QStringLiteral("B 买菜"), QStringLiteral("C 跑步")}));
        QVERIFY(list->doneHeader());
        CaptureItemRow* first = list->rowFor(a.id);
        QCOMPARE(first->menuLabels(), (QStringList{QStringLiteral("今天做"), QStringLiteral("添加子事项"), QStringLiteral("AI 拆解"),
                                                    QStringLiteral("编辑"), QStringLiteral("删除")}));
        QVERIFY(first->dragHandle());
        QCOMPARE(first->dragHandle()->toolTip(), QStringLiteral("拖动排序"));

        HapticCounter haptics;
        dragTo(first->dragHandle(), first->dragHandle()->rect().center(), centerOf(list->doneHeader()));
        ItemsFixture::settle();
        QCOMPARE(titlesOf(f.state->topLevelItems()),
                 (QStringList{QStringLiteral("B 买菜"), QStringLiteral("C 跑步"), QStringLiteral("A 写周报"), QStringLiteral("D 已做")}));
        QCOMPARE(haptics.ticks, 1);

        // Picked up and let go in place.
        CaptureItemRow* b = list->rows().first();
        dragTo(b->dragHandle(), b->dragHandle()->rect().center(), centerOf(b->dragHandle()));
        ItemsFixture::settle();
        QCOMPARE(titlesOf(f.state->topLevelItems()).first(), QStringLiteral("B 买菜"));
        QCOMPARE(haptics.ticks, 1);
        QVERIFY(!list->reorder()->isActive());
    }

    // Over the open done section, the bar shows under the last open card, where the drop then lands.
    void theBarStaysAmongTheOpenCards()
    {
        ItemsFixture f;
        const Item a = f.add(QStringLiteral("A 写周报"));
        const Item c = f.add(QStringLiteral("C 跑步"));
        const Item done = f.add(QStringLiteral("D 已做"));
        await(f.state->toggleDone(done.id));
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureListView* list = screen->listView();
        clickWidget(list->doneHeader());
        SwipeReveal* doneCard = list->cardFor(done.id);
        QVERIFY(doneCard && doneCard->isVisible());
        QWidget* handle = list->rowFor(a.id)->dragHandle();
        sendMouse(handle, QEvent::MouseButtonPress, handle->rect().center());
        sendMouse(handle, QEvent::MouseMove, handle->mapFromGlobal(centerOf(doneCard)));
        QWidget* bar = list->reorder()->bar();
        QVERIFY(bar && bar->isVisible());
        const QRect lastOpen = list->cardFor(c.id)->geometry();
        QVERIFY(bar->y() >= lastOpen.bottom());
        QVERIFY(bar->geometry().bottom() < list->doneHeader()->y());
        sendMouse(handle, QEvent::MouseButtonRelease, handle->mapFromGlobal(centerOf(doneCard)));
        ItemsFixture::settle();
        QCOMPARE(titlesOf(f.state->topLevelItems()),
                 (QStringList{QStringLiteral("C 跑步"), QStringLiteral("A 写周报"), QStringLiteral("D 已做")}));
    }

    void childrenNestAndReorderWithinTheirParent()
    {
        ItemsFixture f;
        const Item parent = f.add(QStringLiteral("搬家"));
        NewItemFields child;
        child.parentId = parent.id;
        const Item pack = f.add(QStringLiteral("打包"), child);
        f.add(QStringLiteral("叫车"), child);
        f.add(QStringLiteral("退押金"), child);
        const Item clean = f.add(QStringLiteral("打扫"), child);
        await(f.state->toggleDone(clean.id));
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureListView* list = screen->listView();
        CaptureItemRow* row = list->rowFor(parent.id);
        QVERIFY(row->metaTexts().contains(QStringLiteral("25%")));
        QVERIFY(!list->rowFor(pack.id));
        row->expandButton()->click();
        ItemsFixture::settle();
        QVERIFY(screen->filters().expanded.contains(parent.id));
        CaptureItemRow* first = list->rowFor(pack.id);
        QVERIFY(first);
        // Child rows have a place in their list: no 上移/下移, no card to swipe, no "来自" line.
        QVERIFY(!first->menuLabels().contains(QStringLiteral("上移")));
        QVERIFY(first->parentLine().isEmpty());
        QCOMPARE(rowTitles(list), (QStringList{QStringLiteral("搬家"), QStringLiteral("打包"), QStringLiteral("叫车"),
                                               QStringLiteral("退押金"), QStringLiteral("打扫")}));
        // The first child dragged below the third lands third among its siblings.
        CaptureItemRow* third = list->rowFor(f.state->childrenOf(parent.id).at(2).id);
        const QPoint below = third->mapToGlobal(QPoint(third->width() / 2, third->height() - 2));
        dragTo(first->dragHandle(), first->dragHandle()->rect().center(), below);
        ItemsFixture::settle();
        QCOMPARE(titlesOf(f.state->childrenOf(parent.id)),
                 (QStringList{QStringLiteral("叫车"), QStringLiteral("退押金"), QStringLiteral("打包"), QStringLiteral("打扫")}));
        QCOMPARE(titlesOf(f.state->topLevelItems()), QStringList{QStringLiteral("搬家")});
    }

    void swipesSpringBack()
    {
        ItemsFixture f;
        const Item a = f.add(QStringLiteral("写周报"));
        const Item b = f.add(QStringLiteral("买菜"));
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureListView* list = screen->listView();
        HapticCounter haptics;

        CaptureItemRow* row = list->rowFor(a.id);
        const QPoint start(row->width() / 2, row->height() / 2);
        dragTo(row, start, row->mapToGlobal(start + QPoint(int(row->width() * 0.45), 0)));
        ItemsFixture::settle();
        QCOMPARE(f.item(a.id).status, ItemStatus::done);
        QCOMPARE(haptics.impacts, 1);

        // The other way asks first; cancelled, the card is back where it was.
        row = list->rowFor(b.id);
        SwipeReveal* card = list->cardFor(b.id);
        dragTo(row, start, row->mapToGlobal(start - QPoint(int(row->width() * 0.45), 0)));
        ItemsFixture::settle();
        auto* dialog = f.overlay<DangerConfirmDialog>();
        QVERIFY(dialog);
        QCOMPARE(card->offset(), 0.0);
        dialog->cancelButton()->click();
        ItemsFixture::settle();
        QVERIFY(f.state->itemById(b.id));

        // Swiping a done item to the right reopens it.
        QTest::mouseClick(list->doneHeader(), Qt::LeftButton);
        ItemsFixture::settle();
        row = list->rowFor(a.id);
        QVERIFY(row);
        dragTo(row, start, row->mapToGlobal(start + QPoint(int(row->width() * 0.45), 0)));
        ItemsFixture::settle();
        QCOMPARE(f.item(a.id).status, ItemStatus::todo);

        // A short swipe does nothing.
        row = list->rowFor(a.id);
        dragTo(row, start, row->mapToGlobal(start + QPoint(30, 0)));
        ItemsFixture::settle();
        QCOMPARE(f.item(a.id).status, ItemStatus::todo);
    }

    void tagAndPlanFilters()
    {
        ItemsFixture f;
        const Item parent = f.add(QStringLiteral("旅行"));
        NewItemFields tagged;
        tagged.parentId = parent.id;
        tagged.tags = {QStringLiteral("出门")};
        const Item child = f.add(QStringLiteral("订酒店"), tagged);
        tagged.parentId.reset();
        const Item top = f.add(QStringLiteral("换护照"), tagged);
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureFilterBar* bar = screen->filterBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->chips().size(), 2);
        QVERIFY(bar->chip(QStringLiteral("全部"))->isChecked());

        bar->chip(QStringLiteral("#出门"))->click();
        ItemsFixture::settle();
        CaptureListView* list = screen->listView();
        QVERIFY(screen->filterBar()->chip(QStringLiteral("#出门"))->isChecked());
        QCOMPARE(rowTitles(list), (QStringList{QStringLiteral("订酒店"), QStringLiteral("换护照")}));
        CaptureItemRow* childRow = list->rowFor(child.id);
        QCOMPARE(childRow->parentLine(), QStringLiteral("来自：旅行"));
        QVERIFY(childRow->menuLabels().contains(QStringLiteral("上移")));
        QVERIFY(!childRow->dragHandle());
        QVERIFY(!list->doneHeader());
        // "上移" on the first of its siblings does nothing; on the second it passes a neighbour without the tag.
        childRow->menu()->openPopup()->choose(int(childRow->menuLabels().indexOf(QStringLiteral("上移"))));
        ItemsFixture::settle();
        QCOMPARE(titlesOf(f.state->childrenOf(parent.id)), QStringList{QStringLiteral("订酒店")});
        CaptureItemRow* topRow = list->rowFor(top.id);
        topRow->menu()->openPopup()->choose(int(topRow->menuLabels().indexOf(QStringLiteral("上移"))));
        ItemsFixture::settle();
        QCOMPARE(titlesOf(f.state->topLevelItems()), (QStringList{QStringLiteral("换护照"), QStringLiteral("旅行")}));

        // No open item carries the tag any more: the tag stays chosen and the list says so.
        await(f.state->toggleDone(child.id));
        await(f.state->toggleDone(top.id));
        ItemsFixture::settle();
        QVERIFY(screen->emptyState()->isVisible());
        QCOMPARE(screen->emptyState()->titleLabel()->text(), QStringLiteral("「#出门」下没有未完成事项"));
        screen->emptyState()->actionButton()->click();
        ItemsFixture::settle();
        QVERIFY(!screen->filters().tag);
        QCOMPARE(rowTitles(screen->listView()), QStringList{QStringLiteral("旅行")});
    }

    // Items held from before the limits with 1,000 distinct tags each (5,000 in all), one tag they all share and one
    // of 300,000 characters on two: the tab opens quickly, and its bar shows the most used tags first,
    // kTagChipsShown of them, each cut to a tag's length, made once and kept while the tags stay the same.
    void tagBarShowsTheMostUsedTags()
    {
        ItemsFixture f;
        const QString longTag = renderShot::heldLongText();
        for (int i = 0; i < 5; ++i) {
            f.hold(QStringLiteral("整理 %1").arg(i), [i, &longTag](Item& item) {
                QStringList tags{QStringLiteral("常用")};
                if (i < 2)
                    tags.append(longTag);
                for (int k = 0; k < 1000; ++k)
                    tags.append(QStringLiteral("标签%1-%2").arg(i).arg(k));
                item.tags = tags;
            });
        }
        QElapsedTimer clock;
        clock.start();
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        const qint64 ms = clock.elapsed();
        CaptureFilterBar* bar = screen->filterBar();
        const QList<QPushButton*> chips = bar->chips();
        QCOMPARE(chips.size(), qsizetype(RecordLimits::kTagChipsShown + 1));
        QCOMPARE(chips.at(1)->text(), QStringLiteral("#常用"));
        QVERIFY(chips.at(2)->text().size() <= RecordLimits::kTagChars + 2);
        QCOMPARE(chips.last()->text(), QStringLiteral("#标签0-%1").arg(RecordLimits::kTagChipsShown - 3));
        QVERIFY2(ms < 4 * renderShot::kQuickDrawMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));

        chips.at(1)->click();
        ItemsFixture::settle();
        QCOMPARE(screen->filters().tag, std::optional<QString>(QStringLiteral("常用")));
        QCOMPARE(bar->chips(), chips);
        QVERIFY(chips.at(1)->isChecked());
        QVERIFY(!chips.at(0)->isChecked());
        // The long one filters by the whole tag.
        chips.at(2)->click();
        ItemsFixture::settle();
        QCOMPARE(screen->filters().tag, std::optional<QString>(longTag));
        QCOMPARE(rowTitles(screen->listView()), (QStringList{QStringLiteral("整理 0"), QStringLiteral("整理 1")}));
    }

    void planChipComesAndGoes()
    {
        ItemsFixture f;
        const ItemsFixture::PlanSetup plan = f.addPlan();
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        QPushButton* chip = screen->filterBar()->chip(QStringLiteral("心愿计划"));
        QVERIFY(chip);
        chip->click();
        ItemsFixture::settle();
        QVERIFY(screen->filters().planFilter);
        QCOMPARE(rowTitles(screen->listView()), QStringList{QStringLiteral("第一次下水")});
        QVERIFY(screen->listView()->rowFor(plan.task.id)->metaTexts().contains(QStringLiteral("学会游泳")));
        // The last plan task done: the chip goes, "全部" shows selected and the full list returns.
        await(f.state->toggleDone(plan.task.id));
        ItemsFixture::settle();
        QVERIFY(!screen->filterBar()->chip(QStringLiteral("心愿计划")));
        QVERIFY(screen->filterBar()->chip(QStringLiteral("全部"))->isChecked());
        QVERIFY(screen->filters().planFilter);
        QCOMPARE(rowTitles(screen->listView()), QStringList{QStringLiteral("学会游泳")});
    }

    void doneSectionAndOlderPart()
    {
        ItemsFixture f;
        f.add(QStringLiteral("还没做"));
        QList<Item> done;
        for (int i = 0; i < 5; ++i) {
            done.append(f.add(QStringLiteral("做完%1").arg(i)));
            await(f.state->toggleDone(done.last().id));
        }
        // Two of them finished 60 and 61 logical days ago, one 59 days ago.
        QList<Item>& stored = AppStateTestAccess::items(*f.state);
        for (Item& item : stored) {
            if (item.title == QStringLiteral("做完0"))
                item.completedAt = f.clock.now().addDays(-60);
            if (item.title == QStringLiteral("做完1"))
                item.completedAt = f.clock.now().addDays(-61);
            if (item.title == QStringLiteral("做完2"))
                item.completedAt = f.clock.now().addDays(-59);
        }
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureListView* list = screen->listView();
        QCOMPARE(list->doneHeader()->accessibleName(), QStringLiteral("已完成 · 5"));
        QCOMPARE(rowTitles(list), QStringList{QStringLiteral("还没做")});
        QTest::mouseClick(list->doneHeader(), Qt::LeftButton);
        ItemsFixture::settle();
        QCOMPARE(list->olderHeader()->accessibleName(), QStringLiteral("更早完成 · 2 件（60 天以前）"));
        QCOMPARE(rowTitles(list).size(), 4);
        // Done cards have no place: they move by menu.
        CaptureItemRow* doneRow = list->rows().last();
        QVERIFY(doneRow->menuLabels().contains(QStringLiteral("下移")));
        QVERIFY(!doneRow->dragHandle());
        QTest::mouseClick(list->olderHeader(), Qt::LeftButton);
        ItemsFixture::settle();
        QCOMPARE(rowTitles(list).size(), 6);
        QVERIFY(rowTitles(list).endsWith(QStringLiteral("做完1")));
        // Closing "已完成" closes the older part too.
        QTest::mouseClick(list->doneHeader(), Qt::LeftButton);
        ItemsFixture::settle();
        QTest::mouseClick(list->doneHeader(), Qt::LeftButton);
        ItemsFixture::settle();
        QVERIFY(!screen->filters().showOlder);
        QCOMPARE(rowTitles(list).size(), 4);
    }

    void narrowWindowSwitchesToTheMatrix()
    {
        ItemsFixture f(QSize(600, 800));
        NewItemFields fields;
        fields.quadrant = Quadrant::importantUrgent;
        const Item item = f.add(QStringLiteral("交电费"), fields);
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        QCOMPARE(screen->titleBar()->titleLabel()->text(), QStringLiteral("待办"));
        QVERIFY(screen->viewSwitch()->isVisible());
        CaptureListView* list = screen->listView();
        CaptureItemRow* row = list->rowFor(item.id);
        QVERIFY(!row->dragHandle());
        // A tap on a row without children does nothing here; "编辑" opens the editor sheet.
        clickWidget(row);
        QVERIFY(!f.overlay<ModalOverlay>());
        QVERIFY(row->metaTexts().contains(QStringLiteral("重要·紧急")));
        // The matrix not shown makes no chips, even on a change; it catches up when it shows.
        const Item later = f.add(QStringLiteral("买灯泡"), fields);
        QVERIFY(screen->matrixBody()->cell(Quadrant::importantUrgent)->chips().isEmpty());

        screen->viewSwitch()->button(1)->click();
        ItemsFixture::settle();
        QVERIFY(screen->showsMatrix());
        QVERIFY(screen->matrixBody()->isVisible());
        QVERIFY(screen->matrixBody()->cell(Quadrant::importantUrgent)->chipFor(later.id));
        QVERIFY(!screen->filterBar()->isVisible());
        QVERIFY(screen->quickAddBar()->isVisible());
        // Wide again: the list, and the switch goes; the choice stays for the next narrow layout.
        f.window->resize(1000, 800);
        screen->resize(1000, 800);
        ItemsFixture::settle();
        QVERIFY(!screen->showsMatrix());
        QVERIFY(!screen->viewSwitch()->isVisible());
        QCOMPARE(screen->view(), CaptureScreen::View::matrix);
    }

    void longPressStartsADragOnNarrowWindows()
    {
        ItemsFixture f(QSize(600, 800));
        const Item a = f.add(QStringLiteral("甲"));
        f.add(QStringLiteral("乙"));
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureItemRow* row = screen->listView()->rowFor(a.id);
        sendMouse(row, QEvent::MouseButtonPress, QPoint(40, row->height() / 2));
        f.timers.advance(1000);
        QVERIFY(screen->listView()->reorder()->isActive());
        const QWidget* last = screen->listView()->entryWidget(1);
        const QPoint below = last->mapToGlobal(QPoint(10, last->height() - 2));
        sendMouse(row, QEvent::MouseMove, row->mapFromGlobal(below));
        sendMouse(row, QEvent::MouseButtonRelease, row->mapFromGlobal(below));
        ItemsFixture::settle();
        QCOMPARE(titlesOf(f.state->topLevelItems()), (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
    }

    // A change remakes only the entries it changed, and the list then shows what a fresh one shows: a
    // ticked child's parent shows its new progress, moved rows their new places, a new item its row.
    void listUpdatedByAChangeShowsWhatAFreshOneShows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("remade");
        QTest::addRow("tick a child") << "tickChild" << 1;
        QTest::addRow("rename") << "rename" << 1;
        QTest::addRow("tick a top-level item") << "tickTop" << 1; // the done header comes
        QTest::addRow("add") << "add" << 1;
        QTest::addRow("move down") << "moveDown" << 2;
        QTest::addRow("delete") << "delete" << 0;
        QTest::addRow("schedule") << "schedule" << 1;
    }
    void listUpdatedByAChangeShowsWhatAFreshOneShows()
    {
        QFETCH(QString, change);
        QFETCH(int, remade);
        ItemsFixture f;
        const Item a = f.add(QStringLiteral("甲"));
        const Item b = f.add(QStringLiteral("乙"));
        NewItemFields dated;
        dated.deadline = f.clock.now().addDays(2);
        dated.tags = {QStringLiteral("工作")};
        f.add(QStringLiteral("丙"), dated);
        const Item parent = f.add(QStringLiteral("父"));
        NewItemFields under;
        under.parentId = parent.id;
        const Item child = f.add(QStringLiteral("子一"), under);
        f.add(QStringLiteral("子二"), under);
        const auto expandParent = [&parent](CaptureListView* list) {
            list->rowFor(parent.id)->expandButton()->click();
            ItemsFixture::settle();
        };
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureListView* list = screen->listView();
        expandParent(list);
        QVERIFY(list->rowFor(child.id));
        const int before = list->entriesMade();

        if (change == QLatin1String("tickChild")) {
            await(f.state->toggleDone(child.id));
        } else if (change == QLatin1String("rename")) {
            Item renamed = *f.state->itemById(b.id);
            renamed.title = QStringLiteral("乙改");
            await(f.state->updateItem(renamed));
        } else if (change == QLatin1String("tickTop")) {
            await(f.state->toggleDone(a.id));
        } else if (change == QLatin1String("add")) {
            f.add(QStringLiteral("丁"));
        } else if (change == QLatin1String("moveDown")) {
            await(f.state->moveItem(a.id, 1));
        } else if (change == QLatin1String("delete")) {
            await(f.state->deleteItem(b.id));
        } else {
            await(f.state->scheduleOnDay(a.id, f.clock.now().date()));
        }
        ItemsFixture::settle();
        QCOMPARE(list->entriesMade() - before, remade);

        auto* fresh = showScreen(f, new CaptureScreen(f.state.get()));
        expandParent(fresh->listView());
        QCOMPARE(shownEntries(list), shownEntries(fresh->listView()));
    }

    // A tab not shown leaves its list as it was on a change and catches up on its next showing, with what a
    // fresh list shows. A change that reaches nothing the list shows leaves it alone, shown or not.
    void hiddenTabCatchesUpWhenShown()
    {
        ItemsFixture f;
        const Item kept = f.add(QStringLiteral("买菜"));
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        const auto* built = screen->listView()->list().entries.constData();
        f.state->setDigestEnabled(!f.state->digestEnabled());
        ItemsFixture::settle();
        QCOMPARE(screen->listView()->list().entries.constData(), built);

        screen->hide();
        const Item item = f.add(QStringLiteral("写周报"));
        Item renamed = *f.state->itemById(kept.id);
        renamed.title = QStringLiteral("买菜和水果");
        await(f.state->updateItem(renamed));
        QVERIFY(!screen->listView()->rowFor(item.id));
        screen->show();
        ItemsFixture::settle();
        QVERIFY(screen->listView()->rowFor(item.id));
        auto* fresh = showScreen(f, new CaptureScreen(f.state.get()));
        QCOMPARE(shownEntries(screen->listView()), shownEntries(fresh->listView()));
    }

    // A change some minutes later remakes the rows it changed and a row whose deadline passed meanwhile (it
    // turns red); rows with dates still read right and stay.
    void aLaterChangeRemakesOnlyRowsTheClockChanged()
    {
        ItemsFixture f;
        const Item plain = f.add(QStringLiteral("甲"));
        NewItemFields soon;
        soon.deadline = f.clock.now().addSecs(30 * 60);
        f.add(QStringLiteral("乙"), soon);
        NewItemFields later;
        later.deadline = f.clock.now().addDays(3);
        f.add(QStringLiteral("丙"), later);
        NewItemFields onDay;
        onDay.scheduledAt = f.clock.now().addSecs(6 * 3600);
        f.add(QStringLiteral("丁"), onDay);
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureListView* list = screen->listView();
        const int before = list->entriesMade();

        f.clock.advanceMinutes(45);
        Item renamed = *f.state->itemById(plain.id);
        renamed.title = QStringLiteral("甲改");
        await(f.state->updateItem(renamed));
        ItemsFixture::settle();
        QCOMPARE(list->entriesMade() - before, 2);
        auto* fresh = showScreen(f, new CaptureScreen(f.state.get()));
        QCOMPARE(shownEntries(list), shownEntries(fresh->listView()));
    }

    // Thousands of items: only the first rows are made; the reader's scrolling makes more, a value moved by
    // a layout does not, and an edit keeps the rows made and the place.
    void rowsAreMadeAsTheyScrollIntoReach()
    {
        ItemsFixture f;
        seedLongList(f, 3000);
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureListView* list = screen->listView();
        // Every open item can be reordered; cards are described only a few screens ahead of the reading.
        QCOMPARE(list->list().openIds.size(), 3000);
        QVERIFY(list->list().entries.size() < 1000);
        QCOMPARE(list->list().entries.size() + list->list().held, 3000);
        // A fresh list makes what the window can show.
        const int first = list->firstBatch();
        QVERIFY(first < CaptureListView::kBatch);
        QCOMPARE(list->madeEntryCount(), first);
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(bar->maximum());
        ItemsFixture::settle();
        QCOMPARE(list->madeEntryCount(), first);
        // The reader's scroll makes the cards a few screens ahead, not all the cards described.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        settleMaking(list);
        const int reached = list->madeEntryCount();
        QVERIFY(reached > first);
        QVERIFY(reached < 100);
        QVERIFY(madeBottomInView(list) >= list->viewport()->height());

        bar->setValue(bar->maximum());
        const int place = bar->value();
        f.add(QStringLiteral("新事项"));
        settleMaking(list);
        QCOMPARE(list->madeEntryCount(), reached);
        QCOMPARE(bar->value(), place);

        // Read past the cards described: the next ones come, the rows made stay, the done header waits.
        const int described = int(list->list().entries.size());
        const int made = list->entriesMade();
        for (int i = 0; i < 100 && !list->rowFor(list->list().openIds.at(described)); ++i) {
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            settleMaking(list);
        }
        QVERIFY(list->list().entries.size() > described);
        QCOMPARE(list->list().entries.size() + list->list().held, 3001);
        QCOMPARE(list->entriesMade() - made, list->madeEntryCount() - reached);
        QVERIFY(list->rowFor(list->list().openIds.at(described)));
        QVERIFY(!list->doneHeader());
    }

    // A drag held at the bottom edge scrolls past the cards described at first: the list reads further and
    // the drag goes on, also through a rebuild of the list meanwhile (the minute turned, another item
    // changed); let go on the done header, the card becomes the last open one, and the cards then stand
    // top to bottom in the model's order.
    void aDragReadsFurtherAndLands()
    {
        ItemsFixture f;
        const LongListDrag drag = startLongListDrag(f, 300);
        QVERIFY(drag.handle);
        CaptureListView* list = drag.list;
        const QString id = drag.id;
        QWidget* handle = drag.handle;
        QVERIFY(list->reorder()->isActive());
        QWidget* viewport = list->viewport();
        const QPoint edge = viewport->mapToGlobal(QPoint(viewport->width() / 2, viewport->height() - 4));
        bool rebuilt = false;
        for (int i = 0; i < 5000 && !list->doneHeader(); ++i) {
            sendMouse(handle, QEvent::MouseMove, handle->mapFromGlobal(edge));
            QCoreApplication::processEvents();
            if (!rebuilt && list->madeEntryCount() > 200) {
                rebuilt = true;
                const int made = list->entriesMade();
                f.clock.advanceSecs(61);
                Item renamed = *f.state->itemById(QStringLiteral("bulk-150"));
                renamed.title = QStringLiteral("改过的");
                await(f.state->updateItem(renamed));
                QTRY_VERIFY(list->entriesMade() > made);
                QVERIFY(list->reorder()->isActive());
            }
        }
        QVERIFY(rebuilt);
        QVERIFY(list->doneHeader());
        QCOMPARE(list->list().held, 0);
        QVERIFY(list->reorder()->isActive());
        sendMouse(handle, QEvent::MouseButtonRelease, handle->mapFromGlobal(centerOf(list->doneHeader())));
        ItemsFixture::settle();

        const ItemView top = f.state->topLevelItems();
        QCOMPARE(top.at(299).id, id);
        QCOMPARE(top.at(0).id, QStringLiteral("bulk-1"));
        QStringList model;
        for (int i = 0; i < 300; ++i)
            model.append(QStringLiteral("dis_") + top.at(i).id);
        model.append(QStringLiteral("cap_done_header"));
        // The state tells of the change once it has saved it.
        QTRY_COMPARE(entryNames(list), model);
        int above = -1;
        for (int i = 0; i < list->madeEntryCount(); ++i) {
            QWidget* entry = list->entryWidget(i);
            QVERIFY(entry->isVisible());
            QVERIFY(entry->y() > above);
            above = entry->y();
        }
    }

    // A pointer held still past the list's bottom edge sends no more moves, yet the list keeps scrolling
    // under it, reads further, and the drop lands after the last open card.
    void aDragHeldStillPastTheEdgeKeepsScrolling()
    {
        ItemsFixture f;
        const LongListDrag drag = startLongListDrag(f, 230);
        QVERIFY(drag.handle);
        CaptureListView* list = drag.list;
        const QString id = drag.id;
        QWidget* handle = drag.handle;
        QWidget* viewport = list->viewport();
        const QPoint below = viewport->mapToGlobal(QPoint(viewport->width() / 2, viewport->height() + 40));
        sendMouse(handle, QEvent::MouseMove, handle->mapFromGlobal(below));
        QScrollBar* bar = list->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(list->doneHeader() && bar->value() == bar->maximum(), 60'000);
        QCOMPARE(list->list().held, 0);
        QVERIFY(list->reorder()->isActive());
        sendMouse(handle, QEvent::MouseButtonRelease, handle->mapFromGlobal(centerOf(list->doneHeader())));
        ItemsFixture::settle();
        const ItemView top = f.state->topLevelItems();
        QCOMPARE(top.at(229).id, id);
        QCOMPARE(top.at(0).id, QStringLiteral("bulk-1"));
    }

    // The next cards are described between events, before the reading reaches them: a scroll only makes
    // cards already described, the cards made stay made, and the done header follows the last open card.
    void nextCardsAreDescribedAheadOfTheReading()
    {
        ItemsFixture f;
        seedLongList(f, 700);
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureListView* list = screen->listView();
        QWidget* firstEntry = list->entryWidget(0);
        QScrollBar* bar = list->verticalScrollBar();
        for (int i = 0; i < 100 && !list->doneHeader(); ++i) {
            const qsizetype described = list->list().entries.size();
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            QCOMPARE(list->list().entries.size(), described);
            ItemsFixture::settle();
        }
        QVERIFY(list->doneHeader());
        QCOMPARE(list->list().held, 0);
        QCOMPARE(list->entryWidget(0), firstEntry);
        QCOMPARE(list->entriesMade(), list->madeEntryCount());
    }

    // Quick bursts of the wheel: whenever the wheel stops, the cards fill the list's shown part without
    // another turn, and at the end the done header shows under the last card.
    void theListEndShowsOnceTheWheelReachesIt()
    {
        ItemsFixture f;
        seedLongList(f, 700);
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureListView* list = screen->listView();
        QWidget* viewport = list->viewport();
        QScrollBar* bar = list->verticalScrollBar();
        for (int burst = 0; burst < 400; ++burst) {
            for (int i = 0; i < 20; ++i)
                postWheelNotch(viewport);
            settleMaking(list);
            QVERIFY2(madeBottomInView(list) >= viewport->height() ||
                         (list->list().held == 0 && list->madeEntryCount() == list->list().entries.size()),
                     qPrintable(QStringLiteral("blank below the last card after burst %1").arg(burst)));
            if (list->doneHeader() && bar->value() == bar->maximum())
                break;
        }
        QWidget* header = list->doneHeader();
        QVERIFY(header);
        QCOMPARE(list->list().held, 0);
        QCOMPARE(list->madeEntryCount(), list->list().entries.size());
        QCOMPARE(bar->value(), bar->maximum());
        const QRect shown = QRect(header->mapTo(viewport, QPoint(0, 0)), header->size());
        QVERIFY(viewport->rect().contains(shown));
        QCOMPARE(list->entryWidget(list->madeEntryCount() - 2)->objectName(), QStringLiteral("dis_bulk-699"));
    }

    // A done card's title is struck through in the theme's outline colour, an open one's in the text colour;
    // both follow a change of theme.
    void theDoneLookFollowsTheTheme()
    {
        ItemsFixture f;
        const Item open = f.add(QStringLiteral("还没做"));
        const Item done = f.add(QStringLiteral("做完了"));
        await(f.state->toggleDone(done.id));
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureListView* list = screen->listView();
        QTest::mouseClick(list->doneHeader(), Qt::LeftButton);
        ItemsFixture::settle();
        // What the title is painted in: the colours of its text's solid pixels (of the two it may take),
        // and whether it is struck through.
        const auto look = [&](const QString& id) {
            QLabel* title = list->rowFor(id)->titleLabel();
            const QImage shot = title->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            const ColorScheme& scheme = currentTheme().scheme;
            QList<QColor> inks;
            for (const QColor& ink : {scheme.outline, scheme.onSurface}) {
                bool found = false;
                for (int y = 0; y < shot.height() && !found; ++y) {
                    for (int x = 0; x < shot.width() && !found; ++x)
                        found = shot.pixel(x, y) == ink.rgb();
                }
                if (found)
                    inks.append(ink);
            }
            return std::pair(inks, title->font().strikeOut());
        };
        const QColor lightOutline = currentTheme().scheme.outline;
        QCOMPARE(look(done.id), std::pair(QList<QColor>{lightOutline}, true));
        QCOMPARE(look(open.id), std::pair(QList<QColor>{currentTheme().scheme.onSurface}, false));

        ThemeController::instance().setDark(true);
        ItemsFixture::settle();
        const AppThemeData& dark = currentTheme();
        QVERIFY(dark.scheme.outline != lightOutline);
        QCOMPARE(look(done.id), std::pair(QList<QColor>{dark.scheme.outline}, true));
        QCOMPARE(look(open.id), std::pair(QList<QColor>{dark.scheme.onSurface}, false));
        ThemeController::instance().setDark(false);
        ItemsFixture::settle();
        QCOMPARE(look(done.id), std::pair(QList<QColor>{lightOutline}, true));
    }
};

PLINDO_TEST(TstCaptureScreen)
#include "tst_capture_screen.moc"
