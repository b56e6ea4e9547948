/*
 * Drives the trash of an `AppState` through a simulated device and checks how deleted records are
 * listed, restored, purged and cleaned by age. Each test builds its own `SyncWorld`, takes a
 * device from it, adds and deletes records, then compares the resulting trash entries, records and
 * stored values. The world's clock is moved by hand, because deletion times decide the order of
 * entries and when they expire. Entries are copies taken at listing time, so several tests keep
 * one past a restore to see how an outdated entry is treated.
 */
#include "state_sync_fixture.h"
#include "test_registry.h"

#include <QSignalSpy>

namespace {

// Searches the raw item list, where deleted items remain until they are purged. `itemById` returns
// nothing for an item in the trash, so it cannot tell a deleted item from a purged one.
std::optional<Item> storedItemAppStateTrash(AppState& state, const QString& id)
{
    for (const Item& item : AppStateTestAccess::items(state)) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

// Flattens an entry to one comparable line, such as "item 早删的子 C3 parent=项目 (deleted)". The ids
// are joined in the entry's own order, and a dash stands for an entry without a parent title.
QString describe(const TrashEntry& entry)
{
    return TrashEntry::entityName(entry.kind) + u' ' + entry.title + u' ' + entry.ids.join(u',') + u" parent=" +
           entry.parentTitle.value_or(QStringLiteral("-")) + (entry.parentDeleted ? u" (deleted)" : u"");
}

// Keeps the order of the entries, so a comparison with the result checks the sorting of the trash
// as well as its contents.
QStringList describeAll(const QList<TrashEntry>& entries)
{
    QStringList out;
    for (const TrashEntry& entry : entries)
        out.append(describe(entry));
    return out;
}

} // namespace

// Qt Test runs each private slot as a separate test function. No fields are shared, so the slots
// do not depend on running in a particular order.
class AppStateTrashTest final : public QObject {
    Q_OBJECT

private slots:
    void entriesGroupItemsDeletedTogether()
    {
        SyncWorld world;
        auto d = world.device();
        d->addItem(QStringLiteral("P"), QStringLiteral("项目"));
        d->addItem(QStringLiteral("C1"), QStringLiteral("子一"), QStringLiteral("P"));
        d->addItem(QStringLiteral("C2"), QStringLiteral("子二"), QStringLiteral("P"));
        d->addItem(QStringLiteral("G"), QStringLiteral("孙"), QStringLiteral("C1"));
        d->addItem(QStringLiteral("C3"), QStringLiteral("早删的子"), QStringLiteral("P"));
        d->addItem(QStringLiteral("V"), QStringLiteral("还在的父"));
        d->addItem(QStringLiteral("D"), QStringLiteral("删掉的子"), QStringLiteral("V"));

        await(d->state.deleteItem(QStringLiteral("C3")));
        // C3 now has an earlier deletion time than its parent P. It must therefore keep its own
        // entry instead of being absorbed into P's.
        world.clock.advanceDays(1);
        await(d->state.deleteItem(QStringLiteral("P")));
        world.tick();
        await(d->state.deleteItem(QStringLiteral("D")));

        // The latest deletion comes first. Deleting P took C1, C2 and G with it, so these four
        // share one entry titled after P. D's parent is still alive, whereas C3's parent is named
        // but marked as deleted.
        QCOMPARE(describeAll(d->state.trashEntries()),
                 (QStringList{QStringLiteral("item 删掉的子 D parent=还在的父"),
                              QStringLiteral("item 项目 P,C1,C2,G parent=-"),
                              QStringLiteral("item 早删的子 C3 parent=项目 (deleted)")}));
    }

    // Covers how titles are built: a note uses its trimmed first line, a note with only whitespace
    // gets a placeholder, and a birthday has a suffix added to the person's name.
    void entriesOfTheOtherKinds()
    {
        SyncWorld world;
        auto d = world.device();
        d->addRoutine(QStringLiteral("r"), QStringLiteral("晨跑"));
        d->addNote(QStringLiteral("blank"), QStringLiteral("\n  \n"));
        d->addNote(QStringLiteral("idea"), QStringLiteral("  idea\nmore text"));
        SpecialDay birthday(QStringLiteral("sd"), QStringLiteral("妈妈"), SpecialDayKind::birthday, 1960, 5, 1, true,
                            world.clock.now());
        AppStateTestAccess::specialDays(d->state).append(birthday);
        AppStateTestAccess::lifeGoals(d->state).append(LifeGoal(QStringLiteral("g"), QStringLiteral("去冰岛"),
                                                                LifeGoalCategory::travel, 0xff3366, world.clock.now()));

        // A tick before each deletion gives every record a distinct time, which makes the expected
        // order exactly the reverse of the deletions.
        world.tick();
        d->deleteRoutine(QStringLiteral("r"));
        world.tick();
        d->deleteNote(QStringLiteral("blank"));
        world.tick();
        d->deleteNote(QStringLiteral("idea"));
        world.tick();
        // Setting `deletedAt` is enough to put a record in the trash; it stays in its list.
        d->touch(AppStateTestAccess::specialDays(d->state), QStringLiteral("sd"),
                 [](SpecialDay& s) { s.deletedAt = clockNow(); });
        world.tick();
        d->touch(AppStateTestAccess::lifeGoals(d->state), QStringLiteral("g"),
                 [](LifeGoal& g) { g.deletedAt = clockNow(); });

        QCOMPARE(describeAll(d->state.trashEntries()),
                 (QStringList{QStringLiteral("lifeGoal 去冰岛 g parent=-"),
                              QStringLiteral("specialDay 妈妈的生日 sd parent=-"),
                              QStringLiteral("inspiration idea idea parent=-"),
                              QStringLiteral("inspiration （空白灵感） blank parent=-"),
                              QStringLiteral("routine 晨跑 r parent=-")}));
    }

    void restoreWithoutAncestorsMovesToTopLevel()
    {
        SyncWorld world;
        auto d = world.device();
        d->addItem(QStringLiteral("A"), QStringLiteral("甲"));
        d->addItem(QStringLiteral("B"), QStringLiteral("乙"));
        d->addItem(QStringLiteral("P"), QStringLiteral("父"));
        d->addItem(QStringLiteral("C"), QStringLiteral("子"), QStringLiteral("P"));
        d->addItem(QStringLiteral("K"), QStringLiteral("孙"), QStringLiteral("C"));
        await(d->state.deleteItem(QStringLiteral("C")));
        world.tick();
        await(d->state.deleteItem(QStringLiteral("P")));

        // This copy is used twice: first for the real restore, then again once C is no longer in
        // the trash.
        const std::optional<TrashEntry> child = d->trashEntry(QStringLiteral("C"));
        QVERIFY(child && child->parentDeleted);
        QCOMPARE(await(d->state.restoreFromTrash(*child, false)), TrashRestoreResult::restored);
        const Item restored = *d->state.itemById(QStringLiteral("C"));
        QVERIFY(!restored.parentId);
        // A and B are the live top-level items, so C lands behind them at 2. The deleted P takes
        // up no position.
        QCOMPARE(restored.order, 2);
        QVERIFY(restored.dirty);
        // Only the root of the entry is detached. K was deleted along with C, so it returns with
        // it and keeps its parent.
        QCOMPARE(d->state.itemById(QStringLiteral("K"))->parentId, std::optional<QString>(QStringLiteral("C")));
        QVERIFY(!d->state.itemById(QStringLiteral("P")));

        QCOMPARE(await(d->state.restoreFromTrash(*child, false)), TrashRestoreResult::missing);
    }

    // Three deletions, made from the bottom up, leave three entries: G alone, C with S, and P with
    // C2. Restoring G with its ancestors needs C and P, and each of them brings back its whole
    // entry.
    void restoreWithAncestorsBringsTheirEntriesBack()
    {
        SyncWorld world;
        auto d = world.device();
        d->addItem(QStringLiteral("P"), QStringLiteral("父"));
        d->addItem(QStringLiteral("C"), QStringLiteral("子"), QStringLiteral("P"));
        d->addItem(QStringLiteral("C2"), QStringLiteral("子的兄弟"), QStringLiteral("P"));
        d->addItem(QStringLiteral("S"), QStringLiteral("子的子"), QStringLiteral("C"));
        d->addItem(QStringLiteral("G"), QStringLiteral("孙"), QStringLiteral("C"));
        await(d->state.deleteItem(QStringLiteral("G")));
        world.tick();
        await(d->state.deleteItem(QStringLiteral("C")));
        world.tick();
        await(d->state.deleteItem(QStringLiteral("P")));
        QCOMPARE(d->state.trashEntries().size(), 3);

        QCOMPARE(await(d->state.restoreFromTrash(*d->trashEntry(QStringLiteral("G")), true)),
                 TrashRestoreResult::restored);
        QVERIFY(d->state.trashEntries().isEmpty());
        const QList<std::pair<QString, QString>> parents{{QStringLiteral("G"), QStringLiteral("C")},
                                                         {QStringLiteral("S"), QStringLiteral("C")},
                                                         {QStringLiteral("C"), QStringLiteral("P")},
                                                         {QStringLiteral("C2"), QStringLiteral("P")}};
        // S and C2 are not ancestors of G; they return only because they share an entry with C or
        // P. All the old parent links must survive.
        for (const auto& [child, parent] : parents)
            QCOMPARE(d->state.itemById(child)->parentId, std::optional<QString>(parent));
        QVERIFY(!d->state.itemById(QStringLiteral("P"))->parentId);
    }

    void restoreOfOtherKinds()
    {
        SyncWorld world;
        auto d = world.device();
        d->addRoutine(QStringLiteral("r"), QStringLiteral("晨跑"));
        world.tick();
        d->deleteRoutine(QStringLiteral("r"));
        const TrashEntry entry = *d->trashEntry(QStringLiteral("r"));
        // Syncing first clears the pending changes, so the single dirty record counted below must
        // come from the restore itself.
        await(d->state.runSync(d->engine));
        // Moves the clock past the deletion, so that `updatedAt` can equal the current time only
        // if the restore renewed it.
        world.tick();

        QCOMPARE(await(d->state.restoreFromTrash(entry)), TrashRestoreResult::restored);
        const auto record = d->state.lookupRecord(SyncEntity::Routine, QStringLiteral("r"));
        QVERIFY(record && !record->deleted());
        QCOMPARE(record->updatedAt(), world.clock.now());
        QCOMPARE(d->state.collectDirtyRecords().size(), 1);
        QCOMPARE(await(d->state.restoreFromTrash(entry)), TrashRestoreResult::missing);
    }

    void purgeRemovesForGoodAndQueuesTheKeys()
    {
        SyncWorld world;
        auto d = world.device();
        d->addItem(QStringLiteral("P"), QStringLiteral("父"));
        d->addItem(QStringLiteral("C"), QStringLiteral("子"), QStringLiteral("P"));
        d->addNote(QStringLiteral("n"), QStringLiteral("灵感"));
        await(d->state.deleteItem(QStringLiteral("P")));
        d->deleteNote(QStringLiteral("n"));
        // The epoch and the spy are set up after the deletions, so only the effects of the purge
        // are measured.
        const int epoch = d->state.localChangeEpoch();
        QSignalSpy changed(&d->state, &AppState::changed);

        await(d->state.purgeFromTrash({*d->trashEntry(QStringLiteral("P"))}));
        // Looks in the raw list because `itemById` would already return nothing for merely deleted
        // items. Purging the one entry for P must also remove C.
        QVERIFY(!storedItemAppStateTrash(d->state, QStringLiteral("P")) && !storedItemAppStateTrash(d->state, QStringLiteral("C")));
        QVERIFY(await(d->storage.loadItems()).isEmpty());
        // Each purged record leaves a key made of its kind and id. The stored list must match the
        // one in memory, so the queue is still there after a restart.
        QCOMPARE(d->state.pendingPurges().values(), (QStringList{QStringLiteral("item:P"), QStringLiteral("item:C")}));
        QCOMPARE(d->storage.loadPendingPurges(), d->state.pendingPurges().values());
        QVERIFY(d->state.localChangeEpoch() > epoch);
        // Two items go, but listeners are notified once for the whole purge.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(d->state.trashEntries().size(), 1); // the note stays
    }

    // An entry listed before its record was restored must not take the restored record away, here or on
    // the service.
    void staleEntryNeverPurgesARestoredRecord()
    {
        SyncWorld world;
        auto d = world.device();
        d->addItem(QStringLiteral("i"), QStringLiteral("留下"));
        d->addItem(QStringLiteral("j"), QStringLiteral("清掉"));
        d->addRoutine(QStringLiteral("r"), QStringLiteral("晨跑"));
        await(d->state.deleteItem(QStringLiteral("i")));
        await(d->state.deleteItem(QStringLiteral("j")));
        d->deleteRoutine(QStringLiteral("r"));
        // This snapshot still lists i, j and r as deleted after two of them are restored. The
        // purge has to judge each record by its current state rather than by the entry.
        const QList<TrashEntry> listed = d->state.trashEntries();

        await(d->state.restoreFromTrash(*d->trashEntry(QStringLiteral("i"))));
        await(d->state.restoreFromTrash(*d->trashEntry(QStringLiteral("r"))));
        await(d->state.purgeFromTrash(listed));

        QVERIFY(d->state.itemById(QStringLiteral("i")).has_value());
        QVERIFY(d->state.lookupRecord(SyncEntity::Routine, QStringLiteral("r")).has_value());
        QVERIFY(!storedItemAppStateTrash(d->state, QStringLiteral("j")));
        // Only j may be queued. A key for i would request the removal of a record that is in use
        // again.
        QCOMPARE(d->state.pendingPurges().values(), QStringList{QStringLiteral("item:j")});
    }

    void emptyingAnEmptyTrashChangesNothing()
    {
        SyncWorld world;
        auto d = world.device();
        d->addItem(QStringLiteral("i"), QStringLiteral("留下"));
        const int epoch = d->state.localChangeEpoch();
        QSignalSpy changed(&d->state, &AppState::changed);
        await(d->state.emptyTrash());
        QCOMPARE(d->state.localChangeEpoch(), epoch);
        QCOMPARE(changed.count(), 0);
        // Checks that no value was written under the account's key at all, not merely that the
        // queue is empty.
        QVERIFY(!d->prefs.value(QStringLiteral("u:%1:pending_purges_v1").arg(world.account.userId)));
    }

    void autoCleanRemovesExpiredEntries()
    {
        SyncWorld world;
        auto d = world.device();
        d->addItem(QStringLiteral("old"), QStringLiteral("旧"));
        d->addItem(QStringLiteral("oldChild"), QStringLiteral("旧的子"), QStringLiteral("old"));
        d->addItem(QStringLiteral("recent"), QStringLiteral("新"));
        await(d->state.deleteItem(QStringLiteral("old")));
        world.clock.advanceDays(2);
        await(d->state.deleteItem(QStringLiteral("recent")));
        // It is now day 31. "old" was deleted on day 0 and is 31 days old, while "recent" was
        // deleted on day 2 and is 29 days old. A limit of 30 days separates them.
        world.clock.advanceDays(29);

        // Choosing a period cleans at once, without waiting for the next load. The second field of
        // the stored settings is the dirty flag, which is true because the choice has not been
        // synced.
        await(d->state.setTrashAutoCleanDays(30));
        QCOMPARE(d->state.trashAutoCleanDays(), std::optional<int>(30));
        QVERIFY(d->state.trashSettingDirty());
        QCOMPARE(d->storage.loadTrashSettings(), (TrashSettings{30, true}));
        QCOMPARE(describeAll(d->state.trashEntries()), QStringList{QStringLiteral("item 新 recent parent=-")});
        QCOMPARE(d->state.pendingPurges().values(),
                 (QStringList{QStringLiteral("item:old"), QStringLiteral("item:oldChild")}));

        await(d->state.setTrashAutoCleanDays(7)); // not a period the app offers: never
        QVERIFY(!d->state.trashAutoCleanDays());
        QCOMPARE(d->storage.loadTrashSettings(), (TrashSettings{std::nullopt, true}));
    }

    void accountSettingWaitsForTheLocalChoice()
    {
        SyncWorld world;
        auto d = world.device();
        await(d->state.setTrashAutoCleanDays(30));
        // The local choice is still unsynced, so the account's 90 is ignored and 30 stays.
        await(d->state.applyAccountTrashSetting(90));
        QCOMPARE(d->state.trashAutoCleanDays(), std::optional<int>(30));

        // The gate's round: upload the choice, then the account's value counts again.
        await(d->remote.saveTrashAutoClean(d->state.trashAutoCleanDays()));
        // Clears the dirty flag but keeps the 30 days. From here on a value from the account
        // replaces the local one, and applying it does not set the flag again.
        d->state.markTrashSettingSynced();
        QCOMPARE(d->storage.loadTrashSettings(), (TrashSettings{30, false}));
        await(d->state.applyAccountTrashSetting(90));
        QCOMPARE(d->state.trashAutoCleanDays(), std::optional<int>(90));
        QCOMPARE(d->storage.loadTrashSettings(), (TrashSettings{90, false}));
        // 100 is neither kept nor rounded to a nearby period; it turns automatic cleaning off.
        await(d->state.applyAccountTrashSetting(100));
        QVERIFY(!d->state.trashAutoCleanDays());
    }

    void loadingRunsTheAutoClean()
    {
        SyncWorld world;
        auto d = world.device();
        // The period is set while the trash is empty, so this call has nothing to clean. The item
        // expires only later, when the clock moves 31 days.
        await(d->state.setTrashAutoCleanDays(30));
        d->addItem(QStringLiteral("i"), QStringLiteral("旧"));
        await(d->state.deleteItem(QStringLiteral("i")));
        world.clock.advanceDays(31);

        // A second state on the same storage stands in for a restart. It has to read both the
        // period and the deleted item from there, then clean during `load`, removing the item from
        // storage and queuing its key.
        AppState restarted(d->storage);
        await(restarted.load(true));
        QCOMPARE(restarted.dataOwner(), world.account.userId);
        QVERIFY(restarted.trashEntries().isEmpty());
        QCOMPARE(restarted.pendingPurges().values(), QStringList{QStringLiteral("item:i")});
        QVERIFY(await(d->storage.loadItems()).isEmpty());
    }
};

// The moc include below is needed because a class with `Q_OBJECT` is defined in this source file
// and not in a header.
PLINDO_TEST(AppStateTrashTest)
#include "tst_app_state_trash.moc"
