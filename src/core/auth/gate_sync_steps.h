#pragma once

#include "auth_gate_driver.h"

class ApiRemoteDataSource;
class AppState;
class SyncEngine;

// The background pass's steps over the central state and the sync client: the account's trash setting
// (a local change not yet uploaded wins and is uploaded first, also alone as the quit's step), pending
// purges, the record pass, and the records the push rejected as worth retrying marked dirty again. All
// three objects must outlive the steps.
GateSyncSteps makeGateSyncSteps(AppState& state, ApiRemoteDataSource& remote, SyncEngine& engine);
