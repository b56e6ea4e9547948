/*
 * Exercises the core of the storage service: how the owner shapes a key, how queued saves and
 * owner switches are ordered, and what a load makes of bad stored data. Saves and loads give back
 * tasks that waitOutcome runs to their end, and the outcome tells success from failure. Large
 * lists are encoded or decoded on workers, so a save can still be under way when the next call
 * comes; the tests of order rest on that. Log lines are checked as well, since a load that drops
 * data still succeeds.
 */
#include "fakes/held_worker_pool.h"
#include "fakes/log_capture.h"
#include "services/storage/json_worker.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QJsonObject>

class TstStorageServiceCore : public QObject {
    Q_OBJECT
private slots:
    // Owners are trimmed, and a blank one becomes local. The match with local is exact, so Local
    // counts as an account and gets its own prefix.
    void perUserKeys_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("expectedOwner");
        QTest::addColumn<QString>("itemsKey");
        QTest::addRow("local is bare") << "local"
                                       << "local"
                                       << "items_v1";
        QTest::addRow("user") << "user-1"
                              << "user-1"
                              << "u:user-1:items_v1";
        QTest::addRow("trimmed") << "  user-2 "
                                 << "user-2"
                                 << "u:user-2:items_v1";
        QTest::addRow("blank is local") << "   "
                                        << "local"
                                        << "items_v1";
        QTest::addRow("case matters") << "Local"
                                      << "Local"
                                      << "u:Local:items_v1";
    }
    void perUserKeys()
    {
        QFETCH(QString, owner);
        QFETCH(QString, expectedOwner);
        QFETCH(QString, itemsKey);
        StorageFixture f;
        // Moves away from the starting owner first. A switch to the current owner returns at once,
        // so the local rows would otherwise pass without a real switch.
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("someone-else"))).failed());
        QVERIFY(!waitOutcome(f.service.setOwner(owner)).failed());
        QCOMPARE(f.service.owner(), expectedOwner);
        QCOMPARE(f.service._uk(QStringLiteral("items_v1")), itemsKey);
    }

    // This key takes the owner as a suffix, unlike the u: prefix that _uk adds; local gets the
    // bare key in both schemes.
    void focusRunKeyHasNoSuffixForLocal()
    {
        QCOMPARE(StorageService::_focusRunKeyFor(QStringLiteral("local")), QStringLiteral("focus_run_v1"));
        QCOMPARE(StorageService::_focusRunKeyFor(QStringLiteral("u1")), QStringLiteral("focus_run_v1:u1"));
    }

    // An owner switch changes which key is read and moves no items: local's two are still there
    // after alice has saved three of her own.
    void itemsOfEachOwnerStayApart()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(2, QStringLiteral("local-")))).failed());
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("alice"))).failed());
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(3, QStringLiteral("alice-")))).failed());
        QCOMPARE(idsOf(*waitOutcome(f.service.loadItems()).value), QStringList({"alice-0", "alice-1", "alice-2"}));
        QVERIFY(f.prefs.contains(QStringLiteral("u:alice:items_v1")));
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("local"))).failed());
        QCOMPARE(idsOf(*waitOutcome(f.service.loadItems()).value), QStringList({"local-0", "local-1"}));
    }

    // A large save still being encoded on a worker must not be overtaken by a small one queued after it.
    void savesOfOneKeyLandInCallOrder()
    {
        StorageFixture f;
        // Both saves are started before either is awaited, and the small one is awaited first. If
        // the 3-element write went ahead of the 5000-element one, the load at the end would return
        // 5000 items instead of s0 to s2.
        auto big = f.service.saveItems(makeItems(5000));
        auto small = f.service.saveItems(makeItems(3, QStringLiteral("s")));
        QVERIFY(!waitOutcome(std::move(small)).failed());
        QVERIFY(!waitOutcome(std::move(big)).failed());
        QVERIFY(!waitOutcome(f.service._flushPendingSaves()).failed());
        QCOMPARE(idsOf(*waitOutcome(f.service.loadItems()).value), QStringList({"s0", "s1", "s2"}));
    }

    void aFailedSaveDoesNotStopTheNext()
    {
        StorageFixture f;
        f.failing.failingKeys.insert(QStringLiteral("items_v1"));
        auto first = f.service.saveItems(makeItems(2, QStringLiteral("a")));
        // The failure is lifted before the first save is awaited, and its outcome still fails, so
        // this small save has tried its write inside the call itself.
        f.failing.failingKeys.clear();
        const auto firstOutcome = waitOutcome(std::move(first));
        QVERIFY(firstOutcome.failed());
        QVERIFY(firstOutcome.error.contains(QStringLiteral("disk full")));
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(1, QStringLiteral("b")))).failed());
        QVERIFY(!waitOutcome(f.service._flushPendingSaves()).failed());
        QCOMPARE(idsOf(*waitOutcome(f.service.loadItems()).value), QStringList({"b0"}));
    }

    void aFailedSaveInTheMiddleOfAChain()
    {
        StorageFixture f;
        // The 300-element save goes through a worker, so all three are queued before any write runs.
        f.failing.writesBeforeFailure = 1;
        // The allowance of one write goes to a, so b is the one refused. Setting -1 lifts the
        // limit again, and both c and the flush then succeed: a refused save reports to its own
        // caller and does not break the chain.
        auto a = f.service.saveItems(makeItems(300, QStringLiteral("a")));
        auto b = f.service.saveItems(makeItems(2, QStringLiteral("b")));
        QVERIFY(!waitOutcome(std::move(a)).failed());
        QVERIFY(waitOutcome(std::move(b)).failed());
        f.failing.writesBeforeFailure = -1;
        auto c = f.service.saveItems(makeItems(1, QStringLiteral("c")));
        QVERIFY(!waitOutcome(f.service._flushPendingSaves()).failed());
        QVERIFY(!waitOutcome(std::move(c)).failed());
        QCOMPARE(idsOf(*waitOutcome(f.service.loadItems()).value), QStringList({"c0"}));
    }

    void ownerSwitchWaitsForQueuedSaves()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("alice"))).failed());
        HeldWorkerPool workers; // the save's encoding cannot end before the switch has been asked for
        auto save = f.service.saveItems(makeItems(400, QStringLiteral("a")));
        auto switchTask = f.service.setOwner(QStringLiteral("bob"));
        // The owner may change only after the queued save has ended, so until release() the switch
        // is pending and alice stays current. Her 400 items must land under her key, with nothing
        // under bob's.
        QVERIFY(!switchTask.isReady());
        QCOMPARE(f.service.owner(), QStringLiteral("alice"));
        workers.release();
        QVERIFY(!waitOutcome(std::move(switchTask)).failed());
        QVERIFY(save.isReady());
        QCOMPARE(f.service.owner(), QStringLiteral("bob"));
        QCOMPARE(f.storedJson(QStringLiteral("u:alice:items_v1")).array().size(), 400);
        QVERIFY(!f.prefs.contains(QStringLiteral("u:bob:items_v1")));

        // Switching to the current owner answers at once, even with a save queued.
        auto again = f.service.saveItems(makeItems(400, QStringLiteral("b")));
        QVERIFY(f.service.setOwner(QStringLiteral(" bob ")).isReady());
        QVERIFY(!waitOutcome(std::move(again)).failed());
    }

    void recordsAreFixedAtCallTime()
    {
        StorageFixture f;
        QList<Item> items = makeItems(250);
        auto save = f.service.saveItems(items);
        // The list is emptied right after the call, while its encoding may still be running. The
        // save must hold its own copy of the 250 records, or it would store the one later item.
        items.clear();
        items.append(makeItem(QStringLiteral("later")));
        QVERIFY(!waitOutcome(std::move(save)).failed());
        QCOMPARE(waitOutcome(f.service.loadItems()).value->size(), 250);
    }

    // Encoding has two paths, and the stored text must not depend on which one ran. The list is
    // encoded a second time on this thread and compared with the stored text as a whole.
    void storedTextIsTheSameInlineOrOnAWorker()
    {
        StorageFixture f;
        QList<Item> items = makeItems(200);
        QVERIFY(!waitOutcome(f.service.saveItems(items)).failed());
        const QString onWorker = *f.prefs.text(QStringLiteral("items_v1"));
        QJsonArray inlineList;
        for (const Item& item : items)
            inlineList.append(item.toJson());
        QCOMPARE(onWorker, JsonWorker::encodeNow(inlineList));
    }

    // Each row gives the stored text, the ids that survive and the beginnings of the expected log
    // lines, in order. An empty optional means an absent key, which like empty text is no error.
    // {} parses but is no list and gives one line; [{ does not parse and gives two.
    void loadRules_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("lines");
        const QString good = QStringLiteral(R"({"id":"ok","title":"好","createdAt":"2025-03-01T09:00:00.000",)"
                                            R"("updatedAt":"2025-03-01T09:00:00.000"})");
        QTest::addRow("missing") << std::optional<QString>() << QStringList() << QStringList();
        QTest::addRow("empty text") << std::optional<QString>(QString()) << QStringList() << QStringList();
        QTest::addRow("object") << std::optional<QString>("{}") << QStringList()
                                << QStringList({"读取事项数据失败，返回空列表"});
        QTest::addRow("not json") << std::optional<QString>("[{") << QStringList()
                                  << QStringList({"读取 items_v1 失败：", "读取事项数据失败，返回空列表"});
        // A plain 5 is no object and is passed over without a line. An object that is refused,
        // such as one with the number 7 as its id, is logged. The good neighbour is kept in both
        // cases.
        QTest::addRow("number skipped silently")
            << std::optional<QString>("[5," + good + "]") << QStringList({"ok"}) << QStringList();
        QTest::addRow("rejected element skipped with its line")
            << std::optional<QString>("[{\"id\":7}," + good + "]") << QStringList({"ok"})
            << QStringList({"跳过无法解析的事项："});
    }
    void loadRules()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, lines);
        StorageFixture f;
        if (stored)
            f.putText(QStringLiteral("items_v1"), *stored);
        LogCapture log("plindo.storage");
        const auto items = waitOutcome(f.service.loadItems());
        QVERIFY(!items.failed());
        QCOMPARE(idsOf(*items.value), ids);
        // Comparing the counts first catches extra lines, and a failed QCOMPARE leaves the
        // function, so the loop cannot index past the end.
        QCOMPARE(log.lines().size(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(log.lines().at(i).startsWith(lines.at(i)), qPrintable(log.lines().at(i)));
        // Loading never rewrites what is stored.
        QCOMPARE(f.prefs.text(QStringLiteral("items_v1")), stored);
    }

    void largeStoredTextLoadsOnAWorker()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.saveItems(makeItems(1500))).failed());
        QVERIFY(f.prefs.text(QStringLiteral("items_v1"))->size() >= JsonWorker::kBackgroundDecodeChars);
        // Read after the save, so that jobs started by the save are not counted as the load's.
        const int before = JsonWorker::backgroundJobs();
        QCOMPARE(waitOutcome(f.service.loadItems()).value->size(), 1500);
        QCOMPARE(JsonWorker::backgroundJobs() - before, 1);
    }

    void eachRecordListHasItsOwnKey()
    {
        StorageFixture f;
        const DateTime at = DateTime::local(QDate(2025, 3, 1), QTime(9, 0));
        QVERIFY(
            !waitOutcome(f.service.saveInspirations({Inspiration(QStringLiteral("n1"), QStringLiteral("想法"), at)}))
                 .failed());
        QVERIFY(f.prefs.contains(QStringLiteral("inspirations_v1")));
        QCOMPARE(waitOutcome(f.service.loadInspirations()).value->first().title, QStringLiteral("想法"));
        QCOMPARE(waitOutcome(f.service.loadRoutines()).value->size(), 0);
        f.putText(QStringLiteral("special_days_v1"), QStringLiteral("{}"));
        f.putText(QStringLiteral("life_goals_v1"), QStringLiteral("{}"));
        f.putText(QStringLiteral("focus_sessions_v1"), QStringLiteral("{}"));
        // Wish plans have no line for an undecodable list, only for a rejected element.
        f.putText(QStringLiteral("wish_plans_v1"), QStringLiteral("{}"));
        LogCapture log("plindo.storage");
        QCOMPARE(waitOutcome(f.service.loadSpecialDays()).value->size(), 0);
        QCOMPARE(waitOutcome(f.service.loadLifeGoals()).value->size(), 0);
        QCOMPARE(waitOutcome(f.service.loadFocusSessions()).value->size(), 0);
        QCOMPARE(waitOutcome(f.service.loadWishPlans()).value->size(), 0);
        QCOMPARE(log.lines(), QStringList({"读取时光数据失败，返回空列表", "读取人生愿望失败，返回空列表",
                                           "读取专注记录失败，返回空列表"}));
        log.clear();
        // The first plan lacks an id and is rejected, the second is kept. Saving what was loaded
        // then writes one element where two were stored, since the rejected one never reached the
        // caller.
        f.putText(QStringLiteral("wish_plans_v1"), QStringLiteral(R"([{"wishId":"g"},{"id":"p1","wishId":"g"}])"));
        const auto plans = *waitOutcome(f.service.loadWishPlans()).value;
        QCOMPARE(plans.size(), 1);
        QCOMPARE(plans.first().id, QStringLiteral("p1"));
        QCOMPARE(log.linesStartingWith(QStringLiteral("跳过无法解析的心愿计划：")).size(), 1);
        QVERIFY(!waitOutcome(f.service.saveWishPlans(plans)).failed());
        QCOMPARE(f.storedJson(QStringLiteral("wish_plans_v1")).array().size(), 1);
    }

    // A locked keyring reads as unset for that read and must never cost the user the stored secret.
    void failedSecureReadKeepsTheSecret()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.secure.write(QStringLiteral("k"), QStringLiteral("secret"))).failed());
        f.secure.failReads = true;
        LogCapture log("plindo.storage");
        const auto read = waitOutcome(f.service._readSecure(QStringLiteral("k")));
        QVERIFY(!read.failed());
        // The outcome succeeds and the value inside it is empty: the caller sees an unset secret,
        // and only the log tells that the read failed.
        QCOMPARE(*read.value, std::nullopt);
        QCOMPARE(log.linesStartingWith(QStringLiteral("安全存储读取失败（k），按未设置处理：")).size(), 1);
        // Removing the entry after a failed read would lose the secret for good; here the same
        // value comes back once reads work again.
        QCOMPARE(f.secure.removeCalls, 0);
        f.secure.failReads = false;
        QCOMPARE(*waitOutcome(f.service._readSecure(QStringLiteral("k"))).value, QStringLiteral("secret"));
    }
};

PLINDO_TEST(TstStorageServiceCore)
#include "tst_storage_service_core.moc"
