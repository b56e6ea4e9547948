/*
 * Runs DamagedPrefsFile::open() on real files and checks its three outcomes: a healthy store is
 * opened in place, a damaged one is moved aside and replaced by an empty store, and a path that
 * cannot be opened gives an error and no store. `keptAs` is filled in only for the second. The
 * kept name comes from the clock, so the tests that look at it fix the time with a FakeClock. A
 * store is closed before its file is overwritten or read as raw bytes.
 */
#include "fake_clock.h"
#include "services/storage/damaged_prefs_file.h"
#include "services/storage/sqlite_prefs_store.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// The same seed gives the same bytes on each run, so a failure can be repeated; different seeds
// keep the store's and the journal's contents apart.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An unreadable file and an empty one both give an empty array, so callers compare the result with
// content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstDamagedPrefsFile : public QObject {
    Q_OBJECT
private slots:
    // Whatever the umask and whatever an older build left behind: the folder 0700, the store, its journal
    // files and the kept copy of a damaged one 0600.
    void dataFolderAndFilesAreTheOwnersAlone()
    {
        constexpr QFile::Permissions file = QFile::ReadOwner | QFile::WriteOwner;
        constexpr QFile::Permissions folder = file | QFile::ExeOwner;
        const QFile::Permissions wide = file | QFile::ReadGroup | QFile::ReadOther;
        FakeClock clock(FakeClock::at(2025, 3, 10, 9, 0, 5));
        QTemporaryDir root;
        const QString dir = root.filePath(QStringLiteral("data"));
        const QString path = dir + QStringLiteral("/prefs.sqlite");
        // The umask belongs to the whole process. With 022 new files would come out as 0644 and
        // folders as 0755, so the narrower modes checked below must come from open().
        const mode_t oldMask = ::umask(022);
        QVERIFY(QDir().mkpath(dir)); // 0755, as the program's start makes it

        // A fresh folder and store.
        DamagedPrefsFile::Opened fresh = DamagedPrefsFile::open(path);
        QVERIFY2(fresh.store, qPrintable(fresh.error));
        fresh.store->setText(QStringLiteral("theme_mode_v1"), QStringLiteral("dark"));
        // Qt also reports the current user's rights, in the 0x0700 bits. The mask drops them and
        // keeps owner, group and other: a 0700 folder read by its owner gives 0x7700, and 0x7000
        // after the mask.
        QCOMPARE(QFile::permissions(dir) & 0x7077, folder);
        // Checked while the store is open, because SQLite normally deletes the -wal and -shm files
        // when the last connection closes.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QVERIFY2(QFile::exists(path + suffix), qPrintable(suffix));
            QCOMPARE(QFile::permissions(path + suffix) & 0x7077, file);
        }
        fresh.store.reset();

        // Left readable by others, then found damaged: kept aside and replaced, all for the owner only.
        QVERIFY(QFile::setPermissions(dir, folder | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(writeFile(path, randomBytes(8192, 3)));
        QVERIFY(QFile::setPermissions(path, wide));
        QVERIFY(writeFile(path + QStringLiteral("-wal"), randomBytes(512, 4)));
        QVERIFY(QFile::setPermissions(path + QStringLiteral("-wal"), wide));
        DamagedPrefsFile::Opened replaced = DamagedPrefsFile::open(path);
        QVERIFY2(replaced.store, qPrintable(replaced.error));
        QVERIFY(!replaced.keptAs.isEmpty());
        replaced.store->setText(QStringLiteral("theme_mode_v1"), QStringLiteral("light"));
        ::umask(oldMask);
        QCOMPARE(QFile::permissions(dir) & 0x7077, folder);
        for (const QString& name : QDir(dir).entryList(QDir::Files))
            QCOMPARE(QFile::permissions(QDir(dir).filePath(name)) & 0x7077, file);
        // The damaged store's journal moves with it, under the kept name plus the same suffix.
        QVERIFY(QFile::exists(replaced.keptAs + QStringLiteral("-wal")));
    }

    void randomBytesAreKeptAsideAndAFreshStoreMade()
    {
        FakeClock clock(FakeClock::at(2025, 3, 10, 9, 0, 5));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        const QByteArray damaged = randomBytes(64 * 1024, 52);
        const QByteArray journal = randomBytes(4096, 7);
        QVERIFY(writeFile(path, damaged));
        QVERIFY(writeFile(path + QStringLiteral("-wal"), journal));

        DamagedPrefsFile::Opened opened = DamagedPrefsFile::open(path);
        QVERIFY2(opened.store, qPrintable(opened.error));
        const QString kept = path + QStringLiteral(".damaged-20250310-090005");
        QCOMPARE(opened.keptAs, kept);
        QCOMPARE(readFile(kept), damaged);
        QCOMPARE(readFile(kept + QStringLiteral("-wal")), journal);

        // The fresh store is a real file: what is written now is there after a reopen.
        opened.store->setText(QStringLiteral("theme_mode_v1"), QStringLiteral("dark"));
        opened.store.reset();
        DamagedPrefsFile::Opened again = DamagedPrefsFile::open(path);
        QVERIFY(again.store);
        QVERIFY(again.keptAs.isEmpty());
        QCOMPARE(again.store->text(QStringLiteral("theme_mode_v1")), QStringLiteral("dark"));
        again.store.reset();

        // A second damaged file within the same second never replaces the first kept one.
        QVERIFY(writeFile(path, randomBytes(8192, 9)));
        // Journal files of the previous store do not belong to the new bytes. They may already be
        // gone after the close, so the results are not checked.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        const DamagedPrefsFile::Opened third = DamagedPrefsFile::open(path);
        QVERIFY(third.store);
        // The clock still stands at 09:00:05, so the plain name is taken and the new copy gets
        // "-2".
        QCOMPARE(third.keptAs, kept + QStringLiteral("-2"));
        QCOMPARE(readFile(kept), damaged);
    }

    // A malformed page deep in the table only shows while the rows are read.
    void aMalformedPageInTheMiddleCountsAsDamage()
    {
        FakeClock clock(FakeClock::at(2025, 3, 10, 9, 0));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        {
            auto store = SqlitePrefsStore::open(path);
            QVERIFY(store);
            // Each value is 200 characters of three UTF-8 bytes, 600 bytes, so 400 rows hold about
            // 240,000 bytes, well above the 163,840 required below.
            for (int i = 0; i < 400; ++i)
                store->setText(QStringLiteral("k%1").arg(i), QStringLiteral("值").repeated(200));
        }
        // The store is closed by now, so SQLite has moved its journal into the main file and these
        // bytes hold the whole table.
        QByteArray bytes = readFile(path);
        QVERIFY(bytes.size() > 40 * 4096);
        // Overwrites 32,768 bytes from offset 81,920 and keeps the file's length. The header and
        // the first pages stay intact, so the damage is not visible at the start of the file.
        bytes.replace(20 * 4096, 8 * 4096, randomBytes(8 * 4096, 3));
        QVERIFY(writeFile(path, bytes));

        const DamagedPrefsFile::Opened opened = DamagedPrefsFile::open(path);
        QVERIFY(opened.store);
        QCOMPARE(opened.keptAs, path + QStringLiteral(".damaged-20250310-090000"));
        QCOMPARE(readFile(opened.keptAs), bytes);
        // The replacement starts empty: rows outside the damaged pages are not carried over, and
        // remain only in the kept copy.
        QVERIFY(opened.store->keys().isEmpty());
    }

    void aFileThatCannotBeOpenedForOtherReasonsStaysWhereItIs()
    {
        QTemporaryDir dir;
        // The folder "missing" is never made, so there is no file to call damaged and nothing to
        // move aside.
        const QString path = dir.filePath(QStringLiteral("missing/prefs.sqlite"));
        const DamagedPrefsFile::Opened opened = DamagedPrefsFile::open(path);
        QVERIFY(!opened.store);
        QVERIFY(opened.keptAs.isEmpty());
        QVERIFY(!opened.error.isEmpty());

        // A healthy store is opened as it is.
        const QString healthy = dir.filePath(QStringLiteral("prefs.sqlite"));
        // The temporary store is destroyed at the end of this statement, which closes the file
        // before it is opened again.
        SqlitePrefsStore::open(healthy)->setInt(QStringLiteral("k"), 1);
        const DamagedPrefsFile::Opened reopened = DamagedPrefsFile::open(healthy);
        QVERIFY(reopened.keptAs.isEmpty());
        QCOMPARE(reopened.store->integer(QStringLiteral("k")), 1);
    }
};

PLINDO_TEST(TstDamagedPrefsFile)
#include "tst_damaged_prefs_file.moc"
