#include "services/storage/record_list_codec.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QSqlDatabase>
#include <QSqlQuery>

// The item list kept one row per item: a change writes only what changed, and every way the rows can be
// written reads back as the list that was saved.
class TstItemRows : public QObject {
    Q_OBJECT

    // The list as a second process reads it from the file.
    static QList<Item> reopened(StorageFixture& f)
    {
        auto store = SqlitePrefsStore::open(f.dir.filePath(QStringLiteral("prefs.sqlite")));
        StorageService service(*store, f.secure);
        return *waitOutcome(service.loadItems()).value;
    }

    static QStringList titles(const QList<Item>& items)
    {
        QStringList out;
        for (const Item& item : items)
            out.append(item.title);
        return out;
    }

    static bool saved(StorageFixture& f, const QList<Item>& items, std::optional<QList<qsizetype>> changed)
    {
        return !waitOutcome(f.service.saveItems(items, std::move(changed))).failed();
    }

    // Runs statements on the file beside the store, as another build or a damaged disk would change it.
    static void alterFile(StorageFixture& f, const std::function<void(QSqlDatabase&)>& change)
    {
        const QString name = QStringLiteral("tst_item_rows_alter");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(f.dir.filePath(QStringLiteral("prefs.sqlite")));
            QVERIFY(db.open());
            change(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    static int rowsInFile(StorageFixture& f, const QString& key)
    {
        int count = -1;
        alterFile(f, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT count(*) FROM list_rows WHERE key = ?"));
            q.addBindValue(key);
            QVERIFY(q.exec() && q.next());
            count = q.value(0).toInt();
        });
        return count;
    }

private slots:
    void oneChangeWritesTheSameBytesAtAnySize_data()
    {
        QTest::addColumn<int>("count");
        QTest::addRow("1,000 items") << 1000;
        QTest::addRow("20,000 items") << 20000;
    }
    void oneChangeWritesTheSameBytesAtAnySize()
    {
        QFETCH(int, count);
        StorageFixture f;
        QList<Item> items = makeItems(count);
        QVERIFY(saved(f, items, std::nullopt));
        QVERIFY(!waitOutcome(f.service.loadItems()).failed());

        f.failing.bytesWritten = 0;
        items[count / 2].title = QStringLiteral("改过的事项");
        QVERIFY(saved(f, items, QList<qsizetype>{count / 2}));
        // One item's text, whatever the list's length.
        QVERIFY2(f.failing.bytesWritten > 0 && f.failing.bytesWritten < 1024,
                 qPrintable(QString::number(f.failing.bytesWritten)));
        QCOMPARE(reopened(f).at(count / 2).title, QStringLiteral("改过的事项"));
    }

    // Each way of saving, then a second process reads exactly the list in memory, in its order.
    void everyKindOfChangeReadsBack()
    {
        StorageFixture f;
        QList<Item> items = makeItems(300);
        QVERIFY(saved(f, items, std::nullopt));

        items[7].title = QStringLiteral("第七");
        items.append(makeItem(QStringLiteral("new-a"), QStringLiteral("新甲")));
        items.append(makeItem(QStringLiteral("new-b"), QStringLiteral("新乙")));
        QVERIFY(saved(f, items, QList<qsizetype>{301, 7, 300, 7}));
        QCOMPARE(titles(reopened(f)), titles(items));

        // Removed, changed and appended at once, given as "anything may have changed".
        items.removeAt(0);
        items.removeAt(100);
        items[5].title = QStringLiteral("第五");
        items.append(makeItem(QStringLiteral("new-c"), QStringLiteral("新丙")));
        f.failing.bytesWritten = 0;
        QVERIFY(saved(f, items, std::nullopt));
        QVERIFY2(f.failing.bytesWritten < 2048, qPrintable(QString::number(f.failing.bytesWritten)));
        QCOMPARE(titles(reopened(f)), titles(items));

        // A new order is written whole.
        std::reverse(items.begin(), items.end());
        QVERIFY(saved(f, items, std::nullopt));
        QCOMPARE(titles(reopened(f)), titles(items));
        QCOMPARE(titles(*waitOutcome(f.service.loadItems()).value), titles(items));
    }

    void aFailedRowWriteGoesWithTheNextOne()
    {
        StorageFixture f;
        QList<Item> items = makeItems(50);
        QVERIFY(saved(f, items, std::nullopt));
        const QString key = QStringLiteral("items_v1");

        f.failing.failingKeys.insert(key);
        items[3].title = QStringLiteral("没写进去的");
        QVERIFY(!saved(f, items, QList<qsizetype>{3}));
        f.failing.failingKeys.clear();
        QCOMPARE(reopened(f).at(3).title, QStringLiteral("事项 3"));

        items[9].title = QStringLiteral("第九");
        QVERIFY(saved(f, items, QList<qsizetype>{9}));
        QCOMPARE(titles(reopened(f)), titles(items));
    }

    void aListWrittenElsewhereIsWrittenWholeNextTime()
    {
        StorageFixture f;
        QList<Item> items = makeItems(20);
        QVERIFY(saved(f, items, std::nullopt));
        // As an import or another build writing the key as text.
        f.putText(QStringLiteral("items_v1"), QStringLiteral("[]"));
        items[2].title = QStringLiteral("第二");
        QVERIFY(saved(f, items, QList<qsizetype>{2}));
        QCOMPARE(titles(reopened(f)), titles(items));
    }

    // A list stored as one text (by an earlier build) stays readable as it was until the rows are written in
    // full, in one transaction.
    void aStoredTextListMovesToRowsWhole()
    {
        StorageFixture f;
        const QString key = QStringLiteral("items_v1");
        QList<Item> items = makeItems(30);
        f.putText(key, *waitOutcome(RecordListCodec::encode<Item>(items)).value);
        QCOMPARE(titles(*waitOutcome(f.service.loadItems()).value), titles(items));
        QVERIFY(!f.sqlite->listRows(key));

        items[4].title = QStringLiteral("第四");
        f.failing.writesBeforeFailure = 0;
        QVERIFY(!saved(f, items, QList<qsizetype>{4}));
        f.failing.writesBeforeFailure = -1;
        QCOMPARE(reopened(f).at(4).title, QStringLiteral("事项 4"));
        QCOMPARE(reopened(f).size(), 30);

        QVERIFY(saved(f, items, QList<qsizetype>{}));
        QCOMPARE(f.sqlite->listRows(key)->rowSlots.size(), 30);
        QCOMPARE(titles(reopened(f)), titles(items));
        QCOMPARE(f.storedJson(key).array().size(), 30);
    }

    // A whole replace of a key leaves none of its old rows behind, whatever the key held meanwhile.
    void aWholeReplaceDropsEveryOldRow()
    {
        StorageFixture f;
        const QString key = QStringLiteral("items_v1");
        QVERIFY(saved(f, QList<Item>{makeItem(QStringLiteral("a")), makeItem(QStringLiteral("b")),
                                     makeItem(QStringLiteral("c")), makeItem(QStringLiteral("d"))},
                      std::nullopt));
        // A build without row lists writes the key as text and knows nothing of the rows.
        const QByteArray x = *waitOutcome(RecordListCodec::encodeUtf8<Item>({makeItem(QStringLiteral("x"))})).value;
        alterFile(f, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE prefs SET kind = 'text', value = CAST(? AS TEXT) WHERE key = ?"));
            q.addBindValue(x);
            q.addBindValue(key);
            QVERIFY(q.exec());
        });
        auto store = SqlitePrefsStore::open(f.dir.filePath(QStringLiteral("prefs.sqlite")));
        StorageService service(*store, f.secure);
        const QList<Item> loaded = *waitOutcome(service.loadItems()).value;
        QCOMPARE(idsOf(loaded), QStringList{QStringLiteral("x")});
        QVERIFY(!waitOutcome(service.saveItems(loaded)).failed());
        QCOMPARE(idsOf(*waitOutcome(service.loadItems()).value), QStringList{QStringLiteral("x")});
        QCOMPARE(store->listRows(key)->rowSlots.size(), 1);

        QCOMPARE(rowsInFile(f, key), 1);

        // Rows left under a key that holds text go with the next text written there, or with its removal.
        for (const bool removed : {false, true}) {
            QVERIFY(!waitOutcome(service.saveItems(makeItems(4))).failed());
            alterFile(f, [&](QSqlDatabase& db) {
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("UPDATE prefs SET kind = 'text', value = '[]' WHERE key = 'items_v1'")));
            });
            auto again = SqlitePrefsStore::open(f.dir.filePath(QStringLiteral("prefs.sqlite")));
            if (removed)
                again->remove(key);
            else
                again->setText(key, QStringLiteral("[]"));
            QCOMPARE(rowsInFile(f, key), 0);
        }
    }
};

PLINDO_TEST(TstItemRows)
#include "tst_item_rows.moc"
