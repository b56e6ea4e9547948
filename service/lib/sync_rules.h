#pragma once

#include <QString>
#include <optional>

// The service's sync rules, all in this one place (service/README.md describes them for readers):
//
// - Records are kept per user and per (entity, id). The service never looks inside "data".
// - Every stored change (a kept push, a purge) takes the next change sequence number. A pull returns the
//   user's records with a sequence above "since" (all of them for null), oldest change first, at most one
//   page; "cursor" is the highest sequence returned ("since" again when nothing was), "hasMore" tells
//   whether changes beyond the page exist.
// - A pushed record is kept when it is newer than the stored copy, or when both are the same instant and
//   only the pushed one is a deletion (a deletion wins a tie). The same instant with the same deletion
//   state is accepted without a change, so a chunk pushed twice is harmless. An older record is rejected
//   as permanent ("stale"): the newer copy reaches the device with its next pull.
// - A purged key stays purged for good: pulls report it with "purged": true and pushes of it are answered
//   in "purged" instead of being stored.
// - A record that is not a valid envelope is rejected as permanent ("invalid"), as is one whose "data" is
//   too large ("too_large"); one the service failed to store is rejected as retryable ("storage").
// - Every reply carries "serverTime" (UTC, ISO-8601 with milliseconds and "Z").

struct StoredRecordState {
    qint64 updatedAtMicros = 0;
    bool deleted = false;
    bool purged = false;
};

enum class PushVerdict {
    Store,       // newer, or a deletion winning a tie
    AlreadyHeld, // same instant and deletion state: accepted, nothing changes
    Stale,       // older than the stored copy, or a live copy losing a tie to a stored deletion
    Purged,      // the key was purged
};

PushVerdict judgePush(const std::optional<StoredRecordState>& stored, qint64 pushedMicros, bool pushedDeleted);

inline const QString kRejectStale = QStringLiteral("stale");
inline const QString kRejectInvalid = QStringLiteral("invalid");
inline const QString kRejectStorage = QStringLiteral("storage");
// "data" larger than the service keeps for one record (permanent).
inline const QString kRejectTooLarge = QStringLiteral("too_large");
