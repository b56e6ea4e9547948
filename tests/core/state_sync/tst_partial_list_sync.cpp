/*
 * Seeds an in-memory store with 2500 unsent items, reopens it through a second storage handle with
 * a deferred load, and ticks one item before the load is complete. A sync pass then runs against
 * the test service, and a second device pulls the result to show what arrived.
 */
#include "services/storage/sqlite_prefs_store.h"
#include "state_sync_fixture.h"
#include "test_registry.h"

// A pass asked for while a deferred start still reads the rest of a long item list.
class PartialListSyncTest final : public QObject {
    Q_OBJECT

private slots:
    void aPassWhilePartialSendsEveryItemAndKeepsTheTick()
    {
        SyncWorld world;
        constexpr int count = 2500;
        std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(QStringLiteral(":memory:"));
        InMemorySecureStore secure;
        prefs->setBool(StorageKeys::seeded, true);
        prefs->setBool(StorageKeys::storageNsMigrated, true);
        const DateTime now = clockNow();
        {
            // This handle lives only in this block; the state under test gets its own handle and
            // shares just the two stores.
            StorageService seeding(*prefs, secure);
            await(seeding.setOwner(world.account.userId));
            seeding.saveDataOwner(world.account.userId);
            QList<Item> items;
            for (int i = 0; i < count; ++i) {
                Item item(QStringLiteral("stream-%1").arg(i), QStringLiteral("事项 %1").arg(i), now, now);
                // Indexes 0, 10, 20 and so on get a schedule, 250 of 2500, so stream-10 has one
                // and stream-11 does not.
                if (i % 10 == 0)
                    item.scheduledAt = now;
                item.dirty = true;
                items.append(std::move(item));
            }
            await(seeding.saveItems(items));
        }
        StorageService storage(*prefs, secure);
        AppState state(storage);
        await(state.load(true, AppState::SignedOutItems::read, AppState::LoadTail::deferred));
        // Without this check the test could pass on a fully loaded list and prove nothing about
        // partial ones.
        QVERIFY(state.itemsPartial());
        world.tick();
        await(state.toggleDone(QStringLiteral("stream-10")));

        QString token = world.account.token;
        ApiRemoteDataSource remote([]() -> QCoro::Task<bool> { co_return false; },
                                   [&token]() -> AccessToken { return token; }, world.service.baseUrl());
        SyncEngine engine(remote);
        await(state.runSync(engine));
        QVERIFY(!state.itemsPartial());
        for (const Item& item : state.items())
            QVERIFY2(!item.dirty, qPrintable(item.id));

        auto other = world.device();
        other->passOrFail();
        QCOMPARE(other->state.items().size(), count);
        QCOMPARE(other->state.itemById(QStringLiteral("stream-10"))->status, ItemStatus::done);
        QCOMPARE(other->state.itemById(QStringLiteral("stream-11"))->status, ItemStatus::todo);
    }
};

PLINDO_TEST(PartialListSyncTest)
#include "tst_partial_list_sync.moc"
