#include "fakes/log_capture.h"
#include "models/record_limits.h"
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

// Records of another client, over the table in one way each, and the ids the pull must set aside of them.
struct PastTheTable {
    QList<QJsonObject> records;
    QStringList setAside; // none when only the count is known: then the last ones pulled
    QString listKey;
};

PastTheTable pastTheTable(const QString& scenario, const DateTime& at)
{
    PastTheTable out;
    auto item = [&](const QString& id, const std::function<void(QJsonObject&)>& change) {
        QJsonObject data = itemData(id, QStringLiteral("别处的"), at);
        change(data);
        out.records.append(envelope(QStringLiteral("item"), id, data, at));
    };
    auto routines = [&](int count, int memoChars) {
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("routine-%1").arg(i, 3, 10, QLatin1Char('0'));
            QJsonObject data = Routine(id, id, RecurrenceType::daily, {}, 7, 0, at).toJson();
            if (memoChars > 0) { // fields of another build, in texts each within the table
                data.insert(QStringLiteral("memo"), QJsonObject{{QStringLiteral("a"), QString(memoChars / 2, u'x')},
                                                                {QStringLiteral("b"), QString(memoChars / 2, u'x')}});
            }
            out.records.append(envelope(QStringLiteral("routine"), id, data, at));
        }
    };
    out.listKey = StorageKeys::items;
    if (scenario == u"parent id") {
        // Every text an item holds is weighed as the import weighs it, a parent's id among them.
        item(QStringLiteral("child"),
             [](QJsonObject& d) { d[QStringLiteral("parentId")] = QString(RecordLimits::kNoteChars + 1, u'p'); });
        out.setAside = QStringList{QStringLiteral("child")};
    } else if (scenario == u"title") {
        item(QStringLiteral("long"), [](QJsonObject& d) { d[QStringLiteral("title")] = QString(501, u'长'); });
        out.setAside = QStringList{QStringLiteral("long")};
    } else if (scenario == u"tags") {
        QJsonArray tags;
        for (int i = 0; i < 21; ++i)
            tags.append(QStringLiteral("标签%1").arg(i));
        item(QStringLiteral("tagged"), [&](QJsonObject& d) { d[QStringLiteral("tags")] = tags; });
        out.setAside = QStringList{QStringLiteral("tagged")};
    } else if (scenario == u"nesting") {
        QJsonObject nested{{QStringLiteral("leaf"), 1}};
        for (int depth = 0; depth < 40; ++depth)
            nested = QJsonObject{{QStringLiteral("level"), nested}};
        item(QStringLiteral("deep"), [&](QJsonObject& d) { d[QStringLiteral("future")] = nested; });
        out.setAside = QStringList{QStringLiteral("deep")};
    } else if (scenario == u"note") {
        const QString id = QStringLiteral("essay");
        QJsonObject data = LifeGoal(id, QStringLiteral("写书"), LifeGoalCategory::learning, 0, at).toJson();
        data[QStringLiteral("note")] = QString(RecordLimits::kNoteChars + 1, u'字');
        out.records.append(envelope(QStringLiteral("lifeGoal"), id, data, at));
        out.setAside = QStringList{id};
        out.listKey = StorageKeys::lifeGoals;
    } else if (scenario == u"routine count") {
        routines(RecordLimits::kRoutines.records + 1, 0);
        out.setAside = QStringList{QStringLiteral("routine-%1").arg(RecordLimits::kRoutines.records)};
        out.listKey = StorageKeys::routines;
    } else if (scenario == u"routine bytes") {
        routines(80, 14'000); // about 14 KB each in the push's form: the list's bytes end before the 80th
        out.listKey = StorageKeys::routines;
    }
    return out;
}

// The ids of the wire records in a kept text of set-aside records.
QStringList keptIds(const std::optional<QString>& text)
{
    QStringList ids;
    for (const QJsonValue& record : QJsonDocument::fromJson(text.value_or(QString()).toUtf8()).array())
        ids.append(record.toObject().value(QStringLiteral("id")).toString());
    return ids;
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

    // Another client wrote records this device cannot hold (its own editors stop short of them): the pull
    // keeps them aside and tells the user once, lands the rest, and does not pull them again.
    void pulledRecordsPastTheTableAreSetAside_data()
    {
        QTest::addColumn<QString>("scenario");
        for (const char* scenario : {"title", "parent id", "tags", "nesting", "note", "routine count", "routine bytes"})
            QTest::addRow("%s", scenario) << QString::fromLatin1(scenario);
    }

    void pulledRecordsPastTheTableAreSetAside()
    {
        QFETCH(QString, scenario);
        SyncWorld world;
        auto b = world.device();
        b->passOrFail();
        const DateTime at = world.clock.now();
        const PastTheTable pushed = pastTheTable(scenario, at);
        QList<QJsonObject> records = pushed.records;
        records.append(envelope(QStringLiteral("item"), QStringLiteral("plain"),
                                itemData(QStringLiteral("plain"), QStringLiteral("照常"), at), at));
        QCOMPARE(pushRemote(world, records).value(QStringLiteral("accepted")).toArray().size(), records.size());
        world.tick();
        QSignalSpy told(&b->storage, &StorageService::recordsSetAside);

        b->passOrFail();
        const QStringList kept = keptIds(b->storage.keptCopyText(b->storage._uk(pushed.listKey)));
        QVERIFY2(!kept.isEmpty(), "nothing was kept aside");
        if (!pushed.setAside.isEmpty())
            QCOMPARE(kept, pushed.setAside);
        QCOMPARE(told.count(), 1);
        QCOMPARE(b->storage.takeRecordsSetAsideNotice(), kept.size());
        QVERIFY(b->visibleTitles().contains(QStringLiteral("照常")));
        // Every other record landed, the ones set aside did not, and the list stays within its bounds.
        QStringList held;
        for (const QJsonObject& record : pushed.records) {
            const QString id = record.value(QStringLiteral("id")).toString();
            if (b->state.lookupRecord(syncEntityFromName(record.value(QStringLiteral("entity")).toString()), id))
                held.append(id);
        }
        QCOMPARE(held.size() + kept.size(), pushed.records.size());
        for (const QString& id : kept)
            QVERIFY(!held.contains(id));
        if (pushed.setAside.isEmpty()) { // the last ones pulled
            QVERIFY(!held.isEmpty());
            QCOMPARE(kept.constFirst(), pushed.records.at(held.size()).value(QStringLiteral("id")).toString());
        }
        qsizetype routineBytes = 0;
        for (const Routine& routine : AppStateTestAccess::routines(b->state))
            routineBytes += QJsonDocument(routine.toJson()).toJson(QJsonDocument::Compact).size();
        QVERIFY(routineBytes <= RecordLimits::kRoutines.bytes);
        QVERIFY(AppStateTestAccess::routines(b->state).size() <= RecordLimits::kRoutines.records);

        const QStringList before = b->snapshot();
        const SyncResult again = await(b->state.runSync(b->engine));
        QVERIFY(again.toApply.isEmpty()); // not pulled again
        QCOMPARE(told.count(), 1);
        QCOMPARE(b->storage.takeRecordsSetAsideNotice(), 0);
        QCOMPARE(b->snapshot(), before);
        QVERIFY(b->state.collectDirtyRecords().isEmpty());
    }

    // A record held within the table stays as it is when its newer copy on the service is past it; a change
    // of it made here earlier is not pushed over that copy at every pass, and a pull from the start (the
    // cursor gone) does not tell of it again.
    void heldRecordStaysWhenItsPulledCopyIsPastTheTable()
    {
        SyncWorld world;
        auto a = world.device();
        auto b = world.device();
        const Item item = await(a->state.addItem(QStringLiteral("原样")));
        a->passOrFail();
        b->passOrFail();
        world.tick();
        b->touch(AppStateTestAccess::items(b->state), item.id, [](Item& i) { i.title = QStringLiteral("本机改过"); });
        world.tick();
        QJsonObject over = storedItem(a->state, item.id).toJson();
        over[QStringLiteral("title")] = QString(RecordLimits::kTitleChars + 1, u'长');
        over[QStringLiteral("updatedAt")] = world.clock.now().toIsoString();
        pushRemote(world, {envelope(QStringLiteral("item"), item.id, over, world.clock.now())});
        world.tick();

        b->passOrFail();
        QCOMPARE(storedItem(b->state, item.id).title, QStringLiteral("本机改过"));
        QVERIFY(b->state.collectDirtyRecords().isEmpty());
        QVERIFY(!await(b->storage.loadItems()).constFirst().dirty);
        QCOMPARE(keptIds(b->storage.keptCopyText(b->storage._uk(StorageKeys::items))), QStringList{item.id});
        QCOMPARE(b->storage.takeRecordsSetAsideNotice(), 1);

        const qsizetype pushes = world.service.service().requests(kPush).size();
        b->passOrFail();
        QCOMPARE(world.service.service().requests(kPush).size(), pushes);
        // Signed in again with the cursor gone, the device pulls from the start.
        const QString cursorKey = b->storage._uk(StorageKeys::lastSyncCursor);
        await(b->state.detachLocalData());
        b->prefs.remove(cursorKey);
        await(b->state.bindDataOwner(world.account.userId));
        QVERIFY(!b->state.lastSyncCursor());
        b->passOrFail();
        QCOMPARE(storedItem(b->state, item.id).title, QStringLiteral("本机改过"));
        QCOMPARE(b->storage.takeRecordsSetAsideNotice(), 0);
    }

    // The routine check-ins held in all stay within their bound, measured as a backup writes them (a check-in
    // taken back takes no room): a pull past it sets the rest aside.
    void pulledCheckinsPastTheirBoundAreSetAside()
    {
        SyncWorld world;
        auto b = world.device();
        const QDate today = LogicalDay::today();
        const DateTime at = world.clock.now();
        // Timed check-ins held here, under long routine ids, fill all but a little of the bound; as many taken back
        // beside them take none.
        qsizetype held = 0;
        for (int i = 0;; ++i) {
            const QString key = CheckinSync::keyFor(today, QStringLiteral("%1").arg(i, 100, 10, QLatin1Char('0')));
            const qsizetype bytes = RecordLimits::checkinBytes(key, true);
            if (held + bytes > RecordLimits::kCheckinBytes - 350)
                break;
            held += bytes;
            AppStateTestAccess::checkins(b->state).insert(key);
            AppStateTestAccess::checkinTimes(b->state).insert(key, at);
            AppStateTestAccess::checkinSync(b->state).insert(key, CheckinSync(at, false, false));
            const QString takenBack = CheckinSync::keyFor(today.addDays(-1), key.mid(11));
            AppStateTestAccess::checkinSync(b->state).insert(takenBack, CheckinSync(at, true, false));
        }
        QList<QJsonObject> records;
        QStringList keys;
        for (int i = 0; i < 10; ++i) {
            const QString key = CheckinSync::keyFor(today, QStringLiteral("run-%1").arg(i));
            keys.append(key);
            records.append(
                envelope(QStringLiteral("routineCheckin"), key, CheckinSync::payload(key, at, false, at), at));
        }
        pushRemote(world, records);
        world.tick();

        b->passOrFail();
        const QStringList kept = keptIds(b->storage.keptCopyText(b->storage._uk(StorageKeys::routineCheckins)));
        QVERIFY2(!kept.isEmpty() && kept.size() < keys.size(), qPrintable(kept.join(u' ')));
        QCOMPARE(kept, keys.mid(keys.size() - kept.size())); // the last ones pulled
        for (const QString& key : keys)
            QCOMPARE(b->state.routineCheckins().contains(key), !kept.contains(key));
        QCOMPARE(b->storage.takeRecordsSetAsideNotice(), kept.size());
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
