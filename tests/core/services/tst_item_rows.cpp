#include "services/storage/record_list_codec.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QJsonObject>
#include <QSignalSpy>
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

    // The element at one stored position replaced by other bytes.
    static void replaceRow(StorageFixture& f, const QString& key, qsizetype position, const QByteArray& element)
    {
        const qint64 slot = f.sqlite->listRows(key)->rowSlots.at(position);
        alterFile(f, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE list_rows SET element = ? WHERE key = ? AND slot = ?"));
            q.addBindValue(element);
            q.addBindValue(key);
            q.addBindValue(slot);
            QVERIFY(q.exec());
            QCOMPARE(q.numRowsAffected(), 1);
        });
    }

    // The element at one stored position replaced by a text cut short by two bytes that are not UTF-8.
    static void damageRow(StorageFixture& f, const QString& key, qsizetype position)
    {
        replaceRow(f, key, position, QByteArray("{\"id\":\"broken\",\"title\":\"\xFF\xFE"));
    }

    // A record this build cannot take (a number for its id), as a later build's or the wrong kind.
    static constexpr char kUntakeableRecord[] = R"({"id":7,"title":"旧"})";

    static qsizetype storedRows(StorageFixture& f, const QString& key)
    {
        const std::optional<StoredListRows> rows = f.sqlite->listRows(key);
        return rows ? rows->rowSlots.size() : -1;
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

    // A damaged row costs that row alone: the others load, the user is told once, and no save drops the
    // damaged row or the others while it stays unread.
    void aDamagedRowCostsOnlyThatRow_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("damaged");
        QTest::addColumn<bool>("staged");
        QTest::addRow("200 items, row 2") << 200 << 2 << false;
        QTest::addRow("3,000 items read in two stages, row 2,500") << 3000 << 2500 << true;
        QTest::addRow("3,000 items read in two stages, row 2 of the first stage") << 3000 << 2 << true;
    }
    void aDamagedRowCostsOnlyThatRow()
    {
        QFETCH(int, count);
        QFETCH(int, damaged);
        QFETCH(bool, staged);
        StorageFixture f;
        const QString key = QStringLiteral("items_v1");
        QVERIFY(saved(f, makeItems(count), std::nullopt));
        damageRow(f, key, damaged);

        StorageService service(f.failing, f.secure);
        QSignalSpy told(&service, &StorageService::listNotRead);
        QList<Item> items;
        if (staged) {
            const auto pickFirstTen = [](const StoredListRows&) {
                QList<qsizetype> first;
                for (qsizetype i = 0; i < 10; ++i)
                    first.append(i);
                return first;
            };
            const auto first = waitOutcome(service.loadItemsFirst(pickFirstTen));
            QVERIFY(!first.failed());
            items = first.value->records;
            if (!first.value->whole) {
                const auto rest = waitOutcome(service.loadItemsRest());
                QVERIFY(rest.value && *rest.value);
                QCOMPARE((*rest.value)->total, count - 1);
                items.clear();
                qsizetype firstAt = 0;
                qsizetype restAt = 0;
                for (qsizetype p = 0; p < (*rest.value)->total; ++p) {
                    if (firstAt < (*rest.value)->firstPositions.size() &&
                        (*rest.value)->firstPositions.at(firstAt) == p)
                        items.append(first.value->records.at(firstAt++));
                    else
                        items.append((*rest.value)->records.at(restAt++));
                }
            }
        } else {
            items = *waitOutcome(service.loadItems()).value;
        }
        QStringList expected = idsOf(makeItems(count));
        expected.removeAt(damaged);
        QCOMPARE(idsOf(items), expected);
        QCOMPARE(told.count(), 1);
        QCOMPARE(service.takeListsNotReadNotice(), QStringList{QStringLiteral("事项")});
        QVERIFY(service.keptCopyText(key).value_or(QString()).contains(QStringLiteral("broken")));

        // An added item, saved by its row and then as a whole list: every other item stays stored, and so
        // does the damaged row, for a later version to read.
        items.append(makeItem(QStringLiteral("added"), QStringLiteral("新加的")));
        QVERIFY(!waitOutcome(service.saveItems(items, QList<qsizetype>{items.size() - 1})).failed());
        QCOMPARE(storedRows(f, key), count + 1);
        items[0].title = QStringLiteral("改过的第一条");
        QVERIFY(!waitOutcome(service.saveItems(items)).failed());
        QCOMPARE(storedRows(f, key), count + 1);
        std::reverse(items.begin(), items.end());
        QVERIFY(!waitOutcome(service.saveItems(items)).failed());
        QCOMPARE(storedRows(f, key), count + 1);
        QCOMPARE(titles(reopened(f)), titles(items));

        // A later start meets the same damage: nothing new to tell, nothing written.
        StorageService later(f.failing, f.secure);
        QSignalSpy toldLater(&later, &StorageService::listNotRead);
        QCOMPARE(titles(*waitOutcome(later.loadItems()).value), titles(items));
        QCOMPARE(toldLater.count(), 0);
        QVERIFY(later.takeListsNotReadNotice().isEmpty());
    }

    // A damaged row stays stored, so every start of a signed-in account meets it again: the first meeting
    // pulls the account from the start, a later one keeps the cursor its pass stored, and a new damage pulls
    // again.
    void rowsSetAsideBeforeKeepTheSyncCursor()
    {
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("u1"))).failed());
        const QString key = QStringLiteral("u:u1:items_v1");
        const QString cursorKey = QStringLiteral("u:u1:last_sync_cursor_v1");
        const QString path = f.dir.filePath(QStringLiteral("prefs.sqlite"));
        QVERIFY(saved(f, makeItems(20), std::nullopt));
        // A start after a pass that stored this cursor: the items it loaded, and the cursor after its load (-1:
        // none, the next pass pulls from the start).
        const auto startAfterPass = [&f, &path, &cursorKey](qint64 cursor) {
            SqlitePrefsStore::open(path)->setInt(cursorKey, cursor);
            auto store = SqlitePrefsStore::open(path);
            StorageService service(*store, f.secure);
            (void)waitOutcome(service.setOwner(QStringLiteral("u1")));
            const auto items = waitOutcome(service.loadItems());
            return std::make_pair(items.value ? items.value->size() : -1, store->integer(cursorKey).value_or(-1));
        };
        damageRow(f, key, 3);
        QCOMPARE(startAfterPass(42), std::make_pair(qsizetype(19), qint64(-1)));
        QCOMPARE(startAfterPass(43), std::make_pair(qsizetype(19), qint64(43)));
        QCOMPARE(startAfterPass(44), std::make_pair(qsizetype(19), qint64(44)));
        damageRow(f, key, 5);
        QCOMPARE(startAfterPass(45), std::make_pair(qsizetype(18), qint64(-1)));
    }

    // A record this build cannot read (a later build's, or the wrong kind) stays stored in its row too.
    void anUnreadableRecordKeepsItsRow()
    {
        StorageFixture f;
        const QString key = QStringLiteral("items_v1");
        QVERIFY(saved(f, makeItems(10), std::nullopt));
        replaceRow(f, key, 4, kUntakeableRecord);
        StorageService service(f.failing, f.secure);
        QSignalSpy told(&service, &StorageService::listNotRead);
        QList<Item> items = *waitOutcome(service.loadItems()).value;
        QCOMPARE(items.size(), 9);
        QCOMPARE(told.count(), 0);
        items.removeAt(0);
        QVERIFY(!waitOutcome(service.saveItems(items)).failed());
        QCOMPARE(storedRows(f, key), 9);
        QVERIFY(f.sqlite->listRows(key)->text.contains(kUntakeableRecord));
    }

    // A backup holds the records that were read, in the form this build writes: a damaged row (kept in its
    // kept copy) and a record this build cannot take stay stored but are left out, and the backup imports.
    void anExportHoldsWhatWasRead_data()
    {
        QTest::addColumn<QList<int>>("damaged");
        QTest::addColumn<QList<int>>("untakeable");
        QTest::addRow("a damaged row") << QList<int>{2} << QList<int>{};
        QTest::addRow("a record this build cannot take") << QList<int>{} << QList<int>{4};
        QTest::addRow("both, first and last") << QList<int>{0} << QList<int>{9};
    }
    void anExportHoldsWhatWasRead()
    {
        QFETCH(QList<int>, damaged);
        QFETCH(QList<int>, untakeable);
        StorageFixture f;
        const QString key = QStringLiteral("items_v1");
        QVERIFY(saved(f, makeItems(10), std::nullopt));
        for (const int position : damaged)
            damageRow(f, key, position);
        for (const int position : untakeable)
            replaceRow(f, key, position, kUntakeableRecord);
        // A list kept as one text loses its untakeable record the same way.
        f.putText(QStringLiteral("routines_v1"),
                  QStringLiteral(R"([{"id":"r1","title":"跑步"},{"id":7,"title":"旧"}])"));
        StorageService service(f.failing, f.secure);
        QVERIFY(!waitOutcome(service.loadItems()).failed());

        const auto exported = waitOutcome(service.exportJson());
        QVERIFY2(!exported.failed(), qPrintable(exported.error));
        const QJsonObject document = QJsonDocument::fromJson(exported.value->toUtf8()).object();
        QStringList expected = idsOf(makeItems(10));
        QList<int> lost = damaged + untakeable;
        std::sort(lost.rbegin(), lost.rend());
        for (const int position : lost)
            expected.removeAt(position);
        QStringList ids;
        for (const QJsonValue& element : document.value(u"items").toArray()) {
            const std::optional<Item> item = Item::fromJson(element.toObject());
            QVERIFY(item);
            QCOMPARE(element.toObject(), item->toJson());
            ids.append(item->id);
        }
        QCOMPARE(ids, expected);
        QCOMPARE(document.value(u"routines").toArray().size(), 1);
        if (!damaged.isEmpty())
            QVERIFY(service.keptCopyText(key).value_or(QString()).contains(QStringLiteral("broken")));

        QCOMPARE(waitOutcome(service.importJson(*exported.value)).value, true);
        QCOMPARE(idsOf(*waitOutcome(service.loadItems()).value), expected);
    }

    // The list's own entry damaged (a kind the store does not know, or no value): the store sets it aside
    // with its rows when the file opens, the user is told once and the next pass pulls from the start, and
    // no later write deletes the rows it could not read. Clearing the owner's data takes them.
    void anUnreadableListEntryIsSetAsideWithItsRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addRow("unknown kind") << QStringLiteral("UPDATE prefs SET kind = 'rgws' WHERE key = ?");
        QTest::addRow("no value") << QStringLiteral("UPDATE prefs SET value = NULL WHERE key = ?");
    }
    void anUnreadableListEntryIsSetAsideWithItsRows()
    {
        QFETCH(QString, change);
        StorageFixture f;
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("u1"))).failed());
        const QString key = QStringLiteral("u:u1:items_v1");
        const QString aside = u"kept_entry_v1:" + key;
        QVERIFY(saved(f, makeItems(200), std::nullopt));
        f.prefs.setInt(QStringLiteral("u:u1:last_sync_cursor_v1"), 42);
        alterFile(f, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.prepare(change);
            q.addBindValue(key);
            QVERIFY(q.exec());
            QCOMPARE(q.numRowsAffected(), 1);
        });

        for (int start = 0; start < 2; ++start) {
            auto store = SqlitePrefsStore::open(f.dir.filePath(QStringLiteral("prefs.sqlite")));
            StorageService service(*store, f.secure);
            QVERIFY(!waitOutcome(service.setOwner(QStringLiteral("u1"))).failed());
            QSignalSpy told(&service, &StorageService::listNotRead);
            service.noteEntriesSetAside();
            QList<Item> items = *waitOutcome(service.loadItems()).value;
            if (start == 0) {
                QVERIFY(items.isEmpty());
                QCOMPARE(told.count(), 1);
                QCOMPARE(service.takeListsNotReadNotice(), QStringList{QStringLiteral("事项")});
                QVERIFY(!store->contains(QStringLiteral("u:u1:last_sync_cursor_v1")));
            } else {
                // A later start finds it aside already: nothing new to tell.
                QCOMPARE(items.size(), 1);
                QCOMPARE(told.count(), 0);
            }
            items.append(makeItem(u"added" + QString::number(start)));
            QVERIFY(!waitOutcome(service.saveItems(items)).failed());
            QVERIFY(!waitOutcome(service.saveItems(items, QList<qsizetype>{0})).failed());
            QCOMPARE(rowsInFile(f, aside), 200);
            QCOMPARE(rowsInFile(f, key), start + 1);
        }

        auto store = SqlitePrefsStore::open(f.dir.filePath(QStringLiteral("prefs.sqlite")));
        StorageService service(*store, f.secure);
        QCOMPARE(store->entriesSetAside(key), QStringList{aside});
        QVERIFY(!waitOutcome(service.clearUserData(QStringLiteral("u1"))).failed());
        QCOMPARE(rowsInFile(f, aside), 0);
        QCOMPARE(rowsInFile(f, key), 0);
        QVERIFY(SqlitePrefsStore::open(f.dir.filePath(QStringLiteral("prefs.sqlite")))->entriesSetAside(key).isEmpty());
    }

    // A whole replace of a key leaves none of its old rows behind, whatever the key held meanwhile.
    void aWholeReplaceDropsEveryOldRow()
    {
        StorageFixture f;
        const QString key = QStringLiteral("items_v1");
        QVERIFY(saved(f,
                      QList<Item>{makeItem(QStringLiteral("a")), makeItem(QStringLiteral("b")),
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
