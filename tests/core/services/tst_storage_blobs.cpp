/*
 * Exercises how StorageService reads and writes its JSON blobs: plan drafts, focus settings and
 * runs, the check-in cache and the offline check-in queue. Each test builds its own
 * StorageFixture, then either plants raw text under a preference key and loads it through the
 * service, or saves through the service and inspects the key. The tests of bad input create their
 * LogCapture before the load, because whether a warning appears is part of the expected result.
 */
#include "fake_clock.h"
#include "fakes/log_capture.h"
#include "storage_fixture.h"
#include "test_registry.h"

namespace {
// Both placeholders are filled by one two-argument arg() call, so text inside wishId that looks
// like a placeholder is not substituted again.
QJsonObject draftJson(const QString& wishId, const DateTime& savedAt)
{
    return QJsonDocument::fromJson(QStringLiteral(R"({"wishId": "%1",
        "draft": {"phases": [{"start": "2025-03-10", "end": "2025-03-31"}], "tasks": [{"key": "a", "kind": "item"}]},
        "startDate": "2025-03-10", "targetDate": "2025-05-01", "savedAt": "%2"})")
                                       .arg(wishId, savedAt.toIsoString())
                                       .toUtf8())
        .object();
}

// Needs draftJson to stay a shape that PendingPlan::fromJson accepts, since the result is
// dereferenced directly.
PendingPlan draft(const QString& wishId, const DateTime& savedAt)
{
    return *PendingPlan::fromJson(draftJson(wishId, savedAt));
}
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data only supplies rows, and the
// slot with the same name minus that suffix runs once per row.
class TstStorageBlobs : public QObject {
    Q_OBJECT
private slots:
    // Pins the age limit as inclusive: seven days to the second is kept, one second more is
    // dropped.
    void draftsExpireAfterSevenDays()
    {
        FakeClock clock(FakeClock::at(2025, 3, 20, 12, 0));
        StorageFixture f;
        const DateTime now = clock.now();
        QJsonObject stored;
        // With now at noon on 20 March, the three savedAt values are 13 March 13:00:00, 12:00:00
        // and 11:59:59, so only the last is past the limit.
        stored.insert("fresh", draftJson("fresh", now.addDays(-6).addHours(-23)));
        stored.insert("exact", draftJson("exact", now.addDays(-7)));
        stored.insert("stale", draftJson("stale", now.addDays(-7).addSecs(-1)));
        // Has neither a draft nor a savedAt. It must be dropped without taking the readable
        // entries with it.
        stored.insert("broken", QJsonObject{{"wishId", "broken"}});
        f.putText(QStringLiteral("wish_plan_drafts_v1"), QString::fromUtf8(QJsonDocument(stored).toJson()));

        QCOMPARE(f.service._loadPendingPlans().keys(), QStringList({"exact", "fresh"}));
        // Loading also prunes: the stored blob is rewritten without the stale and broken entries,
        // so a read has a side effect on the preferences.
        QCOMPARE(f.storedJson(QStringLiteral("wish_plan_drafts_v1")).object().keys(), QStringList({"exact", "fresh"}));
        QVERIFY(f.service.loadPendingPlan(QStringLiteral("fresh")));
        QVERIFY(!f.service.loadPendingPlan(QStringLiteral("stale")));

        // Puts "fresh" at 14 days and 23 hours old. With no draft left, the load removes the key
        // instead of storing an empty object.
        clock.advanceDays(8);
        QCOMPARE(f.service.loadPendingPlan(QStringLiteral("fresh")), std::nullopt);
        QVERIFY(!f.prefs.contains(QStringLiteral("wish_plan_drafts_v1")));
    }

    void savingAndClearingDrafts()
    {
        FakeClock clock(FakeClock::at(2025, 3, 20, 12, 0));
        StorageFixture f;
        // The owner must be in place before the saves, because it puts the "u:u1:" prefix on the
        // draft key checked below.
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("u1"))).failed());
        f.service.savePendingPlan(draft(QStringLiteral("w1"), clock.now()));
        f.service.savePendingPlan(draft(QStringLiteral("w2"), clock.now()));
        // Drafts are keyed by wish id, so this replaces the first w1 draft. The five extra seconds
        // show which of the two survived.
        f.service.savePendingPlan(draft(QStringLiteral("w1"), clock.now().addSecs(5)));
        QCOMPARE(f.storedJson(QStringLiteral("u:u1:wish_plan_drafts_v1")).object().keys(), QStringList({"w1", "w2"}));
        QCOMPARE(f.service.loadPendingPlan(QStringLiteral("w1"))->savedAt, clock.now().addSecs(5));

        // Clearing a wish without a draft writes nothing.
        f.failing.failingKeys.insert(QStringLiteral("u:u1:wish_plan_drafts_v1"));
        // The key is rigged to fail at this point, so an attempted write would run into the
        // injected failure.
        f.service.clearPendingPlan(QStringLiteral("none"));
        f.failing.failingKeys.clear();
        f.service.clearPendingPlan(QStringLiteral("w1"));
        // Removes the last draft, after which the whole key has to go.
        f.service.clearPendingPlan(QStringLiteral("w2"));
        QVERIFY(!f.prefs.contains(QStringLiteral("u:u1:wish_plan_drafts_v1")));
    }

    void focusConfig_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("focusMinutes");
        QTest::addColumn<bool>("logged");
        QTest::addRow("missing") << "" << 25 << false;
        // Valid JSON that is not an object counts as unset and gives no warning, unlike the two
        // rows that log.
        QTest::addRow("array") << "[]" << 25 << false;
        QTest::addRow("stored") << R"({"focusMinutes": 50})" << 50 << false;
        // One field of the wrong kind discards the whole config: the readable 50 is lost too and
        // the default 25 comes back.
        QTest::addRow("wrong kind") << R"({"autoStartBreak": "yes", "focusMinutes": 50})" << 25 << true;
        QTest::addRow("not json") << "{" << 25 << true;
    }
    void focusConfig()
    {
        QFETCH(QString, stored);
        QFETCH(int, focusMinutes);
        QFETCH(bool, logged);
        StorageFixture f;
        if (!stored.isEmpty())
            f.putText(QStringLiteral("focus_config_v1"), stored);
        LogCapture log("plindo.storage");
        const FocusConfig config = f.service.loadFocusConfig();
        QCOMPARE(config.focusMinutes, focusMinutes);
        // No row stores roundLength, so the default 4 has to fill in even beside a stored
        // focusMinutes.
        QCOMPARE(config.roundLength, 4);
        QCOMPARE(log.linesStartingWith(QStringLiteral("读取番茄钟设置失败，用默认值：")).size(), logged ? 1 : 0);

        // Runs for the bad rows as well, so a save must fully replace unreadable text left under
        // the key.
        FocusConfig changed = config;
        changed.countdownMinutes = 45;
        f.service.saveFocusConfig(changed);
        QCOMPARE(f.service.loadFocusConfig(), changed);
    }

    // The owner is passed per call and becomes a key suffix, "focus_run_v1:u1", while a run saved
    // without one uses the bare key.
    void focusRunPerOwner()
    {
        StorageFixture f;
        FocusRun run;
        run.mode = FocusMode::countdown;
        run.running = true;
        run.remaining = std::chrono::seconds(600);
        f.service.saveFocusRun(run);
        f.service.saveFocusRun(run, QStringLiteral("u1"));
        QVERIFY(f.prefs.contains(QStringLiteral("focus_run_v1")));
        QCOMPARE(f.service.loadFocusRun(QStringLiteral("u1"))->remaining, std::chrono::seconds(600));

        // Saving nullopt removes the key. Each removal may touch only its own owner's run, so the
        // bare key must outlive this one.
        f.service.saveFocusRun(std::nullopt, QStringLiteral("u1"));
        QVERIFY(!f.prefs.contains(QStringLiteral("focus_run_v1:u1")));
        QVERIFY(f.prefs.contains(QStringLiteral("focus_run_v1")));
        f.service.saveFocusRun(std::nullopt);
        QVERIFY(!f.prefs.contains(QStringLiteral("focus_run_v1")));

        // One run has text where a flag belongs, the other is an array. Both load as no run, yet
        // together they leave a single warning.
        f.putText(QStringLiteral("focus_run_v1:u2"), QStringLiteral(R"({"running": "true"})"));
        f.putText(QStringLiteral("focus_run_v1:u3"), QStringLiteral("[1]"));
        LogCapture log("plindo.storage");
        QCOMPARE(f.service.loadFocusRun(QStringLiteral("u2")).has_value(), false);
        QCOMPARE(f.service.loadFocusRun(QStringLiteral("u3")).has_value(), false);
        QCOMPARE(log.linesStartingWith(QStringLiteral("读取番茄钟进度失败，已忽略：")).size(), 1);
    }

    void checkinCacheRoundTrip()
    {
        StorageFixture f;
        CheckinGoal goal;
        goal.id = QStringLiteral("g1");
        goal.title = QStringLiteral("早起");
        f.service.saveCheckinCache(QStringLiteral("2025-03-07"), {goal}, QStringLiteral("u1"));
        const QString text = *f.prefs.text(QStringLiteral("checkin_cache_v1"));
        // Compares raw text because the order of the fields is part of the stored form.
        // QJsonObject sorts its keys, so a parsed comparison could not detect a change of order.
        QVERIFY2(text.startsWith(QStringLiteral(R"({"ownerId":"u1","day":"2025-03-07","goals":[)")), qPrintable(text));
        const CheckinCache cache = f.service.loadCheckinCache();
        QCOMPARE(cache.ownerId, QStringLiteral("u1"));
        QCOMPARE(cache.day, QStringLiteral("2025-03-07"));
        QCOMPARE(cache.goals.size(), 1);
        QCOMPARE(cache.goals.first().title, QStringLiteral("早起"));
    }

    void checkinCacheReading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("goals");
        QTest::addColumn<QString>("line");
        QTest::addRow("empty") << ""
                               << "local"
                               << "" << 0 << "";
        QTest::addRow("array") << "[]"
                               << "local"
                               << "" << 0 << "";
        QTest::addRow("not json") << "{"
                                  << "local"
                                  << "" << 0 << "读取打卡缓存失败，已忽略：";
        // An owner of the wrong kind rejects the whole cache, including a goal that could be read.
        QTest::addRow("owner of another kind") << R"({"ownerId": 5, "goals": [{"id": "g"}]})"
                                               << "local"
                                               << "" << 0 << "读取打卡缓存失败，已忽略：";
        // Here the damage stays local: the blank owner becomes "local", the day is trimmed, and of
        // three goals only g1 survives. The two rejected goals produce one warning between them.
        QTest::addRow("blank owner, trimmed day, bad goals skipped")
            << R"({"ownerId": " ", "day": " 2025-03-07 ", "goals": [{"id": "g1"}, 5, {"members": {}}]})"
            << "local"
            << "2025-03-07" << 1 << "跳过无法解析的打卡缓存：";
    }
    void checkinCacheReading()
    {
        QFETCH(QString, stored);
        QFETCH(QString, owner);
        QFETCH(QString, day);
        QFETCH(int, goals);
        QFETCH(QString, line);
        StorageFixture f;
        if (!stored.isEmpty())
            f.putText(QStringLiteral("checkin_cache_v1"), stored);
        LogCapture log("plindo.storage");
        const CheckinCache cache = f.service.loadCheckinCache();
        QCOMPARE(cache.ownerId, owner);
        QCOMPARE(cache.day, day);
        QCOMPARE(cache.goals.size(), goals);
        // Counts every captured line, not just those with the expected prefix, so an additional
        // warning fails the row.
        QCOMPARE(log.lines().size(), line.isEmpty() ? 0 : 1);
        if (!line.isEmpty())
            QVERIFY(log.lines().first().startsWith(line));
    }

    void offlineQueue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("goalIds");
        QTest::addColumn<bool>("logged");
        QTest::addRow("empty goal id skipped")
            << R"({"ownerId": "u1", "entries": [{"goalId": "", "day": "2025-03-07", "at": "2025-03-07T08:00:00"},
                   {"goalId": "g2", "day": "2025-03-07", "at": "2025-03-07T08:00:00"}]})"
            << "u1" << QStringList{"g2"} << false;
        // Stricter than the cache, which skips bad goals one by one: a single numeric note empties
        // the queue, and even the owner falls back to "local".
        QTest::addRow("a field of the wrong kind ignores the whole queue")
            << R"({"ownerId": "u1", "entries": [{"goalId": "g1", "day": "2025-03-07", "at": "2025-03-07T08:00:00"},
                   {"goalId": "g2", "day": "2025-03-07", "at": "2025-03-07T08:00:00", "note": 5}]})"
            << "local" << QStringList() << true;
        QTest::addRow("not an object") << "[]"
                                       << "local" << QStringList() << false;
    }
    void offlineQueue()
    {
        QFETCH(QString, stored);
        QFETCH(QString, owner);
        QFETCH(QStringList, goalIds);
        QFETCH(bool, logged);
        StorageFixture f;
        f.putText(QStringLiteral("checkin_pending_v1"), stored);
        LogCapture log("plindo.storage");
        const PendingCheckins queue = f.service.loadPendingCheckins();
        QCOMPARE(queue.ownerId, owner);
        QStringList ids;
        for (const PendingCheckin& entry : queue.entries)
            ids.append(entry.goalId);
        QCOMPARE(ids, goalIds);
        QCOMPARE(log.linesStartingWith(QStringLiteral("读取离线打卡队列失败，已忽略：")).size(), logged ? 1 : 0);
    }

    void offlineQueueRoundTrip()
    {
        StorageFixture f;
        const DateTime at = DateTime::local(QDate(2025, 3, 7), QTime(23, 10));
        // One entry has a note and one has none, so both states of the optional field go through
        // storage, and first() and last() below also check that order is kept.
        f.service.savePendingCheckins({PendingCheckin{"g1", "2025-03-07", at, QStringLiteral("晚了")},
                                       PendingCheckin{"g2", "2025-03-07", at, std::nullopt}},
                                      QStringLiteral("u1"));
        QVERIFY(f.prefs.text(QStringLiteral("checkin_pending_v1"))->startsWith(QStringLiteral(R"({"ownerId":"u1",)")));
        const PendingCheckins queue = f.service.loadPendingCheckins();
        QCOMPARE(queue.ownerId, QStringLiteral("u1"));
        QCOMPARE(queue.entries.size(), 2);
        QCOMPARE(queue.entries.first().note, QStringLiteral("晚了"));
        QCOMPARE(queue.entries.last().at, at);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp and not
// in a header.
PLINDO_TEST(TstStorageBlobs)
#include "tst_storage_blobs.moc"
