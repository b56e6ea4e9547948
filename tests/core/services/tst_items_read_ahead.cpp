#include "services/storage/items_read_ahead.h"
#include "services/storage/json_worker.h"
#include "services/storage/storage_keys.h"
#include "storage_fixture.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QThreadPool>

class TstItemsReadAhead : public QObject {
    Q_OBJECT
private slots:
    // Start-up reads the stored items ahead; the load takes that reading only when its own key and text are
    // the ones read, whatever happened in between, and otherwise reads the stored text itself.
    void loadTakesOnlyAReadingOfWhatItReads_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<QString>("expectedPrefix");
        QTest::addColumn<int>("readings");
        QTest::addRow("nothing") << "nothing"
                                 << "a" << 1;
        QTest::addRow("the list saved again") << "save"
                                              << "b" << 1;
        QTest::addRow("the list removed") << "remove"
                                          << "" << 0;
        QTest::addRow("read ahead for another owner") << "other owner"
                                                      << "a" << 2;
    }
    void loadTakesOnlyAReadingOfWhatItReads()
    {
        QFETCH(QString, between);
        QFETCH(QString, expectedPrefix);
        QFETCH(int, readings);
        StorageFixture f;
        const QString key = u"u:u1:" + StorageKeys::items;
        QVERIFY(waitOutcome(f.service.setOwner(QStringLiteral("u1"))).ok);
        f.prefs.setText(StorageKeys::dataOwner, QStringLiteral("u1"));
        const QList<Item> first = makeItems(600, QStringLiteral("a"));
        QVERIFY(waitOutcome(f.service.saveItems(first)).ok);
        if (between == u"other owner") {
            f.prefs.setText(StorageKeys::dataOwner, QStringLiteral("u2"));
            f.prefs.setUtf8Text(u"u:u2:" + StorageKeys::items, f.prefs.utf8Text(key).value());
        }
        const int jobsBefore = JsonWorker::backgroundJobs();
        ItemsReadAhead::start(f.prefs);
        // A row list is read on a pool thread and decoded by the load; a text is also decoded ahead.
        QThreadPool::globalInstance()->waitForDone();
        const int readAheadJobs = JsonWorker::backgroundJobs() - jobsBefore;
        const QList<Item> second = makeItems(700, QStringLiteral("b"));
        if (between == u"save")
            QVERIFY(waitOutcome(f.service.saveItems(second)).ok);
        else if (between == u"remove")
            f.prefs.remove(key);
        const int savesBetween = JsonWorker::backgroundJobs() - jobsBefore - readAheadJobs;

        const QList<Item> loaded = waitOutcome(f.service.loadItems()).value.value();
        const QList<Item>& expected = expectedPrefix == u"a" ? first : expectedPrefix == u"b" ? second : QList<Item>();
        QCOMPARE(loaded.size(), expected.size());
        for (qsizetype i = 0; i < loaded.size(); ++i)
            QCOMPARE(loaded.at(i).toJson(), expected.at(i).toJson());
        QCOMPARE(JsonWorker::backgroundJobs() - jobsBefore - savesBetween, readings);
        // Taken or not, the read-ahead is gone: the next load reads the text again.
        (void)waitOutcome(f.service.loadItems());
        QCOMPARE(JsonWorker::backgroundJobs() - jobsBefore - savesBetween, readings + (expected.isEmpty() ? 0 : 1));
    }

    // The load takes the reading while it is still on a pool thread; the list written in the meantime is
    // the one loaded, not what the late reading finds.
    void aWriteWhileTheReadingIsOnItsWayIsWhatLoads()
    {
        StorageFixture f;
        const QString key = u"u:u1:" + StorageKeys::items;
        QVERIFY(waitOutcome(f.service.setOwner(QStringLiteral("u1"))).ok);
        f.prefs.setText(StorageKeys::dataOwner, QStringLiteral("u1"));
        QVERIFY(waitOutcome(f.service.saveItems(makeItems(600, QStringLiteral("a")))).ok);
        const QList<Item> written = makeItems(3, QStringLiteral("b"));
        QJsonArray array;
        for (const Item& item : written)
            array.append(item.toJson());

        QThreadPool* pool = QThreadPool::globalInstance();
        QSemaphore gate;
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([&gate] { gate.acquire(); });
        ItemsReadAhead::start(f.prefs);
        QCoro::Task<QList<Item>> loading = f.service.loadItems();
        f.prefs.setUtf8Text(key, QJsonDocument(array).toJson(QJsonDocument::Compact));
        gate.release(pool->maxThreadCount());

        const QList<Item> loaded = waitOutcome(std::move(loading)).value.value();
        QCOMPARE(loaded.size(), written.size());
        for (qsizetype i = 0; i < loaded.size(); ++i)
            QCOMPARE(loaded.at(i).toJson(), written.at(i).toJson());
    }

    // Signed out, the start does not read the list at all: nothing is read ahead of the bare one.
    void theSignedOutListIsNotReadAhead()
    {
        StorageFixture f;
        QVERIFY(waitOutcome(f.service.saveItems(makeItems(600))).ok);
        const int jobsBefore = JsonWorker::backgroundJobs();
        ItemsReadAhead::start(f.prefs);
        QCOMPARE(JsonWorker::backgroundJobs(), jobsBefore);
        QVERIFY(!ItemsReadAhead::take(StorageKeys::items, f.prefs));
    }
};

PLINDO_TEST(TstItemsReadAhead)
#include "tst_items_read_ahead.moc"
