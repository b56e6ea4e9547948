/*
 * Builds the sync steps as closures over the central state, the remote source and the engine. The
 * trash setting can travel both ways: a local change marked dirty is uploaded, and the account's
 * value is applied only when there is none. Two of the steps share uploadTrashSetting(), which
 * does nothing when the setting is not dirty.
 */
#include "gate_sync_steps.h"

#include "state/app_state.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"

namespace {

QCoro::Task<void> uploadTrashSetting(AppState& state, ApiRemoteDataSource& remote)
{
    if (!state.trashSettingDirty())
        co_return;
    // The value is copied before the wait so it can be compared afterwards. If 30 is sent and the
    // user picks 7 meanwhile, the two differ and the setting stays dirty.
    const std::optional<int> uploaded = state.trashAutoCleanDays();
    co_await remote.saveTrashAutoClean(uploaded);
    // A choice made while the upload was out is newer than the one the service got: it stays marked for
    // the next pass.
    if (state.trashAutoCleanDays() == uploaded)
        state.markTrashSettingSynced();
}

} // namespace

GateSyncSteps makeGateSyncSteps(AppState& state, ApiRemoteDataSource& remote, SyncEngine& engine)
{
    GateSyncSteps steps;
    // The captured references live in the lambda object, not in the coroutine, so the steps must
    // stay alive until a started task has finished.
    steps.applyAccountStatus = [&state, &remote](AccountStatus status) -> QCoro::Task<void> {
        state.setWishPlanEnabled(status.wishPlanEnabled);
        if (state.trashSettingDirty())
            co_await uploadTrashSetting(state, remote);
        else if (status.hasTrashSetting)
            co_await state.applyAccountTrashSetting(status.trashAutoCleanDays);
    };
    steps.pushTrashSetting = [&state, &remote] { return uploadTrashSetting(state, remote); };
    steps.syncRecords = [&state, &remote, &engine]() -> QCoro::Task<void> {
        co_await state.flushPendingPurges(remote);
        co_await state.runSync(engine);
        // The rejected keys are those of the pass just run, so they are read after it and copied
        // before the next wait.
        const QStringList rejected = remote.lastRejected();
        if (!rejected.isEmpty())
            co_await state.markDirtyByKeys(rejected);
    };
    return steps;
}
