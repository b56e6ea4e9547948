#include "state_sync_fixture.h"
#include "test_registry.h"

#include <QHash>

namespace {

using namespace std::chrono_literals;

const QString kPullSyncConvergence = QStringLiteral("/sync/pull");
const QString kPushSyncConvergence = QStringLiteral("/sync/push");
const QString kPurgeSyncConvergence = QStringLiteral("/sync/purge");

Item stored(AppState& state, const QString& id)
{
    for (const Item& item : AppStateTestAccess::items(state)) {
        if (item.id == id)
            return item;
    }
    qFatal("no stored item %s", qPrintable(id));
}

void rename(Device& d, const QString& id, const QString& title)
{
    Item item = stored(d.state, id);
    item.title = title;
    await(d.state.updateItem(item));
}

// Passes on every device until a whole round changes nothing; then every device must hold the same
// records, with nothing left to push and no purge left to send.
void settle(const QList<Device*>& devices)
{
    for (int round = 0; round < 3; ++round) {
        for (Device* d : devices)
            d->passOrFail();
    }
}

void verifySettled(const QList<Device*>& devices)
{
    const QStringList first = devices.constFirst()->snapshot();
    for (Device* d : devices) {
        QCOMPARE(d->snapshot(), first);
        QVERIFY(d->state.collectDirtyRecords().isEmpty());
        QVERIFY(d->state.pendingPurges().isEmpty());
        // A restart reads back the same: everything the passes applied was saved.
        AppState restarted(d->storage);
        await(restarted.load(true));
        QCOMPARE(snapshotOf(restarted), first);
        QVERIFY(restarted.collectDirtyRecords().isEmpty());
        QVERIFY(restarted.pendingPurges().isEmpty());
    }
}

// Two devices with a shared history and offline changes on both; the pass under test is A's next
// background pass: one purge, then pulls of two records a page, then one push.
struct FaultScenario {
    SyncWorld world;
    std::unique_ptr<Device> a;
    std::unique_ptr<Device> b;

    FaultScenario()
    {
        world.service.service().settings().pullPageSize = 2;
        a = world.device();
        b = world.device();

        a->addItem(QStringLiteral("P"), QStringLiteral("项目"));
        a->addItem(QStringLiteral("C"), QStringLiteral("子任务"), QStringLiteral("P"));
        a->addItem(QStringLiteral("X"), QStringLiteral("待改"));
        a->addItem(QStringLiteral("T"), QStringLiteral("要清掉"));
        a->addRoutine(QStringLiteral("R"), QStringLiteral("晨跑"));
        a->passOrFail();
        b->passOrFail();

        world.tick();
        rename(*a, QStringLiteral("X"), QStringLiteral("A 先改")); // older than B's edit: B's wins
        world.tick();
        rename(*b, QStringLiteral("X"), QStringLiteral("B 改的"));
        b->addItem(QStringLiteral("B1"), QStringLiteral("B 新一"));
        b->addItem(QStringLiteral("B2"), QStringLiteral("B 新二"));
        b->toggleCheckin(QStringLiteral("R"));
        b->passOrFail();

        world.tick();
        await(a->state.toggleDone(QStringLiteral("P")));
        await(a->state.deleteItem(QStringLiteral("T")));
        await(a->state.purgeFromTrash({*a->trashEntry(QStringLiteral("T"))}));
        await(a->state.deleteItem(QStringLiteral("C")));
        a->addItem(QStringLiteral("A1"), QStringLiteral("A 新一"));
        a->addNote(QStringLiteral("N"), QStringLiteral("笔记"));
        world.service.service().clearRequests();
    }

    // After the pass under test (failed or not): recovery and the final passes on both.
    void finish()
    {
        a->passOrFail();
        b->passOrFail();
        a->passOrFail();
        b->passOrFail();
    }
};

struct FaultBaseline {
    QStringList paths;
    QStringList snapshot;
    QStringList titles;
};

const FaultBaseline& faultBaseline()
{
    static const FaultBaseline baseline = [] {
        FaultScenario s;
        s.a->passOrFail();
        FaultBaseline out;
        for (const RecordedRequest& request : s.world.service.service().requests())
            out.paths.append(request.path);
        s.finish();
        out.snapshot = s.a->snapshot();
        out.titles = s.a->visibleTitles();
        return out;
    }();
    return baseline;
}

} // namespace

class SyncConvergenceTest final : public QObject {
    Q_OBJECT

private slots:
    void threeDevicesConverge()
    {
        SyncWorld world;
        auto a = world.device();
        auto b = world.device();
        auto c = world.device();
        const QList<Device*> all{a.get(), b.get(), c.get()};
        a->addItem(QStringLiteral("P"), QStringLiteral("项目"));
        a->addItem(QStringLiteral("C1"), QStringLiteral("子任务"), QStringLiteral("P"));
        a->addItem(QStringLiteral("X"), QStringLiteral("待改"));
        a->addItem(QStringLiteral("Y"), QStringLiteral("待删"));
        a->addRoutine(QStringLiteral("R"), QStringLiteral("晨跑"));
        a->addNote(QStringLiteral("N"), QStringLiteral("灵感一"));
        settle(all);

        // Round one, all offline: two edits of X (B's later), a check-in, deletions, adds.
        world.tick();
        rename(*a, QStringLiteral("X"), QStringLiteral("A 改的"));
        a->toggleCheckin(QStringLiteral("R"));
        world.tick();
        rename(*b, QStringLiteral("X"), QStringLiteral("B 改的"));
        await(b->state.deleteItem(QStringLiteral("Y")));
        b->addItem(QStringLiteral("Z"), QStringLiteral("新加的"));
        world.tick();
        await(c->state.toggleDone(QStringLiteral("P")));
        c->addItem(QStringLiteral("W"), QStringLiteral("临时"));
        world.tick();
        await(c->state.deleteItem(QStringLiteral("W")));
        c->deleteNote(QStringLiteral("N"));

        // A's pass overlaps B's whole pass: A's pull is answered late, after B has pushed.
        world.service.service().injectFaults(kPullSyncConvergence, 1, InjectedFault::delayed(300ms));
        QCoro::Task<SyncResult> overlapping = a->state.runSync(a->engine);
        b->passOrFail();
        await(std::move(overlapping));
        c->passOrFail();
        a->passOrFail();
        b->passOrFail();

        // Round two: restores against deletions, a purge against a restore, a check-in taken back.
        world.tick();
        QCOMPARE(await(a->state.restoreFromTrash(*a->trashEntry(QStringLiteral("N")))), TrashRestoreResult::restored);
        QCOMPARE(await(a->state.restoreFromTrash(*a->trashEntry(QStringLiteral("Y")))), TrashRestoreResult::restored);
        world.tick();
        // Y and W, before B has heard of A's restore of Y.
        await(b->state.purgeFromTrash({*b->trashEntry(QStringLiteral("Y")), *b->trashEntry(QStringLiteral("W"))}));
        world.tick();
        await(c->state.deleteItem(QStringLiteral("X")));
        c->toggleCheckin(QStringLiteral("R"));
        a->passOrFail();
        b->passOrFail();
        c->passOrFail();
        settle(all);

        verifySettled(all);
        // The purge reaches every device, the restore that raced it included; nothing else came back.
        QCOMPARE(a->visibleTitles(),
                 (QStringList{QStringLiteral("子任务"), QStringLiteral("新加的"), QStringLiteral("项目")}));
        QCOMPARE(stored(a->state, QStringLiteral("P")).status, ItemStatus::done);
        QVERIFY(stored(a->state, QStringLiteral("X")).deletedAt.has_value());
        for (const QString& gone : {QStringLiteral("Y"), QStringLiteral("W")})
            QVERIFY(!a->state.lookupRecord(SyncEntity::Item, gone));
        const auto note = a->state.lookupRecord(SyncEntity::Inspiration, QStringLiteral("N"));
        QVERIFY(note && !note->deleted());
        QVERIFY(a->state.routineCheckins().isEmpty());
        QCOMPARE(a->state.routineCheckinSync().size(), 1);
        QVERIFY(a->state.routineCheckinSync().first().deleted);
    }

    void faultBaselineRequests()
    {
        // A's first pass had nothing to pull, so this one pulls everything from the start: four pages.
        QCOMPARE(faultBaseline().paths, (QStringList{kPurgeSyncConvergence, kPullSyncConvergence, kPullSyncConvergence, kPullSyncConvergence, kPullSyncConvergence, kPushSyncConvergence}));
        QCOMPARE(faultBaseline().titles,
                 (QStringList{QStringLiteral("A 新一"), QStringLiteral("B 改的"), QStringLiteral("B 新一"),
                              QStringLiteral("B 新二"), QStringLiteral("项目")}));
    }

    void eachRequestOfAPassFailsInTurn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<QString>("fault");
        QHash<QString, int> seen;
        for (const QString& path : faultBaseline().paths) {
            const int occurrence = seen[path]++;
            for (const QString& fault : {QStringLiteral("503"), QStringLiteral("timeout"), QStringLiteral("drop")})
                QTest::addRow("%s #%d %s", qPrintable(path), occurrence + 1, qPrintable(fault))
                    << path << occurrence << fault;
        }
    }

    // Every attempt of one request fails; the pass fails, the next one recovers, and the end state is the
    // one without the fault.
    void eachRequestOfAPassFailsInTurn()
    {
        QFETCH(QString, path);
        QFETCH(int, occurrence);
        QFETCH(QString, fault);
        const FaultBaseline& baseline = faultBaseline();
        FaultScenario s;
        LocalService& service = s.world.service.service();
        if (occurrence > 0)
            service.injectFaults(path, occurrence, InjectedFault::delayed(0ms));
        if (fault == u"503")
            service.injectFaults(path, ApiRemoteDataSource::kMaxAttempts, InjectedFault::reply(503));
        else if (fault == u"timeout")
            service.injectFaults(path, ApiRemoteDataSource::kMaxAttempts, InjectedFault::delayed(2500ms));
        else // Qt resends once by itself on a dropped reused connection: enough drops for every attempt
            service.injectFaults(path, 2 * ApiRemoteDataSource::kMaxAttempts, InjectedFault::drop());

        // A short limit for this pass only, so that a reply held back by the service counts as a timeout;
        // the waits between its attempts are shortened too, since every attempt fails anyway.
        s.a->remote.setAttemptTimeout(800ms);
        s.a->remote.setRetryWait([](int) { return 20ms; });
        const TaskResult<void> failed = s.a->pass();
        s.a->remote.setRetryWait({});
        s.a->remote.setAttemptTimeout(ApiRemoteDataSource::kAttemptTimeout);
        QVERIFY(!failed.ok());
        QCOMPARE(*failed.error,
                 fault == u"503" ? QStringLiteral("服务暂时不可用，请稍后重试") : QStringLiteral("网络连接失败"));
        service.clearFaults();

        s.finish();
        QCOMPARE(s.a->snapshot(), baseline.snapshot);
        verifySettled({s.a.get(), s.b.get()});
    }

    void clockSkew_data()
    {
        QTest::addColumn<int>("skewHours");
        QTest::addRow("service 5 hours ahead") << 5;
        QTest::addRow("service 7 hours behind") << -7;
    }

    void clockSkew()
    {
        QFETCH(int, skewHours);
        const qint64 skewSecs = qint64(skewHours) * 3600;
        SyncWorld world([skewSecs] { return clockNow().toUtc().toQDateTime().addSecs(skewSecs); });
        auto a = world.device();
        auto b = world.device();
        a->addItem(QStringLiteral("i"), QStringLiteral("原稿"));
        a->passOrFail();
        QCOMPARE(a->remote.clockDrift(), std::optional<std::chrono::milliseconds>(-skewSecs * 1000));

        b->passOrFail();
        world.tick();
        rename(*b, QStringLiteral("i"), QStringLiteral("改稿"));
        b->addItem(QStringLiteral("j"), QStringLiteral("另一件"));
        world.tick();
        await(a->state.deleteItem(QStringLiteral("i")));
        settle({a.get(), b.get()});

        verifySettled({a.get(), b.get()});
        QCOMPARE(b->visibleTitles(), QStringList{QStringLiteral("另一件")});
        QCOMPARE(b->remote.clockDrift(), a->remote.clockDrift());
    }
};

PLINDO_TEST(SyncConvergenceTest)
#include "tst_sync_convergence.moc"
