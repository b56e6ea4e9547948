#pragma once

#include <QString>
#include <memory>

class SqlitePrefsStore;

// Opening the preferences file so that a damaged one is never run past nor overwritten: it is moved
// aside whole under "<path>.damaged-<yyyyMMdd-HHmmss>" (journal files with it) and a fresh store is
// created in its place. The program never deletes the kept file.
namespace DamagedPrefsFile {

struct Opened {
    std::unique_ptr<SqlitePrefsStore> store; // null when even a fresh store could not be opened
    QString keptAs;                          // where the damaged file went; empty when none was found
    QString error;
};

Opened open(const QString& path);

} // namespace DamagedPrefsFile
