#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Leaves the preferences store open on `path` (":memory:" too) on this thread room for `pages` more pages,
// as a disk with that little space left: a write that needs more fails the way SQLite fails on a full disk
// (SQLITE_FULL). Other SQLite files of the process (the local service's) keep their room.
inline void leavePrefsRoomFor(const QString& path, int pages)
{
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(QLatin1String("plindo_prefs_")))
            continue;
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen() || db.databaseName() != path)
            continue;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA page_count")) || !q.next())
            qFatal("cannot read the page count of %s", qPrintable(path));
        const qint64 used = q.value(0).toLongLong();
        q.finish();
        if (!q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(used + pages)))
            qFatal("cannot limit %s", qPrintable(path));
    }
}
