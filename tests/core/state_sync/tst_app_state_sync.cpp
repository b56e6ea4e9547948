/*
 * Runs the app state's sync passes against a local service and checks the outcome in memory, in
 * storage and in the requests the service recorded. Every test slot builds its own world of one
 * account, one settable clock, one service and one or more devices, so no test depends on another.
 * Records of another client go straight to the service, a device then runs a pass, and the test
 * compares what landed, what stayed dirty and where the cursor stands. Timing cases hold a reply
 * back with an injected delay and act while the pass is suspended. Injected faults are used up in
 * the order they were queued, so a test must queue them just before the requests they are meant
 * for.
 */
#include "fakes/log_capture.h"
#include "models/record_limits.h"
#include "services/storage/ordered_json.h"
#include "state/capture_list.h"
#include "state_sync_fixture.h"
#include "sync/set_aside_ledger.h"
#include "test_registry.h"

#include <QSignalSpy>

namespace {

// The same path serves two ends: it selects the requests a fault is injected into and the recorded
// requests a test counts.
const QString kPull = QStringLiteral("/sync/pull");
const QString kPush = QStringLiteral("/sync/push");
const QString kPurge = QStringLiteral("/sync/purge");

// Returns a copy, so a test can change it and hand it to updateItem without touching the list
// itself. An id that is absent ends the whole test program through qFatal, so ask only for items
// that must exist.
Item storedItem(AppState& state, const QString& id)
{
    for (const Item& item : AppStateTestAccess::items(state)) {
        if (item.id == id)
            return item;
    }
    qFatal("no stored item %s", qPrintable(id));
}

// Both time arguments of the item get the same instant, so the data agrees with an envelope
// stamped with that instant too.
QJsonObject itemData(const QString& id, const QString& title, const DateTime& at)
{
    return Item(id, title, at, at).toJson();
}

// Records of another client, over the table in one way each, and the ids the pull must set aside of them.
struct PastTheTable {
    // Kept in the order they are pushed. That order matters when setAside is empty, because the
    // test then expects the tail of this list to be set aside.
    QList<QJsonObject> records;
    QStringList setAside; // none when only the count is known: then the last ones pulled
    SyncEntity entity = SyncEntity::Item;
};

// Builds the records for one named scenario, with one limit exceeded and the rest left ordinary,
// so a record set aside points to that limit. A name that matches no branch yields no records, and
// the calling test then fails because nothing was kept aside.
PastTheTable pastTheTable(const QString& scenario, const DateTime& at)
{
    PastTheTable out;
    // The change runs after a valid item is built and before it is wrapped, so each scenario
    // alters a single field of an otherwise ordinary record.
    auto item = [&](const QString& id, const std::function<void(QJsonObject&)>& change) {
        QJsonObject data = itemData(id, QStringLiteral("别处的"), at);
        change(data);
        out.records.append(envelope(QStringLiteral("item"), id, data, at));
    };
    auto routines = [&](int count, int memoChars) {
        for (int i = 0; i < count; ++i) {
            // Padding to three digits, as in routine-007, makes the text order of the ids equal to
            // their push order. Checks on the last ones pulled then hold whichever of the two
            // orders the keys are listed in.
            const QString id = QStringLiteral("routine-%1").arg(i, 3, 10, QLatin1Char('0'));
            QJsonObject data = Routine(id, id, RecurrenceType::daily, {}, 7, 0, at).toJson();
            if (memoChars > 0) { // fields of another build, in texts each within the table
                // With 14'000 each half is 7,000 characters. Splitting the weight over two texts
                // makes the list's total bytes the limit that runs out, not the length of one
                // text.
                data.insert(QStringLiteral("memo"), QJsonObject{{QStringLiteral("a"), QString(memoChars / 2, u'x')},
                                                                {QStringLiteral("b"), QString(memoChars / 2, u'x')}});
            }
            out.records.append(envelope(QStringLiteral("routine"), id, data, at));
        }
    };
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
        // Labels 0 to 20 give 21 short and distinct tags, so it is their number that goes over,
        // not their length, and dropping duplicates would not bring it back down.
        for (int i = 0; i < 21; ++i)
            tags.append(QStringLiteral("标签%1").arg(i));
        item(QStringLiteral("tagged"), [&](QJsonObject& d) { d[QStringLiteral("tags")] = tags; });
        out.setAside = QStringList{QStringLiteral("tagged")};
    } else if (scenario == u"nesting") {
        QJsonObject nested{{QStringLiteral("leaf"), 1}};
        // Wraps from the inside out: it starts with one object holding the leaf, and 40 rounds put
        // 40 more around it, so 41 objects lie nested below the item's own.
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
        out.entity = SyncEntity::LifeGoal;
    } else if (scenario == u"routine count") {
        routines(RecordLimits::kRoutines.records + 1, 0);
        // Ids count from 0, so the single routine over the limit has the limit itself as its
        // number. This id is not padded, so it equals the padded one only while the limit has
        // three digits or more.
        out.setAside = QStringList{QStringLiteral("routine-%1").arg(RecordLimits::kRoutines.records)};
        out.entity = SyncEntity::Routine;
    } else if (scenario == u"routine bytes") {
        // No expected ids are listed, since how many fit depends on the serialized size of each
        // routine. The test works out the cut from what was held.
        routines(80, 14'000); // about 14 KB each in the push's form: the list's bytes end before the 80th
        out.entity = SyncEntity::Routine;
    }
    return out;
}

// The ids of the records of one kind the device's pulls set aside and told of.
QStringList setAsideIds(const StorageService& storage, SyncEntity entity)
{
    // The colon belongs to the prefix. Without it, asking for routines would also match the keys
    // of routine check-ins, whose kind name begins with the same letters.
    const QString prefix = syncEntityName(entity) + u':';
    QStringList ids;
    // Held in a named object so it outlives the loop. A temporary in the loop's range expression
    // could be destroyed before the keys are read, if toldKeys hands out a reference.
    const SetAsideLedger ledger = storage.loadSetAsideLedger();
    for (const QString& key : ledger.toldKeys()) {
        if (key.startsWith(prefix))
            ids.append(key.mid(prefix.size()));
    }
    return ids;
}

// What the preferences store holds in all, in bytes of text: the account's lists and everything beside them.
qsizetype storedBytes(const PrefsStore& prefs)
{
    // Values are counted in UTF-8 bytes, keys in UTF-16 units, which is the same number for ASCII
    // keys. A key without a text value counts with its name alone.
    qsizetype bytes = 0;
    for (const QString& key : prefs.keys())
        bytes += key.size() + prefs.text(key).value_or(QString()).toUtf8().size();
    return bytes;
}

// Items of another client whose notes are far past the table, each `noteChars` long; `round` makes a new copy.
QList<QJsonObject> longNotes(int count, int noteChars, const DateTime& at, int round = 0)
{
    QList<QJsonObject> records;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("long-%1").arg(i);
        QJsonObject data = itemData(id, QStringLiteral("长笔记"), at);
        // The letter depends on both numbers: record 3 is all d in round 0 and all e in round 1.
        // The ids stay the same from round to round, so a later round is a real change to the same
        // records and not a repeat of them.
        data[QStringLiteral("note")] = QString(noteChars, QChar(u'a' + (i + round) % 26));
        records.append(envelope(QStringLiteral("item"), id, data, at));
    }
    return records;
}

} // namespace

class AppStateSyncTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enableSyncDebugLog(); }

    // Follows one item through both halves of sync: the first device pushes it and must end up
    // clean, then the second pulls it and must hold the same state, cursor and reminder.
    void passPushesPullsAndStoresTheCursor()
    {
        SyncWorld world;
        auto a = world.device();
        auto b = world.device();
        NewItemFields fields;
        fields.remindAt = world.clock.now().addSecs(3600);
        const Item added = await(a->state.addItem(QStringLiteral("买牛奶"), fields));
        // Read after the add, which is a local change itself, and before the pass. The signal spy
        // starts here for the same reason, so both measure the pass alone.
        const int epoch = a->state.localChangeEpoch();
        QSignalSpy changed(&a->state, &AppState::changed);

        a->passOrFail();
        QVERIFY(a->state.collectDirtyRecords().isEmpty());
        QCOMPARE(a->state.lastSyncedAt(), OptDateTime(world.clock.now()));
        QCOMPARE(a->state.localChangeEpoch(), epoch); // the pass's own saves are not local changes
        QVERIFY(changed.count() >= 1);
        QVERIFY(!await(a->storage.loadItems()).constFirst().dirty); // what a later start reads back

        // Both devices share this notification fake. Without clearing it, the reminder set by the
        // first device would satisfy the later check even if the second one had scheduled nothing.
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
        // The delayed pull keeps the first pass suspended long enough for a second one to be
        // started against it.
        world.service.service().injectFaults(kPull, 1, InjectedFault::delayed(std::chrono::milliseconds(300)));
        // The coroutine runs at once up to its first suspension, so the pass already counts as
        // running when the call returns. The task must be kept and awaited later, or its outcome
        // is lost.
        QCoro::Task<SyncResult> first = a->state.runSync(a->engine);
        QVERIFY(a->state.syncing());

        const SyncResult refused = await(a->state.runSync(a->engine));
        // A refusal is an empty result, not an error: nothing applied, nothing accepted and no
        // cursor. The running pass must still be marked as running afterwards.
        QVERIFY(refused.applied == 0 && refused.accepted.isEmpty() && !refused.cursor);
        QVERIFY(a->state.syncing());

        await(std::move(first));
        QVERIFY(!a->state.syncing());
        QVERIFY(a->state.lastSyncedAt().has_value());
        // One pull in all shows that the refused pass did not reach the service.
        QCOMPARE(world.service.service().requests(kPull).size(), 1);
    }

    // Signs out while a pull is in flight and checks that the late reply changes nothing. The
    // record is pushed after the first pass, so the reply does carry something that could wrongly
    // be applied.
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
        QVERIFY(result.applied == 0 && !result.cursor);
        QVERIFY(!a->state.syncing());

        await(a->state.bindDataOwner(world.account.userId));
        // The cursor must be the one from before the discarded pass. Had it moved on, the next
        // pull would start behind r1 and the owner would not receive that record.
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
        // Creation an hour ago, deletion a minute ago and the pass now are three different
        // instants, so the final comparison cannot succeed by picking up the wrong one.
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
        // Removed first so that the rows without the field truly lack it, even if toJson writes an
        // empty one. Only the row that wants it gets it back.
        data.remove(QStringLiteral("deletedAt"));
        if (dataCarriesDeletedAt)
            data.insert(QStringLiteral("deletedAt"), deletedAt.toIsoString());
        // The deletion time is also the envelope's own time. In the rows whose data lacks
        // deletedAt, this is the only place the expected time can come from.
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

    // Checks two rules for pulled check-ins: those beyond the held range of days leave no trace,
    // and a newer removal takes back a check-in made here while its sync entry remains.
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
        // Thirty seconds after the first pass makes the removal newer than the check-in made here,
        // so the removal has to win.
        const DateTime takenBack = at.addSecs(30);
        // The two days sit on either side of the boundary: 92 days back must still be held, 93
        // days back must not.
        pushRemote(world, {checkin(today.addDays(-93), false, at), checkin(today.addDays(-92), false, at),
                           checkin(today, true, takenBack)});
        // Moves the clock past the removal's time, 30 seconds ahead, so that the pass does not
        // meet a record from the future.
        world.tick(60);
        a->passOrFail();

        QVERIFY(!a->state.routineCheckinSync().contains(CheckinSync::keyFor(today.addDays(-93), routineId)));
        const QString kept = CheckinSync::keyFor(today.addDays(-92), routineId);
        QVERIFY(a->state.routineCheckins().contains(kept));
        QCOMPARE(a->state.routineCheckinTimes().value(kept), at);
        QVERIFY(!a->state.routineCheckins().contains(todayKey));
        QVERIFY(!a->state.routineCheckinTimes().contains(todayKey));
        // The check-in leaves the set and the times, but its sync entry stays, marked deleted and
        // clean, with the time of the removal. An older copy arriving later can then be told from
        // a newer one.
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
        // Puts the coming edit at a later instant than the copy being pushed.
        world.tick();
        world.service.service().injectFaults(kPush, 1, InjectedFault::delayed(std::chrono::milliseconds(300)));
        QCoro::Task<SyncResult> pass = a->state.runSync(a->engine);
        // Waits until the service has the push. From then on the first copy is on its way, and an
        // edit made while the reply is held back is one the service has not seen.
        QTRY_COMPARE(world.service.service().requests(kPush).size(), 1);
        Item edited = item;
        edited.title = QStringLiteral("定稿");
        await(a->state.updateItem(edited));
        const SyncResult result = await(std::move(pass));

        QCOMPARE(result.accepted.size(), 1); // the service took the first copy
        // Acceptance applies to the copy that was sent. Clearing the mark by id alone would leave
        // the new title on this device for good.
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
        // This device has pushed before. Clearing the record of requests lets the wait below count
        // to 1 for the current pass, and not succeed at once on an old push.
        world.service.service().clearRequests();
        world.service.service().injectFaults(kPush, 1, InjectedFault::delayed(std::chrono::milliseconds(300)));
        QCoro::Task<SyncResult> pass = a->state.runSync(a->engine);
        QTRY_COMPARE(world.service.service().requests(kPush).size(), 1);
        // The edit must be newer than the other device's copy, or that copy would rightly win on
        // the next exchange.
        world.tick();
        Item mine = storedItem(a->state, QStringLiteral("x"));
        mine.title = QStringLiteral("A 改");
        await(a->state.updateItem(mine));
        const SyncResult result = await(std::move(pass));

        QCOMPARE(result.applied, 1); // B's copy was applied before the edit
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

        // Three keys that match nothing: a kind that is not known, a kind without an id, and an id
        // that is not held. None may mark a record or raise the epoch, since a raised epoch would
        // plan a pass with nothing to send.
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
        // Marking sends the record again but is not an edit. If it stamped a new time, an old copy
        // could win over a newer one from another device.
        QCOMPARE(storedItem(a->state, QStringLiteral("i1")).updatedAt, stamped);
        QVERIFY(a->state.localChangeEpoch() > epoch); // the gate plans another pass
        QVERIFY(await(a->storage.loadItems()).constFirst().dirty);
    }

    void flushSendsPurgesInBatchesOf500()
    {
        SyncWorld world;
        auto a = world.device();
        const DateTime deletedAt = world.clock.now().addSecs(-10);
        // 1001 makes two full batches of 500 and a last one of 1. The items go into the list
        // already deleted, which avoids a thousand separate add and delete calls.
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
        // A delay of zero lets the first batch through unharmed but uses up one request. The three
        // 503 replies queued next therefore fall on the second batch and its retries.
        service.injectFaults(kPurge, 1, InjectedFault::delayed(std::chrono::milliseconds(0)));
        service.injectFaults(kPurge, 3, InjectedFault::reply(503));
        QVERIFY(!runTask(a->state.flushPendingPurges(a->remote)).ok());
        QCOMPARE(a->state.pendingPurges().size(), 501);
        QCOMPARE(a->storage.loadPendingPurges().size(), 501);
        // The first batch took p0 to p499, so p500 must now lead. Pending purges keep the order in
        // which they were added, and a sent batch is removed from the front.
        QCOMPARE(a->state.pendingPurges().values().constFirst(), QStringLiteral("item:p500"));

        service.clearRequests();
        await(a->state.flushPendingPurges(a->remote));
        QVERIFY(a->state.pendingPurges().isEmpty());
        QVERIFY(a->storage.loadPendingPurges().isEmpty());
        QList<qsizetype> sizes;
        for (const RecordedRequest& request : service.requests(kPurge))
            sizes.append(QJsonDocument::fromJson(request.body).object().value(u"records").toArray().size());
        // The 501 left over go out as 500 and 1. The batch that was already sent is not sent
        // again.
        QCOMPARE(sizes, (QList<qsizetype>{500, 1}));
    }

    // Covers both local cases of a purge made elsewhere: a record still in use here, which must
    // go, and one whose own purge is still waiting, whose pending entry must go too.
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
        // The test makes no flush call of its own between the other device's purge and this pass,
        // so the pending entry has to be cleared by what the pass learns.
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
        // The edit makes the record dirty, so the pass has something to push and the push has
        // something to be answered about.
        a->touch(AppStateTestAccess::items(a->state), QStringLiteral("x"),
                 [](Item& i) { i.title = QStringLiteral("改了"); });

        world.service.service().clearRequests();
        world.service.service().injectFaults(kPull, 1, InjectedFault::delayed(std::chrono::milliseconds(300)));
        QCoro::Task<SyncResult> pass = a->state.runSync(a->engine);
        // Once the pull has been recorded, the purge is posted during the 300 ms for which its
        // reply is held. The push follows only after that reply, and so meets a record the service
        // has already purged.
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
        // A number where the title's text belongs makes the record impossible to parse, though its
        // kind is known. The good record is pushed last, so it shows that the pull goes on past
        // both kinds of skipped record.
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
        // Writes the service's reply by hand, with the bare number 5 in the place of a record
        // beside one good item. With hasMore false the pass ends after this page, so each pass
        // meets exactly one unreadable element.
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

        // One element from each pass adds up to 2, so the count outlives a pass. The log shows the
        // same in its running totals of 1 and then 2.
        QCOMPARE(a->state.skippedRemoteTotal(), 2);
        QCOMPARE(a->state.lastSyncCursor(), std::optional<qint64>(11));
        QCOMPARE(a->visibleTitles(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(log.linesStartingWith(QStringLiteral("云端有 ")),
                 (QStringList{QStringLiteral("云端有 1 条记录本机解析不了，已跳过且不会再拉取（累计 1 条）"),
                              QStringLiteral("云端有 1 条记录本机解析不了，已跳过且不会再拉取（累计 2 条）")}));
    }

    // Another client wrote records this device cannot hold (its own editors stop short of them): the pull
    // sets them aside and tells the user once, lands the rest, and does not pull them again.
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
        // The service takes every record, so the limits tested here are the device's own, applied
        // when it pulls.
        QCOMPARE(pushRemote(world, records).value(QStringLiteral("accepted")).toArray().size(), records.size());
        world.tick();
        // Placed just before the pass that meets the records. The signal must come once for the
        // pass, however many records were set aside, while the notice below carries their number.
        QSignalSpy told(&b->storage, &StorageService::recordsSetAside);

        b->passOrFail();
        const QStringList kept = setAsideIds(b->storage, pushed.entity);
        QVERIFY2(!kept.isEmpty(), "nothing was kept aside");
        if (!pushed.setAside.isEmpty())
            QCOMPARE(kept, pushed.setAside);
        QCOMPARE(told.count(), 1);
        // Taking the notice also clears it: the first call returns the number set aside, and the
        // same call after the next pass returns 0.
        QCOMPARE(b->storage.takeRecordsSetAsideNotice(), kept.size());
        QVERIFY(b->visibleTitles().contains(QStringLiteral("照常")));
        // Every other record landed, the ones set aside did not, and the list stays within its bounds.
        QStringList held;
        for (const QJsonObject& record : pushed.records) {
            const QString id = record.value(QStringLiteral("id")).toString();
            if (b->state.lookupRecord(syncEntityFromName(record.value(QStringLiteral("entity")).toString()), id))
                held.append(id);
        }
        // With the next check this makes the two lists a clean split: each pushed record is either
        // held or set aside, none is both and none is lost.
        QCOMPARE(held.size() + kept.size(), pushed.records.size());
        for (const QString& id : kept)
            QVERIFY(!held.contains(id));
        if (pushed.setAside.isEmpty()) { // the last ones pulled
            QVERIFY(!held.isEmpty());
            // The records that landed form the front of the list, so their number is the index of
            // the first one left out. If 70 had landed, the first key kept aside would have to be
            // that of routine-070.
            QCOMPARE(kept.constFirst(), pushed.records.at(held.size()).value(QStringLiteral("id")).toString());
        }
        qsizetype routineBytes = 0;
        // Each routine is weighed as compact JSON and the sizes are added up. In the scenarios
        // without routines the sum is 0 and the check holds trivially.
        for (const Routine& routine : AppStateTestAccess::routines(b->state))
            routineBytes += QJsonDocument(routine.toJson()).toJson(QJsonDocument::Compact).size();
        QVERIFY(routineBytes <= RecordLimits::kRoutines.bytes);
        QVERIFY(AppStateTestAccess::routines(b->state).size() <= RecordLimits::kRoutines.records);

        const QStringList before = b->snapshot();
        const SyncResult again = await(b->state.runSync(b->engine));
        QCOMPARE(again.applied, 0); // not pulled again
        QCOMPARE(told.count(), 1);
        QCOMPARE(b->storage.takeRecordsSetAsideNotice(), 0);
        QCOMPARE(b->snapshot(), before);
        QVERIFY(b->state.collectDirtyRecords().isEmpty());
    }

    // Items another client pushed that point at each other (one its own parent, two each the other's): the device
    // takes them in the tree's shape and shows each in the to-do list, expanded and filtered by their tag; it
    // pushes the links it dropped, and a second device then holds the same tree.
    void pulledItemsThatPointAtEachOtherAreRepairedAndPushed()
    {
        SyncWorld world;
        auto a = world.device();
        a->passOrFail();
        const DateTime at = world.clock.now();
        QList<QJsonObject> records;
        // The titles hold Chinese text in plain char literals, which is why they are read as UTF-8
        // below. The child c is pushed before b, so its parent is not yet known when c is read in
        // order.
        for (const auto& [id, title, parent] :
             {std::tuple{"self", "自己", "self"}, std::tuple{"c", "丙", "b"}, std::tuple{"b", "乙", "c"}}) {
            QJsonObject data = itemData(QString::fromUtf8(id), QString::fromUtf8(title), at);
            data.insert(QStringLiteral("parentId"), QString::fromUtf8(parent));
            data.insert(QStringLiteral("tags"), QJsonArray{QStringLiteral("家")});
            records.append(envelope(QStringLiteral("item"), QString::fromUtf8(id), data, at));
        }
        QCOMPARE(pushRemote(world, records).value(QStringLiteral("accepted")).toArray().size(), records.size());
        world.tick();
        a->passOrFail();

        CaptureFilters filters;
        filters.expanded = {QStringLiteral("self"), QStringLiteral("b"), QStringLiteral("c")};
        filters.tag = QStringLiteral("家");
        const CaptureList list = CaptureList::build(a->state, filters);
        QStringList cards;
        for (const CaptureEntry& entry : list.entries)
            cards.append(entry.node.item.id + u'/' + QString::number(entry.node.children.size()));
        // Each card reads id/children. All three cards show although two are linked, because
        // everything is expanded: b counts c as its child, and c also has a card of its own.
        QCOMPARE(cards, (QStringList{QStringLiteral("self/0"), QStringLiteral("c/0"), QStringLiteral("b/1")}));
        const auto tree = [](AppState& state) {
            QStringList out;
            for (const Item& item : AppStateTestAccess::items(state))
                out.append(item.id + u'>' + item.parentId.value_or(QStringLiteral("-")));
            out.sort();
            return out;
        };
        // A loop is broken at one link only: b becomes a root and c keeps b as its parent. The
        // list is sorted so that the comparison does not depend on the order in which the items
        // are stored.
        const QStringList repaired{QStringLiteral("b>-"), QStringLiteral("c>b"), QStringLiteral("self>-")};
        QCOMPARE(tree(a->state), repaired);

        world.tick();
        a->passOrFail();
        QVERIFY(a->state.collectDirtyRecords().isEmpty());
        auto second = world.device();
        second->passOrFail();
        QCOMPARE(tree(second->state), repaired);
        QCOMPARE(second->snapshot(), a->snapshot());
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
        // Starts from the stored item so that only the title and the time differ. The title is one
        // character past the limit, and the time is later than the second device's unsent edit, so
        // the service's copy is the newer one.
        QJsonObject over = storedItem(a->state, item.id).toJson();
        over[QStringLiteral("title")] = QString(RecordLimits::kTitleChars + 1, u'长');
        over[QStringLiteral("updatedAt")] = world.clock.now().toIsoString();
        pushRemote(world, {envelope(QStringLiteral("item"), item.id, over, world.clock.now())});
        world.tick();

        b->passOrFail();
        QCOMPARE(storedItem(b->state, item.id).title, QStringLiteral("本机改过"));
        // The local edit lost to a newer copy that cannot be held here. Its mark must be cleared,
        // or each pass would try to push the older title over the newer one.
        QVERIFY(b->state.collectDirtyRecords().isEmpty());
        QVERIFY(!await(b->storage.loadItems()).constFirst().dirty);
        QCOMPARE(setAsideIds(b->storage, SyncEntity::Item), QStringList{item.id});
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

    // A flood of records past the table costs the device their keys, not their texts: what it keeps of them
    // is bounded, nothing of it is a copy read back at every start, and each is told once, however often
    // another client changes it (no pass reads or writes a copy per change).
    void whatIsSetAsideIsKeptSmallAndToldOnce()
    {
        SyncWorld world;
        auto b = world.device();
        b->passOrFail();
        (void)b->storage.takeRecordsSetAsideNotice();
        // Measured after a first pass has already stored its cursor and lists, so that only the
        // growth caused by the records set aside is counted.
        const qsizetype before = storedBytes(b->prefs);
        constexpr int kRecords = 20;
        constexpr int kNoteChars = 60'000; // 1.2 MB in all
        for (int round = 0; round < 4; ++round) {
            world.tick();
            pushRemote(world, longNotes(kRecords, kNoteChars, world.clock.now(), round));
            world.tick();
            b->passOrFail();
            QVERIFY(b->state.items().isEmpty());
            QCOMPARE(b->storage.takeRecordsSetAsideNotice(), round == 0 ? kRecords : 0);
            QCOMPARE(setAsideIds(b->storage, SyncEntity::Item).size(), kRecords);
            // Every round is compared with the same starting size. The four rounds together must
            // therefore stay under 4096 bytes, about 200 for each of the 20 records, while a
            // single note alone has 60,000 characters.
            QVERIFY2(storedBytes(b->prefs) - before < 4096,
                     qPrintable(QString::number(storedBytes(b->prefs) - before)));
            for (const QString& key : b->prefs.keys())
                QVERIFY2(!key.startsWith(StorageKeys::keptCopyPrefix), qPrintable(key));
        }
    }

    // Two devices at a list's bound each add one record offline: each sets the other's aside for the full
    // list, and gets it once there is room again, on either side.
    void aRecordSetAsideForAFullListComesBackOnceThereIsRoom()
    {
        SyncWorld world;
        auto a = world.device();
        auto b = world.device();
        // Leaves exactly one free place. After the first exchange both devices hold the same list,
        // and one routine added on each fills it, so the other side's routine finds no room.
        for (int i = 0; i < RecordLimits::kRoutines.records - 1; ++i) {
            Routine routine(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("例行"),
                            RecurrenceType::daily, {}, 7, 30, world.clock.now());
            // Appending straight to the list skips the usual add, so the mark that gets a routine
            // pushed is set by hand and the lists are saved by a separate call.
            routine.dirty = true;
            AppStateTestAccess::routines(a->state).append(routine);
        }
        await(AppStateTestAccess::persistAll(a->state));
        a->passOrFail();
        b->passOrFail();
        world.tick();
        a->addRoutine(QStringLiteral("ra"), QStringLiteral("A 加的"));
        b->addRoutine(QStringLiteral("rb"), QStringLiteral("B 加的"));

        // The order matters. The first pass puts ra on the service, the second pulls it into a
        // full list and pushes rb, and the third brings rb to the first device, whose list is full
        // as well.
        a->passOrFail();
        b->passOrFail();
        a->passOrFail();
        QVERIFY(!a->state.lookupRecord(SyncEntity::Routine, QStringLiteral("rb")));
        QVERIFY(!b->state.lookupRecord(SyncEntity::Routine, QStringLiteral("ra")));
        QCOMPARE(setAsideIds(a->storage, SyncEntity::Routine), QStringList{QStringLiteral("rb")});
        QCOMPARE(setAsideIds(b->storage, SyncEntity::Routine), QStringList{QStringLiteral("ra")});
        a->passOrFail();
        QVERIFY(!a->state.lookupRecord(SyncEntity::Routine, QStringLiteral("rb"))); // still no room

        // A makes room for good; B hears of it with its next pass.
        world.tick();
        a->deleteRoutine(QStringLiteral("r000"));
        // Deleting moves the routine to the trash and purging takes it out for good. The entry is
        // dereferenced unchecked, so it must exist at this point.
        await(a->state.purgeFromTrash({*a->trashEntry(QStringLiteral("r000"))}));
        a->passOrFail();
        // The cursor had already moved past rb when it was set aside. Its arrival shows that a
        // record left out for lack of room is asked for again once there is some.
        QVERIFY(a->state.lookupRecord(SyncEntity::Routine, QStringLiteral("rb")));
        QVERIFY(setAsideIds(a->storage, SyncEntity::Routine).isEmpty());
        // The check comes after two passes, so ra need not arrive in the same pass that brings
        // news of the purge.
        b->passOrFail();
        b->passOrFail();
        QVERIFY(b->state.lookupRecord(SyncEntity::Routine, QStringLiteral("ra")));
        // With a limit of N, each device began with N - 1, lost r000 and gained ra and rb, which
        // makes N again: the list is full, with nothing left aside.
        QCOMPARE(AppStateTestAccess::routines(b->state).size(), RecordLimits::kRoutines.records);
        QCOMPARE(b->snapshot(), a->snapshot());
        QCOMPARE(b->storage.takeRecordsSetAsideNotice(), 1);
    }

    // An earlier build kept each pulled record it set aside as a whole copy of its list's text, read back at
    // every start. The owner's next load retires those copies (the records are on the service), keeps the
    // copies of damaged lists in their order, and pulls from the start without telling again what was told.
    void copiesOfPulledRecordsAnEarlierBuildKeptAreRetired()
    {
        SyncWorld world;
        auto b = world.device();
        const DateTime at = world.clock.now();
        QJsonObject data = itemData(QStringLiteral("long"), QString(RecordLimits::kTitleChars + 1, u'长'), at);
        const QJsonObject pulled = envelope(QStringLiteral("item"), QStringLiteral("long"), data, at);
        pushRemote(world, {pulled});
        b->passOrFail();
        (void)b->storage.takeRecordsSetAsideNotice();
        const std::optional<qint64> cursor = b->state.lastSyncCursor();
        QVERIFY(cursor);

        // What the earlier build left: a copy of the record it set aside, then a damaged list's copy.
        await(b->state.detachLocalData());
        const QString itemsKey = u"u:" + world.account.userId + u":" + StorageKeys::items;
        // The earlier build had no such ledger. Removing it leaves the kept copies as the only
        // trace of what the user was already told.
        b->prefs.remove(u"u:" + world.account.userId + u":" + StorageKeys::pulledSetAside);
        // A valid cursor is put in place so that its absence after the load can only come from the
        // load dropping it.
        b->prefs.setInt(u"u:" + world.account.userId + u":" + StorageKeys::lastSyncCursor, *cursor);
        // Cut off in the middle of an object, so it cannot be parsed. That is what sets a damaged
        // list's copy apart from the copy of a pulled record.
        const QString damaged = QStringLiteral(R"([{"id":"x","title":)");
        const auto keptCopy = [&](const QString& text) {
            return orderedJsonObject({{QStringLiteral("key"), itemsKey},
                                      {QStringLiteral("keptAt"), at.toIsoString()},
                                      {QStringLiteral("text"), text}});
        };
        // The first slot holds the pulled record in the form of a list with one element, which
        // parses and can be recognised as a record the service still has.
        b->prefs.setText(StorageKeys::keptCopyKey(itemsKey, 1),
                         keptCopy(u'[' + QString::fromUtf8(SyncRecord::fromJson(pulled)->toJson()) + u']'));
        b->prefs.setText(StorageKeys::keptCopyKey(itemsKey, 2), keptCopy(damaged));

        await(b->state.bindDataOwner(world.account.userId));
        QCOMPARE(b->storage.keptCopyText(itemsKey), damaged);
        // Retiring the first copy moves the damaged one from slot 2 to slot 1. The slots stay
        // without a gap and in their order.
        QVERIFY(!b->prefs.contains(StorageKeys::keptCopyKey(itemsKey, 2)));
        QVERIFY(!b->state.lastSyncCursor());

        b->passOrFail();
        QCOMPARE(b->state.lastSyncCursor(), cursor);
        QCOMPARE(setAsideIds(b->storage, SyncEntity::Item), QStringList{QStringLiteral("long")});
        // The pull from the start sets the record aside again and enters it in the ledger, yet
        // gives no notice. With the old ledger gone, the retired copy must have counted as already
        // told.
        QCOMPARE(b->storage.takeRecordsSetAsideNotice(), 0);
        QCOMPARE(b->storage.keptCopyText(itemsKey), damaged);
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
            // Padding the id to 100 digits makes each entry large, so fewer are needed to fill the
            // bound.
            const QString key = CheckinSync::keyFor(today, QStringLiteral("%1").arg(i, 100, 10, QLatin1Char('0')));
            const qsizetype bytes = RecordLimits::checkinBytes(key, true);
            // Stops when the next entry would leave less than 350 bytes, so at least that much
            // stays free and less than one more long entry would need. It is enough for some of
            // the ten short check-ins pulled below, but not for all.
            if (held + bytes > RecordLimits::kCheckinBytes - 350)
                break;
            held += bytes;
            AppStateTestAccess::checkins(b->state).insert(key);
            AppStateTestAccess::checkinTimes(b->state).insert(key, at);
            // Entered as clean, so that the pass does not push them and only the pull is at work.
            AppStateTestAccess::checkinSync(b->state).insert(key, CheckinSync(at, false, false));
            // The first 11 characters stand before the routine id. Skipping them puts the same
            // long id under yesterday's date, so the entries taken back would weigh about as much
            // if they were counted.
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
        const QStringList kept = setAsideIds(b->storage, SyncEntity::RoutineCheckin);
        QVERIFY2(!kept.isEmpty() && kept.size() < keys.size(), qPrintable(kept.join(u' ')));
        // Check-ins are taken in pull order until the room ends, so the ones left out form the
        // tail of the list.
        QCOMPARE(kept, keys.mid(keys.size() - kept.size())); // the last ones pulled
        for (const QString& key : keys)
            QCOMPARE(b->state.routineCheckins().contains(key), !kept.contains(key));
        QCOMPARE(b->storage.takeRecordsSetAsideNotice(), kept.size());
    }

    // A push that fails after the pull: what the pull applied stays applied and saved with its cursor, and the
    // local change stays marked for the next pass.
    void failedPushKeepsThePulledPageAndTheDirtyMarks()
    {
        SyncWorld world;
        auto a = world.device();
        a->passOrFail();
        await(a->state.addItem(QStringLiteral("离线加的")));
        const DateTime at = world.clock.now();
        pushRemote(world, {envelope(QStringLiteral("item"), QStringLiteral("r1"),
                                    itemData(QStringLiteral("r1"), QStringLiteral("别处的"), at), at)});
        // Three failures in a row use up the push and its retries, so the pass itself ends in
        // error after its pull has been applied.
        world.service.service().injectFaults(kPush, 3, InjectedFault::reply(500));
        QSignalSpy changed(&a->state, &AppState::changed);

        const TaskResult<SyncResult> failed = runTask(a->state.runSync(a->engine));
        QVERIFY(!failed.ok());
        QVERIFY(!a->state.syncing());
        // Even a failed pass must tell the views about the page it applied, and do so only once.
        QCOMPARE(changed.count(), 1);
        // The saved cursor and the one in memory must agree, and the items saved must include the
        // pulled one. A cursor saved without its records would skip them on the next start.
        QCOMPARE(a->storage.loadLastSyncCursor(), a->state.lastSyncCursor());
        QCOMPARE(a->state.collectDirtyRecords().size(), 1);
        QCOMPARE(a->visibleTitles(), (QStringList{QStringLiteral("别处的"), QStringLiteral("离线加的")}));
        QCOMPARE(await(a->storage.loadItems()).size(), 2);

        a->passOrFail();
        QVERIFY(a->state.collectDirtyRecords().isEmpty());
    }

    // A pull weighs and keeps each page before it reads the next: a pass that fails half-way keeps what it
    // read before, saved with its cursor, and the next pass goes on from there.
    void aPassKeepsEachPageBeforeItPullsTheNext()
    {
        SyncWorld world;
        // Five records in pages of two make three pages: r0 and r1, then r2 and r3, then r4.
        world.service.service().settings().pullPageSize = 2;
        auto b = world.device();
        const DateTime at = world.clock.now();
        QList<QJsonObject> records;
        for (int i = 0; i < 5; ++i) {
            const QString id = QStringLiteral("r%1").arg(i);
            records.append(envelope(QStringLiteral("item"), id, itemData(id, id, at), at));
        }
        pushRemote(world, records);
        // The delay of zero spends the first fault on a page that succeeds. The three 503 replies
        // then hit the second page on each attempt.
        world.service.service().injectFaults(kPull, 1, InjectedFault::delayed(std::chrono::milliseconds(0)));
        world.service.service().injectFaults(kPull, 3, InjectedFault::reply(503));

        QVERIFY(!b->pass().ok());
        QCOMPARE(b->visibleTitles(), (QStringList{QStringLiteral("r0"), QStringLiteral("r1")}));
        QCOMPARE(await(b->storage.loadItems()).size(), 2);
        QVERIFY(b->storage.loadLastSyncCursor().has_value());
        QCOMPARE(b->storage.loadLastSyncCursor(), b->state.lastSyncCursor());

        // Cleared so that the first request found below is the one that resumes the pull, not the
        // first one of the failed pass.
        world.service.service().clearRequests();
        b->passOrFail();
        QCOMPARE(b->visibleTitles().size(), 5);
        const QJsonObject firstPull =
            QJsonDocument::fromJson(world.service.service().requests(kPull).constFirst().body).object();
        // The cursor rises by one for each record. If it ends at 5, the resumed pull must have
        // asked from 2, the point after the two records already kept; asking from the start would
        // show up here as a smaller number.
        QCOMPARE(firstPull.value(QStringLiteral("since")).toInteger(), *b->state.lastSyncCursor() - 3);
    }
};

// Registers the class with the test runner. The generated moc source has to be included after it,
// because a class with Q_OBJECT declared in a .cpp has no header for moc to serve.
PLINDO_TEST(AppStateSyncTest)
#include "tst_app_state_sync.moc"
