#include "../state/app_state_fixture.h"
#include "auth/gate_sync_steps.h"
#include "fakes/local_service_fixture.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QTest>

namespace {

// The real steps over a central state bound to a fresh account of the in-process service.
struct StepsRig {
    LocalServiceFixture service;
    LocalServiceFixture::Account account = service.registerPhoneAccount();
    AppStateFixture s;
    ApiRemoteDataSource remote{[]() -> QCoro::Task<bool> { co_return false; },
                               [this] { return AccessToken(account.token); }, service.baseUrl()};
    SyncEngine engine{remote};
    GateSyncSteps steps = makeGateSyncSteps(*s.state, remote, engine);

    StepsRig()
    {
        s.loadWithoutSamples(false);
        await(s.state->bindDataOwner(account.userId));
    }

    AccountStatus statusWith(std::optional<int> days)
    {
        AccountStatus status;
        status.hasTrashSetting = true;
        status.trashAutoCleanDays = days;
        return status;
    }
    // What the service holds for the account: the trash days ("none" when unset or never) and record ids.
    QString serviceTrashDays()
    {
        const QJsonObject status = service.get(QStringLiteral("/me/status"), account.token).json;
        if (!status.contains(QStringLiteral("trashAutoCleanDays")))
            return QStringLiteral("unset");
        const QJsonValue days = status.value(QStringLiteral("trashAutoCleanDays"));
        return days.isNull() ? QStringLiteral("never") : QString::number(days.toInt());
    }
    QStringList serviceRecordIds()
    {
        const auto reply = service.post(QStringLiteral("/sync/pull"),
                                        QJsonObject{{QStringLiteral("since"), QJsonValue()}}, account.token);
        QStringList ids;
        for (const QJsonValue& record : reply.json.value(QStringLiteral("records")).toArray()) {
            if (!record.toObject().value(QStringLiteral("deleted")).toBool())
                ids << record.toObject().value(QStringLiteral("id")).toString();
        }
        return ids;
    }
};

} // namespace

class GateSyncStepsTest final : public QObject {
    Q_OBJECT

private slots:
    // A local choice not yet uploaded wins over the account's value and is uploaded; without one, the
    // account's value (null: never) is taken; a status without the key changes nothing.
    void trashSettingBetweenDeviceAndAccount()
    {
        StepsRig r;
        await(r.s.state->setTrashAutoCleanDays(90));
        QVERIFY(r.s.state->trashSettingDirty());
        await(r.steps.applyAccountStatus(r.statusWith(365)));
        QCOMPARE(r.serviceTrashDays(), QStringLiteral("90"));
        QVERIFY(!r.s.state->trashSettingDirty());
        QCOMPARE(r.s.state->trashAutoCleanDays(), 90);

        await(r.steps.applyAccountStatus(r.statusWith(365)));
        QCOMPARE(r.s.state->trashAutoCleanDays(), 365);
        await(r.steps.applyAccountStatus(r.statusWith(std::nullopt)));
        QCOMPARE(r.s.state->trashAutoCleanDays(), std::nullopt);
        await(r.steps.applyAccountStatus(AccountStatus{}));
        QCOMPARE(r.s.state->trashAutoCleanDays(), std::nullopt);
    }

    // The account's wish-plan switch, as the service reports it, becomes the state's and is kept.
    void wishPlanSwitchFollowsTheAccount()
    {
        StepsRig r;
        AccountStatus status =
            AccountStatus::fromJson(r.service.get(QStringLiteral("/me/status"), r.account.token).json);
        status.wishPlanEnabled = !status.wishPlanEnabled;
        await(r.steps.applyAccountStatus(status));
        QCOMPARE(r.s.state->wishPlanEnabled(), status.wishPlanEnabled);
        QCOMPARE(r.s.storage->loadWishPlanEnabled(), status.wishPlanEnabled);
        status.wishPlanEnabled = !status.wishPlanEnabled;
        await(r.steps.applyAccountStatus(status));
        QCOMPARE(r.s.state->wishPlanEnabled(), status.wishPlanEnabled);
    }

    // A failed upload keeps the local choice marked for the next pass.
    void failedTrashUploadStaysMarked()
    {
        StepsRig r;
        r.remote.setAttemptTimeout(std::chrono::milliseconds(500));
        await(r.s.state->setTrashAutoCleanDays(30));
        r.service.service().injectFaults(QStringLiteral("/me/trash-settings"), ApiRemoteDataSource::kMaxAttempts,
                                         InjectedFault::reply(503));
        QVERIFY(!runTask(r.steps.applyAccountStatus(r.statusWith(365))).ok());
        QVERIFY(r.s.state->trashSettingDirty());
        QCOMPARE(r.s.state->trashAutoCleanDays(), 30);
        QCOMPARE(r.serviceTrashDays(), QStringLiteral("unset"));
        await(r.steps.applyAccountStatus(r.statusWith(365)));
        QCOMPARE(r.serviceTrashDays(), QStringLiteral("30"));
    }

    // A choice made while the upload was out is newer than what the service got: it stays marked.
    void choiceDuringTheUploadStaysMarked()
    {
        StepsRig r;
        await(r.s.state->setTrashAutoCleanDays(30));
        r.service.service().injectFaults(QStringLiteral("/me/trash-settings"), 1,
                                         InjectedFault::delayed(std::chrono::milliseconds(300)));
        QCoro::Task<void> upload = r.steps.applyAccountStatus(AccountStatus{});
        await(r.s.state->setTrashAutoCleanDays(365));
        QVERIFY(runTask(std::move(upload)).ok());
        QCOMPARE(r.serviceTrashDays(), QStringLiteral("30"));
        QVERIFY(r.s.state->trashSettingDirty());
        await(r.steps.applyAccountStatus(AccountStatus{}));
        QCOMPARE(r.serviceTrashDays(), QStringLiteral("365"));
        QVERIFY(!r.s.state->trashSettingDirty());
    }

    // The record step pushes new records, flushes the purges queued by the trash, and leaves nothing dirty.
    void recordsAndPurgesReachTheService()
    {
        StepsRig r;
        const Item kept = r.s.add(QStringLiteral("留下的事"));
        const Item gone = r.s.add(QStringLiteral("要彻底删除的事"));
        await(r.steps.syncRecords());
        QCOMPARE(r.serviceRecordIds().size(), 2);
        QVERIFY(!r.s.item(kept.id).dirty);

        await(r.s.state->deleteItem(gone.id));
        await(r.s.state->emptyTrash());
        QCOMPARE(r.s.state->pendingPurges().size(), 1);
        await(r.steps.syncRecords());
        QVERIFY(r.s.state->pendingPurges().isEmpty());
        QCOMPARE(r.serviceRecordIds(), QStringList({kept.id}));
    }
};

PLINDO_TEST(GateSyncStepsTest)
#include "tst_gate_sync_steps.moc"
