/*
 * Compares a pushed record with the stored one by time and deletion flag, with no database access.
 */
#include "sync_rules.h"

PushVerdict judgePush(const std::optional<StoredRecordState>& stored, qint64 pushedMicros, bool pushedDeleted)
{
    if (!stored) {
        return PushVerdict::Store;
    }
    // Tested before the times, so even a newer push can't revive the key.
    if (stored->purged) {
        return PushVerdict::Purged;
    }
    if (pushedMicros > stored->updatedAtMicros) {
        return PushVerdict::Store;
    }
    if (pushedMicros < stored->updatedAtMicros) {
        return PushVerdict::Stale;
    }
    if (pushedDeleted == stored->deleted) {
        return PushVerdict::AlreadyHeld;
    }
    return pushedDeleted ? PushVerdict::Store : PushVerdict::Stale;
}
