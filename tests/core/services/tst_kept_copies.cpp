/*
 * Feeds damaged, truncated or temporarily unreadable stored data to StorageService and checks that
 * what a load could not carry over is kept before a save replaces it. Tables pair a storage key
 * with its load and its save or text builder, and data rows pick an entry by index, so one test
 * body serves several kinds. A typical test stores raw text, loads it, saves the result, then
 * compares the stored text, the kept copy, the log and the sync cursor. Reads and writes are made
 * to fail through f.failing, while f.sqlite still shows what is really stored.
 */
#include "fake_clock.h"
#include "fakes/log_capture.h"
#include "services/storage/ordered_json.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <functional>

namespace {

// Readable records to put beside damaged ones: the loaded count then shows whether a good
// neighbour survived.
const QString kGoodItem = QStringLiteral(R"({"id":"ok","title":"好","createdAt":"2025-03-01T09:00:00.000",)"
                                         R"("updatedAt":"2025-03-01T09:00:00.000"})");
const QString kGoodPlan = QStringLiteral(R"({"id":"p1","wishId":"g"})");

QString goodNote()
{
    const DateTime at = DateTime::local(QDate(2025, 3, 1), QTime(9, 0));
    return compactJsonText(Inspiration(QStringLiteral("n1"), QStringLiteral("想法"), at).toJson());
}

// One record list as AppState uses it: loaded whole, then saved whole after a change.
struct ListKind {
    // The key without an owner; the test puts "u:u1:" in front of it to reach the signed-in user's
    // list.
    QString key;
    // Gives the number of records the load returned, which is also the number written back.
    std::function<QCoro::Task<int>(StorageService&)> loadThenSave;
};

// Saves exactly what was loaded, so a record the load dropped is missing from the stored text
// afterwards. The record type is named at the call, and the two member pointers must belong to the
// same list. The coroutine keeps only a reference to the service, which therefore has to outlive
// the task.
template <typename R>
QCoro::Task<int> loadThenSave(StorageService& s, QCoro::Task<QList<R>> (StorageService::*load)(),
                              QCoro::Task<void> (StorageService::*save)(const QList<R>&))
{
    const QList<R> records = co_await (s.*load)();
    co_await (s.*save)(records);
    co_return int(records.size());
}

// The order is part of the contract with the data rows, which name a kind by index: 0 is items, 1
// is inspirations, 2 is wish plans. Put new kinds at the end, or the existing rows will test
// another list.
const QList<ListKind>& listKinds()
{
    static const QList<ListKind> kinds{
        {StorageKeys::items,
         [](StorageService& s) {
             return loadThenSave<Item>(s, &StorageService::loadItems, &StorageService::saveItems);
         }},
        {StorageKeys::inspirations,
         [](StorageService& s) {
             return loadThenSave<Inspiration>(s, &StorageService::loadInspirations, &StorageService::saveInspirations);
         }},
        {StorageKeys::wishPlans,
         [](StorageService& s) {
             return loadThenSave<WishPlan>(s, &StorageService::loadWishPlans, &StorageService::saveWishPlans);
         }},
    };
    return kinds;
}

// A blob with its own fallback: read it as its state does, then write what the state would write next.
struct BlobKind {
    // The complete key as stored, unlike the one in ListKind: no owner prefix is added, and the
    // focus run carries its owner at the end of the key instead.
    QString key;
    std::function<void(StorageService&)> loadThenSave;
};

// Rows pick these by index as well: 0 focus settings, 1 focus run, 2 check-in cache, 3 check-in
// queue. The loads and saves here are plain calls with nothing to await.
const QList<BlobKind>& blobKinds()
{
    static const QList<BlobKind> kinds{
        {StorageKeys::focusConfig, [](StorageService& s) { s.saveFocusConfig(s.loadFocusConfig()); }},
        {QStringLiteral("focus_run_v1:u1"),
         [](StorageService& s) {
             const auto run = s.loadFocusRun(QStringLiteral("u1"));
             s.saveFocusRun(run, QStringLiteral("u1"));
         }},
        {StorageKeys::checkinCache,
         [](StorageService& s) {
             const CheckinCache cache = s.loadCheckinCache();
             // Day and owner are fixed, so only the goals pass from the loaded cache into the
             // saved one; a goal that could not be read is gone from the new text.
             s.saveCheckinCache(QStringLiteral("2025-03-10"), cache.goals, QStringLiteral("u1"));
         }},
        {StorageKeys::checkinPending,
         [](StorageService& s) {
             const PendingCheckins queue = s.loadPendingCheckins();
             s.savePendingCheckins(queue.entries, QStringLiteral("u1"));
         }},
    };
    return kinds;
}

// A stored list of three records of one kind, titled 一, 二 and 三, and its load.
struct TitledKind {
    QString key;
    // The name the user is told when the list cannot be read in full, as opposed to the storage
    // key used in the log.
    QString name;
    // Builds the JSON text of one record. The title has to appear in it as plain characters,
    // because the test damages a record by searching for the title's bytes.
    std::function<QString(const QString& id, const QString& title)> element;
    std::function<QCoro::Task<QStringList>(StorageService&)> loadIds;
};

// Returns the ids in the order loaded, so a comparison shows which records were lost and also that
// the rest kept their places.
template <typename R>
QCoro::Task<QStringList> idsLoaded(StorageService& s, QCoro::Task<QList<R>> (StorageService::*load)())
{
    const QList<R> records = co_await (s.*load)();
    QStringList ids;
    for (const R& record : records)
        ids.append(record.id);
    co_return ids;
}

const QList<TitledKind>& titledKinds()
{
    // Static so that the lambdas below can use it without capturing it. It has to be set before
    // the table, whose lambdas read it when they are called.
    static const DateTime at = DateTime::local(QDate(2025, 3, 1), QTime(9, 0));
    static const QList<TitledKind> kinds{
        {StorageKeys::routines, QStringLiteral("例行"),
         [](const QString& id, const QString& title) {
             return compactJsonText(Routine(id, title, RecurrenceType::daily, {}, 7, 30, at).toJson());
         },
         [](StorageService& s) { return idsLoaded<Routine>(s, &StorageService::loadRoutines); }},
        {StorageKeys::lifeGoals, QStringLiteral("人生愿望"),
         [](const QString& id, const QString& title) {
             return compactJsonText(LifeGoal(id, title, LifeGoalCategory::travel, 0xff00ff00, at).toJson());
         },
         [](StorageService& s) { return idsLoaded<LifeGoal>(s, &StorageService::loadLifeGoals); }},
        {StorageKeys::inspirations, QStringLiteral("灵感"),
         [](const QString& id, const QString& title) { return compactJsonText(Inspiration(id, title, at).toJson()); },
         [](StorageService& s) { return idsLoaded<Inspiration>(s, &StorageService::loadInspirations); }},
        // An item list another build kept as one text.
        {StorageKeys::items, QStringLiteral("事项"),
         [](const QString& id, const QString& title) { return compactJsonText(Item(id, title, at, at).toJson()); },
         [](StorageService& s) { return idsLoaded<Item>(s, &StorageService::loadItems); }},
    };
    return kinds;
}

} // namespace

class TstKeptCopies : public QObject {
    Q_OBJECT
private slots:
    void listsKeepWhatTheyCouldNotRead_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("loaded");
        QTest::addRow("items: not JSON") << 0 << QStringLiteral(R"([{"id":"a","title":)") << 0;
        // The id is a number instead of a string, which makes this record unreadable while the
        // JSON stays valid: two are stored and one is loaded.
        QTest::addRow("items: one unreadable record") << 0 << u"[{\"id\":7,\"title\":\"旧\"}," + kGoodItem + u"]" << 1;
        QTest::addRow("notes: not an array") << 1 << QStringLiteral(R"({"id":"n1"})") << 0;
        QTest::addRow("notes: one unreadable record") << 1 << u"[" + goodNote() + u",{\"id\":[]}]" << 1;
        // The first plan has a wishId but no id. A missing field makes a record unreadable just as
        // one of the wrong kind does.
        QTest::addRow("wish plans: one unreadable record") << 2 << u"[{\"wishId\":\"g\"}," + kGoodPlan + u"]" << 1;
    }
    void listsKeepWhatTheyCouldNotRead()
    {
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(int, loaded);
        FakeClock clock(FakeClock::at(2025, 3, 10, 9, 0));
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("u1"))).failed());
        const QString fullKey = u"u:u1:" + listKinds().at(kind).key;
        const QString keptKey = u"kept_copy_v1:" + fullKey;
        // One cursor for the owner under test and one for somebody else, so the checks at the end
        // can tell a reset of this owner's cursor from a reset of them all.
        f.prefs.setInt(QStringLiteral("u:u1:last_sync_cursor_v1"), 42);
        f.prefs.setInt(QStringLiteral("u:u2:last_sync_cursor_v1"), 7);
        f.putText(fullKey, stored);

        LogCapture log("plindo.storage.recovery");
        const auto count = waitOutcome(listKinds().at(kind).loadThenSave(f.service));
        QVERIFY(!count.failed());
        QCOMPARE(*count.value, loaded);
        // The save replaced the stored text; what it could not carry is kept whole, with the time.
        QVERIFY(f.prefs.text(fullKey) != stored);
        QCOMPARE(f.service.keptCopyText(fullKey), stored);
        const QJsonObject kept = f.storedJson(keptKey).object();
        QCOMPARE(kept.value(u"key").toString(), fullKey);
        QCOMPARE(kept.value(u"keptAt").toString(), clock.now().toIsoString());
        // One line for the whole list, however many records were unreadable. It starts with the
        // damaged key and, as checked next, ends with the key of the copy, so a reader of the log
        // can find the text again.
        QCOMPARE(log.linesStartingWith(u"无法完整读取 " + fullKey).size(), 1);
        QVERIFY2(log.lines().first().endsWith(keptKey), qPrintable(log.lines().first()));
        // The owner's next pass pulls from the start; other owners' cursors stay.
        QVERIFY(!f.prefs.contains(QStringLiteral("u:u1:last_sync_cursor_v1")));
        QCOMPARE(f.prefs.integer(QStringLiteral("u:u2:last_sync_cursor_v1")), 7);
    }

    // One damaged element of a stored list (its title's bytes replaced by ones no UTF-8 reader takes) costs
    // that element alone: the others load, the one added offline last among them; the original is kept and
    // the user told once, by the list's name. A later damage keeps a copy of its own beside the first.
    void aDamagedElementCostsThatElementAlone_data()
    {
        QTest::addColumn<int>("kind");
        // The first argument of addRow is a printf format, so the key is passed as an argument to
        // "%s" rather than as the format itself.
        for (int kind = 0; kind < titledKinds().size(); ++kind)
            QTest::addRow("%s", qPrintable(titledKinds().at(kind).key)) << kind;
    }
    void aDamagedElementCostsThatElementAlone()
    {
        QFETCH(int, kind);
        const TitledKind& list = titledKinds().at(kind);
        FakeClock clock(FakeClock::at(2025, 3, 10, 9, 0));
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("u1"))).failed());
        const QString key = u"u:u1:" + list.key;
        f.putText(key, u"[" + list.element(QStringLiteral("a"), QStringLiteral("一")) + u"," +
                           list.element(QStringLiteral("b"), QStringLiteral("二")) + u"," +
                           list.element(QStringLiteral("offline"), QStringLiteral("三")) + u"]");
        // Works on raw bytes straight in the store, because a QString cannot carry invalid UTF-8.
        // The three bytes of a title such as 二 become FF FE, while the quotes, braces and commas
        // around them stay, so the element's borders can still be found. Returns the whole damaged
        // text for later comparison with the kept copy.
        const auto damage = [&f, &key](const char* title) {
            QByteArray text = *f.sqlite->utf8Text(key);
            text.replace(QByteArray(title), QByteArray("\xFF\xFE"));
            f.sqlite->setUtf8Text(key, text);
            return text;
        };
        const QByteArray first = damage("二");
        QSignalSpy said(&f.service, &StorageService::listNotRead);
        LogCapture log("plindo.storage");

        auto loaded = waitOutcome(list.loadIds(f.service));
        QCOMPARE(*loaded.value, QStringList({QStringLiteral("a"), QStringLiteral("offline")}));
        // Taking the notice also empties it, so the same call after the second damage can only
        // return what was added since.
        QCOMPARE(f.service.takeListsNotReadNotice(), QStringList{list.name});
        QCOMPARE(said.count(), 1);
        // The other elements were recovered, so the load must not log a line that begins like this
        // with the list's name.
        QVERIFY(log.linesStartingWith(u"读取" + list.name).isEmpty());
        // The copy is held as text, so the expected bytes go through fromUtf8 as well: the invalid
        // ones turn into replacement characters on both sides, and the comparison is not byte for
        // byte.
        QCOMPARE(f.service.keptCopyText(key), QString::fromUtf8(first));
        // A backup made now holds what loaded.
        const auto exported = waitOutcome(f.service.exportJson());
        // One damaged element does not block a backup, whereas a list that cannot be decoded at
        // all does; see exportStillRefusesAnUndecodableList.
        QVERIFY(!exported.failed());
        QVERIFY(exported.value->contains(u"\"offline\""));

        // Met again before any save (the next start): nothing new to keep or tell.
        QCOMPARE(*waitOutcome(list.loadIds(f.service)).value, *loaded.value);
        QCOMPARE(said.count(), 1);

        // A second damage, in another element, after the first was kept.
        const QByteArray second = damage("三");
        QCOMPARE(*waitOutcome(list.loadIds(f.service)).value, QStringList{QStringLiteral("a")});
        QCOMPARE(said.count(), 2);
        QCOMPARE(f.service.takeListsNotReadNotice(), QStringList{list.name});
        // The first copy stays under the plain kept key and is not overwritten; the differing
        // second text goes under the same key with "#2" added. keptCopyText then answers with the
        // newer of the two.
        QCOMPARE(f.storedJson(u"kept_copy_v1:" + key).object().value(u"text").toString(), QString::fromUtf8(first));
        QCOMPARE(f.storedJson(u"kept_copy_v1:" + key + u"#2").object().value(u"text").toString(),
                 QString::fromUtf8(second));
        QCOMPARE(f.service.keptCopyText(key), QString::fromUtf8(second));

        // Clearing the owner's data takes every copy.
        QVERIFY(!waitOutcome(f.service.clearUserData(QStringLiteral("u1"))).failed());
        QVERIFY(!f.prefs.contains(u"kept_copy_v1:" + key));
        QVERIFY(!f.prefs.contains(u"kept_copy_v1:" + key + u"#2"));
    }

    // The signed-out list and a user's list share the name items_v1 but have different full keys,
    // so each gets a copy of its own, and clearing one leaves the other.
    void oneKeptCopyPerKeyAndOwner()
    {
        FakeClock clock(FakeClock::at(2025, 3, 10, 9, 0));
        StorageFixture f;
        f.putText(QStringLiteral("items_v1"), QStringLiteral("[{"));
        f.putText(QStringLiteral("u:u1:items_v1"), QStringLiteral("[{\"id\":1}]"));
        // No owner is set yet, so this load reads the bare key. After setOwner the same call reads
        // the list under "u:u1:".
        QVERIFY(!waitOutcome(f.service.loadItems()).failed());
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("u1"))).failed());
        QVERIFY(!waitOutcome(f.service.loadItems()).failed());
        QCOMPARE(f.service.keptCopyText(QStringLiteral("items_v1")), QStringLiteral("[{"));
        QCOMPARE(f.service.keptCopyText(QStringLiteral("u:u1:items_v1")), QStringLiteral("[{\"id\":1}]"));

        // Loading the same damaged text again (a later start that saved nothing) keeps the first copy.
        const QString firstCopy = *f.prefs.text(QStringLiteral("kept_copy_v1:u:u1:items_v1"));
        // The copy records the time it was made. With the clock a day on, a copy written again
        // would differ from the first even though the damaged text is the same, so the comparison
        // below would notice it.
        clock.advanceDays(1);
        LogCapture log("plindo.storage.recovery");
        QVERIFY(!waitOutcome(f.service.loadItems()).failed());
        QCOMPARE(f.prefs.text(QStringLiteral("kept_copy_v1:u:u1:items_v1")), firstCopy);
        QVERIFY(log.lines().isEmpty());

        // Clearing one user's data takes their kept copies with it, and nobody else's.
        QVERIFY(!waitOutcome(f.service.clearUserData(QStringLiteral("u1"))).failed());
        // The bare key's copy belongs to no user, so clearing u1 must leave it.
        QVERIFY(!f.prefs.contains(QStringLiteral("kept_copy_v1:u:u1:items_v1")));
        QCOMPARE(f.service.keptCopyText(QStringLiteral("items_v1")), QStringLiteral("[{"));
    }

    void aFailedKeepIsLoggedAndTheLoadStillGivesItsDefault()
    {
        StorageFixture f;
        f.putText(QStringLiteral("items_v1"), QStringLiteral("[{"));
        // Only writing the copy fails; the list itself can still be read from the store, though
        // not decoded. The failure has to end in the log and must not turn the load into an error.
        f.failing.failingKeys.insert(QStringLiteral("kept_copy_v1:items_v1"));
        LogCapture log("plindo.storage.recovery");
        const auto items = waitOutcome(f.service.loadItems());
        QVERIFY(!items.failed());
        QVERIFY(items.value->isEmpty());
        QCOMPARE(log.linesStartingWith(QStringLiteral("另存无法读取的 items_v1 失败：")).size(), 1);
    }

    // A list the store could not give back loads as empty but is not one: no save replaces it unseen.
    void aListTheStoreCouldNotGiveIsNeverSavedOverUnseen()
    {
        FakeClock clock(FakeClock::at(2025, 3, 10, 9, 0));
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("u1"))).failed());
        const QString key = QStringLiteral("u:u1:items_v1");
        // The size matters: 600 records make the text at least kLongTextBytes long, which the
        // check below confirms, so the list has to be fetched from the file and that fetch can be
        // made to fail.
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(600))).failed());
        const QString stored = *f.sqlite->text(key);
        QVERIFY(stored.toUtf8().size() >= SqlitePrefsStore::kLongTextBytes); // held in the file only
        f.prefs.setInt(QStringLiteral("u:u1:last_sync_cursor_v1"), 42);

        // Makes reads of this key fail for the service, while f.sqlite still returns the stored
        // text, so the test can show that nothing was overwritten.
        f.failing.failingReads.insert(key);
        LogCapture log("plindo.storage.recovery");
        const auto loaded = waitOutcome(f.service.loadItems());
        QVERIFY(!loaded.failed());
        QVERIFY(loaded.value->isEmpty());
        QCOMPARE(log.linesStartingWith(u"读取 " + key).size(), 1);
        // While it still cannot be read, a save fails and the stored list stays as it was.
        QVERIFY(waitOutcome(f.service.saveItems(makeItems(1, QStringLiteral("new-")))).failed());
        QCOMPARE(f.sqlite->text(key), stored);
        QCOMPARE(f.service.keptCopyText(key), std::nullopt);

        // Once it reads again, the save keeps it first, and the owner's next pass pulls from the start.
        f.failing.failingReads.clear();
        // The order inside this save is what counts: the old list of 600 is read and copied first,
        // and only then replaced by the single new record. The cursor is dropped so that the next
        // sync can bring back the records the user did not see.
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(1, QStringLiteral("new-")))).failed());
        QCOMPARE(idsOf(*waitOutcome(f.service.loadItems()).value), QStringList{QStringLiteral("new-0")});
        QCOMPARE(f.service.keptCopyText(key), stored);
        QVERIFY(!f.prefs.contains(QStringLiteral("u:u1:last_sync_cursor_v1")));

        // A load that reads the list after a failed one leaves nothing to keep at the next save.
        f.failing.failingReads.insert(key);
        QVERIFY(waitOutcome(f.service.loadItems()).value->isEmpty());
        f.failing.failingReads.clear();
        // This good reading withdraws the mark the failed one left. Were it still set, the next
        // save would keep this one-record list too, and the check at the end would no longer find
        // the text of 600 records.
        QCOMPARE(waitOutcome(f.service.loadItems()).value->size(), 1);
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(2, QStringLiteral("next-")))).failed());
        QCOMPARE(f.service.keptCopyText(key), stored);
    }

    // An imported backup replaces an unread list by the user's choice: its next save keeps no copy of it.
    void anImportSettlesAListThatCouldNotBeRead()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(2))).failed());
        const auto backup = waitOutcome(f.service.exportJson());
        QVERIFY(!backup.failed());
        f.failing.failingReads.insert(QStringLiteral("items_v1"));
        QVERIFY(waitOutcome(f.service.loadItems()).value->isEmpty());
        // The import succeeds although the old list still cannot be read, so it must not depend on
        // that reading. It also clears the mark from the failed load; otherwise the save of 3
        // records below would keep a copy first.
        QCOMPARE(waitOutcome(f.service.importJson(*backup.value)).value, true);
        f.failing.failingReads.clear();
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(3))).failed());
        QCOMPARE(f.service.keptCopyText(QStringLiteral("items_v1")), std::nullopt);
    }

    // The user hears of a list that loads as empty because it could not be read, once per load that found it
    // so, by the list's name; lists that read say nothing.
    void anUnreadableListIsReported()
    {
        StorageFixture f;
        QSignalSpy said(&f.service, &StorageService::listNotRead);
        // Nothing is stored yet. A missing list is an ordinary empty one and must not be reported
        // as unreadable.
        QVERIFY(!waitOutcome(f.service.loadItems()).failed());
        QVERIFY(f.service.takeListsNotReadNotice().isEmpty());
        f.putText(QStringLiteral("routines_v1"), QStringLiteral("[{"));
        QVERIFY(!waitOutcome(f.service.loadRoutines()).failed());
        QCOMPARE(f.service.takeListsNotReadNotice(), QStringList{QStringLiteral("例行")});
        QCOMPARE(said.count(), 1);

        // Valid JSON of the wrong shape counts as unreadable too. The three cases in this test are
        // broken JSON, an object instead of an array, and a store that fails to read.
        f.putText(QStringLiteral("items_v1"), QStringLiteral("{\"not\":\"a list\"}"));
        QVERIFY(waitOutcome(f.service.loadItems()).value->isEmpty());
        QCOMPARE(said.count(), 2);
        QCOMPARE(f.service.takeListsNotReadNotice(), QStringList{QStringLiteral("事项")});
        QVERIFY(f.service.takeListsNotReadNotice().isEmpty());
        QCOMPARE(f.service.keptCopyText(QStringLiteral("items_v1")), QStringLiteral("{\"not\":\"a list\"}"));

        // The key was already reported for its content; a failing store on a later load is told
        // again, which brings the signal count to 3.
        f.failing.failingReads.insert(QStringLiteral("items_v1"));
        QVERIFY(waitOutcome(f.service.loadItems()).value->isEmpty());
        QCOMPARE(f.service.takeListsNotReadNotice(), QStringList{QStringLiteral("事项")});
        QCOMPARE(said.count(), 3);
    }

    void exportStillRefusesAnUndecodableList()
    {
        StorageFixture f;
        f.putText(QStringLiteral("items_v1"), QStringLiteral("[{"));
        QVERIFY(!waitOutcome(f.service.loadItems()).failed());
        // Neither the empty default the load gave nor the copy that now exists makes the list
        // exportable: a backup written here would pass off a lost list as an empty one.
        QVERIFY(f.service.keptCopyText(QStringLiteral("items_v1")));
        QVERIFY(waitOutcome(f.service.exportJson()).failed());
    }

    void blobsKeepWhatTheirFallbackReplaces_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::addRow("focus settings: not JSON") << 0 << QStringLiteral(R"({"focusMinutes": 5)") << true;
        // The JSON parses, but a text stands where a yes-or-no value belongs. Falling back for one
        // field already loses what was stored, so the whole original is kept.
        QTest::addRow("focus settings: wrong kind") << 0 << QStringLiteral(R"({"autoStartBreak": "yes"})") << true;
        QTest::addRow("focus settings: an array") << 0 << QStringLiteral("[50]") << true;
        QTest::addRow("focus settings: readable") << 0 << QStringLiteral(R"({"focusMinutes": 50})") << false;
        QTest::addRow("focus run: wrong kind") << 1 << QStringLiteral(R"({"running": "true"})") << true;
        QTest::addRow("check-in cache: not JSON") << 2 << QStringLiteral(R"({"ownerId":"u1","goals":[)") << true;
        // The first goal can be read and the second has no id. The next save would write one goal
        // where two were stored.
        QTest::addRow("check-in cache: an unreadable goal")
            << 2 << QStringLiteral(R"({"ownerId":"u1","goals":[{"id":"g1"},{"members":{}}]})") << true;
        QTest::addRow("check-in cache: readable")
            << 2 << QStringLiteral(R"({"ownerId":"u1","day":"2025-03-10","goals":[{"id":"g1"}]})") << false;
        QTest::addRow("check-in queue: a field of the wrong kind")
            << 3
            << QStringLiteral(R"({"ownerId":"u1","entries":[{"goalId":"g1","day":"2025-03-07",)"
                              R"("at":"2025-03-07T08:00:00","note":5}]})")
            << true;
        // Only the first entry's day is not a date. The second is fine, yet the original text is
        // kept whole, not just the entry that failed.
        QTest::addRow("check-in queue: an entry that cannot be read")
            << 3
            << QStringLiteral(
                   R"({"ownerId":"u1","entries":[{"goalId":"g1","day":"7 March","at":"2025-03-07T08:00:00"},)"
                   R"({"goalId":"g2","day":"2025-03-07","at":"2025-03-07T08:00:00"}]})")
            << true;
    }
    void blobsKeepWhatTheirFallbackReplaces()
    {
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        StorageFixture f;
        const QString key = blobKinds().at(kind).key;
        f.putText(key, stored);
        f.prefs.setInt(QStringLiteral("u:u1:last_sync_cursor_v1"), 42);
        LogCapture log("plindo.storage.recovery");
        blobKinds().at(kind).loadThenSave(f.service);
        // A readable blob may still be written back in another form, with defaults filled in for
        // example, so its text is not compared; what matters is that no copy is made and nothing
        // is logged.
        if (!kept) {
            QCOMPARE(f.service.keptCopyText(key), std::nullopt);
            QVERIFY(log.lines().isEmpty());
            return;
        }
        // Shows that the save really replaced the damaged text, without which the kept copy would
        // prove little.
        QVERIFY(f.prefs.text(key) != stored);
        QCOMPARE(f.service.keptCopyText(key), stored);
        QCOMPARE(log.linesStartingWith(u"无法完整读取 " + key).size(), 1);
        // Blobs are not synced records: the cursor is left alone.
        QCOMPARE(f.prefs.integer(QStringLiteral("u:u1:last_sync_cursor_v1")), 42);
    }

    void anUnreadableCheckinBlobIsKeptWhenTheOwnerSwitches()
    {
        StorageFixture f;
        // The text names u2 but breaks off inside the entries, so it does not parse and that owner
        // cannot be read from it. The cache below is complete and names "local".
        f.putText(QStringLiteral("checkin_pending_v1"), QStringLiteral(R"({"ownerId":"u2","entries":[)"));
        f.putText(QStringLiteral("checkin_cache_v1"), QStringLiteral(R"({"ownerId":"local","goals":[]})"));
        f.service.switchCheckinOwner(QStringLiteral("u1"));
        // Both name nobody and leave the live keys; only the one that could not be read is kept.
        QVERIFY(!f.prefs.contains(QStringLiteral("checkin_pending_v1")));
        QVERIFY(!f.prefs.contains(QStringLiteral("checkin_cache_v1")));
        QCOMPARE(f.service.keptCopyText(QStringLiteral("checkin_pending_v1")),
                 QStringLiteral(R"({"ownerId":"u2","entries":[)"));
        // Leaving the live key is no reason for a copy by itself; this blob was read in full, so
        // none is made.
        QCOMPARE(f.service.keptCopyText(QStringLiteral("checkin_cache_v1")), std::nullopt);
    }
};

// The class uses Q_OBJECT inside a source file, so the generated moc file has to be included here,
// after the class is complete.
PLINDO_TEST(TstKeptCopies)
#include "tst_kept_copies.moc"
