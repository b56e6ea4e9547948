#include "damaged_prefs_file.h"

#include "sqlite_prefs_store.h"
#include "storage_log.h"
#include "utils/clock.h"
#include "utils/owner_only_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DamagedPrefsFile {
namespace {

// SQLite's side files: a kept copy under "<kept>-wal" opens with its own journal.
const QStringList& sideSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return suffixes;
}

QString freeKeptName(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged-") +
                         clockNow().toLocal().toQDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFile::exists(name); ++n)
        name = base + QStringLiteral("-") + QString::number(n);
    return name;
}

// Bytes that are not a SQLite file at all are recognised before SQLite opens them: SQLite would already
// rewrite the journal files beside them while failing.
bool lacksSqliteHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(16);
    return !head.isEmpty() && head != QByteArray("SQLite format 3\0", 16);
}

// The folder, the store, its journal files and every kept copy, also those left by builds that made them
// with the umask's wider rights.
void restrictToOwner(const QString& path)
{
    const QFileInfo info(path);
    if (!OwnerOnlyFiles::restrictFolder(info.absolutePath()))
        qCWarning(lcStorageRecovery).noquote() << QStringLiteral("无法把数据目录设为仅本人可读写：") + info.absolutePath();
    OwnerOnlyFiles::createFile(path);
    const QStringList ours = QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral("*")}, QDir::Files);
    for (const QString& name : ours) {
        if (!OwnerOnlyFiles::restrictFile(info.dir().filePath(name)))
            qCWarning(lcStorageRecovery).noquote() << QStringLiteral("无法把文件设为仅本人可读写：") + name;
    }
}

} // namespace

Opened open(const QString& path)
{
    Opened out;
    restrictToOwner(path);
    bool damaged = lacksSqliteHeader(path);
    if (damaged)
        out.error = QStringLiteral("不是 SQLite 文件");
    else
        out.store = SqlitePrefsStore::open(path, &out.error, &damaged);
    if (out.store || !damaged)
        return out;

    const QString kept = freeKeptName(path);
    if (!QFile::rename(path, kept)) {
        out.error = QStringLiteral("偏好存储文件已损坏，且无法另存：") + out.error;
        return out;
    }
    for (const QString& suffix : sideSuffixes()) {
        if (QFile::exists(path + suffix) && !QFile::rename(path + suffix, kept + suffix))
            qCWarning(lcStorageRecovery).noquote() << QStringLiteral("无法另存偏好存储的日志文件：") + path + suffix;
    }
    out.keptAs = kept;
    qCWarning(lcStorageRecovery).noquote() << QStringLiteral("偏好存储文件已损坏（") + out.error +
                                                  QStringLiteral("），原文件已另存为 ") + kept +
                                                  QStringLiteral("，并新建存储");
    out.error.clear();
    OwnerOnlyFiles::createFile(path);
    out.store = SqlitePrefsStore::open(path, &out.error);
    return out;
}

} // namespace DamagedPrefsFile
