#pragma once

#include <QtGlobal>
#include <chrono>

// Every limit the service puts on what its callers may send or ask for, in one place; service/README.md
// gives the reasons. ServiceSettings starts from these values; in-process tests may lower them.
namespace ServiceLimits {
using namespace std::chrono_literals;

// Request size, checked against Content-Length before any of the body is read.
inline constexpr qsizetype kMaxHeadBytes = 16 * 1024;              // request line and headers
inline constexpr qsizetype kMaxJsonBodyBytes = 64 * 1024;          // every JSON route unless it says otherwise
inline constexpr qsizetype kMaxSyncBodyBytes = 32 * 1024 * 1024;   // /sync/push and /sync/purge
inline constexpr qsizetype kMaxWishPlanBodyBytes = 512 * 1024;     // /ai/wish-plan/generate and /adjust
// One pushed record: its "data" as compact JSON, and its id and entity name.
inline constexpr qsizetype kMaxRecordDataBytes = 256 * 1024;
inline constexpr qsizetype kMaxRecordNameChars = 256;
// A pull page ends after this many bytes of records as well as after the page's record count (a page
// always holds at least one record). Well below the client's limit on a sync reply.
inline constexpr qsizetype kMaxPullPageBytes = 8 * 1024 * 1024;

// Connections.
inline constexpr int kMaxConnections = 512;
inline constexpr std::chrono::milliseconds kIdleTimeout = 30s;   // open connection, no request begun
inline constexpr std::chrono::milliseconds kHeadTimeout = 10s;   // first byte of a request to its last header
inline constexpr std::chrono::milliseconds kBodyTimeout = 60s;   // end of the head to the end of the body
inline constexpr std::chrono::milliseconds kLingerTimeout = 2s;  // draining an unread body after a refusal

// Password hashing runs on a pool of its own so that sign-ins never hold up other requests.
inline constexpr int kPasswordHashThreads = 2;
inline constexpr int kMaxQueuedPasswordJobs = 32;

// Wrong passwords: per e-mail address and per client address, in a sliding window.
inline constexpr int kLoginFailuresPerAccount = 5;
inline constexpr int kLoginFailuresPerAddress = 20;
inline constexpr std::chrono::seconds kLoginFailureWindow = 15min;

// SMS codes, kept apart from the code itself so that asking for a new code resets nothing. Wrong codes
// count only against a number that has a live code: a guess at a number without one has nothing to find.
// The overall counts never shut the door on everyone: past them, only an address that has already had
// its small share (the "when busy" values) is refused, so a caller who just asked for a code gets in.
inline constexpr int kSmsSendsPerPhone = 5; // per hour
inline constexpr int kSmsSendsPerAddress = 20;
inline constexpr int kSmsSendsOverall = 1000;
inline constexpr int kSmsSendsPerAddressWhenBusy = 3;
inline constexpr std::chrono::seconds kSmsSendWindow = 1h;
inline constexpr int kSmsWrongCodesPerPhone = 10; // per day
inline constexpr int kSmsWrongCodesPerAddress = 50;
inline constexpr int kSmsWrongCodesOverall = 2000;
inline constexpr int kSmsWrongCodesPerAddressWhenBusy = 5;
inline constexpr std::chrono::seconds kSmsWrongCodeWindow = 24h;

// Registrations per client address: every attempt counts, so that "already registered" answers (which
// tell that an e-mail address has an account) come only so fast.
inline constexpr int kRegistrationsPerAddress = 30;
inline constexpr std::chrono::seconds kRegistrationWindow = 1h;

// Invite codes looked up (previewed or used to join a shared list or a circle) that match nothing, per
// account and per client address; past either, every look-up is refused, the right code too.
inline constexpr int kInviteMissesPerAccount = 20;
inline constexpr int kInviteMissesPerAddress = 60;
inline constexpr std::chrono::seconds kInviteMissWindow = 1h;
// Invite codes issued from now on; those issued before (8 characters) keep working.
inline constexpr int kInviteCodeLength = 12;

// Token rows past their expiry are deleted at start and at most this often afterwards.
inline constexpr std::chrono::seconds kTokenPurgeInterval = 1h;

// How long a write waits for another writer of the database file before it fails.
inline constexpr int kSqliteBusyTimeoutMs = 5000;
} // namespace ServiceLimits
