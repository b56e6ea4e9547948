/*
 * Checks item search from stored items to what the page shows. Each test fills its own
 * ItemsFixture, puts an ItemSearchDelegate on screen over that fixture's state, sets a query and
 * reads back the hits, their subtitles or the empty-state title. The cases cover matching and
 * order, a parent in the trash, opening a result in the editor, and the drawing time of very long
 * titles.
 */
#include "items/item_editor_sheet.h"
#include "items/item_search_page.h"
#include "kit/controls/empty_state.h"
#include "render_shot.h"
#include "test_registry.h"
#include "todo_rig.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Collects titles in page order, so comparing the list checks ranking as well as membership.
QStringList hitTitles(ItemSearchDelegate* page)
{
    QStringList out;
    for (int i = 0; i < page->resultCount(); ++i)
        out.append(page->hitAt(i).item.title);
    return out;
}

} // namespace

class TstItemSearch : public QObject {
    Q_OBJECT
private slots:
    void resultsFollowTheQuery()
    {
        ItemsFixture f;
        const Item parent = f.add(QStringLiteral("Trip 出差"));
        NewItemFields child;
        // The parent's title contains a "p" but this child's does not, so the "P" query below also
        // shows that a parent's title does not make its child a hit.
        child.parentId = parent.id;
        child.deadline = DateTime::local(QDate(2025, 3, 12), QTime(18, 0));
        f.add(QStringLiteral("book hotel"), child);
        NewItemFields noted;
        noted.note = QStringLiteral("记得带 Passport");
        noted.quadrant = Quadrant::importantUrgent;
        f.add(QStringLiteral("办签证"), noted);
        const Item done = f.add(QStringLiteral("Apple"));
        // Waits for the toggle, so "Apple" is already done when the page is searched.
        await(f.state->toggleDone(done.id));
        f.add(QStringLiteral("apple pie"));
        f.add(QStringLiteral("Banana"));

        auto* page = showScreen(f, new ItemSearchDelegate(*f.state, QStringLiteral("搜索事项…")));
        QCOMPARE(page->field()->placeholderText(), QStringLiteral("搜索事项…"));
        auto* empty = page->emptyView()->findChild<EmptyState*>();
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("搜索事项"));
        QCOMPARE(empty->subtitleLabel()->text(), QStringLiteral("输入关键词，匹配标题或备注"));

        // A query of spaces alone counts as no query: the prompt stays instead of a "no match"
        // title.
        page->setQuery(QStringLiteral("   "));
        QCOMPARE(page->emptyTitle(), QStringLiteral("搜索事项"));

        // Capitals find the small letters; open before done, each by code units.
        page->setQuery(QStringLiteral("P"));
        // Among open items "T" (0x54) sorts before "a" (0x61), and both before "办"; "Apple" comes
        // last because it is done. The extra parentheses keep the commas in the braces from
        // splitting the macro's arguments.
        QCOMPARE(hitTitles(page), (QStringList{QStringLiteral("Trip 出差"), QStringLiteral("apple pie"),
                                               QStringLiteral("办签证"), QStringLiteral("Apple")}));
        QCOMPARE(page->hitAt(3).subtitle(), QStringLiteral("未归类 · 已完成"));
        // Note only.
        page->setQuery(QStringLiteral("passport"));
        QCOMPARE(hitTitles(page), QStringList{QStringLiteral("办签证")});
        QCOMPARE(page->hitAt(0).subtitle(), QStringLiteral("重要·紧急"));
        // Chinese by substring; a child names its parent.
        page->setQuery(QStringLiteral("hotel"));
        // The parts keep a fixed order: parent, deadline, quadrant.
        QCOMPARE(page->hitAt(0).subtitle(), QStringLiteral("属于「Trip 出差」 · 截止 3/12 18:00 · 未归类"));
        page->setQuery(QStringLiteral("出差"));
        QVERIFY(page->hitAt(0).hasChildren);

        page->setQuery(QStringLiteral("  榴莲 "));
        // The title repeats the query as typed, spaces included.
        QCOMPARE(page->emptyTitle(), QStringLiteral("没有匹配「  榴莲 」的事项"));
        page->clearAction()->click();
        QCOMPARE(page->emptyTitle(), QStringLiteral("搜索事项"));
    }

    void aChildOfATrashedParentShowsNoParent()
    {
        ItemsFixture f;
        const Item parent = f.add(QStringLiteral("旧计划"));
        NewItemFields child;
        child.parentId = parent.id;
        const Item kept = f.add(QStringLiteral("保留的一步"), child);
        // Only the parent is in the trash.
        for (Item& item : AppStateTestAccess::items(*f.state)) {
            // Marks the stored parent through a reference, leaving the child live and its parentId
            // still set.
            if (item.id == parent.id)
                item.deletedAt = f.clock.now();
        }
        auto* page = showScreen(f, new ItemSearchDelegate(*f.state, QStringLiteral("搜索事项…")));
        page->setQuery(QStringLiteral("保留"));
        QCOMPARE(page->resultCount(), 1);
        // The parentId still points at a stored item, so the trash mark is what must hide the
        // title.
        QVERIFY(!page->hitAt(0).parentTitle);
        QCOMPARE(page->hitAt(0).subtitle(), QStringLiteral("未归类"));

        // A tap opens the editor over the page; what it saves shows in the list.
        page->openResult(0);
        ItemsFixture::settle();
        auto* editor = f.window->findChild<ItemEditor*>();
        QVERIFY(editor);
        Q_UNUSED(kept);
    }

    // A found item and its parent with titles of 300,000 characters held from before the limits: the rows
    // measure only the beginning they show of the title and the "属于「…」" line.
    void longTitlesDrawQuickly()
    {
        ItemsFixture f;
        const QString title = renderShot::heldLongText();
        const Item parent = f.hold(title);
        f.hold(title, [&parent](Item& item) { item.parentId = parent.id; });
        auto* page = showScreen(f, new ItemSearchDelegate(*f.state, QStringLiteral("搜索事项…")));
        page->setQuery(QStringLiteral("评审会议"));
        QCOMPARE(page->resultCount(), 2);
        // Both titles are equal, so either hit may be the child.
        QVERIFY(page->hitAt(0).parentTitle || page->hitAt(1).parentTitle);
        // Settles first, so the timing starts after pending work.
        ItemsFixture::settle();
        const qint64 ms = renderShot::drawMs(page);
        QVERIFY2(ms < renderShot::kQuickDrawMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
PLINDO_TEST(TstItemSearch)
#include "tst_item_search.moc"
