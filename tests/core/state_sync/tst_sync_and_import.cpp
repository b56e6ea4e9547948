#include "state_sync_fixture.h"
#include "test_registry.h"

using namespace std::chrono_literals;

namespace {

const QString kPullSyncAndImport = QStringLiteral("/sync/pull");

QCoro::Task<void> passInBackground(Device* device, bool* done)
{
    co_await device->state.runSync(device->engine);
    *done = true;
}

bool allItemsDirty(AppState& state)
{
    for (const Item& item : AppStateTestAccess::items(state)) {
        if (!item.dirty)
            return false;
    }
    return !AppStateTestAccess::items(state).isEmpty();
}

} // namespace

// A backup import and the sync passes never overlap: a pass that ends after an import would clear the
// imported records' dirty marks and store its cursor over the forgotten one.
class SyncAndImportTest final : public QObject {
    Q_OBJECT

private slots:
    void importWaitsForTheRunningPass()
    {
        SyncWorld world;
        auto a = world.device();
        await(a->state.addItem(QStringLiteral("备份里的事")));
        a->passOrFail();
        const QString backup = await(a->state.exportBackup());
        world.tick();

        world.service.service().injectFaults(kPullSyncAndImport, 1, InjectedFault::delayed(300ms));
        bool passDone = false;
        QCoro::Task<void> pass = passInBackground(a.get(), &passDone);
        QVERIFY(a->state.syncing());
        QVERIFY(await(a->state.importBackup(backup)));
        QVERIFY2(passDone, "the import waited for the pass");
        QVERIFY(allItemsDirty(a->state));
        QCOMPARE(a->state.lastSyncCursor(), std::nullopt);
        QCOMPARE(a->storage.loadLastSyncCursor(), std::nullopt);
    }

    // The manual pass waits behind the running one and then runs its own: what changed meanwhile (after the
    // running pass sent its changes) goes up.
    void passWhenIdleRunsAfterTheRunningPass()
    {
        SyncWorld world;
        auto a = world.device();
        a->passOrFail();
        await(a->state.addItem(QStringLiteral("先有的事")));
        const qsizetype pulls = world.service.service().requests(kPullSyncAndImport).size();
        world.service.service().injectFaults(QStringLiteral("/sync/push"), 1, InjectedFault::delayed(300ms));
        bool passDone = false;
        QCoro::Task<void> pass = passInBackground(a.get(), &passDone);
        QTRY_VERIFY(!world.service.service().requests(QStringLiteral("/sync/push")).isEmpty());
        QVERIFY(a->state.syncing());
        world.tick();
        const Item late = await(a->state.addItem(QStringLiteral("后来的事")));

        const SyncResult own = await(a->state.runSyncWhenIdle(a->engine, &a->remote));
        QVERIFY(passDone);
        QCOMPARE(world.service.service().requests(kPullSyncAndImport).size(), pulls + 2);
        bool pushedLate = false;
        for (const SyncRecord& record : own.accepted)
            pushedLate = pushedLate || record.id() == late.id;
        QVERIFY(pushedLate);
        QVERIFY(a->state.collectDirtyRecords().isEmpty());
    }
};

PLINDO_TEST(SyncAndImportTest)
#include "tst_sync_and_import.moc"
