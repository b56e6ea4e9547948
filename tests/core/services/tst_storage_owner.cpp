/*
 * Checks how stored data follows the account: bare keys are handed over to the first account that
 * signs in, data is cleared for one owner at a time, and check-in blobs are swapped when the owner
 * changes. Tests write raw entries through the fixture's sqlite store, drive the service, then
 * read the result back through prefs and secure. Ownership shows as a prefix on a key, as a suffix
 * on a key, or as an ownerId inside a check-in blob. The hand-over runs before setOwner, and
 * storage_ns_migrated_v1 records that it is done.
 */
#include "fakes/log_capture.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
// The two-argument arg() fills %1 and %2 in one pass, so an owner holding a percent sign is not
// substituted again. Nothing is escaped: quotes or backslashes in the arguments would break the
// JSON.
QString blob(const QString& owner, const QString& tag = QStringLiteral("x"))
{
    return QStringLiteral(R"({"ownerId":"%1","day":"","goals":[],"tag":"%2"})").arg(owner, tag);
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first supplies the rows for
// its namesake. Tests that touch storage build their own fixture and rely on it starting empty.
class TstStorageOwner : public QObject {
    Q_OBJECT
private slots:
    void firstSignInTakesTheBareData()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(2, QStringLiteral("bare-")))).failed());
        f.sqlite->setInt(QStringLiteral("life_expectancy_years_v1"), 90);
        f.sqlite->setTextList(QStringLiteral("routine_checkins_v1"), {"2025-03-01|r1"});
        // The user's own data wins over the bare copy.
        f.sqlite->setText(QStringLiteral("u:alice:routines_v1"), QStringLiteral("[]"));
        // Both copies of routines_v1 exist here. Afterwards alice still has [] and the bare list
        // is gone too: a bare value that loses is removed, not left behind.
        f.sqlite->setText(QStringLiteral("routines_v1"), QStringLiteral("[{\"id\":\"bare-routine\"}]"));
        QVERIFY(!waitOutcome(f.secure.write(QStringLiteral("ai_api_key_v1"), QStringLiteral("sk-bare"))).failed());
        // Not a per-user key: stays where it is.
        f.sqlite->setInt(QStringLiteral("digest_minutes_v1"), 600);

        QVERIFY(!waitOutcome(f.service.adoptLegacyDataFor(QStringLiteral("alice"))).failed());
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("alice"))).failed());

        QCOMPARE(idsOf(*waitOutcome(f.service.loadItems()).value), QStringList({"bare-0", "bare-1"}));
        QCOMPARE(f.service.loadLifeExpectancyYears(), 90);
        QCOMPARE(f.service.loadRoutineCheckins(), QStringList({"2025-03-01|r1"}));
        QCOMPARE(f.prefs.text(QStringLiteral("u:alice:routines_v1")), QStringLiteral("[]"));
        // No bare per-user key may remain, whether it was copied or lost to alice's own value. A
        // leftover would be read again as data of the local owner.
        for (const QString& key : StorageService::userScopedKeys())
            QVERIFY2(!f.prefs.contains(key), qPrintable(key));
        QCOMPARE(f.prefs.integer(QStringLiteral("digest_minutes_v1")), 600);
        QCOMPARE(f.secure.valueOf(QStringLiteral("u:alice:ai_api_key_v1")), QStringLiteral("sk-bare"));
        QVERIFY(!f.secure.contains(QStringLiteral("ai_api_key_v1")));
        QCOMPARE(f.prefs.boolean(QStringLiteral("storage_ns_migrated_v1")), true);
    }

    // A long list lives in the file once its load has read it: the hand-over copies it from there whole, and
    // one it cannot read stays under the bare key (nothing removed, no partial copy).
    void aLongListIsHandedOverFromTheFile()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(600, QStringLiteral("bare-")))).failed());
        const QStringList ids = idsOf(*waitOutcome(f.service.loadItems()).value);
        QCOMPARE(ids.size(), 600);
        // With reads of the bare key failing, the hand-over has to report failure before it
        // removes or writes this list. The same call then succeeds once reads work, so a failed
        // attempt does not block a retry.
        f.failing.failingReads.insert(QStringLiteral("items_v1"));
        QVERIFY(waitOutcome(f.service.adoptLegacyDataFor(QStringLiteral("alice"))).failed());
        QVERIFY(f.prefs.contains(QStringLiteral("items_v1")));
        QVERIFY(!f.prefs.contains(QStringLiteral("u:alice:items_v1")));

        f.failing.failingReads.clear();
        QVERIFY(!waitOutcome(f.service.adoptLegacyDataFor(QStringLiteral("alice"))).failed());
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("alice"))).failed());
        QCOMPARE(idsOf(*waitOutcome(f.service.loadItems()).value), ids);
        QVERIFY(!f.prefs.contains(QStringLiteral("items_v1")));
    }

    // The first call finds nothing to copy and still uses up the hand-over. The call for bob then
    // takes the other path: the bare items and the bare key are deleted without being copied under
    // his prefix, so a second account cannot inherit them.
    void handOverHappensOncePerMachine()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.adoptLegacyDataFor(QStringLiteral("alice"))).failed());
        // Bare data made after the hand-over (samples while signed out) belongs to nobody.
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(1, QStringLiteral("sample-")))).failed());
        QVERIFY(!waitOutcome(f.secure.write(QStringLiteral("ai_api_key_v1"), QStringLiteral("sk"))).failed());
        QVERIFY(!waitOutcome(f.service.adoptLegacyDataFor(QStringLiteral("bob"))).failed());
        QVERIFY(!f.prefs.contains(QStringLiteral("items_v1")));
        QVERIFY(!f.prefs.contains(QStringLiteral("u:bob:items_v1")));
        QVERIFY(!f.secure.contains(QStringLiteral("ai_api_key_v1")));
        QVERIFY(!f.secure.contains(QStringLiteral("u:bob:ai_api_key_v1")));
    }

    // For local the bare keys are already the right place, so the call succeeds and moves nothing.
    // It must not write the mark either, or the first real sign-in would find the hand-over used
    // up.
    void localOwnerAdoptsNothing()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(1))).failed());
        QVERIFY(!waitOutcome(f.service.adoptLegacyDataFor(QStringLiteral("local"))).failed());
        QVERIFY(f.prefs.contains(QStringLiteral("items_v1")));
        QVERIFY(!f.prefs.contains(QStringLiteral("storage_ns_migrated_v1")));
    }

    // Only the write of sample_ids_v1 fails, so the attempt ends half done: the items are already
    // under alice's prefix, but the mark is missing. The mark may be written only after the copies
    // have succeeded, because its absence is what lets the next call try again.
    void aFailedHandOverIsRetried()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(1))).failed());
        f.sqlite->setTextList(QStringLiteral("sample_ids_v1"), {"i0"});
        f.failing.failingKeys.insert(QStringLiteral("u:alice:sample_ids_v1"));
        QVERIFY(waitOutcome(f.service.adoptLegacyDataFor(QStringLiteral("alice"))).failed());
        QVERIFY(!f.prefs.contains(QStringLiteral("storage_ns_migrated_v1")));
        QVERIFY(f.prefs.contains(QStringLiteral("u:alice:items_v1")));
        f.failing.failingKeys.clear();
        QVERIFY(!waitOutcome(f.service.adoptLegacyDataFor(QStringLiteral("alice"))).failed());
        QCOMPARE(f.prefs.textList(QStringLiteral("u:alice:sample_ids_v1")), QStringList({"i0"}));
        QCOMPARE(f.prefs.boolean(QStringLiteral("storage_ns_migrated_v1")), true);
    }

    // Without the mark, bare data may still be waiting for its first account, so the purge
    // succeeds and leaves it alone. Once the mark is set, the same items belong to nobody and are
    // removed.
    void startWhileSignedOutPurgesOnlyAfterTheHandOver()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(1))).failed());
        QVERIFY(!waitOutcome(f.service.purgeOrphanLocalData()).failed());
        QVERIFY(f.prefs.contains(QStringLiteral("items_v1")));
        f.sqlite->setBool(QStringLiteral("storage_ns_migrated_v1"), true);
        // A secret that cannot be removed does not fail the purge: the prefs are still cleared,
        // and the failure is logged once.
        f.secure.failRemoves = true;
        LogCapture log("plindo.storage");
        QVERIFY(!waitOutcome(f.service.purgeOrphanLocalData()).failed());
        QVERIFY(!f.prefs.contains(QStringLiteral("items_v1")));
        QCOMPARE(log.linesStartingWith(QStringLiteral("清理平铺键上的旧密钥失败，已忽略：")).size(), 1);
    }

    // The five values cover text, bool, integer, real and list, so a copy that went through a
    // single type would change at least one of them, for example true into 1.
    void copyKeepsTheKind()
    {
        StorageFixture f;
        const QList<PrefValue> values{PrefValue(QStringLiteral("t")), PrefValue(true), PrefValue(qint64(7)),
                                      PrefValue(1.5), PrefValue(QStringList{"a", "b"})};
        for (int i = 0; i < values.size(); ++i) {
            const QString from = QStringLiteral("from%1").arg(i);
            f.sqlite->setValue(from, values[i]);
            StorageService::_copyPref(f.prefs, from, QStringLiteral("to%1").arg(i));
            QCOMPARE(f.prefs.value(QStringLiteral("to%1").arg(i)), values[i]);
        }
        // A missing source leaves the target missing; writing an empty value instead would make
        // the key look set.
        StorageService::_copyPref(f.prefs, QStringLiteral("missing"), QStringLiteral("to-missing"));
        QVERIFY(!f.prefs.contains(QStringLiteral("to-missing")));
    }

    void clearingOneOwner()
    {
        StorageFixture f;
        StorageService& s = f.service;
        QVERIFY(!waitOutcome(s.setOwner(QStringLiteral("alice"))).failed());
        // Not awaited, so the save may still be encoding when the clear starts. The clear has to
        // let it finish first, or the save would write the items back after they were removed.
        auto pendingSave = s.saveItems(makeItems(300));
        s.saveLifeExpectancyYears(80);
        s.saveDayStart(60, QStringLiteral("alice"), 60);
        s.saveSharedCache(QStringLiteral("alice"), QStringLiteral("cache"));
        s.saveSharedPending(QStringLiteral("alice"), QStringLiteral("queue"));
        s.saveCheckinFeedSeenAt(QStringLiteral("t"), QStringLiteral("alice"));
        f.sqlite->setText(QStringLiteral("focus_run_v1:alice"), QStringLiteral("{}"));
        // The check-in keys without a suffix name their owner only inside the text. The cache
        // carries alice and goes; the pending queue carries bob and stays.
        f.sqlite->setText(QStringLiteral("checkin_cache_v1"), blob(QStringLiteral("alice")));
        f.sqlite->setText(QStringLiteral("checkin_pending_v1"), blob(QStringLiteral("bob")));
        f.sqlite->setText(QStringLiteral("checkin_cache_v1:alice"), blob(QStringLiteral("alice")));
        QVERIFY(!waitOutcome(f.secure.write(QStringLiteral("u:alice:ai_api_key_v1"), QStringLiteral("sk"))).failed());
        // Survivors: global settings, marks, other owners' data.
        s.saveDigestMinutes(600);
        s.saveDataOwner(QStringLiteral("alice"));
        f.sqlite->setText(QStringLiteral("u:bob:items_v1"), QStringLiteral("[]"));
        f.sqlite->setText(QStringLiteral("focus_run_v1"), QStringLiteral("{}"));

        // A blank owner stands for the current one, alice here. Reading it as local would have
        // removed the bare focus_run_v1 and kept her data.
        QVERIFY(!waitOutcome(s.clearUserData(QStringLiteral("  "))).failed());
        QVERIFY(pendingSave.isReady());

        QStringList left = f.prefs.keys();
        left.sort();
        QCOMPARE(left, QStringList({"checkin_pending_v1", "data_owner_v1", "digest_minutes_v1", "focus_run_v1",
                                    "u:bob:items_v1"}));
        QVERIFY(!f.secure.contains(QStringLiteral("u:alice:ai_api_key_v1")));
    }

    // Entries of the owner the file could not read went aside at an open that told nobody (another account's
    // start): clearing the owner takes them and their marks, so that the owner's next load has nothing to tell
    // of data the user cleared. Another owner's stay for that owner.
    void clearingOneOwnerTakesItsEntriesSetAsideAndTheirMarks()
    {
        StorageFixture f;
        const QStringList alices{QStringLiteral("u:alice:items_v1"), QStringLiteral("checkin_pending_v1:alice"),
                                 QStringLiteral("shared_cache_v1:alice"),
                                 QStringLiteral("day_start_minute_v1:alice:effective")};
        const QString bobs = QStringLiteral("u:bob:items_v1");
        for (const QString& key : alices + QStringList{bobs})
            f.sqlite->setText(key, QStringLiteral("[]"));
        const QString path = f.dir.filePath(QStringLiteral("prefs.sqlite"));
        {
            // The rows are altered by plain SQL under a separate connection name, because adding a
            // connection under a name in use replaces the old one.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_owner_alter"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(
                q.exec(QStringLiteral("UPDATE prefs SET kind = 'rgws' WHERE key LIKE '%alice%' OR key LIKE '%bob%'")));
            QCOMPARE(q.numRowsAffected(), 5);
            db.close();
        }
        // Qt wants no QSqlDatabase or QSqlQuery object left when a connection is removed, hence
        // the inner block that ends their lives first.
        QSqlDatabase::removeDatabase(QStringLiteral("tst_owner_alter"));
        const auto markOf = [](const QString& key) { return StorageKeys::entrySetAsideMarkPrefix + key; };

        // Opening the file again is what sets the unreadable entries aside and writes their marks.
        // The service below works on this second store, which is declared first and so outlives
        // it.
        auto store = SqlitePrefsStore::open(path);
        StorageService service(*store, f.secure);
        for (const QString& key : alices + QStringList{bobs}) {
            QVERIFY2(store->contains(markOf(key)), qPrintable(key));
            QCOMPARE(store->entriesSetAside(key).size(), 1);
        }
        QVERIFY(!waitOutcome(service.clearUserData(QStringLiteral("alice"))).failed());
        for (const QString& key : alices) {
            QVERIFY2(!store->contains(markOf(key)), qPrintable(key));
            QVERIFY2(store->entriesSetAside(key).isEmpty(), qPrintable(key));
        }
        QVERIFY(store->contains(markOf(bobs)));
        QCOMPARE(store->entriesSetAside(bobs).size(), 1);

        QVERIFY(!waitOutcome(service.setOwner(QStringLiteral("alice"))).failed());
        QVERIFY(service.noteEntriesSetAside().isEmpty());
        QVERIFY(service.takeListsNotReadNotice().isEmpty());
    }

    // Text that does not parse has no readable owner and counts as local, so clearing local takes
    // it. The queue of bob does parse and stays, and the bare focus_run_v1 is the local owner's
    // key.
    void clearingLocalRemovesAnUnreadableBlob()
    {
        StorageFixture f;
        f.sqlite->setText(QStringLiteral("checkin_cache_v1"), QStringLiteral("{broken"));
        f.sqlite->setText(QStringLiteral("checkin_pending_v1"), blob(QStringLiteral("bob")));
        f.sqlite->setText(QStringLiteral("focus_run_v1"), QStringLiteral("{}"));
        f.secure.failRemoves = true;
        LogCapture log("plindo.storage");
        QVERIFY(!waitOutcome(f.service.clearUserData(QStringLiteral("local"))).failed());
        QVERIFY(!f.prefs.contains(QStringLiteral("checkin_cache_v1")));
        QVERIFY(f.prefs.contains(QStringLiteral("checkin_pending_v1")));
        QVERIFY(!f.prefs.contains(QStringLiteral("focus_run_v1")));
        QCOMPARE(log.linesStartingWith(QStringLiteral("清除 AI 密钥失败，已忽略：")).size(), 1);
    }

    // Text without a usable ownerId falls back to local: no JSON, no object, or an owner that is
    // missing, blank or not a string, such as 5. Surrounding spaces are cut, so " u1 " gives u1.
    void blobOwner_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("owner");
        QTest::addRow("empty") << ""
                               << "local";
        QTest::addRow("not json") << "{"
                                  << "local";
        QTest::addRow("array") << "[]"
                               << "local";
        QTest::addRow("no owner") << "{}"
                                  << "local";
        QTest::addRow("blank owner") << R"({"ownerId":"  "})"
                                     << "local";
        QTest::addRow("number owner") << R"({"ownerId":5})"
                                      << "local";
        QTest::addRow("trimmed") << R"({"ownerId":" u1 "})"
                                 << "u1";
    }
    void blobOwner()
    {
        QFETCH(QString, text);
        QFETCH(QString, owner);
        QCOMPARE(StorageService::_blobOwner(text), owner);
    }

    // Each row gives the stored texts before and after a switch to B. An empty column stands for
    // an absent key: put() skips it, and value_or() maps it back.
    void switchingTheCheckinOwner_data()
    {
        QTest::addColumn<QString>("liveBefore");
        QTest::addColumn<QString>("parkedBefore"); // under the target's suffix
        QTest::addColumn<QString>("liveAfter");
        QTest::addColumn<QString>("parkedAfter");
        QTest::addColumn<QString>("parkedOfOld"); // "checkin_cache_v1:A" after
        // The live blob of A moves to checkin_cache_v1:A, then B's parked blob moves into the live
        // key and its suffixed key is gone. A must be parked first, since restoring B overwrites
        // the live key.
        QTest::addRow("A parked, B restored") << blob("A") << blob("B") << blob("B") << "" << blob("A");
        // A local blob is dropped, not kept under a suffix. With nothing parked for B the live key
        // ends up absent, so B does not start from signed-out data.
        QTest::addRow("local dropped, not parked") << blob("local") << ""
                                                   << ""
                                                   << ""
                                                   << "";
        // The tags show which copy was kept. The live blob already belongs to B, so nothing moves;
        // restoring the parked one would overwrite the live text.
        QTest::addRow("already B, parked copy stays")
            << blob("B", "live") << blob("B", "parked") << blob("B", "live") << blob("B", "parked") << "";
        QTest::addRow("nothing live, parked restored") << "" << blob("B") << blob("B") << ""
                                                       << "";
    }
    void switchingTheCheckinOwner()
    {
        QFETCH(QString, liveBefore);
        QFETCH(QString, parkedBefore);
        QFETCH(QString, liveAfter);
        QFETCH(QString, parkedAfter);
        QFETCH(QString, parkedOfOld);
        StorageFixture f;
        const auto put = [&](const QString& key, const QString& text) {
            if (!text.isEmpty())
                f.sqlite->setText(key, text);
        };
        put(QStringLiteral("checkin_cache_v1"), liveBefore);
        put(QStringLiteral("checkin_cache_v1:B"), parkedBefore);
        f.service.switchCheckinOwner(QStringLiteral("B"));
        QCOMPARE(f.prefs.text(QStringLiteral("checkin_cache_v1")).value_or(QString()), liveAfter);
        QCOMPARE(f.prefs.text(QStringLiteral("checkin_cache_v1:B")).value_or(QString()), parkedAfter);
        QCOMPARE(f.prefs.text(QStringLiteral("checkin_cache_v1:A")).value_or(QString()), parkedOfOld);
        QVERIFY(!f.prefs.contains(QStringLiteral("checkin_cache_v1:local")));
    }

    // checkin_pending_v1 is swapped in the same call as the cache. If only the cache moved, B
    // would be left with the queue of A.
    void switchingMovesTheQueueToo()
    {
        StorageFixture f;
        f.sqlite->setText(QStringLiteral("checkin_pending_v1"), blob(QStringLiteral("A")));
        f.sqlite->setText(QStringLiteral("checkin_pending_v1:B"), blob(QStringLiteral("B")));
        f.service.switchCheckinOwner(QStringLiteral("B"));
        QCOMPARE(f.prefs.text(QStringLiteral("checkin_pending_v1")), blob(QStringLiteral("B")));
        QCOMPARE(f.prefs.text(QStringLiteral("checkin_pending_v1:A")), blob(QStringLiteral("A")));
    }
};

PLINDO_TEST(TstStorageOwner)
#include "tst_storage_owner.moc"
