#pragma once

#include <QtGlobal>

// What the service clients accept and send at most, in one place for every client of the service. The
// local service keeps its own limits (service/lib/service_limits.h) well inside these, or equal to them
// where a record is refused for good.
namespace WireLimits {
// A sync reply: a pull page is at most 8 MiB at the service, so this leaves room for records stored
// before the service capped them.
inline constexpr qint64 kSyncReplyBytes = 64 * 1024 * 1024;
// Account, check-in and other small replies.
inline constexpr qint64 kAccountReplyBytes = 1024 * 1024;
// A push request is cut after 500 records or once its records pass this, whichever comes first, so that
// it stays under the service's body limit (32 MiB) whatever the records hold.
inline constexpr qsizetype kPushChunkBytes = 8 * 1024 * 1024;
// An uploaded avatar picture fetched for display (the service takes uploads of at most 2 MiB).
inline constexpr qint64 kAvatarPictureBytes = 8 * 1024 * 1024;
// One record the service keeps: its data as compact JSON, and its id. A larger one is refused for good, so
// the program takes none from a backup.
inline constexpr qsizetype kRecordDataBytes = 256 * 1024;
inline constexpr qsizetype kRecordNameChars = 256;
} // namespace WireLimits
