#include "fakes/log_capture.h"
#include "state_sync_fixture.h"
#include "test_registry.h"

#include <QSignalSpy>

namespace {

const QString kPull = QStringLiteral("/sync/pull");
const QString kPush = QStringLiteral("/sync/push");
const QString kPurge = QStringLiteral("/sync/purge");

Item storedItem(AppState& state, const QString& id)
{
    for (const Item& item : AppStateTestAccess::items(state)) {
        if (item.id == id)
            return item;
    }
    qFatal("no stored item %s", qPrintable(id));
}

QJsonObject itemData(const QString& id, const QString& title, const DateTime& at)
{
    return Item(id, title, at, at).toJson();
}

} // namespace

class AppStateSyncTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enableSyncDebugLog(); }

    void passPushesPullsAndStoresTheCursor()
    {
        SyncWorld world;
        auto a = world.device();
        auto b = world.device();
        NewItemFields fields;
        fields.remindAt = world.clock.now().addSecs(3600);
        const Item added = await(a->state.addItem(QStringLiteral("买牛奶"), fields));
        const int epoch = a->state.localChangeEpoch();
        QSignalSpy changed(&a->state, &AppState::changed);

        a->passOrFail();
        QVERIFY(a->state.collectDirtyRecords().isEmpty());
        QCOMPARE(a->state.lastSyncedAt(), OptDateTime(world.clock.now()));
        QCOMPARE(a->state.localChangeEpoch(), epoch); // the pass's own saves are not local changes
        QVERIFY(changed.count() >= 1);
        QVERIFY(!await(a->storage.loadItems()).constFirst().dirty); // what a later start reads back

        world.notifications.cancelAll();
        b->passOrFail();
        QVERIFY(b->state.lastSyncCursor().has_value());
        QCOMPARE(b->storage.loadLastSyncCursor(), b->state.lastSyncCursor());
        QCOMPARE(b->visibleTitles(), QStringList{QStringLiteral("买牛奶")});
        QVERIFY(!storedItem(b->state, added.id).dirty);
        QVERIFY(world.notifications.reminderFor(added.id).has_value()); // reminders rebuilt after the pass
        QCOMPARE(b->snapshot(), a->snapshot());
    }

    void secondPassWhileOneRunsIsRefused()
    {
        SyncWorld world;
        auto a = world.device();
        world.service.service().injectFaults(kPull, 1, InjectedFault::delayed(std::chrono::milliseconds(300)));
        QCoro::Task<SyncResult> first = a->state.runSync(a->engine);
        QVERIFY(a->state.syncing());

        const SyncResult refused = await(a->state.runSync(a->engine));
        QVERIFY(refused.toApply.isEmpty() && refused.accepted.isEmpty() && !refused.cursor);
        QVERIFY(a->state.syncing());

        await(std::move(first));
        QVERIFY(!a->state.syncing());
        QVERIFY(a->state.lastSyncedAt().has_value());
        QCOMPARE(world.service.service().requests(kPull).size(), 1);
    }

    void passWhoseOwnerChangedIsDiscarded()
    {
        SyncWorld world;
        auto a = world.device();
        a->passOrFail();
        const std::optional<qint64> cursor = a->state.lastSyncCursor();
        const DateTime at = world.clock.now();
        pushRemote(world, {envelope(QStringLiteral("item"), QStringLiteral("r1"),
                                    itemData(QStringLiteral("r1"), QStringLiteral("别处加的"), at), at)});

        world.service.service().injectFaults(kPull, 1, InjectedFault::delayed(std::chrono::milliseconds(300)));
        QCoro::Task<SyncResult> pass = a->state.runSync(a->engine);
        await(a->state.detachLocalData()); // sign-out while the pull is on its way
        const SyncResult result = await(std::move(pass));
        QVERIFY(result.toApply.isEmpty() && !result.cursor);
        QVERIFY(!a->state.syncing());

        await(a->state.bindDataOwner(world.account.userId));
        QCOMPARE(a->state.lastSyncCursor(), cursor);
        QVERIFY(a->state.items().isEmpty());
    }

    void pulledDeletionIsAppliedAsDeleted_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<bool>("dataCarriesDeletedAt");
        QTest::addRow("item with deletedAt") << QStringLiteral("item") << true;
        QTest::addRow("item without deletedAt") << QStringLiteral("item") << false;
        QTest::addRow("routine without deletedAt") << QStringLiteral("routine") << false;
        QTest::addRow("note without deletedAt") << QStringLiteral("inspiration") << false;
        QTest::addRow("wish plan without deletedAt") << QStringLiteral("wishPlan") << false;
        QTest::addRow("focus session without deletedAt") << QStringLiteral("focusSession") << false;
    }

    void pulledDeletionIsAppliedAsDeleted()
    {
        QFETCH(QString, entity);
        QFETCH(bool, dataCarriesDeletedAt);
        SyncWorld world;
        auto a = world.device();
        const QString id = QStringLiteral("rec-1");
        const DateTime created = world.clock.now().addSecs(-3600);
        const DateTime deletedAt = world.clock.now().addSecs(-60);
        QJsonObject data;
        if (entity == u"item")
            data = Item(id, QStringLiteral("旧事"), created, created).toJson();
        else if (entity == u"routine")
            data = Routine(id, QStringLiteral("跑步"), RecurrenceType::daily, {}, 7, 0, created).toJson();
        else if (entity == u"inspiration")
            data = Inspiration(id, QStringLiteral("点子"), created).toJson();
        else if (entity == u"wishPlan")
            data = WishPlan(id, QStringLiteral("wish"), created).toJson();
        else
            data = FocusSession(FocusSessionInit{.id = id, .completedAt = created, .minutes = 25}).toJson();
        data.remove(QStringLiteral("deletedAt"));
        if (dataCarriesDeletedAt)
            data.insert(QStringLiteral("deletedAt"), deletedAt.toIsoString());
        pushRemote(world, {envelope(entity, id, data, deletedAt, true)});

        a->passOrFail();
        const auto local = a->state.lookupRecord(syncEntityFromName(entity), id);
        QVERIFY(local.has_value());
        QVERIFY(local->deleted());
        QCOMPARE(local->data().value(QStringLiteral("deletedAt")).isString(), true);
        QCOMPARE(DateTime::parse(local->data().value(QStringLiteral("deletedAt")).toString()), OptDateTime(deletedAt));
        QVERIFY(a->state.collectDirtyRecords().isEmpty());
        if (entity == u"item") {
            QVERIFY(a->state.items().isEmpty());
            QCOMPARE(a->state.trashEntries().size(), 1);
        }
    }

    void pulledCheckins()
    {
        SyncWorld world;
        auto a = world.device();
        const QDate today = LogicalDay::today();
        const QString routineId = QStringLiteral("r1");
        a->toggleCheckin(routineId); // checked today on this device
        a->passOrFail();
        const QString todayKey = CheckinSync::keyFor(today, routineId);
        QVERIFY(a->state.routineCheckins().contains(todayKey));

        const DateTime at = world.clock.now();
        auto checkin = [&](QDate day, bool deleted, const DateTime& updatedAt) {
            const QString key = CheckinSync::keyFor(day, routineId);
            return envelope(QStringLiteral("routineCheckin"), key,
                            CheckinSync::payload(key, updatedAt, deleted, updatedAt), updatedAt, deleted);
        };
        const DateTime takenBack = at.addSecs(30);
        pushRemote(world, {checkin(today.addDays(-93), false, at), checkin(today.addDays(-92), false, at),
                           checkin(today, true, takenBack)});
        world.tick(60);
        a->passOrFail();

        QVERIFY(!a->state.routineCheckinSync().contains(CheckinSync::keyFor(today.addDays(-93), routineId)));
        const QString kept = CheckinSync::keyFor(today.addDays(-92), routineId);
        QVERIFY(a->state.routineCheckins().contains(kept));
        QCOMPARE(a->state.routineCheckinTimes().value(kept), at);
        QVERIFY(!a->state.routineCheckins().contains(todayKey));
        QVERIFY(!a->state.routineCheckinTimes().contains(todayKey));
        QVERIFY(a->state.routineCheckinSync().contains(todayKey));
        const CheckinSync state = *a->state.routineCheckinSync().constFind(todayKey);
        QVERIFY(state.deleted);
        QVERIFY(!state.dirty);
        QCOMPARE(state.updatedAt, takenBack);
    }

    void recordEditedDuringPushStaysDirty()
    {
        SyncWorld world;
        auto a = world.device();
        auto b = world.device();
        const Item item = await(a->state.addItem(QStringLiteral("草稿")));
        world.tick();
        world.service.service().injectFaults(kPush, 1, InjectedFault::delayed(std::chrono::milliseconds(300)));
        QCoro::Task<SyncResult> pass = a->state.runSync(a->engine);
        QTRY_COMPARE(world.service.service().requests(kPush).size(), 1);
        Item edited = item;
        edited.title = QStringLiteral("定稿");
        await(a->state.updateItem(edited));
        const SyncResult result = await(std::move(pass));

        QCOMPARE(result.accepted.size(), 1); // the service took the first copy
        QVERIFY(storedItem(a->state, item.id).dirty);
        a->passOrFail();
        b->passOrFail();
        QCOMPARE(b->visibleTitles(), QStringList{QStringLiteral("定稿")});
        QVERIFY(a->state.collectDirtyRecords().isEmpty());
    }

    // The engine chose the pulled copy before the push; an edit made after that choice must win.
    void editDuringPassIsNotOverwrittenByAnOlderPull()
    {
        SyncWorld world;
        auto a = world.device();
        auto b = world.device();
        a->addItem(QStringLiteral("x"), QStringLiteral("原稿"));
        a->passOrFail();
        b->passOrFail();

        world.tick();
        b->touch(AppStateTestAccess::items(b->state), QStringLiteral("x"),
                 [](Item& i) { i.title = QStringLiteral("B 改"); });
        b->passOrFail();

        world.tick();
        a->addItem(QStringLiteral("y"), QStringLiteral("另一件")); // so A's pass has something to push
        world.service.service().clearRequests();
        world.service.service().injectFaults(kPush, 1, InjectedFault::delayed(std::chrono::milliseconds(300)));
        QCoro::Task<SyncResult> pass = a->state.runSync(a->engine);
        QTRY_COMPARE(world.service.service().requests(kPush).size(), 1);
        world.tick();
        Item mine = storedItem(a->state, QStringLiteral("x"));
        mine.title = QStringLiteral("A 改");
        await(a->state.updateItem(mine));
        const SyncResult result = await(std::move(pass));

        QCOMPARE(result.toApply.size(), 1); // B's copy was chosen against the copy before the edit
        QCOMPARE(storedItem(a->state, QStringLiteral("x")).title, QStringLiteral("A 改"));
        QVERIFY(storedItem(a->state, QStringLiteral("x")).dirty);
        QCOMPARE(await(a->storage.loadItems()).constFirst().title, QStringLiteral("A 改"));

        a->passOrFail();
        b->passOrFail();
        QCOMPARE(b->visibleTitles(), (QStringList{QStringLiteral("A 改"), QStringLiteral("另一件")}));
        QCOMPARE(a->snapshot(), b->snapshot());
    }

    void markDirtyByKeys()
    {
        SyncWorld world;
        auto a = world.device();
        a->addItem(QStringLiteral("i1"), QStringLiteral("一"));
        a->toggleCheckin(QStringLiteral("r1"));
        a->passOrFail();
        const int epoch = a->state.localChangeEpoch();
        const DateTime stamped = storedItem(a->state, QStringLiteral("i1")).updatedAt;
        world.tick();

        await(
            a->state.markDirtyByKeys({QStringLiteral("note:1"), QStringLiteral("item"), QStringLiteral("item:nope")}));
        QVERIFY(a->state.collectDirtyRecords().isEmpty());
        QCOMPARE(a->state.localChangeEpoch(), epoch);

        const QString checkinKey = CheckinSync::keyFor(LogicalDay::today(), QStringLiteral("r1"));
        await(a->state.markDirtyByKeys({QStringLiteral("item:i1"), u"routineCheckin:" + checkinKey}));
        QStringList dirty;
        for (const SyncRecord& record : a->state.collectDirtyRecords())
            dirty.append(record.key());
        QCOMPARE(dirty, (QStringList{QStringLiteral("item:i1"), u"routineCheckin:" + checkinKey}));
        QCOMPARE(storedItem(a->state, QStringLiteral("i1")).updatedAt, stamped);
        QVERIFY(a->state.localChangeEpoch() > epoch); // the gate plans another pass
        QVERIFY(await(a->storage.loadItems()).constFirst().dirty);
    }

    void flushSendsPurgesInBatchesOf500()
    {
        SyncWorld world;
        auto a = world.device();
        const DateTime deletedAt = world.clock.now().addSecs(-10);
        for (int i = 0; i < 1001; ++i) {
            Item item(QStringLiteral("p%1").arg(i), QStringLiteral("t%1").arg(i), deletedAt, deletedAt);
            item.deletedAt = deletedAt;
            AppStateTestAccess::items(a->state).append(item);
        }
        await(a->state.emptyTrash());
        QCOMPARE(a->state.pendingPurges().size(), 1001);
        QCOMPARE(a->storage.loadPendingPurges().size(), 1001);

        // The second batch fails on every attempt: the first stays sent, the rest stays pending.
        LocalService& service = world.service.service();
        service.injectFaults(kPurge, 1, InjectedFault::delayed(std::chrono::milliseconds(0)));
        service.injectFaults(kPurge, 3, InjectedFault::reply(503));
        QVERIFY(!runTask(a->state.flushPendingPurges(a->remote)).ok());
        QCOMPARE(a->state.pendingPurges().size(), 501);
        QCOMPARE(a->storage.loadPendingPurges().size(), 501);
        QCOMPARE(a->state.pendingPurges().values().constFirst(), QStringLiteral("item:p500"));

        service.clearRequests();
        await(a->state.flushPendingPurges(a->remote));
        QVERIFY(a->state.pendingPurges().isEmpty());
        QVERIFY(a->storage.loadPendingPurges().isEmpty());
        QList<qsizetype> sizes;
        for (const RecordedRequest& request : service.requests(kPurge))
            sizes.append(QJsonDocument::fromJson(request.body).object().value(u"records").toArray().size());
        QCOMPARE(sizes, (QList<qsizetype>{500, 1}));
    }

    void purgedOnTheServiceDropsTheLocalCopy()
    {
        SyncWorld world;
        auto a = world.device();
        a->addItem(QStringLiteral("live"), QStringLiteral("还在用"));
        a->addItem(QStringLiteral("gone"), QStringLiteral("已删"));
        a->passOrFail();
        await(a->state.deleteItem(QStringLiteral("gone")));
        await(a->state.purgeFromTrash(a->state.trashEntries()));
        QCOMPARE(a->state.pendingPurges().values(), QStringList{QStringLiteral("item:gone")});

        // Another device of the account purged both, and told the service before this one flushed.
        world.service.post(
            kPurge,
            QJsonObject{{QStringLiteral("records"), QJsonArray{QJsonObject{{"entity", "item"}, {"id", "live"}},
                                                               QJsonObject{{"entity", "item"}, {"id", "gone"}}}}},
            world.account.token);
        await(a->state.runSync(a->engine));
        QVERIFY(a->state.items().isEmpty());
        QVERIFY(!a->state.lookupRecord(SyncEntity::Item, QStringLiteral("live")));
        QVERIFY(a->state.pendingPurges().isEmpty());
        QVERIFY(a->storage.loadPendingPurges().isEmpty());
    }

    // Purged on the service between this pass's pull and its push: the push reply says so.
    void pushAnsweredAsPurgedDropsTheRecord()
    {
        SyncWorld world;
        auto a = world.device();
        a->addItem(QStringLiteral("x"), QStringLiteral("会被清掉"));
        a->passOrFail();
        world.tick();
        a->touch(AppStateTestAccess::items(a->state), QStringLiteral("x"),
                 [](Item& i) { i.title = QStringLiteral("改了"); });

        world.service.service().clearRequests();
        world.service.service().injectFaults(kPull, 1, InjectedFault::delayed(std::chrono::milliseconds(300)));
        QCoro::Task<SyncResult> pass = a->state.runSync(a->engine);
        QTRY_COMPARE(world.service.service().requests(kPull).size(), 1);
        world.service.post(
            kPurge, QJsonObject{{QStringLiteral("records"), QJsonArray{QJsonObject{{"entity", "item"}, {"id", "x"}}}}},
            world.account.token);
        const SyncResult result = await(std::move(pass));

        QCOMPARE(result.purgedKeys, QSet<QString>{QStringLiteral("item:x")});
        QVERIFY(!a->state.lookupRecord(SyncEntity::Item, QStringLiteral("x")));
        QVERIFY(await(a->storage.loadItems()).isEmpty());
    }

    void unreadableAndUnknownRecordsAreSkipped()
    {
        SyncWorld world;
        auto a = world.device();
        const DateTime at = world.clock.now();
        QJsonObject bad{{QStringLiteral("id"), QStringLiteral("bad")}, {QStringLiteral("title"), 5}};
        pushRemote(world, {envelope(QStringLiteral("item"), QStringLiteral("bad"), bad, at),
                           envelope(QStringLiteral("futureKind"), QStringLiteral("f1"), QJsonObject{}, at),
                           envelope(QStringLiteral("item"), QStringLiteral("good"),
                                    itemData(QStringLiteral("good"), QStringLiteral("好的"), at), at)});
        LogCapture log("plindo.sync");
        a->passOrFail();
        QCOMPARE(a->visibleTitles(), QStringList{QStringLiteral("好的")});
        QCOMPARE(log.linesStartingWith(QStringLiteral("跳过无法解析的远端记录（item:bad）：")).size(), 1);
        QCOMPARE(
            log.linesStartingWith(QStringLiteral("跳过未知同步实体（futureKind:f1）：本客户端版本暂不支持")).size(), 1);
    }

    // Elements the client cannot even read as records are counted across passes and never pulled again.
    void unreadablePulledElementsAreCounted()
    {
        SyncWorld world;
        auto a = world.device();
        const DateTime at = world.clock.now();
        auto page = [&](qint64 cursor, const QString& id) {
            const QJsonObject good = envelope(QStringLiteral("item"), id, itemData(id, id, at), at);
            const QJsonObject reply{{QStringLiteral("records"), QJsonArray{5, good}},
                                    {QStringLiteral("cursor"), cursor},
                                    {QStringLiteral("hasMore"), false}};
            return InjectedFault::reply(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
        };
        LogCapture log("plindo.sync");
        world.service.service().injectFaults(kPull, 1, page(10, QStringLiteral("one")));
        a->passOrFail();
        world.service.service().injectFaults(kPull, 1, page(11, QStringLiteral("two")));
        a->passOrFail();

        QCOMPARE(a->state.skippedRemoteTotal(), 2);
        QCOMPARE(a->state.lastSyncCursor(), std::optional<qint64>(11));
        QCOMPARE(a->visibleTitles(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(log.linesStartingWith(QStringLiteral("云端有 ")),
                 (QStringList{QStringLiteral("云端有 1 条记录本机解析不了，已跳过且不会再拉取（累计 1 条）"),
                              QStringLiteral("云端有 1 条记录本机解析不了，已跳过且不会再拉取（累计 2 条）")}));
    }

    void failedPassKeepsCursorAndDirtyMarks()
    {
        SyncWorld world;
        auto a = world.device();
        a->passOrFail();
        const std::optional<qint64> cursor = a->state.lastSyncCursor();
        await(a->state.addItem(QStringLiteral("离线加的")));
        const DateTime at = world.clock.now();
        pushRemote(world, {envelope(QStringLiteral("item"), QStringLiteral("r1"),
                                    itemData(QStringLiteral("r1"), QStringLiteral("别处的"), at), at)});
        world.service.service().injectFaults(kPush, 3, InjectedFault::reply(500));
        QSignalSpy changed(&a->state, &AppState::changed);

        const TaskResult<SyncResult> failed = runTask(a->state.runSync(a->engine));
        QVERIFY(!failed.ok());
        QVERIFY(!a->state.syncing());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(a->state.lastSyncCursor(), cursor);
        QCOMPARE(a->state.collectDirtyRecords().size(), 1);
        QCOMPARE(a->visibleTitles(), QStringList{QStringLiteral("离线加的")}); // nothing of the pull applied
    }
};

PLINDO_TEST(AppStateSyncTest)
#include "tst_app_state_sync.moc"
