/*
 * Tests SqlitePrefsStore against real files in temporary directories, from both sides: through the
 * store's own calls and through raw SQLite connections that read, change or lock the same file
 * behind it. Reopening the path shows what reached the file rather than what the store still held
 * in memory. The crash test starts this same binary again with an environment variable set; a
 * startup hook then turns that process into an endless writer, whose acknowledgements tell the
 * parent which writes must have survived. Each raw connection has a name of its own and must lose
 * its queries and handles before removeDatabase is called, or Qt warns that it is still in use.
 */
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_error.h"
#include "test_registry.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {
// Carries the database path from the parent test to the child; while it is unset or empty the
// process is an ordinary test run.
const char* const kChildEnv = "PLINDO_PREFS_CHILD_WRITER";

// Makes a value that differs for each index and is large enough to span many database pages, so a
// kill has a real chance of landing inside a write. For i = 7 the unit "v7-" repeated 20000 times
// gives 60,000 characters; for i = 12 it is 80,000.
QString bigValue(int i)
{
    return QStringLiteral("v%1-").arg(i).repeated(20000);
}

// Child mode of this test binary: writes keys one after another to the store named in the environment,
// acknowledging each on stdout after it returned, until the parent kills it.
void runChildWriterIfAsked()
{
    const QString path = qEnvironmentVariable(kChildEnv);
    if (path.isEmpty())
        return;
    auto store = SqlitePrefsStore::open(path);
    // Exits at once without destructors or exit handlers; the parent's check that the child is
    // still running then fails.
    if (!store)
        std::_Exit(3);
    // The order inside the loop is what the parent's checks rest on: first the key, then the
    // counter, then the acknowledgement. A counter of 12 therefore implies that k12 was written,
    // and "acked 12" implies both.
    for (int i = 0;; ++i) {
        store->setText(QStringLiteral("k%1").arg(i), bigValue(i));
        store->setInt(QStringLiteral("counter"), i);
        std::printf("acked %d\n", i);
        // Output to a pipe is normally buffered in blocks, so without the flush the parent would
        // not see the lines in time, and those still buffered would die with the process.
        std::fflush(stdout);
    }
}
} // namespace
// Qt calls the function while QCoreApplication is being constructed. In the child it never
// returns, so nothing after that construction runs there.
Q_COREAPP_STARTUP_FUNCTION(runChildWriterIfAsked)

class TstPrefsStore : public QObject {
    Q_OBJECT
private slots:
    void valuesKeepTheirKindAcrossReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        {
            auto store = SqlitePrefsStore::open(path);
            QVERIFY(store);
            store->setText(QStringLiteral("t"), QStringLiteral("你好"));
            // A null string is stored as an empty text, not treated as a removal: after the reopen
            // the key is still present.
            store->setText(QStringLiteral("empty"), QString());
            store->setBool(QStringLiteral("b"), true);
            // This is -(2^53 + 1), which a double cannot hold; a store that passed integers
            // through floating point would give back -9007199254740992.
            store->setInt(QStringLiteral("i"), -9007199254740993LL);
            store->setDouble(QStringLiteral("d"), 2.5);
            store->setTextList(QStringLiteral("l"), {QStringLiteral("a"), QString(), QStringLiteral("c")});
            store->setInt(QStringLiteral("replaced"), 1);
            // Writing another kind under the same key replaces the value together with its kind,
            // so the later integer read finds nothing instead of the old 1.
            store->setText(QStringLiteral("replaced"), QStringLiteral("now text"));
            store->setText(QStringLiteral("gone"), QStringLiteral("x"));
            store->remove(QStringLiteral("gone"));
            // Removing a key that was never stored must pass without an exception.
            store->remove(QStringLiteral("never there"));
            // A read sees the write at once.
            QCOMPARE(store->text(QStringLiteral("t")), QStringLiteral("你好"));
        }
        // The first store has gone out of scope by now, so these reads can only be answered from
        // the file.
        auto store = SqlitePrefsStore::open(path);
        QVERIFY(store);
        QCOMPARE(store->text(QStringLiteral("t")), QStringLiteral("你好"));
        QCOMPARE(store->text(QStringLiteral("empty")), QString());
        QVERIFY(store->contains(QStringLiteral("empty")));
        QCOMPARE(store->boolean(QStringLiteral("b")), true);
        QCOMPARE(store->integer(QStringLiteral("i")), -9007199254740993LL);
        QCOMPARE(store->real(QStringLiteral("d")), 2.5);
        QCOMPARE(store->textList(QStringLiteral("l")),
                 QStringList({QStringLiteral("a"), QString(), QStringLiteral("c")}));
        QCOMPARE(store->text(QStringLiteral("replaced")), QStringLiteral("now text"));
        QCOMPARE(store->integer(QStringLiteral("replaced")), std::nullopt);
        QVERIFY(!store->contains(QStringLiteral("gone")));
        // The seven are t, empty, b, i, d, l and replaced, which counts once despite its two
        // writes; "gone" was removed.
        QCOMPARE(store->keys().size(), 7);
        // Typed reads of another kind give nothing rather than a converted value.
        QCOMPARE(store->boolean(QStringLiteral("i")), std::nullopt);
        QCOMPARE(store->text(QStringLiteral("l")), std::nullopt);
    }

    // Long texts go in and come out as UTF-8 without a trip through UTF-16; they are stored as SQLite text
    // (what other builds and a SQLite shell read) and read back the same through either accessor.
    void utf8TextsAreStoredAsText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        const QString text = QStringLiteral("[{\"title\":\"买牛奶 \U0001F95B\"}]");
        {
            auto store = SqlitePrefsStore::open(path);
            QVERIFY(store);
            store->setUtf8Text(QStringLiteral("list"), text.toUtf8());
            // A null byte array, like a null string, has to end up as a present but empty text.
            store->setUtf8Text(QStringLiteral("blank"), QByteArray());
            store->setText(QStringLiteral("plain"), QStringLiteral("你好"));
            QCOMPARE(store->text(QStringLiteral("list")), text);
            QCOMPARE(store->utf8Text(QStringLiteral("plain")), QStringLiteral("你好").toUtf8());
        }
        {
            // Reads the row without the store's help. The typeof check matters because SQLite
            // could also hold the same bytes as a blob, which would still convert to the same
            // string here.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT typeof(value), value FROM prefs WHERE key = 'list'")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("text"));
            QCOMPARE(q.value(1).toString(), text);
            // Ends the active SELECT so that its statement does not keep the connection busy when
            // it is closed.
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        auto store = SqlitePrefsStore::open(path);
        QCOMPARE(store->utf8Text(QStringLiteral("list")), text.toUtf8());
        QCOMPARE(store->text(QStringLiteral("list")), text);
        QCOMPARE(store->text(QStringLiteral("blank")), QString());
        QVERIFY(store->contains(QStringLiteral("blank")));
        QCOMPARE(store->text(QStringLiteral("plain")), QStringLiteral("你好"));
    }

    // A long list is read once after the open (its load) and then let go: later reads go to the file, and a
    // file that cannot give the text back throws rather than answering as if it were missing or empty.
    void longTextsAreReadFromTheFileAfterTheirFirstRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        // One repetition takes 14 bytes in UTF-8: nine for the three Chinese characters, one for
        // the space, four for the emoji. Dividing the threshold by 10 thus overshoots it by about
        // 40 percent: a threshold of 1000 would give 100 repetitions, or 1,400 bytes plus four for
        // the brackets and quotes.
        const QByteArray longText =
            (u"[\"" + QStringLiteral("买牛奶 \U0001F95B").repeated(int(SqlitePrefsStore::kLongTextBytes / 10)) + u"\"]")
                .toUtf8();
        QVERIFY(longText.size() >= SqlitePrefsStore::kLongTextBytes);
        {
            auto store = SqlitePrefsStore::open(path);
            store->setUtf8Text(QStringLiteral("list"), longText);
            QCOMPARE(store->utf8Text(QStringLiteral("list")), longText);
            QCOMPARE(store->utf8Text(QStringLiteral("list")), longText);
            QCOMPARE(store->text(QStringLiteral("list")), QString::fromUtf8(longText));
        }
        auto store = SqlitePrefsStore::open(path);
        QVERIFY(store);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("behind"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // Each statement gets a query object that dies on return, so none is left over when the
        // connection is removed below.
        const auto exec = [&db](const QString& sql) {
            QSqlQuery q(db);
            return q.exec(sql);
        };
        QVERIFY(exec(QStringLiteral("UPDATE prefs SET value = 'changed' WHERE key = 'list'")));
        QCOMPARE(store->utf8Text(QStringLiteral("list")), longText); // held since the open
        // The first read used up the text held since the open, so this one goes to the file and
        // sees the outside change.
        QCOMPARE(store->utf8Text(QStringLiteral("list")), QByteArray("changed"));
        QCOMPARE(store->text(QStringLiteral("list")), QStringLiteral("changed"));

        QVERIFY(exec(QStringLiteral("DELETE FROM prefs WHERE key = 'list'")));
        QVERIFY_THROWS_EXCEPTION(StorageError, store->utf8Text(QStringLiteral("list")));
        QVERIFY_THROWS_EXCEPTION(StorageError, store->value(QStringLiteral("list")));
        // The store still counts the key as present although its row is gone, which is why the
        // reads above throw instead of reporting a missing key.
        QVERIFY(store->contains(QStringLiteral("list")));

        // Damaged pages under the open store: the read fails, it does not come back short or empty.
        QVERIFY(exec(u"INSERT INTO prefs VALUES ('list', 'text', '" + QString::fromUtf8(longText) + u"')"));
        // Moves the new row out of the write-ahead log into the main file and empties the log.
        // Otherwise the pages overwritten below could still be read intact from the log.
        QVERIFY(exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        db.close();
        // The handle lives in the function's scope here, so it has to be cleared by hand before
        // the connection is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("behind"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        QVERIFY(size > 8 * 4096);
        // Spares the first 4096 bytes, which include the database header, and overwrites the rest
        // without changing the file's length.
        QVERIFY(file.seek(4096));
        file.write(QByteArray(size - 4096, char(0xA5)));
        file.close();
        QVERIFY_THROWS_EXCEPTION(StorageError, store->utf8Text(QStringLiteral("list")));
    }

    void foreignRowsAreReadLeniently()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        // Opening and closing the store once creates the file and the prefs table that the raw
        // inserts need.
        SqlitePrefsStore::open(path).reset();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO prefs VALUES ('mixed', 'list', '[\"a\", 1, null, \"b\"]')")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO prefs VALUES ('odd', 'blob', 'x')")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO prefs VALUES ('badlist', 'list', '{')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        auto store = SqlitePrefsStore::open(path);
        QVERIFY(store);
        // Elements that are not strings are skipped: of "a", 1, null and "b", only the two strings
        // remain.
        QCOMPARE(store->textList(QStringLiteral("mixed")), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        // A row of an unknown kind, or a list whose JSON does not parse, counts as absent and does
        // not stop the store from opening.
        QVERIFY(!store->contains(QStringLiteral("odd")));
        QVERIFY(!store->contains(QStringLiteral("badlist")));
    }

    void refusesAFileThatIsNotAStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("junk.sqlite"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file needs real content: SQLite accepts an empty file as a new database, but not one
        // that starts with other bytes.
        f.write(QByteArray(8192, 'x'));
        f.close();
        QString error;
        QVERIFY(!SqlitePrefsStore::open(path, &error));
        QVERIFY(!error.isEmpty());
    }

    void failedWriteKeepsTheEarlierValue()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        auto store = SqlitePrefsStore::open(path);
        QVERIFY(store);
        store->setText(QStringLiteral("k"), QStringLiteral("before"));
        // Another connection holding the write lock makes this store's write fail after its busy wait.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA busy_timeout=0")));
            // BEGIN IMMEDIATE takes the write lock right away; a plain BEGIN would wait for the
            // first write and leave the store free to succeed.
            QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        QVERIFY_THROWS_EXCEPTION(StorageError, store->setText(QStringLiteral("k"), QStringLiteral("after")));
        // The refused text must not remain in the store's memory either, or reads would disagree
        // with the file.
        QCOMPARE(store->text(QStringLiteral("k")), QStringLiteral("before"));
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    }

    // A writer killed at an arbitrary point keeps every write it had finished, and the file stays sound.
    void killedWriterKeepsEarlierKeys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), path);
        child.setProcessEnvironment(env);
        // Keeps error output apart, so that it cannot break up the acknowledgement lines and can
        // be shown if the child stops early.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());

        int lastAcked = -1;
        QByteArray pending;
        QElapsedTimer timer;
        timer.start();
        // Waits for index 40, meaning 41 finished rounds, but gives up after a minute so that a
        // stuck child cannot hang the run.
        while (lastAcked < 40 && timer.elapsed() < 60000) {
            QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
            child.waitForReadyRead(200);
            pending += child.readAllStandardOutput();
            qsizetype nl;
            // Takes only whole lines and leaves the remainder for the next read. If "acked 1" and
            // "2\n" arrive separately, the number is read as 12, not 1.
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(nl);
                pending.remove(0, nl + 1);
                if (line.startsWith("acked "))
                    lastAcked = line.mid(6).toInt();
            }
        }
        QVERIFY(lastAcked >= 40);
        child.kill();
        // The child must be gone before the file is opened again, so that it holds no locks and
        // its last output can be collected.
        QVERIFY(child.waitForFinished());
        // Lines written between our last read and the kill acknowledge more writes.
        pending += child.readAllStandardOutput();
        // Taking the maximum means that a line cut short, which can only parse to a smaller
        // number, never lowers the result.
        for (const QByteArray& line : pending.split('\n')) {
            if (line.startsWith("acked "))
                lastAcked = std::max(lastAcked, line.mid(6).toInt());
        }

        auto store = SqlitePrefsStore::open(path);
        QVERIFY(store);
        for (int i = 0; i <= lastAcked; ++i)
            QCOMPARE(store->text(QStringLiteral("k%1").arg(i)), bigValue(i));
        const qint64 counter = store->integer(QStringLiteral("counter")).value_or(-1);
        // If 44 was the last acknowledgement, the counter is 44, or 45 when the kill fell between
        // the counter's write and its acknowledgement. A missing counter reads as -1 and fails.
        QVERIFY2(counter == lastAcked || counter == lastAcked + 1, QByteArray::number(counter).constData());
        // The write in flight either landed whole or not at all.
        if (auto inFlight = store->text(QStringLiteral("k%1").arg(lastAcked + 1)))
            QCOMPARE(*inFlight, bigValue(lastAcked + 1));

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            // SQLite answers with the single row "ok" when it finds no damage, and with
            // descriptions of the problems otherwise.
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }
};

PLINDO_TEST(TstPrefsStore)
#include "tst_prefs_store.moc"
