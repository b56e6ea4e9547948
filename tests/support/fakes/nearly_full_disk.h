#pragma once

#include <QString>

// Leaves the preferences store open on `path` (":memory:" too) on this thread room for `pages` more pages,
// as a disk with that little space left: a write that needs more fails the way SQLite fails on a full disk
// (SQLITE_FULL). Connections opened on the same file later, on any thread, get the same room. Other SQLite
// files of the process (the local service's) keep their room.
void leavePrefsRoomFor(const QString& path, int pages);
