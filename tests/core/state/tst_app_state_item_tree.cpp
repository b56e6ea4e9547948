// Items that name each other as parents, as every way in brings them: the tree the state holds, and the walks over
// whatever list it holds.
#include "app_state_fixture.h"
#include "items/item_tree.h"
#include "models/record_limits.h"
#include "state/capture_list.h"
#include "test_registry.h"

#include <QElapsedTimer>

namespace {

// Every node of the list, cards and the sub-items shown below them, as "title@depth", top to bottom.
QStringList shownNodes(const CaptureList& list)
{
    QStringList out;
    QList<const CaptureNode*> pending;
    for (auto entry = list.entries.crbegin(); entry != list.entries.crend(); ++entry) {
        if (entry->kind == CaptureEntryKind::card)
            pending.append(&entry->node);
    }
    while (!pending.isEmpty()) {
        const CaptureNode* node = pending.takeLast();
        out.append(QStringLiteral("%1@%2").arg(node->item.title).arg(node->depth));
        for (auto child = node->children.crbegin(); child != node->children.crend(); ++child)
            pending.append(&*child);
    }
    return out;
}

// "id>parent" for each item that has a parent, "id" for the others, in list order.
QStringList treeOf(const QList<Item>& items)
{
    QStringList out;
    for (const Item& item : items)
        out.append(item.parentId ? item.id + u'>' + *item.parentId : item.id);
    return out;
}

// An item that is its own parent, and two that are each other's, all tagged 家.
const QString kItemsPointingAtEachOther = QStringLiteral(
    R"([{"id":"self","title":"自己","parentId":"self","tags":["家"],"updatedAt":"2025-03-01T09:00:00.000"},)"
    R"({"id":"c","title":"丙","parentId":"b","tags":["家"],"updatedAt":"2025-03-01T09:00:00.000"},)"
    R"({"id":"b","title":"乙","parentId":"c","tags":["家"],"updatedAt":"2025-03-01T09:00:00.000"}])");
// The same once the tree's rule holds: in the loop the link of the smallest id goes.
const QStringList kTheirTree{QStringLiteral("self"), QStringLiteral("c>b"), QStringLiteral("b")};

// An id in the form the program makes them (a UUID), so that comparing two costs what it costs in a real list.
std::optional<Item> storedItemOf(AppState& state, const QString& id)
{
    for (const Item& item : AppStateTestAccess::itemList(state)) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

QString treeTestItemId(int i)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

} // namespace

class TstAppStateItemTree : public QObject {
    Q_OBJECT
private slots:
    // Imported, the items stand where the tree's rule puts them, and the to-do list shows each of them, filtered by
    // their tag and expanded: the expand arrow of such a row once recursed until the stack ended.
    void importedItemsThatPointAtEachOtherAreShown()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const QString backup = u"{\"routines\":[],\"items\":" + kItemsPointingAtEachOther + u'}';
        QVERIFY(await(f.state->importBackup(backup)));

        CaptureFilters filters;
        filters.expanded = {QStringLiteral("self"), QStringLiteral("b"), QStringLiteral("c")};
        filters.tag = QStringLiteral("家");
        QCOMPARE(shownNodes(CaptureList::build(*f.state, filters)),
                 (QStringList{QStringLiteral("自己@0"), QStringLiteral("丙@0"), QStringLiteral("乙@0"),
                              QStringLiteral("丙@1")}));
        filters.tag.reset();
        QCOMPARE(shownNodes(CaptureList::build(*f.state, filters)),
                 (QStringList{QStringLiteral("自己@0"), QStringLiteral("乙@0"), QStringLiteral("丙@1")}));
        QCOMPARE(treeOf(AppStateTestAccess::itemList(*f.state)), kTheirTree);
    }

    // A link to a record that is not a live item (trashed here, or never held: purged elsewhere, and perhaps
    // revived under a new id that a later pull re-points it to) is kept: the item stands at the top level of the
    // to-do list and its quadrant, and takes its place among the items there, until that parent is live again.
    void anItemWhoseParentIsNotLiveStandsAtTheTopLevel()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        QList<Item>& held = AppStateTestAccess::items(*f.state);
        const auto put = [&](const QString& id, const std::optional<QString>& parent, int order) {
            Item item(id, id, f.clock.now(), f.clock.now());
            item.parentId = parent;
            item.order = order;
            held.append(item);
        };
        put(QStringLiteral("top"), std::nullopt, 0);
        put(QStringLiteral("binned"), std::nullopt, 1);
        held.last().deletedAt = f.clock.now();
        put(QStringLiteral("under binned"), QStringLiteral("binned"), 0);
        put(QStringLiteral("under gone"), QStringLiteral("gone"), 2);
        const QStringList standing{QStringLiteral("top"), QStringLiteral("under binned"), QStringLiteral("under gone")};
        QCOMPARE(titlesOf(f.state->topLevelItems()), standing);
        QCOMPARE(titlesOf(f.state->itemsInQuadrant(Quadrant::unsorted)), standing);

        await(f.state->reorderItem(QStringLiteral("under gone"), 0));
        QCOMPARE(titlesOf(f.state->topLevelItems()),
                 (QStringList{QStringLiteral("under gone"), QStringLiteral("top"), QStringLiteral("under binned")}));
        QCOMPARE(f.add(QStringLiteral("new")).order, 3);

        await(f.state->restoreItems({*storedItemOf(*f.state, QStringLiteral("binned"))}));
        QCOMPARE(titlesOf(f.state->topLevelItems()), (QStringList{QStringLiteral("under gone"), QStringLiteral("top"),
                                                                  QStringLiteral("binned"), QStringLiteral("new")}));
        QCOMPARE(titlesOf(f.state->childrenOf(QStringLiteral("binned"))), QStringList{QStringLiteral("under binned")});
        QCOMPARE(f.state->itemById(QStringLiteral("under gone"))->parentId,
                 std::optional<QString>(QStringLiteral("gone")));
    }

    // A store another build wrote with such items: the start repairs them once, whether the list is read whole
    // or the rest of it after the first screen, and saves the repair marked for upload.
    void aStoreThatHoldsThemIsRepairedAtTheStart_data()
    {
        QTest::addColumn<bool>("inStages");
        QTest::addRow("read whole") << false;
        QTest::addRow("read in stages") << true;
    }
    void aStoreThatHoldsThemIsRepairedAtTheStart()
    {
        QFETCH(bool, inStages);
        AppStateFixture f;
        QList<Item> stored;
        // Long enough that a deferred start reads the first screen's items first.
        for (int i = 0; i < (inStages ? 3000 : 0); ++i) {
            Item item(treeTestItemId(i), QStringLiteral("往后的事"), f.clock.now(), f.clock.now());
            item.scheduledAt = f.clock.now().addDays(30);
            stored.append(item);
        }
        for (const QJsonValue& json : QJsonDocument::fromJson(kItemsPointingAtEachOther.toUtf8()).array())
            stored.append(*Item::fromJson(json.toObject()));
        await(f.storage->saveItems(stored));
        f.prefs->setBool(QStringLiteral("seeded_v1"), true);
        await(f.state->load(true, AppState::SignedOutItems::read,
                            inStages ? AppState::LoadTail::deferred : AppState::LoadTail::now));
        QCOMPARE(f.state->itemsPartial(), inStages);
        await(f.state->finishLoad());
        for (const QList<Item>& items : {AppStateTestAccess::itemList(*f.state), f.storedItems()}) {
            QCOMPARE(treeOf(items.mid(items.size() - 3)), kTheirTree);
            QVERIFY(items.at(items.size() - 3).dirty);
            QCOMPARE(items.at(items.size() - 3).updatedAt, f.clock.now());
            QVERIFY(!items.at(items.size() - 2).dirty);
        }
    }

    // Whatever the list holds (an older build's, put straight into it here), a walk over the tree visits each
    // record once: expanding every item, deleting the top with what hangs below it, listing the trash and
    // restoring from it each take a pass or two over the list, where they took one per level or per sub-item
    // (minutes for the chain's deletion, tens of seconds for the wide item's trash and restore). The bounds are
    // generous: most of a step's time here is the save of the whole list.
    void walksOverAnyTreeVisitEachRecordOnce_data()
    {
        QTest::addColumn<bool>("chain");
        QTest::addColumn<int>("below");
        QTest::addRow("a chain 30,000 deep") << true << 30'000;
        QTest::addRow("an item with 20,000 sub-items") << false << 20'000;
    }
    void walksOverAnyTreeVisitEachRecordOnce()
    {
        QFETCH(bool, chain);
        QFETCH(int, below);
        AppStateFixture f;
        f.loadWithoutSamples();
        QList<Item>& held = AppStateTestAccess::items(*f.state);
        CaptureFilters filters;
        // Sub-items before their parents, as a pull or an import may leave them.
        for (int i = below; i >= 0; --i) {
            Item item(treeTestItemId(i), QStringLiteral("第 %1 件").arg(i), f.clock.now(), f.clock.now());
            if (i > 0)
                item.parentId = treeTestItemId(chain ? i - 1 : 0);
            item.order = i;
            held.append(item);
            filters.expanded.insert(item.id);
        }
        const QString top = treeTestItemId(0);
        QElapsedTimer timer;
        const auto took = [&timer](qint64 bound) {
            const qint64 elapsed = timer.restart();
            if (elapsed >= bound)
                qWarning().noquote() << QStringLiteral("%1 ms").arg(elapsed);
            return elapsed < bound;
        };
        timer.start();

        // A chain shows as deep as the tree holds sub-items.
        const QStringList shown = shownNodes(CaptureList::build(*f.state, filters));
        QVERIFY(took(5'000));
        QCOMPARE(shown.size(), chain ? RecordLimits::kSubItemLevels + 1 : below + 1);

        QCOMPARE(await(f.state->deleteItem(top)).size(), below + 1);
        QVERIFY(took(15'000));
        QVERIFY(f.state->items().isEmpty());
        const QList<TrashEntry> entries = f.state->trashEntries();
        QVERIFY(took(5'000));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().ids.size(), below + 1);

        // Back in the tree's shape: nothing lost, the links past its bounds dropped.
        QCOMPARE(await(f.state->restoreFromTrash(entries.first())), TrashRestoreResult::restored);
        QVERIFY(took(15'000));
        QCOMPARE(f.state->items().size(), below + 1);
        QVERIFY(ItemTree::brokenLinks(AppStateTestAccess::itemList(*f.state)).isEmpty());
        const int tops = chain ? (below + 1 + RecordLimits::kSubItemLevels) / (RecordLimits::kSubItemLevels + 1)
                               : 1 + below - RecordLimits::kSubItemsPerItem;
        QCOMPARE(f.state->topLevelItems().size(), tops);
        QCOMPARE(f.state->childrenOf(top).size(), chain ? 1 : RecordLimits::kSubItemsPerItem);
    }
};

PLINDO_TEST(TstAppStateItemTree)
#include "tst_app_state_item_tree.moc"
