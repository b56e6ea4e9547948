#include "auth/gate_sync_steps.h"
#include "fakes/log_capture.h"
#include "gate_rig.h"
#include "services/checkin_api.h"
#include "state/checkin_state.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A gate driving the real steps: the account client, the central state, the sync client and the check-ins all
// talk to the in-process service, whose clock is the test's. Signed in by SMS and set up (the first pass has
// run) when made; `adjust` may change the steps first.
struct QuitRig {
    GateRig g;
    ApiRemoteDataSource remote{g.h.auth.refreshCallback(), g.h.auth.tokenGetter(), g.h.fixture.baseUrl()};
    SyncEngine engine{remote};
    CheckinApi checkinApi{g.h.fixture.baseUrl(), g.h.auth.tokenGetter(), g.h.auth.refreshCallback()};
    StorageService checkinStorage{g.s.failing, g.s.secure};
    CheckinState checkins{checkinApi, checkinStorage};
    std::unique_ptr<AuthGateDriver> driver;

    explicit QuitRig(const std::function<void(GateSyncSteps&)>& adjust = {})
    {
        g.h.fixture.setClock([this] { return g.s.clock.now().toQDateTime().toUTC(); });
        checkinApi.setRetryWait([](int) { return std::chrono::milliseconds(1); });
        GateSyncSteps steps = makeGateSyncSteps(*g.s.state, remote, engine);
        steps.sendQueuedCheckins = [this] { return checkins.sendQueued(); };
        steps.queuedCheckins = [this] { return checkins.pending().size(); };
        if (adjust)
            adjust(steps);
        driver = std::make_unique<AuthGateDriver>(g.h.auth, *g.s.state, std::move(steps), &g.timers);
        driver->setCheckinBinder([this](QString id) { return checkins.bindOwner(id); });
        g.signInBySms();
        if (!runTask(driver->signInSetup()).ok())
            qFatal("set-up failed");
    }
    ~QuitRig()
    {
        // A pass the quit gave up on finishes before the objects it uses go.
        QTRY_VERIFY_WITH_TIMEOUT(!g.s.state->syncing(), 10'000);
    }

    // The titles of the live items the service holds for the account.
    QStringList serviceTitles()
    {
        const auto reply = g.h.fixture.post(QStringLiteral("/sync/pull"),
                                            QJsonObject{{QStringLiteral("since"), QJsonValue()}}, *g.h.auth.token());
        QStringList titles;
        for (const QJsonValue& value : reply.json.value(u"records").toArray()) {
            const QJsonObject record = value.toObject();
            if (record.value(u"entity").toString() == u"item" && !record.value(u"deleted").toBool())
                titles.append(record.value(u"data").toObject().value(u"title").toString());
        }
        titles.sort();
        return titles;
    }
};

} // namespace

// Closing the window ends the process: the changes made since the last pass go out at quit, within a bound,
// and what does not make it stays marked here and is said in the log.
class QuitPushTest final : public QObject {
    Q_OBJECT

private slots:
    // An item added and one purged moments before quitting, with the 30 s wait still running: the quit sends
    // both, stops the timers and leaves nothing dirty.
    void changesJustBeforeQuitReachTheService()
    {
        QuitRig r;
        const Item gone = r.g.s.add(QStringLiteral("要彻底删除的事"));
        QVERIFY(runTask(r.driver->syncNow()).ok());
        await(r.g.s.state->deleteItem(gone.id));
        await(r.g.s.state->emptyTrash());
        const Item added = r.g.s.add(QStringLiteral("关窗前加的事"));
        QCOMPARE(r.g.timers.pendingCount(), 2); // the periodic pass and the one after the change
        QVERIFY(!r.serviceTitles().contains(added.title));

        const auto pushed = runTask(r.driver->pushBeforeQuit(3s));
        QVERIFY(pushed.ok());
        QVERIFY(*pushed.value);
        QCOMPARE(r.serviceTitles(), QStringList{added.title});
        QVERIFY(!r.g.s.item(added.id).dirty);
        QVERIFY(r.g.s.state->pendingPurges().isEmpty());
        QCOMPARE(r.g.timers.pendingCount(), 0);

        // Nothing pending: the quit still asks once what changed elsewhere, and sends nothing.
        r.g.h.fixture.service().clearRequests();
        QVERIFY(*runTask(r.driver->pushBeforeQuit(3s)).value);
        QCOMPARE(r.g.h.requests(QStringLiteral("/sync/pull")).size(), 1);
        QVERIFY(r.g.h.requests(QStringLiteral("/sync/push")).isEmpty());
    }

    // A background pass that set out before the last change is waited for; the quit's own pass then sends
    // the change it could not have seen.
    void passUnderWayIsWaitedFor()
    {
        QuitRig r;
        r.g.s.add(QStringLiteral("先加的事"));
        r.g.h.inject(QStringLiteral("/sync/pull"), 1, InjectedFault::delayed(300ms));
        QSignalSpy started(r.driver.get(), &AuthGateDriver::passStarted);
        r.g.timers.advance(GateDelays{}.afterLocalChange);
        QCOMPARE(started.count(), 1);
        QTRY_VERIFY(r.g.s.state->syncing());
        const Item late = r.g.s.add(QStringLiteral("后加的事"));

        const auto pushed = runTask(r.driver->pushBeforeQuit(3s));
        QVERIFY(*pushed.value);
        QCOMPARE(r.serviceTitles(), (QStringList{QStringLiteral("先加的事"), late.title}));
        QVERIFY(!r.g.s.item(late.id).dirty);
    }

    // A service that does not answer in time: the quit gives up at the bound, the item stays dirty here
    // (it goes out with the next start's pass) and the log says so.
    void quitGivesUpAtTheBound()
    {
        QuitRig r;
        const Item added = r.g.s.add(QStringLiteral("没来得及同步的事"));
        r.g.h.inject(QStringLiteral("/sync/pull"), 1, InjectedFault::delayed(800ms));
        QCoro::Task<bool> quitting = r.driver->pushBeforeQuit(3s);
        QTRY_VERIFY(r.g.s.state->syncing());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("退出前有 1 项改动没能同步到云端")));
        r.g.timers.advance(3s);
        const auto pushed = runTask(std::move(quitting));
        QVERIFY(pushed.ok());
        QVERIFY(!*pushed.value);
        QVERIFY(r.g.s.item(added.id).dirty);
    }

    // The session expired since the last pass: the quit's pass meets a 401, the refresh it starts gives a
    // new token, and the next pass sends the change.
    void expiredSessionIsRefreshedWithinTheQuit()
    {
        QuitRig r;
        const Item added = r.g.s.add(QStringLiteral("过期后加的事"));
        const std::optional<QString> before = r.g.h.auth.token();
        r.g.h.inject(QStringLiteral("/sync/pull"), 1, InjectedFault::reply(401));
        QVERIFY(*runTask(r.driver->pushBeforeQuit(3s)).value);
        QVERIFY(r.g.h.auth.token() != before);
        QCOMPARE(r.serviceTitles(), QStringList{added.title});
    }

    // A backup restored over a purge just before quitting: the first pass revives the record under its new
    // id, the next one sends it, both within the quit.
    void restoreOverAPurgeIsSentWhole()
    {
        QuitRig r;
        const Item rent = r.g.s.add(QStringLiteral("交房租"));
        QVERIFY(runTask(r.driver->syncNow()).ok());
        const QString backup = await(r.g.s.state->exportBackup());
        await(r.g.s.state->deleteItem(rent.id));
        await(r.g.s.state->emptyTrash());
        QVERIFY(runTask(r.driver->syncNow()).ok());
        QVERIFY(r.serviceTitles().isEmpty());
        r.g.s.clock.advanceSecs(5);
        QVERIFY(await(r.g.s.state->importBackup(backup)));

        QVERIFY(*runTask(r.driver->pushBeforeQuit(3s)).value);
        QCOMPARE(r.serviceTitles(), QStringList{rent.title});
        QVERIFY(r.g.s.state->dirtyRecordKeys().isEmpty());
    }

    // Nothing but a trash setting and a check-in made offline wait: the quit sends both (the next start would
    // be too late for the circle's members).
    void trashSettingAndQueuedCheckInGoOutAtQuit()
    {
        QuitRig r;
        const QString token = *r.g.h.auth.token();
        const QString goalId = r.g.h.fixture
                                   .post(QStringLiteral("/checkin/create"),
                                         QJsonObject{{QStringLiteral("title"), QStringLiteral("跑步")},
                                                     {QStringLiteral("icon"), QString()},
                                                     {QStringLiteral("colorValue"), 0},
                                                     {QStringLiteral("freqType"), QStringLiteral("daily")},
                                                     {QStringLiteral("weekdays"), QJsonArray()},
                                                     {QStringLiteral("shared"), false}},
                                         token)
                                   .json.value(u"goal")
                                   .toObject()
                                   .value(u"id")
                                   .toString();
        QVERIFY(!goalId.isEmpty());
        QVERIFY(runTask(r.checkins.refresh()).ok());
        r.g.h.fixture.stop();
        QVERIFY(runTask(r.checkins.check(goalId)).ok());
        QVERIFY(r.checkins.isPendingSync(goalId));
        QVERIFY(r.g.h.fixture.resume());
        await(r.g.s.state->setTrashAutoCleanDays(30));
        QVERIFY(r.g.s.state->dirtyRecordKeys().isEmpty());

        const auto pushed = runTask(r.driver->pushBeforeQuit(3s));
        QVERIFY(pushed.ok());
        QVERIFY(*pushed.value);
        QVERIFY(!r.checkins.isPendingSync(goalId));
        QVERIFY(!r.g.s.state->trashSettingDirty());
        QCOMPARE(r.g.h.fixture.get(QStringLiteral("/me/status"), token).json.value(u"trashAutoCleanDays").toInt(), 30);
        bool checkedOnService = false;
        const QJsonObject list = r.g.h.fixture.get(QStringLiteral("/checkin/list"), token).json;
        for (const QJsonValue& goal : list.value(u"goals").toArray()) {
            if (goal.toObject().value(u"id").toString() == goalId)
                checkedOnService = goal.toObject().value(u"checkedToday").toBool();
        }
        QVERIFY(checkedOnService);
    }

    // A pass that sent every change and failed after it: nothing is left, so the quit reports none and
    // never logs a count of 0.
    void aQuitThatLeftNothingLogsNoCount()
    {
        QuitRig r([](GateSyncSteps& steps) {
            steps.syncRecords = [sync = steps.syncRecords]() -> QCoro::Task<void> {
                co_await sync();
                throw std::runtime_error("a step after the push failed");
            };
        });
        r.g.s.add(QStringLiteral("关窗前加的事"));
        LogCapture log("plindo.auth");
        const auto pushed = runTask(r.driver->pushBeforeQuit(3s));
        QVERIFY(pushed.ok());
        QVERIFY(r.g.s.state->dirtyRecordKeys().isEmpty());
        QCOMPARE(log.linesStartingWith(QStringLiteral("退出前有")), QStringList());
        QVERIFY(*pushed.value);
    }

    // Signed out, nothing is meant for an account: the quit does not wait and says nothing.
    void signedOutQuitsAtOnce()
    {
        QuitRig r;
        QVERIFY(runTask(r.g.h.auth.signOut()).ok());
        r.g.s.add(QStringLiteral("没登录时加的事"));
        QVERIFY(*runTask(r.driver->pushBeforeQuit(3s)).value);
    }
};

PLINDO_TEST(QuitPushTest)
#include "tst_quit_push.moc"
