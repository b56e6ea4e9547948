/*
 * Runs complete passes of SyncEngine against a fixture service and an in-memory local store, then
 * checks what was pulled, applied, pushed and left dirty. Within a pass the engine pulls pages,
 * looks up each pulled record in the store and hands every page to keepPage, and only after the
 * pull phase does it push the dirty records. Device ties the harness, the store and the engine
 * together, and its sync() applies the push result to the store afterwards, which the engine
 * itself does not do. State carries over between passes in the store's records, dirty marks and
 * cursor, while the service's request log and queue of injected faults drive the request counts
 * and failures.
 */
#include "fake_clock.h"
#include "fakes/task_result.h"
#include "sync/sync_engine.h"
#include "sync_harness.h"
#include "test_registry.h"

#include <QHash>
#include <QTest>

namespace {

const QString kPullSyncEngine = QStringLiteral("/sync/pull");
const QString kPushSyncEngine = QStringLiteral("/sync/push");
const DateTime kT = FakeClock::at(2024, 5, 1, 18); // local time; the service sees 10:00 UTC

// Builds a record changed offsetSecs after kT, so an offset of 60 gives 18:01 local time, 10:01
// UTC. A deleted record carries the deletion twice, as deletedAt inside its data and as the
// record's own flag. The note tells a local copy from a "remote" one when both have the same id
// and time.
SyncRecord recordSyncEngine(const QString& id, qint64 offsetSecs = 0, bool deleted = false, SyncEntity entity = SyncEntity::Item,
                  const QString& note = QStringLiteral("local"))
{
    QJsonObject data{{QStringLiteral("id"), id}, {QStringLiteral("note"), note}};
    if (deleted) {
        data.insert(QStringLiteral("deletedAt"), kT.addSecs(offsetSecs).toIsoString());
    }
    return SyncRecord(id, entity, data, kT.addSecs(offsetSecs), deleted);
}

// The device's records, kept the way the central state keeps them, as far as a pass is concerned.
class MemoryStore final : public SyncLocalStore {
public:
    // Storing with dirty false also clears an earlier dirty mark. That is how an applied pulled
    // copy cancels the local change it replaces, so the change is not pushed later in the same
    // pass.
    void put(const SyncRecord& recordSyncEngine, bool dirty = true)
    {
        // A key enters the order list only when it is new, so storing it again keeps its first
        // position and never lists it twice.
        if (!m_records.contains(recordSyncEngine.key())) {
            m_order.append(recordSyncEngine.key());
        }
        m_records.insert(recordSyncEngine.key(), recordSyncEngine);
        if (dirty) {
            m_dirty.insert(recordSyncEngine.key());
        } else {
            m_dirty.remove(recordSyncEngine.key());
        }
    }

    // Returns dirty records in the order their keys were first stored, not in hash order. The
    // chunk test relies on this when it expects d0 first and d1200 last among the accepted
    // records.
    QList<SyncRecord> collectDirtyRecords() const override
    {
        QList<SyncRecord> out;
        for (const QString& key : m_order) {
            if (m_dirty.contains(key) && m_records.contains(key)) {
                out.append(m_records.value(key));
            }
        }
        return out;
    }

    std::optional<SyncRecord> lookupRecord(SyncEntity entity, const QString& id) const override
    {
        // Counted before the early return, so records of an unknown kind count too and the total
        // can be compared with the number of pulled records.
        ++lookups;
        if (entity == SyncEntity::Unknown) {
            return std::nullopt;
        }
        // The lookup key has to have the same "kind:id" form that SyncRecord::key() gives, for
        // example "item:x", because put() stores records under that key.
        const auto found = m_records.constFind(syncEntityName(entity) + u':' + id);
        return found == m_records.cend() ? std::nullopt : std::optional(*found);
    }

    // A page as the central state keeps it: its records in place, then its cursor.
    QCoro::Task<bool> keepPage(PulledPage page) override
    {
        // The counter drops by one for each page offered. With 1 the first page is refused; with 2
        // the first is kept and the second refused. It then stays at or below zero, so later pages
        // are refused as well. Returning here leaves records, cursor and the applied list
        // untouched.
        if (refuseFrom && --*refuseFrom <= 0) {
            co_return false;
        }
        for (const SyncRecord& pulled : page.toApply) {
            applied.append(pulled.key());
            if (pulled.purged()) {
                // A purge removes the record and its dirty mark altogether, whereas a deleted
                // record is kept as a tombstone through put().
                drop(pulled.key());
            } else if (pulled.entity() != SyncEntity::Unknown) {
                // Pulled copies are stored clean, since the service already has them. Records of
                // an unknown kind are noted in applied above but not stored.
                put(pulled, false);
            }
        }
        // The page's starting point and its new cursor are noted only after its records are in
        // place, so a kept cursor never points past records the store has not taken.
        keptSince.append(page.since);
        cursor = page.cursor;
        co_return true;
    }

    // Settles the outcome of a successful push: accepted records lose their dirty mark, and
    // records the service reports as purged are removed.
    void applyPushed(const SyncResult& result)
    {
        for (const SyncRecord& accepted : result.accepted) {
            const auto local = m_records.constFind(accepted.key());
            // The mark stays if the local copy is newer than the accepted one. If 18:00 was
            // accepted and the record has since changed at 18:01, it must go out again in the next
            // pass. An equal time clears the mark.
            if (local != m_records.cend() && !(local->updatedAt() > accepted.updatedAt())) {
                m_dirty.remove(accepted.key());
            }
        }
        for (const QString& key : result.purgedKeys) {
            drop(key);
        }
    }

    // Removes the key from all three containers. If it stayed in m_order, storing the record again
    // would list the key twice and collectDirtyRecords would return it twice.
    void drop(const QString& key)
    {
        m_records.remove(key);
        m_dirty.remove(key);
        m_order.removeAll(key);
    }

    const QHash<QString, SyncRecord>& records() const { return m_records; }
    bool isDirty(const QString& key) const { return m_dirty.contains(key); }
    int dirtyCount() const { return static_cast<int>(m_dirty.size()); }

    // Mutable because lookupRecord is const but still has to count its calls.
    mutable int lookups = 0;
    QStringList applied;                    // the keys of every record handed over, in order
    QList<std::optional<qint64>> keptSince; // where each kept page's pull started
    std::optional<qint64> cursor;
    std::optional<int> refuseFrom; // the page from which the store no longer takes the pass (1: the first)

private:
    QHash<QString, SyncRecord> m_records;
    QSet<QString> m_dirty;
    QStringList m_order;
};

// The members' order matters: engine is initialised from h.source, so the harness must be
// declared, and therefore constructed, before it.
struct Device {
    SyncHarness h;
    MemoryStore store;
    SyncEngine engine{h.source};

    // One pass from the kept cursor; what the push did is applied as the central state does.
    TaskResult<SyncResult> sync()
    {
        // Cleared at the start so that applied shows the current pass alone; records, dirty marks
        // and cursor carry over from earlier passes.
        store.applied.clear();
        auto result = runTask(engine.sync(store.cursor, store));
        // After a failed pass there is no result to apply, so every change still waiting stays
        // dirty. Pages that keepPage took before the failure remain in the store with their
        // cursor.
        if (result.ok()) {
            store.applyPushed(*result.value);
        }
        return result;
    }

    // Another device of the same account writes these records to the service.
    void pushFromElsewhere(const QList<SyncRecord>& records)
    {
        // The request body is put together by hand from each record's own JSON, with a comma
        // before every record but the first. It is sent with this device's account token, so the
        // device's next pull can see the records.
        QByteArray body = "{\"records\":[";
        for (qsizetype i = 0; i < records.size(); ++i) {
            body.append(i ? "," : "").append(records[i].toJson());
        }
        body.append("]}");
        h.fixture.postRaw(kPushSyncEngine, body, h.account.token);
        h.fixture.service().clearRequests(); // the request log counts the device's own traffic only
    }
    void purgeOnService(const QString& entity, const QString& id)
    {
        h.fixture.post(
            QStringLiteral("/sync/purge"),
            QJsonObject{{QStringLiteral("records"),
                         QJsonArray{QJsonObject{{QStringLiteral("entity"), entity}, {QStringLiteral("id"), id}}}}},
            h.account.token);
        h.fixture.service().clearRequests();
    }

    // Everything the service holds for the account, by key.
    QHash<QString, SyncRecord> remoteState()
    {
        // Pages through the account from the very beginning, independent of the store's cursor,
        // until the service reports no more. If a key comes more than once, the later copy
        // replaces the earlier one.
        QHash<QString, SyncRecord> out;
        std::optional<qint64> since;
        for (;;) {
            const auto page = runTask(h.source.pull(since, h.account.token));
            for (const SyncRecord& recordSyncEngine : page.value->records) {
                out.insert(recordSyncEngine.key(), recordSyncEngine);
            }
            if (!page.value->hasMore) {
                return out;
            }
            since = page.value->cursor;
        }
    }

    // Counts requests since the log was last cleared, across passes and including retries. Tests
    // that run two passes therefore compare running totals, such as 3 and then 4.
    int pulls() { return static_cast<int>(h.requests(kPullSyncEngine).size()); }
    int pushes() { return static_cast<int>(h.requests(kPushSyncEngine).size()); }
};

QStringList keysOf(const QList<SyncRecord>& records)
{
    QStringList keys;
    for (const SyncRecord& recordSyncEngine : records) {
        keys.append(recordSyncEngine.key());
    }
    return keys;
}

// Builds a raw pull reply. The cursor is passed as JSON text so that a test can send "null" as
// well as a number, and an empty records string gives an empty array.
QByteArray page(const char* records, const char* cursor, bool hasMore)
{
    return QByteArray("{\"records\":[") + records + "],\"cursor\":" + cursor +
           (hasMore ? ",\"hasMore\":true}" : ",\"hasMore\":false}");
}

const char* kA = R"({"id":"a","entity":"item","data":{"id":"a"},"updatedAt":"2024-05-01T10:00:00Z"})";
const char* kB = R"({"id":"b","entity":"item","data":{"id":"b"},"updatedAt":"2024-05-01T10:00:00Z"})";

} // namespace

class TstSyncEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enableSyncDebugLog(); }

    void decisionTable_data()
    {
        QTest::addColumn<int>("remoteOffset");
        QTest::addColumn<bool>("remoteDeleted");
        QTest::addColumn<bool>("remotePurged");
        QTest::addColumn<int>("localOffset");
        QTest::addColumn<bool>("localDeleted");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("pushed");
        // The purge wins although the local copy is 60 seconds newer: times are not weighed
        // against a purged record.
        QTest::addRow("pulled is purged") << 0 << false << true << 60 << false << true << false;
        QTest::addRow("pulled is newer") << 60 << false << false << 0 << false << true << false;
        QTest::addRow("local is newer") << 0 << false << false << 60 << false << false << true;
        QTest::addRow("local newer by a microsecond") << 0 << false << false << -1 << false << false << true;
        // On equal times a deletion beats a live copy, whichever side it is on. This row has the
        // deletion on the service, so it is applied; the next but one has it on the device, so it
        // is pushed.
        QTest::addRow("same instant, pulled deleted") << 0 << true << false << 0 << false << true << false;
        QTest::addRow("same instant, local deleted") << 0 << false << false << 0 << true << false << true;
        // Neither replaces the other: the local change goes out, and the service keeps its copy of that instant.
        QTest::addRow("same instant, both live") << 0 << false << false << 0 << false << false << true;
        QTest::addRow("same instant, both deleted") << 0 << true << false << 0 << true << false << true;
    }
    void decisionTable()
    {
        QFETCH(int, remoteOffset);
        QFETCH(bool, remoteDeleted);
        QFETCH(bool, remotePurged);
        QFETCH(int, localOffset);
        QFETCH(bool, localDeleted);
        QFETCH(bool, applied);
        QFETCH(bool, pushed);
        Device device;
        device.pushFromElsewhere({recordSyncEngine("x", remoteOffset, remoteDeleted, SyncEntity::Item, "remote")});
        if (remotePurged) {
            device.purgeOnService("item", "x");
        }
        // -1 stands for one microsecond after the remote copy.
        const SyncRecord local =
            localOffset == -1
                ? SyncRecord("x", SyncEntity::Item, {}, *DateTime::parse(u"2024-05-01T18:00:00.000001"), localDeleted)
                : recordSyncEngine("x", localOffset, localDeleted);
        device.store.put(local);

        // Calls the engine directly instead of Device::sync(), so the store keeps its state as the
        // engine left it and the push result is not applied to it.
        const auto result = runTask(device.engine.sync(std::nullopt, device.store));
        QVERIFY(result.ok());
        QCOMPARE(device.store.applied.contains("item:x"), applied);
        QCOMPARE(device.pushes(), pushed ? 1 : 0);
        QCOMPARE(keysOf(result.value->accepted).contains("item:x"), pushed);
        if (pushed) {
            // The service agreed: its copy is now the local one.
            const SyncRecord held = device.remoteState().value("item:x");
            QCOMPARE(held.updatedAt(), local.updatedAt());
            QCOMPARE(held.deleted(), localDeleted);
        }
    }

    void recordsOnOneSideOnly()
    {
        Device device;
        device.pushFromElsewhere({recordSyncEngine("tomb", 0, true, SyncEntity::Item, "remote"),
                                  recordSyncEngine("f1", 0, false, SyncEntity::Unknown, "remote")});
        // A kind this version does not know: the service stores it under its own name.
        device.h.fixture.postRaw(
            kPushSyncEngine,
            R"({"records":[{"id":"f2","entity":"futureKind","data":{},"updatedAt":"2024-05-01T10:00:00Z","deleted":false}]})",
            device.h.account.token);
        device.store.put(recordSyncEngine("mine", 0, false, SyncEntity::Routine));
        device.store.put(recordSyncEngine("clean", 0, false), false);

        const auto result = runTask(device.engine.sync(std::nullopt, device.store));
        QVERIFY(result.ok());
        // Records of unknown kinds are still handed to the store, in the order the service
        // received them. The last one keeps the kind name the service sent, "futureKind", rather
        // than being folded into "unknown".
        QCOMPARE(device.store.applied, QStringList({"item:tomb", "unknown:f1", "futureKind:f2"}));
        // Only "mine" goes out; "clean" exists on the device alone as well, but being absent from
        // the service does not make a record dirty.
        QCOMPARE(keysOf(result.value->accepted), QStringList({"routine:mine"}));
        QCOMPARE(device.store.lookups, 3); // once per pulled record
        QCOMPARE(device.h.sentRecords(kPushSyncEngine).first().size(), 1);
    }

    void pullsPageByPageUntilNoMore()
    {
        Device device;
        device.h.fixture.service().settings().pullPageSize = 2;
        device.pushFromElsewhere({recordSyncEngine("1"), recordSyncEngine("2"), recordSyncEngine("3"), recordSyncEngine("4"), recordSyncEngine("5")});

        auto result = device.sync();
        QVERIFY(result.ok());
        // Five records in pages of two come as 2, 2 and 1. The pages end at cursors 2, 4 and 5,
        // and the last says there is no more.
        QCOMPARE(device.pulls(), 3);
        QCOMPARE(result.value->cursor, std::optional<qint64>(5));
        QCOMPARE(result.value->applied, 5);
        // Each page was kept before the next was pulled from its cursor.
        QCOMPARE(device.store.keptSince, (QList<std::optional<qint64>>{std::nullopt, 2, 4}));

        // The next pass starts from the cursor and finds nothing new.
        result = device.sync();
        // The count includes the first pass: three pulls there and one here, which starts from
        // cursor 5.
        QCOMPARE(device.pulls(), 4);
        QCOMPARE(device.h.requests(kPullSyncEngine).last().body, QByteArray(R"({"since":5})"));
        QCOMPARE(result.value->applied, 0);
        QCOMPARE(result.value->cursor, std::optional<qint64>(5));
    }

    void pullPhaseStops_data()
    {
        QTest::addColumn<qint64>("since"); // -1: none
        QTest::addColumn<QList<QByteArray>>("pages");
        QTest::addColumn<int>("pulls");
        QTest::addColumn<qint64>("cursor"); // -1: none
        QTest::addColumn<QStringList>("applied");
        // The first page moves the cursor from none to 7 and the second reports 7 again. Pulling
        // on would ask for the same page for ever, so the pass stops after two pulls, yet the
        // second page's records are still kept.
        QTest::addRow("more, but the cursor did not move")
            << qint64(-1) << QList<QByteArray>{page(kA, "7", true), page(kB, "7", true)} << 2 << qint64(7)
            << QStringList{"item:a", "item:b"};
        // The records on the page are applied, but the pass keeps its starting cursor of 10 rather
        // than going back to 4, and does not pull again although the page says there is more.
        QTest::addRow("a lower cursor") << qint64(10) << QList<QByteArray>{page(kA, "4", true)} << 1 << qint64(10)
                                        << QStringList{"item:a"};
        QTest::addRow("no cursor") << qint64(5) << QList<QByteArray>{page(kA, "null", true)} << 1 << qint64(5)
                                   << QStringList{"item:a"};
        // With no cursor to compare against, even 0 counts as progress and is taken.
        QTest::addRow("first pass takes any cursor")
            << qint64(-1) << QList<QByteArray>{page("", "0", false)} << 1 << qint64(0) << QStringList{};
        QTest::addRow("first pass, no cursor at all")
            << qint64(-1) << QList<QByteArray>{page("", "null", false)} << 1 << qint64(-1) << QStringList{};
    }
    void pullPhaseStops()
    {
        QFETCH(qint64, since);
        QFETCH(QList<QByteArray>, pages);
        QFETCH(int, pulls);
        QFETCH(qint64, cursor);
        QFETCH(QStringList, applied);
        Device device;
        for (const QByteArray& body : pages) {
            // Each reply is used for one request, in the order injected. A pull beyond them would
            // reach the real fixture service and show up in the pull count.
            device.h.inject(kPullSyncEngine, 1, InjectedFault::reply(200, body));
        }
        const auto result = runTask(device.engine.sync(since < 0 ? std::nullopt : std::optional(since), device.store));
        QVERIFY(result.ok());
        QCOMPARE(device.pulls(), pulls);
        QCOMPARE(result.value->cursor, cursor < 0 ? std::nullopt : std::optional(cursor));
        QCOMPARE(device.store.applied, applied);
    }

    void aServiceThatAlwaysHasMoreIsCutAt200Pages()
    {
        Device device;
        device.h.fixture.service().settings().pullPageSize = 1;
        QList<SyncRecord> many;
        for (int i = 0; i < 205; ++i) {
            many.append(recordSyncEngine(QStringLiteral("r%1").arg(i)));
        }
        device.pushFromElsewhere(many);

        auto result = device.sync();
        QVERIFY(result.ok());
        // With one record a page, 205 records need 205 pulls, so the limit leaves five behind. The
        // pass still succeeds, and its cursor of 200 lets the next one go on from there.
        QCOMPARE(device.pulls(), 200);
        QCOMPARE(result.value->cursor, std::optional<qint64>(200));
        QCOMPARE(result.value->applied, 200);

        result = device.sync();
        // A running total: the 200 pulls of the first pass and five more for the records that were
        // left.
        QCOMPARE(device.pulls(), 205);
        QCOMPARE(result.value->applied, 5);
        QCOMPARE(device.store.records().size(), 205);
    }

    // Each copy is weighed against the device's copy as the pages before it left it: the newer one is applied
    // on whichever page it comes, and the local change it replaced does not go out.
    void aRecordPulledTwiceIsJudgedAgainstTheCopyItMeets_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        // The local copy changed at 10:30 UTC: only the 11:00 copy beats it.
        const char* older = R"({"id":"x","entity":"item","data":{},"updatedAt":"2024-05-01T10:00:00Z"})";
        const char* newer = R"({"id":"x","entity":"item","data":{},"updatedAt":"2024-05-01T11:00:00Z"})";
        QTest::addRow("older, then newer") << page(older, "1", true) << page(newer, "2", false);
        QTest::addRow("newer, then older") << page(newer, "1", true) << page(older, "2", false);
    }
    void aRecordPulledTwiceIsJudgedAgainstTheCopyItMeets()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        Device device;
        device.store.put(recordSyncEngine("x", 30 * 60));
        device.h.inject(kPullSyncEngine, 1, InjectedFault::reply(200, first));
        device.h.inject(kPullSyncEngine, 1, InjectedFault::reply(200, second));
        const auto result = runTask(device.engine.sync(std::nullopt, device.store));
        QVERIFY(result.ok());
        // One lookup for each copy. The second must come after the first page is kept, otherwise
        // an older copy on page two would be weighed against the 10:30 version instead of the
        // 11:00 one just applied.
        QCOMPARE(device.store.lookups, 2);
        // One copy is applied in both orders. Older first: 10:00 loses to the local 10:30, then
        // 11:00 wins. Newer first: 11:00 wins, then 10:00 loses to the 11:00 now stored.
        QCOMPARE(result.value->applied, 1);
        QCOMPARE(device.store.records().value("item:x").updatedAt().toUtcIsoString(),
                 QStringLiteral("2024-05-01T11:00:00.000Z"));
        QVERIFY(!device.store.isDirty("item:x"));
        QCOMPARE(device.pushes(), 0);
    }

    void nothingToPushMakesNoPushRequest()
    {
        Device device;
        // The service's copy is a minute newer than the local change, so applying it removes the
        // only record that was waiting to be pushed.
        device.pushFromElsewhere({recordSyncEngine("x", 60)});
        device.store.put(recordSyncEngine("x", 0));
        const auto result = device.sync();
        QVERIFY(result.ok());
        QCOMPARE(device.pushes(), 0);
        QVERIFY(result.value->accepted.isEmpty());
        QVERIFY(result.value->purgedKeys.isEmpty());
        QVERIFY(!device.store.isDirty("item:x")); // the applied copy replaced it
    }

    void aPushOverAPurgeIsReportedAsPurged()
    {
        Device device;
        device.pushFromElsewhere({recordSyncEngine("x")});
        QVERIFY(device.sync().ok());
        device.purgeOnService("item", "x");
        // The purge happened after the device's cursor moved, but the pulled copy says purged.
        device.store.put(recordSyncEngine("x", 60));
        auto result = device.sync();
        QCOMPARE(device.store.applied, QStringList({"item:x"}));
        QCOMPARE(device.pushes(), 0);
        QVERIFY(!device.store.records().contains("item:x"));

        // A device that already pulled past the purge learns it from the push reply.
        Device other;
        // Here the record is written and purged before the first pass, which moves the cursor
        // beyond both. The local change made afterwards meets nothing in the next pull and is
        // pushed, and the reply reports the key as purged instead of accepted.
        other.pushFromElsewhere({recordSyncEngine("y")});
        other.purgeOnService("item", "y");
        QVERIFY(other.sync().ok());
        other.store.put(recordSyncEngine("y", 60));
        result = other.sync();
        QCOMPARE(result.value->purgedKeys, QSet<QString>({"item:y"}));
        QVERIFY(result.value->accepted.isEmpty());
        QVERIFY(!other.store.records().contains("item:y"));
    }

    void dirtyRecordsGoInChunksOf500AndComeBackAccepted()
    {
        Device device;
        // 1201 records make two full chunks of 500 and one of 201, and the one-second steps give
        // each record its own time.
        for (int i = 0; i < 1201; ++i) {
            device.store.put(recordSyncEngine(QStringLiteral("d%1").arg(i), i));
        }
        const auto result = device.sync();
        QVERIFY(result.ok());
        const auto chunks = device.h.sentRecords(kPushSyncEngine);
        QCOMPARE(chunks.size(), 3);
        QCOMPARE(chunks[0].size() + chunks[1].size() + chunks[2].size(), 1201);
        QCOMPARE(chunks[2].size(), 201);
        QCOMPARE(result.value->accepted.size(), 1201);
        // The accepted records of all three chunks are joined in sending order.
        QCOMPARE(result.value->accepted.first().key(), QStringLiteral("item:d0"));
        QCOMPARE(result.value->accepted.last().key(), QStringLiteral("item:d1200"));
        QCOMPARE(device.store.dirtyCount(), 0);
        QCOMPARE(device.remoteState().size(), 1201);
    }

    // The pages before a failed one stay kept with their cursor; nothing is pushed, and the next pass goes on
    // from there.
    void aFailedPullKeepsThePagesBeforeIt()
    {
        Device device;
        device.h.fixture.service().settings().pullPageSize = 1;
        device.pushFromElsewhere({recordSyncEngine("a"), recordSyncEngine("b"), recordSyncEngine("c")});
        device.store.put(recordSyncEngine("mine"));
        // A delay of zero changes nothing about the reply. It uses up the first place in the fault
        // queue so that the next fault hits the second pull.
        device.h.inject(kPullSyncEngine, 1, InjectedFault::delayed(std::chrono::milliseconds(0))); // page 1 goes through
        device.h.inject(kPullSyncEngine, 1, InjectedFault::reply(400, R"({"error":"游标无效"})"));
        const auto failed = device.sync();
        QCOMPARE(failed.error, QStringLiteral("游标无效"));
        QVERIFY(!failed.value);
        QCOMPARE(device.pushes(), 0);
        QCOMPARE(device.store.applied, QStringList{"item:a"});
        QCOMPARE(device.store.cursor, std::optional<qint64>(1));
        QVERIFY(device.store.isDirty("item:mine"));

        QVERIFY(device.sync().ok());
        // Requests 0 and 1 are the kept page and the refused pull, which was not retried after its
        // 400. Request 2 is the first of the new pass and starts from the kept cursor, so "a" is
        // not pulled again.
        QCOMPARE(device.h.requests(kPullSyncEngine).at(2).body, QByteArray(R"({"since":1})"));
        QCOMPARE(device.store.records().size(), 4);
        QCOMPARE(device.store.dirtyCount(), 0);
    }

    // A device that stops taking the pass (another account signed in) ends it at that page: nothing more is
    // pulled, nothing pushed.
    void aPageTheDeviceDoesNotKeepEndsThePass()
    {
        Device device;
        device.h.fixture.service().settings().pullPageSize = 1;
        device.pushFromElsewhere({recordSyncEngine("a"), recordSyncEngine("b")});
        device.store.put(recordSyncEngine("mine"));
        device.store.refuseFrom = 1;
        const auto result = device.sync();
        // A refused page is not an error: the pass returns successfully, with nothing applied and
        // no cursor.
        QVERIFY(result.ok());
        QCOMPARE(result.value->applied, 0);
        QVERIFY(!result.value->cursor);
        QCOMPARE(device.pulls(), 1);
        QCOMPARE(device.pushes(), 0);
    }

    void aPushFailingAfterItsFirstChunkMarksNothingSynced()
    {
        Device device;
        // 1001 records need three chunks, 500, 500 and 1, so a failure in the second leaves the
        // service with exactly the first 500.
        for (int i = 0; i < 1001; ++i) {
            device.store.put(recordSyncEngine(QStringLiteral("d%1").arg(i)));
        }
        device.h.inject(kPushSyncEngine, 1, InjectedFault::delayed(std::chrono::milliseconds(0))); // chunk 1 is taken
        // A single server error is retried within the pass, so several in a row are needed to make
        // the second chunk fail for good.
        device.h.inject(kPushSyncEngine, 3, InjectedFault::reply(503));
        const auto failed = device.sync();
        QCOMPARE(failed.error, QStringLiteral("服务暂时不可用，请稍后重试"));
        // Even the 500 records the service took stay dirty, because a failed pass returns no
        // accepted list to clear their marks from.
        QCOMPARE(device.store.dirtyCount(), 1001);
        QCOMPARE(device.remoteState().size(), 500);

        // The next pass pulls the 500 taken ones back at the same instant, which replace nothing: it pushes all
        // of them again, and the service takes the 500 as already held.
        const auto retried = device.sync();
        QVERIFY(retried.ok());
        QCOMPARE(retried.value->applied, 0);
        QCOMPARE(retried.value->accepted.size(), 1001);
        QCOMPARE(device.store.dirtyCount(), 0);
        QCOMPARE(device.remoteState().size(), 1001);
    }

    void aLostPushReplyConvergesOnLaterPasses()
    {
        Device device;
        device.store.put(recordSyncEngine("a"));
        device.store.put(recordSyncEngine("b", 0, true));
        // The service stores the push, but its reply never arrives.
        device.h.inject(kPushSyncEngine, 9, InjectedFault::drop());
        const auto failed = device.sync();
        QCOMPARE(failed.error, QStringLiteral("网络连接失败"));
        QCOMPARE(device.store.dirtyCount(), 2);
        device.h.fixture.service().clearFaults();

        // Same instant on both sides: the pull applies nothing, the records go out again and the service
        // confirms them.
        const auto result = device.sync();
        QVERIFY(result.ok());
        QCOMPARE(result.value->applied, 0);
        QCOMPARE(result.value->accepted.size(), 2);
        QCOMPARE(device.store.dirtyCount(), 0);
        const auto remote = device.remoteState();
        QCOMPARE(remote.size(), 2);
        for (const SyncRecord& local : device.store.records()) {
            QCOMPARE(remote.value(local.key()).updatedAt(), local.updatedAt());
            QCOMPARE(remote.value(local.key()).deleted(), local.deleted());
            QCOMPARE(remote.value(local.key()).data(), local.data());
        }
    }

    void retriesInsideAPassAreInvisible()
    {
        Device device;
        device.pushFromElsewhere({recordSyncEngine("a")});
        device.store.put(recordSyncEngine("b"));
        // One failure in each phase, a pull and a push. The push failure has a body that is not
        // JSON, which must not keep it from being retried.
        device.h.inject(kPullSyncEngine, 1, InjectedFault::reply(500));
        device.h.inject(kPushSyncEngine, 1, InjectedFault::reply(502, "<html/>"));
        const auto result = device.sync();
        QVERIFY(result.ok());
        QCOMPARE(device.store.applied, QStringList({"item:a"}));
        QCOMPARE(keysOf(result.value->accepted), QStringList({"item:b"}));
    }

    void anExpiredSessionFailsThePassAndStartsARefresh()
    {
        Device device;
        device.store.put(recordSyncEngine("a"));
        device.h.currentToken = QStringLiteral("expired");
        const auto result = device.sync();
        QCOMPARE(result.error, QStringLiteral("登录已失效，请重新登录"));
        QCOMPARE(device.h.refreshCalls, 1);
        // The refused pull is not sent again once the refresh has started: the pass ends there,
        // before the push, and the local change waits for a later pass.
        QCOMPARE(device.pulls(), 1);
        QCOMPARE(device.pushes(), 0);
        QVERIFY(device.store.isDirty("item:a"));
    }

    void aPassKeepsTheTokenItStartedWith()
    {
        Device device;
        const auto other = device.h.fixture.registerPhoneAccount();
        // Two records in pages of one force a second pull. Together with the push, this gives two
        // requests made after the token was swapped, where a second read of the token would show.
        device.h.fixture.service().settings().pullPageSize = 1;
        device.pushFromElsewhere({recordSyncEngine("a"), recordSyncEngine("b")});
        device.store.put(recordSyncEngine("mine"));
        // Whoever asks after the start of the pass gets the other account's token.
        device.h.afterTokenRead = [&device, &other] { device.h.currentToken = other.token; };
        QVERIFY(device.sync().ok());
        QCOMPARE(device.h.tokenReads, 1);
        QCOMPARE(device.pulls(), 2);
        QCOMPARE(device.pushes(), 1);
        // Only sync requests are checked, since the log may also hold other calls, which need not
        // carry this account's token.
        for (const RecordedRequest& request : device.h.fixture.service().requests()) {
            if (request.path.startsWith(QStringLiteral("/sync/"))) {
                QCOMPARE(request.authorization, "Bearer " + device.h.account.token.toUtf8());
            }
        }
        // The other account got nothing of this one's records.
        QCOMPARE(device.h.fixture.post(kPullSyncEngine, {}, other.token).json[QStringLiteral("records")].toArray().size(), 0);
    }
};

PLINDO_TEST(TstSyncEngine)
#include "tst_sync_engine.moc"
