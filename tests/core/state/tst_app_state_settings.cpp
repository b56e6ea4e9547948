#include "app_state_fixture.h"
#include "fakes/held_sqlite_writer.h"
#include "fakes/held_worker_pool.h"
#include "fakes/manual_timer_source.h"
#include "models/record_limits.h"
#include "test_registry.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace {
// A keyring whose removals wait, once the test holds them, until it lets them go.
class KeyringHoldingRemovals final : public InMemorySecureStore {
public:
    bool holding = false;
    bool waiting = false;

    QCoro::Task<void> remove(QString key) override
    {
        if (holding) {
            waiting = true;
            QFuture<void> let = m_let->future();
            co_await let;
        }
        co_await InMemorySecureStore::remove(key);
    }
    void release()
    {
        holding = false;
        m_let->finish();
    }

private:
    std::shared_ptr<QPromise<void>> m_let = [] {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        return promise;
    }();
};
} // namespace

class TstAppStateSettings : public QObject {
    Q_OBJECT
private slots:
    void counterMovesOncePerLocalChange()
    {
        AppStateFixture f;
        QSignalSpy moved(f.state.get(), &AppState::localChangeEpochChanged);
        // Before the first load nothing counts, though the list is written.
        const Item early = f.add(QStringLiteral("加载前"));
        QCOMPARE(f.state->localChangeEpoch(), 0);
        QCOMPARE(f.storedItems().size(), 1);

        f.loadWithoutSamples();
        QCOMPARE(f.state->localChangeEpoch(), 0);
        const Item item = f.add(QStringLiteral("a"));
        await(f.state->toggleDone(item.id));
        await(f.state->scheduleOnDay(item.id, QDate(2025, 3, 12)));
        await(f.state->deleteItem(item.id));
        QCOMPARE(f.state->localChangeEpoch(), 4);
        QCOMPARE(moved.count(), 4);

        // Saves of a sync pass land but do not count.
        AppStateTestAccess::setSyncing(*f.state, true);
        f.add(QStringLiteral("同步中"));
        QCOMPARE(f.state->localChangeEpoch(), 4);
        QCOMPARE(f.storedItems().size(), 3);
        AppStateTestAccess::setSyncing(*f.state, false);

        // Settings never count.
        f.state->setThemeMode(ThemeMode::dark);
        f.state->setCheckinHaptics(false);
        await(f.state->setAiConfig({}));
        QCOMPARE(f.state->localChangeEpoch(), 4);
        Q_UNUSED(early);
    }

    void settingsAreStoredAndReadBack()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        QSignalSpy changed(f.state.get(), &AppState::changed);
        f.state->setThemeMode(ThemeMode::dark);
        f.state->setThemePack(QStringLiteral("aurora"));
        f.state->setDigestEnabled(false);
        f.state->setDigestTime(QTime(21, 30));
        f.state->setCheckinTabEnabled(false);
        f.state->setCheckinDaysStyle(CheckinDaysStyle::both);
        f.state->setCheckinCelebration(CheckinCelebrationLevel::milestonesOnly);
        f.state->setCheckinHaptics(false);
        f.state->setCheckinDoneCollapsed(true);
        f.state->setLifeDiscCollapsed(true);
        await(f.state->setAiConfig(
            {QStringLiteral("https://ai.example/v1"), QStringLiteral(" sk-1 "), QStringLiteral("small")}));
        QCOMPARE(changed.count(), 11);
        QCOMPARE(f.prefs->integer(QStringLiteral("digest_minutes_v1")), std::optional<qint64>(1290));

        f.restart();
        QCOMPARE(f.state->themeMode(), ThemeMode::dark);
        QCOMPARE(f.state->themePackId(), QStringLiteral("aurora"));
        QVERIFY(!f.state->digestEnabled());
        QCOMPARE(f.state->digestTime(), QTime(21, 30));
        QVERIFY(!f.state->checkinTabEnabled());
        QCOMPARE(f.state->checkinDaysStyle(), CheckinDaysStyle::both);
        QCOMPARE(f.state->checkinCelebration(), CheckinCelebrationLevel::milestonesOnly);
        QVERIFY(!f.state->checkinHaptics());
        QVERIFY(f.state->checkinDoneCollapsed());
        QVERIFY(f.state->lifeDiscCollapsed());
        QCOMPARE(f.state->aiConfig().baseUrl, QStringLiteral("https://ai.example/v1"));
        QCOMPARE(f.state->aiConfig().model, QStringLiteral("small"));
        QVERIFY(f.state->aiConfigured());
        QVERIFY(!f.notifications.reminderFor(u"daily-digest"));
    }

    void digestSettersReplanOnlyTheDigest()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        f.add(QStringLiteral("有提醒"), {.remindAt = f.at(3, 10, 18)});
        f.notifications.clearLog();
        const int digestId = NotificationService::idFor(u"daily-digest");

        f.state->setDigestTime(QTime(21, 30));
        QCOMPARE(f.notifications.log(),
                 (QStringList{QStringLiteral("cancel:%1").arg(digestId), QStringLiteral("daily:%1").arg(digestId)}));
        const auto digest = *f.notifications.reminderFor(u"daily-digest");
        QCOMPARE(digest.time, f.at(3, 10, 21, 30));
        QCOMPARE(digest.title, QStringLiteral("今日待办汇总"));
        QCOMPARE(digest.body, QStringLiteral("看看今天的待办和例行，从最重要的开始"));
        QCOMPARE(digest.payload, QStringLiteral("today"));

        // A time already past today starts tomorrow.
        f.state->setDigestTime(QTime(8, 0));
        QCOMPARE(f.notifications.reminderFor(u"daily-digest")->time, f.at(3, 11, 8));

        f.state->setDigestEnabled(false);
        QVERIFY(!f.notifications.reminderFor(u"daily-digest"));
        QCOMPARE(f.notifications.plan().size(), 1); // the item's reminder is untouched

        const int before = f.state->digestMinutes();
        f.state->setDigestTime(QTime());
        QCOMPARE(f.state->digestMinutes(), before);
    }

    void lifeDiscCollapsedOnlyActsOnAChange()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        QSignalSpy changed(f.state.get(), &AppState::changed);
        f.state->setLifeDiscCollapsed(false);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!f.prefs->contains(QStringLiteral("life_disc_collapsed_v1")));
        f.state->setLifeDiscCollapsed(true);
        QCOMPARE(changed.count(), 1);
    }

    void unknownThemePackSelectsTheFirst()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        f.state->setThemePack(QStringLiteral("ink"));
        f.state->setThemePack(QStringLiteral("sepia"));
        QCOMPARE(f.state->themePackId(), QStringLiteral("indigo"));
        QCOMPARE(f.prefs->text(QStringLiteral("theme_pack_v1")), std::optional<QString>(QStringLiteral("indigo")));
    }
    void importRefusesWhatIsNotABackup()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const Item kept = f.add(QStringLiteral("原有的"));
        QSignalSpy changed(f.state.get(), &AppState::changed);
        QVERIFY(!await(f.state->importBackup(QStringLiteral("not json"))));
        QVERIFY(!await(f.state->importBackup(QStringLiteral("{\"items\":[{\"id\":5}],\"routines\":[]}"))));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(titlesOf(f.state->items()), QStringList{QStringLiteral("原有的")});
        QCOMPARE(f.storedItems().first().id, kept.id);
    }

    void importReplacesAndReloads()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        const Item exported = f.add(QStringLiteral("备份里的"));
        const QString backup = await(f.state->exportBackup());
        QCOMPARE(QJsonDocument::fromJson(backup.toUtf8()).object().value(u"items").toArray().size(), 1);

        await(f.state->bindDataOwner(QStringLiteral("u2")));
        f.add(QStringLiteral("会被替换"));
        f.storage->saveLastSyncCursor(77);
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        await(f.state->bindDataOwner(QStringLiteral("u2")));
        QCOMPARE(*f.state->lastSyncCursor(), 77);
        QSignalSpy changed(f.state.get(), &AppState::changed);
        QSignalSpy edited(f.state.get(), &AppState::localChangeEpochChanged);

        QVERIFY(await(f.state->importBackup(backup)));
        QVERIFY(changed.count() >= 1);
        // The imported records go to the service as soon as an edit would.
        QCOMPARE(edited.count(), 1);
        QCOMPARE(f.state->dataOwner(), QStringLiteral("u2"));
        QCOMPARE(titlesOf(f.state->items()), QStringList{QStringLiteral("备份里的")});
        QVERIFY(f.item(exported.id).dirty);
        QVERIFY(!f.state->lastSyncCursor());
    }

    // An import belongs to the owner it was started for. Signing out (and in as another account) while it
    // reads waits for it, and it lands with its owner; a switch that has waited out its bound goes on, and the
    // import then writes nothing and says so. Never does another account get the backup.
    void anImportStaysWithItsOwner_data()
    {
        QTest::addColumn<bool>("outlastsTheWait");
        QTest::addRow("ends within the wait") << false;
        QTest::addRow("outlasts the wait") << true;
    }
    void anImportStaysWithItsOwner()
    {
        QFETCH(bool, outlastsTheWait);
        AppStateFixture f;
        f.loadWithoutSamples();
        await(f.state->bindDataOwner(QStringLiteral("a")));
        f.add(QStringLiteral("a 原有的"));
        AppStateTestAccess::setImportWaitBound(*f.state, outlastsTheWait ? std::chrono::milliseconds(100)
                                                                         : std::chrono::milliseconds(60'000));
        const QString backup = QStringLiteral(R"({"items":[{"id":"b1","title":"a 的备份"}],"routines":[]})");

        auto workers = std::make_unique<HeldWorkerPool>();
        QCoro::Task<bool> importing = f.state->importBackup(backup);
        QCoro::Task<void> signingOut = f.state->detachLocalData();
        QTest::qWait(outlastsTheWait ? 600 : 300);
        QCOMPARE(signingOut.isReady(), outlastsTheWait);
        QCOMPARE(f.state->dataOwner(), outlastsTheWait ? QStringLiteral("local") : QStringLiteral("a"));
        std::optional<QCoro::Task<void>> signingIn;
        if (outlastsTheWait)
            signingIn = f.state->bindDataOwner(QStringLiteral("b"));
        workers.reset();
        const auto imported = runTask(std::move(importing));
        QVERIFY(runTask(std::move(signingOut)).ok());
        if (outlastsTheWait) {
            QVERIFY(runTask(std::move(*signingIn)).ok());
            QCOMPARE(imported.error, std::optional(StorageService::kImportOwnerChanged));
        } else {
            QCOMPARE(imported.value, std::optional(true));
            await(f.state->bindDataOwner(QStringLiteral("b")));
        }
        QCOMPARE(f.state->dataOwner(), QStringLiteral("b"));
        QCOMPARE(titlesOf(f.state->items()), QStringList());
        f.restart(true);
        QCOMPARE(titlesOf(f.state->items()), QStringList());
        await(f.state->bindDataOwner(QStringLiteral("a")));
        QCOMPARE(titlesOf(f.state->items()),
                 QStringList{outlastsTheWait ? QStringLiteral("a 原有的") : QStringLiteral("a 的备份")});
    }

    // A sign-out with a short bound, made as the import lands (the workers held from the moment it writes): the
    // account's lists it took are dropped with the account's data, so the signed-out state keeps none of them and
    // its next save writes only its own records, while the account keeps the import.
    void aSignOutAsTheImportLandsKeepsNothingOfIt()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        await(f.state->bindDataOwner(QStringLiteral("a")));
        f.add(QStringLiteral("a 原有的"));
        AppStateTestAccess::setImportWaitBound(*f.state, std::chrono::milliseconds(100));
        // Long enough to be read back on a worker, which is held from the moment the import writes it.
        const QString backup = longItemsBackup();
        std::unique_ptr<HeldWorkerPool> workers;
        f.failing.beforeWrite = [&workers](const QString& key) {
            if (!workers && key == QStringLiteral("u:a:items_v1"))
                workers = std::make_unique<HeldWorkerPool>();
        };

        QCoro::Task<bool> importing = f.state->importBackup(backup);
        QTRY_VERIFY(workers);
        f.failing.beforeWrite = nullptr;
        QCoro::Task<void> signingOut = f.state->detachLocalData();
        QTRY_VERIFY(signingOut.isReady());
        QCOMPARE(f.state->dataOwner(), QStringLiteral("local"));
        workers.reset();
        QCOMPARE(runTask(std::move(importing)).value, std::optional(true));
        QCOMPARE(f.state->items().size(), 0);

        f.add(QStringLiteral("登出后的事"));
        QCOMPARE(titlesOf(f.storedItems()), QStringList{QStringLiteral("登出后的事")});
        await(f.state->bindDataOwner(QStringLiteral("a")));
        QCOMPARE(f.state->items().size(), 300);
    }

    // Changes made while an import runs go on top of it once it has landed, still to be pushed: an item added, a
    // record the backup brings back removed for good from the trash, a routine checked in.
    void changesMadeWhileTheImportRunsAreKeptOnTopOfIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        AppStateFixture f(path);
        f.loadWithoutSamples();
        await(f.state->bindDataOwner(QStringLiteral("a")));
        const Routine routine = await(f.state->addRoutine(
            Routine(QStringLiteral("r1"), QStringLiteral("跑步"), RecurrenceType::daily, {}, 7, 0, f.clock.now())));
        f.add(QStringLiteral("备份里的"));
        const Item binned = f.add(QStringLiteral("回收站里的"));
        await(f.state->deleteItem(binned.id));
        const QString backup = await(f.state->exportBackup());
        f.clock.advanceMinutes(1);

        HeldSqliteWriter held(path, HeldSqliteWriter::Point::Opening);
        QCoro::Task<bool> importing = f.state->importBackup(backup);
        QVERIFY(held.waitUntilHeld());
        f.clock.advanceSecs(1);
        QCoro::Task<Item> adding = f.state->addItem(QStringLiteral("导入时加的"));
        QCoro::Task<void> purging = f.state->purgeFromTrash(f.state->trashEntries());
        QCoro::Task<void> checking = f.state->toggleRoutineCheckin(routine.id);
        held.release();
        QCOMPARE(runTask(std::move(importing)).value, std::optional(true));
        QVERIFY(runTask(std::move(adding)).ok());
        QVERIFY(runTask(std::move(purging)).ok());
        QVERIFY(runTask(std::move(checking)).ok());
        QVERIFY(await(f.state->flushSaves(std::chrono::seconds(30))));

        const QString key = LogicalDay::today().toString(QStringLiteral("yyyy-MM-dd")) + u'|' + routine.id;
        const QString purge = QStringLiteral("item:") + binned.id;
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(titlesOf(f.state->items()), QStringList({"备份里的", "导入时加的"}));
            QVERIFY(f.state->trashEntries().isEmpty());
            QVERIFY(f.state->pendingPurges().contains(purge));
            QVERIFY(f.state->routineCheckins().contains(key));
            QVERIFY(f.state->dirtyRecordKeys().contains(QStringLiteral("item:") + f.state->items().last().id));
            f.restart(true);
            await(f.state->bindDataOwner(QStringLiteral("a")));
        }
    }

    // The window takes clicks from the moment the import's write has landed: a routine added, a check-in
    // ticked, a focus session the timer ends. Each goes on top of what the import wrote, in memory and in the
    // file, and nothing of the lists the import replaced comes back.
    void clicksRightAfterTheImportLandsGoOnTopOfIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        AppStateFixture f(path);
        f.loadWithoutSamples();
        await(f.state->bindDataOwner(QStringLiteral("a")));
        // An item list long enough to be read back on a worker.
        QVERIFY(await(f.state->importBackup(longItemsBackup())));
        const auto routineOf = [&f](const QString& id, const QString& title) {
            return Routine(id, title, RecurrenceType::daily, {}, 7, 0, f.clock.now());
        };
        await(f.state->addRoutine(routineOf(QStringLiteral("r1"), QStringLiteral("跑步"))));
        await(f.state->addRoutine(routineOf(QStringLiteral("r2"), QStringLiteral("读书"))));
        await(f.state->toggleRoutineCheckin(QStringLiteral("r1")));
        const FocusSession exported = await(f.state->addFocusSession({.minutes = 25}));
        const QString backup = await(f.state->exportBackup());
        // What the import replaces.
        f.clock.advanceMinutes(1);
        await(f.state->toggleRoutineCheckin(QStringLiteral("r1")));
        await(f.state->addRoutine(routineOf(QStringLiteral("r3"), QStringLiteral("导入前加的"))));
        QVERIFY(await(f.state->deleteFocusSession(exported.id)));
        f.clock.advanceMinutes(1);

        // The clicks come on the window's next turn once the write has landed; the workers wait for them.
        std::unique_ptr<HeldWorkerPool> workers;
        std::optional<QCoro::Task<Routine>> adding;
        std::optional<QCoro::Task<void>> checking;
        std::optional<QCoro::Task<FocusSession>> ending;
        f.failing.writesNoted = [&] {
            f.failing.writesNoted = nullptr;
            workers = std::make_unique<HeldWorkerPool>();
            QTimer::singleShot(0, f.state.get(), [&] {
                adding = f.state->addRoutine(routineOf(QStringLiteral("r4"), QStringLiteral("导入后加的")));
                checking = f.state->toggleRoutineCheckin(QStringLiteral("r2"));
                ending = f.state->addFocusSession({.minutes = 15});
                workers.reset();
            });
        };
        QCOMPARE(runTask(f.state->importBackup(backup)).value, std::optional(true));
        QTRY_VERIFY(ending);
        QVERIFY(runTask(std::move(*adding)).ok());
        QVERIFY(runTask(std::move(*checking)).ok());
        QVERIFY(runTask(std::move(*ending)).ok());
        QVERIFY(await(f.state->flushSaves(std::chrono::seconds(30))));

        const QString today = LogicalDay::today().toString(QStringLiteral("yyyy-MM-dd"));
        for (int run = 0; run < 2; ++run) {
            QStringList routines;
            for (const Routine& routine : f.state->routines())
                routines.append(routine.title);
            routines.sort();
            QCOMPARE(routines, QStringList({"导入后加的", "读书", "跑步"}));
            QVERIFY(f.state->routineCheckins().contains(today + u"|r1"));
            QVERIFY(f.state->routineCheckins().contains(today + u"|r2"));
            QStringList sessions;
            for (const FocusSession& session : f.state->focusSessions())
                sessions.append(QString::number(session.minutes));
            sessions.sort();
            QCOMPARE(sessions, QStringList({"15", "25"}));
            QCOMPARE(f.state->items().size(), 300);
            f.restart(true);
            await(f.state->bindDataOwner(QStringLiteral("a")));
        }
    }

    // A backup whose every record is past what the program holds would take nothing but the account's data: it
    // is refused when looked at, before it is offered, and an import of it anyway changes nothing.
    void aBackupThatTakesNothingIsRefused()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        for (int i = 0; i < 40; ++i)
            f.add(QStringLiteral("原有的 %1").arg(i));
        QJsonArray items;
        for (int i = 0; i < 3; ++i)
            items.append(QJsonObject{{"id", QStringLiteral("x%1").arg(i)}, {"title", QString(86000, u'长')}});
        const QString backup = QString::fromUtf8(
            QJsonDocument(QJsonObject{{"items", items}, {"routines", QJsonArray()}}).toJson(QJsonDocument::Compact));

        const BackupInspection look = StorageService::inspectBackupText(backup);
        QCOMPARE(look.summary, std::optional(BackupSummary{.leftOut = 3}));
        QCOMPARE(look.refusal, QStringLiteral("备份里没有能导入的记录：3 条记录都超出了本机能保存的范围"));
        QSignalSpy changed(f.state.get(), &AppState::changed);
        QCOMPARE(runTask(f.state->importBackup(backup)).error, std::optional(look.refusal));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.state->items().size(), 40);
        QCOMPARE(f.storedItems().size(), 40);
    }

    // A quit while an import writes (seconds for a large backup): the store holds what is clicked meanwhile
    // until the import has landed, so the quit waits for the import (up to its own bound) before the saves' bound
    // counts, and then stores what was held. An import that outlasts that wait is told as not stored.
    void aQuitDuringAnImportStoresWhatWasClickedMeanwhile_data()
    {
        QTest::addColumn<bool>("outlastsTheWait");
        QTest::addRow("the import lands") << false;
        QTest::addRow("the import outlasts the wait") << true;
    }
    void aQuitDuringAnImportStoresWhatWasClickedMeanwhile()
    {
        QFETCH(bool, outlastsTheWait);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        AppStateFixture f(path);
        ManualTimerSource timers;
        f.state->setSaveRetryTimers(&timers);
        f.loadWithoutSamples();
        await(f.state->bindDataOwner(QStringLiteral("a")));
        const Routine routine = await(f.state->addRoutine(
            Routine(QStringLiteral("r1"), QStringLiteral("跑步"), RecurrenceType::daily, {}, 7, 0, f.clock.now())));
        f.add(QStringLiteral("备份里的"));
        const QString backup = await(f.state->exportBackup());
        f.clock.advanceMinutes(1);

        HeldSqliteWriter held(path, HeldSqliteWriter::Point::InTransaction);
        QCoro::Task<bool> importing = f.state->importBackup(backup);
        QVERIFY(held.waitUntilHeld());
        f.clock.advanceSecs(1);
        f.state->setThemeMode(ThemeMode::dark);
        QCoro::Task<void> checking = f.state->toggleRoutineCheckin(routine.id);
        QCoro::Task<bool> flushing = f.state->flushSaves(std::chrono::seconds(5));
        timers.advance(outlastsTheWait ? AppState::kImportWaitBound : std::chrono::seconds(5));
        QTest::qWait(50);
        QCOMPARE(flushing.isReady(), outlastsTheWait);
        held.release();
        const bool stored = await(std::move(flushing));
        QCOMPARE(stored, !outlastsTheWait);
        QCOMPARE(runTask(std::move(importing)).value, std::optional(true));
        QVERIFY(runTask(std::move(checking)).ok());
        if (outlastsTheWait)
            return;
        const auto file = SqlitePrefsStore::open(path);
        QCOMPARE(file->text(QStringLiteral("theme_mode_v1")), std::optional(QStringLiteral("dark")));
        const QString key = LogicalDay::today().toString(QStringLiteral("yyyy-MM-dd")) + u'|' + routine.id;
        QCOMPARE(file->textList(QStringLiteral("u:a:routine_checkins_v1")), std::optional(QStringList{key}));
    }

    // A change made while an import runs is weighed against the lists the import brings, as every way in weighs
    // it: a routine added meanwhile is not kept over a backup holding as many routines as the program holds, and
    // the state says so; a check-in made meanwhile, which fits, is.
    void aChangeMadeWhileTheImportRunsIsWeighedAgainstWhatItBrings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        AppStateFixture f(path);
        f.loadWithoutSamples();
        await(f.state->bindDataOwner(QStringLiteral("a")));
        const Routine kept = await(f.state->addRoutine(
            Routine(QStringLiteral("r0"), QStringLiteral("跑步"), RecurrenceType::daily, {}, 7, 0, f.clock.now())));
        QJsonArray routines{kept.toJson()};
        for (int i = 1; i < RecordLimits::kRoutines.records; ++i)
            routines.append(
                Routine(QStringLiteral("r%1").arg(i), QStringLiteral("例行"), RecurrenceType::daily, {}, 7, 0, f.clock.now())
                    .toJson());
        const QJsonObject backup{{"items", QJsonArray()}, {"routines", routines}};
        f.clock.advanceMinutes(1);

        HeldSqliteWriter held(path, HeldSqliteWriter::Point::Opening);
        QCoro::Task<bool> importing = f.state->importBackup(QString::fromUtf8(QJsonDocument(backup).toJson()));
        QVERIFY(held.waitUntilHeld());
        f.clock.advanceSecs(1);
        QSignalSpy refused(f.state.get(), &AppState::addRefused);
        QCoro::Task<Routine> adding = f.state->addRoutine(
            Routine(QStringLiteral("new"), QStringLiteral("导入时加的"), RecurrenceType::daily, {}, 8, 0, f.clock.now()));
        QCoro::Task<void> checking = f.state->toggleRoutineCheckin(kept.id);
        QCOMPARE(refused.count(), 0); // the list it was weighed against had room
        held.release();
        QCOMPARE(runTask(std::move(importing)).value, std::optional(true));
        QVERIFY(runTask(std::move(adding)).ok());
        QVERIFY(runTask(std::move(checking)).ok());
        QVERIFY(await(f.state->flushSaves(std::chrono::seconds(30))));

        QCOMPARE(AppStateTestAccess::routines(*f.state).size(), RecordLimits::kRoutines.records);
        QVERIFY(!f.state->dirtyRecordKeys().contains(QStringLiteral("routine:new")));
        QVERIFY(f.state->isRoutineDoneToday(kept.id));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first().first().toString(),
                 QStringLiteral("导入期间的 1 条改动没有保留：例行已达上限 200 条，回收站里的也算在内："
                                "删除一些并在回收站彻底删除后再添加"));
        const QString exported = await(f.state->exportBackup());
        QCOMPARE(StorageService::inspectBackupText(exported).summary->routines, RecordLimits::kRoutines.records);
    }

    // A save that fails once the import has written (the disk filled right after it) is a save of its own:
    // told and tried again, while the import stands.
    void aSaveThatFailsAfterTheImportLandedLeavesItImported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        AppStateFixture f(path);
        ManualTimerSource timers;
        f.state->setSaveRetryTimers(&timers);
        f.loadWithoutSamples();
        await(f.state->bindDataOwner(QStringLiteral("a")));
        const Routine routine = await(f.state->addRoutine(
            Routine(QStringLiteral("r1"), QStringLiteral("跑步"), RecurrenceType::daily, {}, 7, 0, f.clock.now())));
        await(f.state->toggleRoutineCheckin(routine.id));
        f.add(QStringLiteral("备份里的"));
        const QString backup = await(f.state->exportBackup());
        f.add(QStringLiteral("被替换的"));
        int told = 0;
        QObject::connect(f.state.get(), &AppState::saveFailed, f.state.get(), [&told] { ++told; });

        HeldSqliteWriter held(path, HeldSqliteWriter::Point::AfterCommit);
        QCoro::Task<bool> importing = f.state->importBackup(backup);
        QVERIFY(held.waitUntilHeld());
        // Taking what the import wrote gives the imported check-in its sync state and saves it.
        f.failing.failingKeys.insert(QStringLiteral("u:a:routine_checkin_sync_v1"));
        held.release();
        QCOMPARE(runTask(std::move(importing)).value, std::optional(true));
        QCOMPARE(titlesOf(f.state->items()), QStringList{QStringLiteral("备份里的")});
        QCOMPARE(told, 1);
        QVERIFY(f.state->savesOwed());

        f.failing.failingKeys.clear();
        timers.advance(AppState::kSaveRetryFirstDelay);
        QTRY_VERIFY(!f.state->savesOwed());
        QVERIFY(f.prefs->contains(QStringLiteral("u:a:routine_checkin_sync_v1")));
    }

    // A setting changed from a click that the store cannot keep (a full disk) is told and tried again; nothing
    // is thrown at the window.
    void aSettingTheStoreRefusesIsToldNotThrown()
    {
        AppStateFixture f;
        ManualTimerSource timers;
        f.state->setSaveRetryTimers(&timers);
        f.loadWithoutSamples();
        int told = 0;
        QObject::connect(f.state.get(), &AppState::saveFailed, f.state.get(), [&told] { ++told; });
        f.failing.failingKeys = {QStringLiteral("theme_mode_v1"), QStringLiteral("digest_enabled_v1"),
                                 QStringLiteral("checkin_tab_enabled_v1")};
        try {
            f.state->setThemeMode(ThemeMode::dark);
            f.state->setDigestEnabled(false);
            f.state->setCheckinTabEnabled(false);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QCOMPARE(told, 1);
        QVERIFY(f.state->savesOwed());
        QCOMPARE(f.state->themeMode(), ThemeMode::dark);

        f.failing.failingKeys.clear();
        timers.advance(AppState::kSaveRetryFirstDelay);
        QVERIFY(!f.state->savesOwed());
        QCOMPARE(f.storage->loadThemeMode(), ThemeMode::dark);
        QVERIFY(!f.storage->loadDigestEnabled());
        QVERIFY(!f.storage->loadCheckinTabEnabled());
    }

    // A failed save is told once and tried again, whole, until it lands; the caller still hears of it.
    void aFailedSaveIsToldAndTriedAgain()
    {
        AppStateFixture f;
        ManualTimerSource timers;
        f.state->setSaveRetryTimers(&timers);
        f.loadWithoutSamples();
        int told = 0;
        QObject::connect(f.state.get(), &AppState::saveFailed, f.state.get(), [&told] { ++told; });

        f.failing.failingKeys.insert(QStringLiteral("items_v1"));
        QVERIFY(!runTask(f.state->addItem(QStringLiteral("第一条"))).ok());
        QVERIFY(!runTask(f.state->addItem(QStringLiteral("第二条"))).ok());
        QCOMPARE(told, 1);
        QVERIFY(f.state->savesOwed());
        // Still failing: tried again after 5 s, then 10 s; nothing more to tell.
        timers.advance(AppState::kSaveRetryFirstDelay);
        QCOMPARE(told, 1);
        QVERIFY(f.state->savesOwed());

        f.failing.failingKeys.clear();
        timers.advance(AppState::kSaveRetryFirstDelay * 2);
        QTRY_VERIFY(!f.state->savesOwed());
        QCOMPARE(titlesOf(f.storedItems()), QStringList({"第一条", "第二条"}));
        QCOMPARE(timers.pendingCount(), 0);

        // Once it landed, the next failure is told again.
        f.failing.failingKeys.insert(QStringLiteral("routines_v1"));
        QVERIFY(!runTask(f.state->addRoutine(Routine(QStringLiteral("r1"), QStringLiteral("跑步"),
                                                     RecurrenceType::daily, {}, 7, 0, f.clock.now())))
                     .ok());
        QCOMPARE(told, 2);
        f.failing.failingKeys.clear();
        f.restart();
        QCOMPARE(titlesOf(f.state->items()), QStringList({"第一条", "第二条"}));
    }

    // Saves that failed, of a list and of the check-ins, then the account's data is cleared from this device: no
    // retry writes any of it back, not even one that falls due while the clear waits for the keyring. Clearing
    // another account's data leaves the saves owed, and they land.
    void aClearedAccountsFailedSaveIsNotWrittenBack_data()
    {
        QTest::addColumn<QString>("cleared");
        QTest::addRow("the list's owner cleared") << QStringLiteral("u1");
        QTest::addRow("another account cleared") << QStringLiteral("u2");
    }
    void aClearedAccountsFailedSaveIsNotWrittenBack()
    {
        QFETCH(QString, cleared);
        KeyringHoldingRemovals keyring;
        AppStateFixture f;
        f.state.reset();
        f.storage = std::make_unique<StorageService>(f.failing, keyring);
        f.state = std::make_unique<AppState>(*f.storage);
        ManualTimerSource timers;
        f.state->setSaveRetryTimers(&timers);
        f.loadWithoutSamples();
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        const Routine routine = await(f.state->addRoutine(
            Routine(QStringLiteral("r1"), QStringLiteral("跑步"), RecurrenceType::daily, {}, 7, 0, f.clock.now())));
        const QStringList keys{"u:u1:items_v1", "u:u1:routine_checkins_v1", "u:u1:routine_checkin_sync_v1",
                               "u:u1:routine_checkin_times_v1"};
        f.failing.failingKeys = QSet<QString>(keys.cbegin(), keys.cend());
        QVERIFY(!runTask(f.state->addItem(QStringLiteral("清除前"))).ok());
        QVERIFY(runTask(f.state->toggleRoutineCheckin(routine.id)).ok());
        QVERIFY(f.state->savesOwed());
        f.failing.failingKeys.clear();

        keyring.holding = true;
        QCoro::Task<void> clearing = f.state->clearLocalData(cleared);
        QTRY_VERIFY(keyring.waiting);
        timers.advance(AppState::kSaveRetryLongestDelay);
        keyring.release();
        QVERIFY(runTask(std::move(clearing)).ok());
        timers.advance(AppState::kSaveRetryLongestDelay);
        QVERIFY(!f.state->savesOwed());
        for (const QString& key : keys)
            QVERIFY2(f.prefs->contains(key) == (cleared != u"u1"), qPrintable(key));
        if (cleared != u"u1")
            QVERIFY(f.prefs->text(keys.first()).value_or(QString()).contains(QStringLiteral("清除前")));
    }

    // The first run's samples and the mark that they were made: a save of them that fails is told once and
    // tried again with the collections' saves, not thrown at the start, and written before the process ends.
    void aFailedFirstRunSaveIsToldAndTriedAgain()
    {
        AppStateFixture f;
        ManualTimerSource timers;
        f.state->setSaveRetryTimers(&timers);
        int told = 0;
        QObject::connect(f.state.get(), &AppState::saveFailed, f.state.get(), [&told] { ++told; });
        f.failing.failingKeys = {QStringLiteral("seeded_v1"), QStringLiteral("sample_ids_v1"),
                                 QStringLiteral("items_v1")};
        QVERIFY(runTask(f.state->load(false)).ok());
        QVERIFY(!f.state->items().isEmpty());
        QCOMPARE(told, 1);
        QVERIFY(f.state->savesOwed());
        QVERIFY(!f.storage->isSeeded());

        f.failing.failingKeys.clear();
        QVERIFY(await(f.state->flushSaves(std::chrono::seconds(5))));
        QVERIFY(!f.state->savesOwed());
        QVERIFY(f.storage->isSeeded());
        QCOMPARE(f.storage->loadSampleIds().size(), f.state->items().size() + f.state->routines().size());
        QCOMPARE(f.storedItems().size(), f.state->items().size());
    }

    // Before the process ends: owed saves are tried again at once and every queued save is waited for; a
    // save that still fails is reported as not stored.
    void flushingBeforeQuitStoresWhatIsOnItsWay()
    {
        AppStateFixture f;
        ManualTimerSource timers;
        f.state->setSaveRetryTimers(&timers);
        f.loadWithoutSamples();
        f.failing.failingKeys.insert(QStringLiteral("inspirations_v1"));
        QVERIFY(!runTask(f.state->addInspiration(QStringLiteral("想法"))).ok());
        f.failing.failingKeys.clear();
        QVERIFY(f.state->savesOwed());
        {
            // A long list is written by a pool thread: the flush waits for it.
            HeldWorkerPool workers;
            for (int i = 0; i < 250; ++i)
                AppStateTestAccess::items(*f.state).append(
                    Item(QStringLiteral("i%1").arg(i), QStringLiteral("事项"), f.clock.now(), f.clock.now()));
            (void)f.state->addItem(QStringLiteral("最后一条"));
            auto flushing = f.state->flushSaves(std::chrono::seconds(5));
            QVERIFY(!flushing.isReady());
            workers.release();
            QVERIFY(await(std::move(flushing)));
        }
        QCOMPARE(f.storedItems().size(), 251);
        QVERIFY(!f.state->savesOwed());
        f.restart();
        QCOMPARE(f.state->inspirations().size(), 1);

        f.failing.failingKeys.insert(QStringLiteral("items_v1"));
        QVERIFY(!runTask(f.state->addItem(QStringLiteral("存不下"))).ok());
        QVERIFY(!await(f.state->flushSaves(std::chrono::seconds(5))));
    }
};

PLINDO_TEST(TstAppStateSettings)
#include "tst_app_state_settings.moc"
