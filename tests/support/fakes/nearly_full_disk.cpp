/*
 * Caps how many pages a database may grow to, so that later writes fail as on a full disk.
 * leavePrefsRoomFor() limits the connections already open and records the limit under the file's
 * path. A hook that SQLite runs at each opening then gives new connections the same limit, because
 * max_page_count belongs to a connection and is not stored in the file.
 */
#include "nearly_full_disk.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace {
// The page limit of each file given one, by its canonical path.
struct FullDiskLimits {
    QMutex mutex;
    QHash<QString, qint64> maxPages;
};

FullDiskLimits& fullDiskLimits()
{
    static FullDiskLimits limits;
    return limits;
}

// Run by SQLite as each connection of the process opens.
int limitOpeningConnection(sqlite3* db, char** error, const sqlite3_api_routines* api)
{
    Q_UNUSED(error);
    Q_UNUSED(api);
    // In-memory and temporary databases have no file name and pass unlimited.
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return SQLITE_OK;
    const QString path = QFileInfo(QString::fromUtf8(file)).canonicalFilePath();
    qint64 pages = 0;
    {
        QMutexLocker lock(&fullDiskLimits().mutex);
        pages = fullDiskLimits().maxPages.value(path);
    }
    // A file without a recorded limit gives 0 and is left alone.
    if (pages > 0) {
        const QByteArray pragma = "PRAGMA max_page_count = " + QByteArray::number(pages);
        sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
    }
    return SQLITE_OK;
}
} // namespace

void leavePrefsRoomFor(const QString& path, int pages)
{
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(QLatin1String("plindo_prefs_")))
            continue;
        // The false keeps this lookup from opening a closed connection.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen() || db.databaseName() != path)
            continue;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA page_count")) || !q.next())
            qFatal("cannot read the page count of %s", qPrintable(path));
        // With 12 pages in use and room for 3, the limit is 15.
        const qint64 limit = q.value(0).toLongLong() + pages;
        q.finish();
        if (!q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(limit)))
            qFatal("cannot limit %s", qPrintable(path));
        if (path == QLatin1String(":memory:"))
            continue;
        {
            QMutexLocker lock(&fullDiskLimits().mutex);
            fullDiskLimits().maxPages.insert(QFileInfo(path).canonicalFilePath(), limit);
        }
        // Registering the same function again has no further effect in SQLite, so repeating this
        // per connection is harmless.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&limitOpeningConnection));
    }
}
