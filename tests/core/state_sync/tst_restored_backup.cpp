#include "state_sync_fixture.h"
#include "test_registry.h"

namespace {

// The visible titles of every item with that title, on a device.
QStringList aliveTitled(const Device& device, const QString& title)
{
    QStringList out;
    for (const Item& item : device.state.items()) {
        if (item.title == title)
            out.append(item.title);
    }
    return out;
}

} // namespace

// A backup brought back after the service heard of a deletion, or of a purge, stays brought back: the next
// syncs push it instead of undoing it, and a fresh sign-in finds it.
class RestoredBackupTest final : public QObject {
    Q_OBJECT

private slots:
    void restoreSurvivesSyncAndASignInElsewhere_data()
    {
        QTest::addColumn<bool>("purged");
        QTest::addRow("deleted, then restored") << false;
        QTest::addRow("deleted and purged, then restored") << true;
    }

    void restoreSurvivesSyncAndASignInElsewhere()
    {
        QFETCH(bool, purged);
        // The service stamps a purge with its own clock, which here is the scenario's.
        SyncWorld world([] { return clockNow().toQDateTime().toUTC(); });
        auto a = world.device();
        const QString rent = QStringLiteral("交房租");
        a->addItem(QStringLiteral("p"), rent);
        a->addItem(QStringLiteral("c"), QStringLiteral("转账"), QStringLiteral("p"));
        a->passOrFail();
        world.tick();
        const QString backup = await(a->state.exportBackup());
        world.tick();

        (void)await(a->state.deleteItem(QStringLiteral("p")));
        if (purged) {
            world.tick();
            await(a->state.purgeFromTrash({*a->trashEntry(QStringLiteral("p"))}));
        }
        a->passOrFail();
        QVERIFY(aliveTitled(*a, rent).isEmpty());
        world.tick();

        QVERIFY(await(a->state.importBackup(backup)));
        QCOMPARE(aliveTitled(*a, rent), QStringList{rent});
        // Two passes, as the background sync runs them: whatever the first one settles, the second pushes.
        for (int pass = 0; pass < 2; ++pass) {
            a->passOrFail();
            world.tick();
        }
        QCOMPARE(aliveTitled(*a, rent), QStringList{rent});
        QVERIFY(!a->trashEntry(QStringLiteral("p")));
        std::optional<Item> step;
        for (const Item& item : a->state.items()) {
            if (item.title == QStringLiteral("转账"))
                step = item;
        }
        QVERIFY(step && step->parentId);
        QVERIFY(a->state.itemById(*step->parentId));
        QCOMPARE(a->state.itemById(*step->parentId)->title, rent);

        // Signed out, local data cleared, signed in again: a fresh installation of the same account.
        auto fresh = world.device();
        fresh->passOrFail();
        QCOMPARE(aliveTitled(*fresh, rent), QStringList{rent});
        QCOMPARE(fresh->visibleTitles(), a->visibleTitles());
        QVERIFY(fresh->state.trashEntries().isEmpty());

        // And it stays so through further passes on both.
        a->passOrFail();
        fresh->passOrFail();
        QCOMPARE(aliveTitled(*a, rent), QStringList{rent});
        QCOMPARE(aliveTitled(*fresh, rent), QStringList{rent});
    }

    // A purge that had not reached the service when the backup came back is dropped with it.
    void restoreCancelsAPurgeNotYetSent()
    {
        SyncWorld world;
        auto a = world.device();
        a->addItem(QStringLiteral("p"), QStringLiteral("续保险"));
        a->passOrFail();
        world.tick();
        const QString backup = await(a->state.exportBackup());
        world.tick();
        (void)await(a->state.deleteItem(QStringLiteral("p")));
        await(a->state.purgeFromTrash({*a->trashEntry(QStringLiteral("p"))}));
        QCOMPARE(a->state.pendingPurges().values(), QStringList{QStringLiteral("item:p")});
        world.tick();

        QVERIFY(await(a->state.importBackup(backup)));
        QVERIFY(a->state.pendingPurges().isEmpty());
        a->passOrFail();
        auto fresh = world.device();
        fresh->passOrFail();
        QVERIFY(fresh->state.itemById(QStringLiteral("p")).has_value());
    }
};

PLINDO_TEST(RestoredBackupTest)
#include "tst_restored_backup.moc"
