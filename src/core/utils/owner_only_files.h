#pragma once

#include <QString>

// The program's data (preferences, kept copies of damaged files) is the signed-in user's alone: folders
// 0700 and files 0600, whatever the process's umask, as the local service keeps its own.
namespace OwnerOnlyFiles {

// Limits an existing folder to the owner; false when there is none or it cannot be changed.
bool restrictFolder(const QString& path);
// Limits an existing file to the owner; false when it exists and cannot be changed.
bool restrictFile(const QString& path);
// Creates an empty file with owner-only rights when none exists yet, so that it never exists with wider
// ones (SQLite gives its -wal, -shm and -journal files the mode of the database file).
bool createFile(const QString& path);

} // namespace OwnerOnlyFiles
