#include "http/wal_checkpointer.h"
#include "test_registry.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

class TstWalCheckpointer : public QObject {
    Q_OBJECT
private slots:
    // Commits go on without a pause, as under a stream of pushes: the log is still started over now and
    // then, so it stays near its usual bound, and every row reaches the database file.
    void logStaysBoundedWhileCommitsGoOn()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("records.sqlite"));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                              " CREATE TABLE t (x BLOB NOT NULL)",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        constexpr int kCommits = 150;
        constexpr int kRowsPerCommit = 60; // about 250 KB a commit, 36 MB in all: nine times the bound
        // The writer's bound is 4000 pages, but its copy gives way while the copier thread holds the log, so on
        // a busy machine some commits land past it; 6000 pages (about 24 MB) still tells a bounded log from one
        // that grows with every commit (36 MB here).
        constexpr qint64 kLargestLog = 6000 * (4096 + 24) + 32;
        qint64 largestLog = 0;
        {
            WalCheckpointer checkpointer(db, file);
            for (int commit = 0; commit < kCommits; ++commit) {
                QCOMPARE(sqlite3_exec(db,
                                      "BEGIN IMMEDIATE; INSERT INTO t SELECT randomblob(4000) FROM"
                                      " (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
                                      " SELECT i FROM n); COMMIT",
                                      nullptr, nullptr, nullptr),
                         SQLITE_OK);
                largestLog = qMax(largestLog, QFileInfo(file + QStringLiteral("-wal")).size());
            }
        }
        sqlite3_close(db);
        QVERIFY2(largestLog <= kLargestLog, QByteArray::number(largestLog).constData());
        QVERIFY(largestLog > 1000 * 4096); // the copies did start from the usual size on

        QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* count = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM t", -1, &count, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(count), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(count, 0), kCommits * kRowsPerCommit);
        sqlite3_finalize(count);
        sqlite3_close(db);
    }
};

PLINDO_TEST(TstWalCheckpointer)
#include "tst_wal_checkpointer.moc"
