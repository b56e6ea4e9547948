#include "fake_clock.h"
#include "fakes/held_sqlite_writer.h"
#include "fakes/held_worker_pool.h"
#include "fakes/nearly_full_disk.h"
#include "models/record_limits.h"
#include "models/routine_checkin.h"
#include "services/storage/pending_notification_store.h"
#include "storage_fixture.h"
#include "test_registry.h"
#include "utils/logical_day.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <functional>

namespace {
QJsonArray parseArray(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// One of each record, the way other builds might have stored them: unknown keys, a tombstone, clean marks.
const QString kItems = QStringLiteral(
    R"([{"id":"i1","title":"买菜","dirty":false,"createdAt":"2025-03-01T09:00:00.000","updatedAt":"2025-03-01T09:00:00.000","futureKey":{"a":1}},)"
    R"({"id":"i2","title":"旧","deletedAt":"2025-03-02T09:00:00.000","dirty":false,"createdAt":"2025-03-01T09:00:00.000","updatedAt":"2025-03-02T09:00:00.000"}])");
const QString kRoutines = QStringLiteral(
    R"([{"id":"r1","title":"跑步","type":"daily","dirty":false,"createdAt":"2025-03-01T09:00:00.000","updatedAt":"2025-03-01T09:00:00.000"}])");
const QString kFocus = QStringLiteral(
    R"([{"id":"f1","completedAt":"2025-03-01T10:00:00.000","minutes":25,"mode":"pomodoro","dirty":false,"updatedAt":"2025-03-01T10:00:00.000"}])");
const QString kSpecialDays = QStringLiteral(
    R"([{"id":"s1","title":"生日","date":"1990-05-20T00:00:00.000","dirty":false,"createdAt":"2025-03-01T09:00:00.000","updatedAt":"2025-03-01T09:00:00.000"}])");
const QString kLifeGoals = QStringLiteral(
    R"([{"id":"g1","title":"去冰岛","dirty":false,"createdAt":"2025-03-01T09:00:00.000","updatedAt":"2025-03-01T09:00:00.000"}])");
const QString kWishPlans = QStringLiteral(
    R"([{"id":"p1","wishId":"g1","dirty":false,"createdAt":"2025-03-01T09:00:00.000","updatedAt":"2025-03-01T09:00:00.000"}])");
const QString kInspirations = QStringLiteral(
    R"([{"id":"n1","title":"想法","dirty":false,"createdAt":"2025-03-01T09:00:00.000","updatedAt":"2025-03-01T09:00:00.000"}])");

// 300 items with long titles, as the elements of an array: more than a full disk leaves room for.
QByteArray longItemElements()
{
    QByteArray items;
    for (int i = 0; i < 300; ++i)
        items += QStringLiteral(R"(%1{"id":"b%2","title":"%3"})")
                     .arg(i ? QStringLiteral(",") : QString())
                     .arg(i + 1)
                     .arg(QString(120, u'备'))
                     .toUtf8();
    return items;
}

// An item within every bound of the table whose push form as a device holds it once synced (every field
// written, its upload mark cleared, stamped at the import's moment) has `bytes`: its size is in texts of
// control characters, six bytes each as JSON.
QJsonObject itemPushedAs(const QString& id, qsizetype bytes)
{
    const auto itemOf = [&id](const QStringList& texts) {
        const QJsonObject link{{"planId", texts[2]}, {"wishId", texts[3]}, {"taskKey", texts[4]}, {"phase", 0}};
        return QJsonObject{{"id", id}, {"note", texts[0]}, {"parentId", texts[1]}, {"wishPlan", link}};
    };
    Item bare = *Item::fromJson(itemOf(QStringList(5)));
    bare.dirty = false;
    bare.updatedAt = FakeClock::at(2025, 3, 12, 8, 30);
    QByteArray pushed;
    bare.appendJson(pushed);
    const qsizetype missing = bytes - pushed.size();
    QStringList texts(5);
    texts[0] = QString(missing % 6, u'x');
    qsizetype escaped = missing / 6;
    for (QString& text : texts) {
        const qsizetype chars = std::min(escaped, RecordLimits::kNoteChars - text.size());
        text += QString(chars, QChar(1));
        escaped -= chars;
    }
    return itemOf(texts);
}

// `depth` arrays, each holding the next.
QJsonValue nestedArrays(int depth)
{
    QJsonValue value = QJsonArray();
    for (int i = 1; i < depth; ++i)
        value = QJsonArray{value};
    return value;
}

void storeEverything(StorageFixture& f, const QString& owner)
{
    const QString prefix = owner == QStringLiteral("local") ? QString() : QStringLiteral("u:") + owner + u':';
    f.putText(prefix + "items_v1", kItems);
    f.putText(prefix + "routines_v1", kRoutines);
    f.putText(prefix + "focus_sessions_v1", kFocus);
    f.putText(prefix + "special_days_v1", kSpecialDays);
    f.putText(prefix + "life_goals_v1", kLifeGoals);
    f.putText(prefix + "wish_plans_v1", kWishPlans);
    f.putText(prefix + "inspirations_v1", kInspirations);
    f.sqlite->setTextList(prefix + "routine_checkins_v1", {"2025-03-01|r1"});
    f.putText(prefix + "routine_checkin_times_v1", R"({"2025-03-01|r1":"2025-03-01T07:00:00.000"})");
    f.putText(prefix + "routine_checkin_sync_v1", R"({"2025-03-01|r1":{"u":"2025-03-01T07:00:00.000","x":true}})");
    f.sqlite->setInt(prefix + "last_sync_cursor_v1", 42);
    f.putText(prefix + "last_synced_at_v1", "2025-03-01T07:00:00.000");
}

// The records as an import stores them: dirty, and those alive stamped with the moment of the import.
QJsonArray markedDirty(const QJsonArray& records, const QString& restoredAt)
{
    QJsonArray out;
    for (const QJsonValue& v : records) {
        QJsonObject o = v.toObject();
        o.insert("dirty", true);
        if (o.value("deletedAt").isNull() || o.value("deletedAt").isUndefined())
            o.insert("updatedAt", restoredAt);
        out.append(o);
    }
    return out;
}

QMap<QString, PrefValue> snapshot(const PrefsStore& prefs)
{
    QMap<QString, PrefValue> out;
    for (const QString& key : prefs.keys())
        out.insert(key, *prefs.value(key));
    return out;
}
} // namespace

class TstStorageBackup : public QObject {
    Q_OBJECT
private slots:
    void emptyExport()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 21, 5, 9));
        StorageFixture f;
        const auto text = waitOutcome(f.service.exportJson());
        QVERIFY(!text.failed());
        QCOMPARE(*text.value,
                 QStringLiteral(R"({"version":6,"exportedAt":"2025-03-07T21:05:09.000","items":[],"routines":[],)"
                                R"("focus":[],"specialDays":[],"lifeGoals":[],"wishPlans":[],"inspirations":[],)"
                                R"("routineCheckins":[],"routineCheckinTimes":{}})"));
    }

    void exportThenImportIntoAnotherOwner()
    {
        StorageFixture f;
        storeEverything(f, QStringLiteral("alice"));
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("alice"))).failed());
        // A save still queued is part of the export.
        auto queued = f.service.saveInspirations({});
        const QString text = *waitOutcome(f.service.exportJson()).value;
        QVERIFY(queued.isReady());
        QCOMPARE(StorageService::inspectBackup(text), (BackupSummary{2, 1, 1, 1, 1, 0, 1}));
        f.putText(QStringLiteral("u:alice:inspirations_v1"), kInspirations);
        const QString withNotes = *waitOutcome(f.service.exportJson()).value;

        // Bob had data and a sync position of his own.
        storeEverything(f, QStringLiteral("bob"));
        f.putText(QStringLiteral("u:bob:items_v1"), QStringLiteral("[]"));
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("bob"))).failed());
        FakeClock clock(FakeClock::at(2025, 3, 12, 8, 30));
        QCOMPARE(*waitOutcome(f.service.importJson(withNotes)).value, true);
        const QString restoredAt = clockNow().toIsoString();

        const QJsonObject exported = QJsonDocument::fromJson(withNotes.toUtf8()).object();
        const std::tuple<QString, QString, QString> lists[] = {{"items_v1", "items", kItems},
                                                               {"routines_v1", "routines", kRoutines},
                                                               {"focus_sessions_v1", "focus", kFocus},
                                                               {"special_days_v1", "specialDays", kSpecialDays},
                                                               {"life_goals_v1", "lifeGoals", kLifeGoals},
                                                               {"wish_plans_v1", "wishPlans", kWishPlans},
                                                               {"inspirations_v1", "inspirations", kInspirations}};
        for (const auto& [key, section, original] : lists) {
            // The backup holds each record in the form this build writes; every imported record is dirty,
            // focus sessions included; those the backup brings back alive are changes of the import's moment,
            // the deleted ones keep their stamp.
            const QJsonArray records = exported.value(section).toArray();
            QCOMPARE(records.size(), parseArray(original).size());
            QCOMPARE(f.storedJson("u:bob:" + key).array(), markedDirty(records, restoredAt));
        }
        // Unknown keys survive both ways.
        const QJsonObject future{{"a", 1}};
        QCOMPARE(f.storedJson("u:bob:items_v1").array().at(0).toObject().value("futureKey"), future);
        QCOMPARE(f.prefs.textList("u:bob:routine_checkins_v1"), QStringList({"2025-03-01|r1"}));
        QCOMPARE(f.service.loadRoutineCheckinTimes().value("2025-03-01|r1"), "2025-03-01T07:00:00.000");
        QVERIFY(!f.prefs.contains("u:bob:routine_checkin_sync_v1"));
        QVERIFY(!f.prefs.contains("u:bob:last_sync_cursor_v1"));
        QVERIFY(!f.prefs.contains("u:bob:last_synced_at_v1"));
        // Alice's data is untouched.
        QCOMPARE(f.prefs.text("u:alice:items_v1"), kItems);
        QCOMPARE(f.prefs.integer("u:alice:last_sync_cursor_v1"), 42);

        // The records load back through their readers, focus session marked for upload.
        const auto focus = *waitOutcome(f.service.loadFocusSessions()).value;
        QCOMPARE(focus.size(), 1);
        QVERIFY(focus.first().dirty);
        QCOMPARE(waitOutcome(f.service.loadWishPlans()).value->first().wishId, QStringLiteral("g1"));
        QCOMPARE(waitOutcome(f.service.loadItems()).value->size(), 2);
    }

    void inspecting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<BackupSummary>>("summary");
        QTest::addRow("array") << "[]" << std::optional<BackupSummary>();
        QTest::addRow("routines object") << R"({"items": [], "routines": {}})" << std::optional<BackupSummary>();
        QTest::addRow("items missing") << R"({"routines": []})" << std::optional<BackupSummary>();
        QTest::addRow("not json") << "备份" << std::optional<BackupSummary>();
        QTest::addRow("empty") << R"({"items": [], "routines": []})" << std::optional<BackupSummary>(BackupSummary{});
        QTest::addRow("counts") << R"({"items": [{"id": "a"}, {"id": "b"}], "routines": [], "focus": [{"id": "f"}],)"
                                   R"( "wishPlans": [{"id": "p1"}, {"id": "p2"}, {"id": "p3"}]})"
                                << std::optional<BackupSummary>(BackupSummary{2, 0, 0, 0, 3, 0, 1});
        QTest::addRow("a record past what the program holds")
            << QString(R"({"items": [{"id": "a"}, {"id": "b", "tags": [)" +
                       QStringList(21, QStringLiteral(R"("t")")).join(',') + R"(]}], "routines": []})")
            << std::optional<BackupSummary>(BackupSummary{1, 0, 0, 0, 0, 0, 0, 1});
        // What the import would refuse is offered as nothing: zeros are no items, an object is no list, and
        // neither are elements the records' readers refuse.
        QTest::addRow("zeros as items") << R"({"items": [0, 0, 0], "routines": []})" << std::optional<BackupSummary>();
        QTest::addRow("empty objects as items")
            << R"({"items": [{}, {}, {}], "routines": []})" << std::optional<BackupSummary>();
        QTest::addRow("wish plans without ids")
            << R"({"items": [], "routines": [], "wishPlans": [{}, {}]})" << std::optional<BackupSummary>();
        QTest::addRow("days an object") << R"({"items": [{"id": "a"}], "routines": [], "specialDays": {}})"
                                        << std::optional<BackupSummary>();
        QTest::addRow("check-ins holding a number")
            << R"({"items": [], "routines": [], "routineCheckins": [5]})" << std::optional<BackupSummary>();
    }
    void inspecting()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<BackupSummary>, summary);
        QCOMPARE(StorageService::inspectBackup(text), summary);
    }

    void describing_data()
    {
        QTest::addColumn<BackupSummary>("summary");
        QTest::addColumn<QString>("text");
        QTest::addRow("nothing") << BackupSummary{} << "这份备份是空的";
        QTest::addRow("items and days") << BackupSummary{12, 0, 3, 0, 0, 0, 0} << "备份里有 12 条待办、3 个日子";
        QTest::addRow("all") << BackupSummary{1, 2, 3, 4, 5, 6, 7}
                             << "备份里有 1 条待办、2 条例行、3 个日子、4 个愿望、5 份心愿计划、6 条灵感、7 条专注记录";
        QTest::addRow("items and left out") << BackupSummary{2, 0, 0, 0, 0, 0, 0, 1}
                                            << "备份里有 2 条待办；另有 1 条记录超出本机能保存的范围，不会导入";
        QTest::addRow("only left out") << BackupSummary{0, 0, 0, 0, 0, 0, 0, 3}
                                       << "备份里没有能导入的记录：3 条记录超出本机能保存的范围，不会导入";
    }
    void describing()
    {
        QFETCH(BackupSummary, summary);
        QFETCH(QString, text);
        QCOMPARE(summary.describe(), text);
    }

    void refusedDocumentsChangeNothing_data()
    {
        QTest::addColumn<QString>("text");
        const QString items = R"("items": [{"id": "new"}], "routines": [])";
        QTest::addRow("not json") << "{\"items\": [";
        QTest::addRow("foreign object") << R"({"name": "another app", "items": 3})";
        QTest::addRow("array") << "[]";
        QTest::addRow("focus an object") << "{" + items + R"(, "focus": {}})";
        QTest::addRow("item rejected by its reader") << R"({"items": [{"id": "ok"}, {"id": 5}], "routines": []})";
        QTest::addRow("item not an object") << R"({"items": [{"id": "ok"}, "x"], "routines": []})";
        QTest::addRow("routine rejected") << R"({"items": [], "routines": [{"id": "r", "weekdays": "mon"}]})";
        QTest::addRow("wish plan without id") << "{" + items + R"(, "wishPlans": [{"wishId": "g"}]})";
        QTest::addRow("focus session rejected") << "{" + items + R"(, "focus": [{"id": "f", "minutes": "25"}]})";
        QTest::addRow("check-ins holding a number") << "{" + items + R"(, "routineCheckins": ["2025-03-01|r1", 5]})";
        QTest::addRow("check-ins not a list") << "{" + items + R"(, "routineCheckins": "2025-03-01|r1"})";
        QTest::addRow("times with a number")
            << "{" + items + R"(, "routineCheckins": [], "routineCheckinTimes": {"k": 1}})";
        QTest::addRow("times a list") << "{" + items + R"(, "routineCheckinTimes": []})";
    }
    void refusedDocumentsChangeNothing()
    {
        QFETCH(QString, text);
        StorageFixture f;
        storeEverything(f, QStringLiteral("local"));
        const auto before = snapshot(f.prefs);
        const auto result = waitOutcome(f.service.importJson(text));
        QVERIFY(!result.failed());
        QCOMPARE(*result.value, false);
        QVERIFY(snapshot(f.prefs) == before);
    }

    // "version" and "exportedAt" are not looked at: whatever they hold, the document is read by its content.
    void anyVersionImportsLikeAnyOther_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addRow("version 7") << R"("version": 7)";
        QTest::addRow("version 99") << R"("version": 99)";
        QTest::addRow("version as text") << R"("version": "6")";
        QTest::addRow("fractional version") << R"("version": 5.5)";
        QTest::addRow("version 5") << R"("version": 5)";
        QTest::addRow("no version") << R"("exportedAt": "2025-03-07T21:05:09")";
        QTest::addRow("odd export time") << R"("version": null, "exportedAt": {"when": "yesterday"})";
    }
    void anyVersionImportsLikeAnyOther()
    {
        QFETCH(QString, head);
        StorageFixture f;
        storeEverything(f, QStringLiteral("local"));
        const QString text = "{" + head + R"(, "items": [{"id": "new"}], "routines": [], "specialDays": []})";
        QCOMPARE(StorageService::inspectBackup(text), std::optional<BackupSummary>(BackupSummary{1, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(StorageService::inspectBackupText(text).summary, StorageService::inspectBackup(text));
        QCOMPARE(*waitOutcome(f.service.importJson(text)).value, true);
        QCOMPARE(idsOf(*waitOutcome(f.service.loadItems()).value), QStringList{QStringLiteral("new")});
        QVERIFY(waitOutcome(f.service.loadSpecialDays()).value->isEmpty());
        QCOMPARE(f.prefs.text("inspirations_v1"), kInspirations);
    }

    void partialDocumentReplacesOnlyWhatItHolds()
    {
        StorageFixture f;
        storeEverything(f, QStringLiteral("local"));
        const QString text =
            QStringLiteral(R"({"version": 5, "items": [{"id": "new", "dirty": false}], "routines": [], "focus": null,)"
                           R"("routineCheckinTimes": {"2025-03-09|r1": "2025-03-09T07:00:00.000"}})");
        FakeClock clock(FakeClock::at(2025, 3, 12, 8, 30));
        QCOMPARE(*waitOutcome(f.service.importJson(text)).value, true);
        QCOMPARE(f.storedJson("items_v1").array(),
                 QJsonArray({QJsonObject{{"id", "new"}, {"dirty", true}, {"updatedAt", clockNow().toIsoString()}}}));
        QCOMPARE(f.storedJson("routines_v1").array(), QJsonArray());
        QCOMPARE(f.prefs.text("focus_sessions_v1"), kFocus);
        QCOMPARE(f.prefs.text("special_days_v1"), kSpecialDays);
        QCOMPARE(f.prefs.text("inspirations_v1"), kInspirations);
        // Times without check-ins are checked but not written; the check-in keys stay as they were.
        QCOMPARE(f.prefs.textList("routine_checkins_v1"), QStringList({"2025-03-01|r1"}));
        QVERIFY(!f.service.loadRoutineCheckinTimes().contains("2025-03-09|r1"));
        QVERIFY(f.prefs.contains("routine_checkin_sync_v1"));
        QVERIFY(!f.prefs.contains("last_sync_cursor_v1"));
        QVERIFY(!f.prefs.contains("last_synced_at_v1"));
    }

    // The import writes the document's records as they stand: a reader that accepts two records of one id,
    // or one with an empty id, accepts the document, and nothing of it is left out.
    void recordsAreTakenAsTheyStand()
    {
        StorageFixture f;
        const QString text =
            QStringLiteral(R"({"items": [{"id": "a", "title": "一"}, {"id": "a", "title": "二"}, {"id": ""}],)"
                           R"("routines": []})");
        QCOMPARE(*waitOutcome(f.service.importJson(text)).value, true);
        const QList<Item> items = *waitOutcome(f.service.loadItems()).value;
        QCOMPARE(idsOf(items), QStringList({"a", "a", ""}));
        QCOMPARE(items.at(1).title, QStringLiteral("二"));
    }

    // Reading a document, checking every record and writing the texts is long work for a large backup, and
    // so is an export: both wait for a pool thread, and the store stays as it was until the document passed.
    void importAndExportWorkOnAPoolThread()
    {
        StorageFixture f;
        storeEverything(f, QStringLiteral("local"));
        const auto before = snapshot(f.prefs);
        HeldWorkerPool workers;
        auto importing = f.service.importJson(QStringLiteral(R"({"items": [{"id": "new"}], "routines": []})"));
        QCoreApplication::processEvents();
        QVERIFY(!importing.isReady());
        QVERIFY(snapshot(f.prefs) == before);
        workers.release();
        QCOMPARE(*waitOutcome(std::move(importing)).value, true);

        HeldWorkerPool again;
        auto exporting = f.service.exportJson();
        QCoreApplication::processEvents();
        QVERIFY(!exporting.isReady());
        again.release();
        const auto exported = waitOutcome(std::move(exporting));
        QVERIFY(!exported.failed());
        QCOMPARE(QJsonDocument::fromJson(exported.value->toUtf8()).object().value(u"items").toArray().size(), 1);
    }

    // A record past what the program holds (RecordLimits) is left out of the import and counted in the summary,
    // the rest is imported: its parts (tags, titles, fields of other builds nested deep), and its size in the form
    // the push sends it, every field written, which the service refuses for good over 256 KiB.
    void recordsPastWhatTheProgramHoldsAreLeftOut_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("taken");
        const qsizetype limit = RecordLimits::kRecordBytes;
        QTest::addRow("pushed at the limit") << "items" << itemPushedAs("edge", limit) << true;
        // Far under the limit as the file holds it, with the import's stamps: over it only once written whole.
        const QJsonObject over = itemPushedAs("over", limit + 1);
        QJsonObject stamped = over;
        stamped.insert("dirty", true);
        stamped.insert("updatedAt", FakeClock::at(2025, 3, 12, 8, 30).toIsoString());
        QVERIFY(QJsonDocument(stamped).toJson(QJsonDocument::Compact).size() <= limit - 64);
        QTest::addRow("pushed a byte over the limit") << "items" << over << false;
        QStringList tags;
        for (int i = 0; i < 1000; ++i)
            tags.append(QStringLiteral("标签%1").arg(i));
        QTest::addRow("a thousand tags") << "items"
                                         << QJsonObject{{"id", "tags"}, {"tags", QJsonArray::fromStringList(tags)}}
                                         << false;
        QTest::addRow("a title of 86,000 characters")
            << "items" << QJsonObject{{"id", "title"}, {"title", QString(86000, u'长')}} << false;
        // As deep as a backup can nest (Qt's reader reads 1,024 levels): the push nests it one level deeper.
        QTest::addRow("a field of another build nested 1,024 deep")
            << "items" << QJsonObject{{"id", "deep"}, {"futureKey", nestedArrays(1024 - 3)}} << false;
        QTest::addRow("a field of another build nested 16 deep")
            << "items" << QJsonObject{{"id", "shallow"}, {"futureKey", nestedArrays(15)}} << true;
        // An inspiration is its text: the 2,000 characters its editor takes are held, and no more.
        QTest::addRow("an inspiration as long as its editor takes")
            << "inspirations" << QJsonObject{{"id", "n"}, {"title", QString(2000, u'想')}} << true;
        QTest::addRow("an inspiration with a title past the bound")
            << "inspirations" << QJsonObject{{"id", "n"}, {"title", QString(2001, u'想')}} << false;
        QTest::addRow("an inspiration with 18 KB of another build's fields")
            << "inspirations" << QJsonObject{{"id", "n"}, {"a", QString(9000, u'x')}, {"b", QString(9000, u'x')}}
            << false;
    }
    void recordsPastWhatTheProgramHoldsAreLeftOut()
    {
        QFETCH(QString, list);
        QFETCH(QJsonObject, record);
        QFETCH(bool, taken);
        FakeClock clock(FakeClock::at(2025, 3, 12, 8, 30));
        QJsonObject document{{"items", QJsonArray{QJsonObject{{"id", "small"}}}}, {"routines", QJsonArray{}}};
        QJsonArray records = document.value(list).toArray();
        records.append(record);
        document.insert(list, records);
        const QString text = QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
        BackupSummary summary{1, 0, 0, 0, 0, 0, 0, taken ? 0 : 1};
        if (taken)
            ++(summary.*(list == "items" ? &BackupSummary::items : &BackupSummary::inspirations));
        QCOMPARE(StorageService::inspectBackup(text), summary);

        StorageFixture f;
        QCOMPARE(*waitOutcome(f.service.importJson(text)).value, true);
        QStringList stored;
        for (const QString& key : {QStringLiteral("items_v1"), QStringLiteral("inspirations_v1")}) {
            for (const QJsonValue& element : f.storedJson(key).array())
                stored.append(element.toObject().value("id").toString());
        }
        QStringList expected{"small"};
        if (taken)
            expected.append(record.value("id").toString());
        QCOMPARE(stored, expected);
    }

    // A parent link the tree's rule drops (a loop, past its levels, past what one item holds) is dropped, and that
    // item imported at the top level as this moment's change; every other link is kept as the backup has it, one
    // naming a record not brought or trashed included (the item stands at the top level until that record is live).
    void parentLinksTheTreeDoesNotHoldAreDropped_data()
    {
        QTest::addColumn<QJsonArray>("items");
        QTest::addColumn<QStringList>("unlinked");
        const auto item = [](const QString& id, const QString& parent = QString(), int order = 0) {
            QJsonObject json{{"id", id}, {"title", id}, {"order", order}};
            if (!parent.isEmpty())
                json.insert("parentId", parent);
            return json;
        };
        const auto trashed = [](QJsonObject json) {
            json.insert("deletedAt", "2025-03-02T09:00:00.000");
            return json;
        };
        QTest::addRow("its own parent") << QJsonArray{item("a", "a")} << QStringList{"a"};
        // In a loop the link of the smallest id goes, wherever the records stand.
        QTest::addRow("two items each the other's parent")
            << QJsonArray{item("c", "b"), item("b", "c")} << QStringList{"b"};
        QTest::addRow("a loop of three with a branch off it")
            << QJsonArray{item("top"), item("x", "z"), item("y", "x"), item("z", "y"), item("w", "y")}
            << QStringList{"x"};
        QTest::addRow("a parent the backup does not bring") << QJsonArray{item("d", "gone")} << QStringList{};
        QTest::addRow("a live item below a trashed one")
            << QJsonArray{trashed(item("p")), item("q", "p"), trashed(item("r", "p"))} << QStringList{};
        QTest::addRow("a trashed item below one not brought")
            << QJsonArray{trashed(item("t", "gone"))} << QStringList{};
        QJsonArray chain{item("level0")};
        for (int level = 1; level <= RecordLimits::kSubItemLevels + 2; ++level)
            chain.append(item(QStringLiteral("level%1").arg(level), QStringLiteral("level%1").arg(level - 1)));
        // The first level past the bound starts a tree of its own, its sub-item one level below it.
        QTest::addRow("a chain past the levels")
            << chain << QStringList{QStringLiteral("level%1").arg(RecordLimits::kSubItemLevels + 1)};
        // The sub-items first by order keep their link, wherever they stand; trashed ones are not counted.
        QJsonArray wide{item("parent"), trashed(item("binned", "parent"))};
        for (int i = RecordLimits::kSubItemsPerItem; i >= 0; --i)
            wide.append(item(QStringLiteral("sub%1").arg(i), "parent", i));
        QTest::addRow("more sub-items than one item holds")
            << wide << QStringList{QStringLiteral("sub%1").arg(RecordLimits::kSubItemsPerItem)};
    }
    void parentLinksTheTreeDoesNotHoldAreDropped()
    {
        QFETCH(QJsonArray, items);
        QFETCH(QStringList, unlinked);
        FakeClock clock(FakeClock::at(2025, 3, 12, 8, 30));
        const QJsonObject document{{"items", items}, {"routines", QJsonArray{}}};
        StorageFixture f;
        QCOMPARE(*waitOutcome(f.service.importJson(QString::fromUtf8(QJsonDocument(document).toJson()))).value, true);
        const QList<Item> stored = *waitOutcome(f.service.loadItems()).value;
        QCOMPARE(stored.size(), items.size());
        QStringList dropped;
        for (qsizetype i = 0; i < stored.size(); ++i) {
            const Item& item = stored.at(i);
            const QJsonObject given = items.at(i).toObject();
            QCOMPARE(item.id, given.value("id").toString());
            QVERIFY(item.dirty);
            if (given.contains("parentId") && !item.parentId) {
                dropped.append(item.id);
                QCOMPARE(item.updatedAt, clock.now());
            } else {
                QCOMPARE(item.parentId.value_or(QString()), given.value("parentId").toString());
            }
        }
        QCOMPARE(dropped, unlinked);
    }

    // Check-in keys are taken only as the program holds them (a real day, "|", a routine the backup brings, short
    // enough to sync, a day a load keeps, up to tomorrow), each once; times only of kept keys, written as the
    // program writes them.
    void checkinsAreTakenInTheProgramsForm()
    {
        FakeClock clock(FakeClock::at(2025, 3, 12, 8, 30));
        StorageFixture f;
        // As long as a record id the service keeps may be, and one character longer.
        const QString longId(245, u'r');
        const QString longest = QStringLiteral("2025-03-03|") + longId;
        const QString tooLong = QStringLiteral("2025-03-02|") + longId + u'r';
        const QStringList keys{"2025-03-01|r1", "2025-03-01|r1", "junk",          "2025-3-01|r1",  "2025-02-30|r1",
                               "2025-03-01|",   "|r1",           "2025-03-01r1",  "20250301|r1",   tooLong,
                               "2025-03-02|r2", longest,         "2025-03-01|r9", "2024-12-09|r1", "2024-12-10|r1",
                               "2025-03-13|r1", "2025-03-14|r1"};
        const QJsonObject times{{"2025-03-01|r1", "2025-03-01T07:00:00"},
                                {"2025-03-02|r2", "七点"},
                                {"junk", "2025-03-01T07:00:00.000"},
                                {"2025-03-01|r9", "2025-03-01T07:00:00.000"},
                                {longest, "2025-03-03T07:00:00.000"}};
        QJsonArray routines;
        for (const QString& id : {QStringLiteral("r1"), QStringLiteral("r2"), longId})
            routines.append(Routine(id, QStringLiteral("例行"), RecurrenceType::daily, {}, 7, 30, clockNow()).toJson());
        const QJsonObject document{{"items", QJsonArray{}},
                                   {"routines", routines},
                                   {"routineCheckins", QJsonArray::fromStringList(keys)},
                                   {"routineCheckinTimes", times}};
        QCOMPARE(*waitOutcome(f.service.importJson(QJsonDocument(document).toJson())).value, true);
        // Not of a routine it brings (r9), older than a load keeps (92 days) or later than tomorrow: left out.
        QCOMPARE(f.prefs.textList("routine_checkins_v1"),
                 QStringList({"2025-03-01|r1", "2025-03-02|r2", longest, "2024-12-10|r1", "2025-03-13|r1"}));
        QCOMPARE(f.storedJson("routine_checkin_times_v1").object(),
                 (QJsonObject{{"2025-03-01|r1", "2025-03-01T07:00:00.000"}, {longest, "2025-03-03T07:00:00.000"}}));
    }

    // A list longer or larger (in the push's form) than the program holds refuses the backup whole, and so do
    // check-ins larger than it holds; the look before the import says so in place of a summary, and the store
    // stays as it was.
    void aListPastWhatTheProgramHoldsRefusesTheBackup_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refusal");
        const auto listOf = [](int count, const std::function<QByteArray(int)>& element) -> QByteArray {
            QByteArray list = "[";
            for (int i = 0; i < count; ++i) {
                if (i > 0)
                    list += ',';
                list += element(i);
            }
            return list + ']';
        };
        const auto itemId = [](int i) -> QByteArray { return "i" + QByteArray::number(1000000 + i); };
        QTest::addRow("more items than held")
            << QByteArray(R"({"routines":[],"items":)" +
                          listOf(RecordLimits::kItems.records + 1,
                                 [&](int i) -> QByteArray { return R"({"id":")" + itemId(i) + R"("})"; }) +
                          '}')
            << "备份里有 100001 条待办，超过了本机能保存的 100000 条";
        // As many items as held, each a little larger than the bytes allow on average once written whole.
        Item bare = *Item::fromJson(QJsonObject{{"id", "i1000000"}});
        bare.dirty = true;
        bare.updatedAt = clockNow();
        QByteArray pushed;
        bare.appendJson(pushed);
        const QByteArray note(RecordLimits::kItems.bytes / RecordLimits::kItems.records - pushed.size() + 20, 'x');
        QTest::addRow("items larger than held")
            << QByteArray(R"({"routines":[],"items":)" +
                          listOf(RecordLimits::kItems.records,
                                 [&](int i) -> QByteArray {
                                     return R"({"id":")" + itemId(i) + R"(","note":")" + note + R"("})";
                                 }) +
                          '}')
            << "备份里的待办超过了本机能保存的 44 MB";
        const auto routine = [](const QString& id) -> QByteArray {
            const Routine made(id, QStringLiteral("例行"), RecurrenceType::daily, {}, 7, 30, clockNow());
            return QJsonDocument(made.toJson()).toJson(QJsonDocument::Compact);
        };
        QTest::addRow("more routines than held")
            << QByteArray(R"({"items":[],"routines":)" +
                          listOf(RecordLimits::kRoutines.records + 1,
                                 [&](int i) -> QByteArray { return routine(QString::number(i)); }) +
                          '}')
            << "备份里有 201 条例行，超过了本机能保存的 200 条";
        // Routines that fit while marked for upload and pass the bytes once synced, as a second device holds them
        // after its pull: a byte more each.
        const auto paddedRoutine = [](int i, int padding) -> QByteArray {
            QJsonObject json = Routine(QStringLiteral("r%1").arg(1000 + i), QStringLiteral("例行"),
                                       RecurrenceType::daily, {}, 7, 30, clockNow())
                                   .toJson();
            json.insert(QStringLiteral("x"), QString(padding, u'a'));
            return QJsonDocument(json).toJson(QJsonDocument::Compact);
        };
        const auto markedBytes = [&](int i, int padding) {
            Routine read = *Routine::fromJson(QJsonDocument::fromJson(paddedRoutine(i, padding)).object());
            read.dirty = true;
            return QJsonDocument(read.toJson()).toJson(QJsonDocument::Compact).size();
        };
        const int routines = RecordLimits::kRoutines.records;
        const qsizetype marked = RecordLimits::kRoutines.bytes - routines / 2; // the list marked, under the bound
        const qsizetype each = marked / routines - markedBytes(0, 0);
        const int wider = int(marked % routines);
        QTest::addRow("routines that pass the bytes once synced")
            << QByteArray(R"({"items":[],"routines":)" +
                          listOf(routines,
                                 [&](int i) -> QByteArray { return paddedRoutine(i, int(each) + (i < wider)); }) +
                          '}')
            << "备份里的例行超过了本机能保存的 0.5 MB";
        // A check-in on each kept day of 120 routines with ids as long as the service keeps.
        const auto longId = [](int i) -> QString { return QString(240, u'r') + QString::number(10000 + i); };
        QStringList keys;
        const QDate today = LogicalDay::today();
        for (int i = 0; i < 120; ++i) {
            for (int day = 0; day <= CheckinSync::kKeepDays; ++day)
                keys.append(today.addDays(-day).toString(u"yyyy-MM-dd") + u'|' + longId(i));
        }
        QTest::addRow("check-ins larger than held")
            << QByteArray(R"({"items":[],"routines":)" +
                          listOf(120, [&](int i) -> QByteArray { return routine(longId(i)); }) +
                          R"(,"routineCheckins":)" + QJsonDocument(QJsonArray::fromStringList(keys)).toJson() + '}')
            << "备份里的打卡记录超过了本机能保存的 2.5 MB";
    }
    void aListPastWhatTheProgramHoldsRefusesTheBackup()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, refusal);
        const BackupInspection inspection = StorageService::inspectBackupText(QString::fromUtf8(text));
        QCOMPARE(inspection.summary, std::optional<BackupSummary>());
        QCOMPARE(inspection.refusal, refusal);

        StorageFixture f;
        storeEverything(f, QStringLiteral("local"));
        const auto before = snapshot(f.prefs);
        const auto result = waitOutcome(f.service.importJson(QString::fromUtf8(text)));
        QVERIFY(result.failed());
        QCOMPARE(result.error, refusal);
        QVERIFY(snapshot(f.prefs) == before);
    }

    void checkinsWithoutTimesClearTheStoredTimes()
    {
        StorageFixture f;
        storeEverything(f, QStringLiteral("local"));
        QCOMPARE(*waitOutcome(f.service.importJson(R"({"items": [], "routines": [], "routineCheckins": []})")).value,
                 true);
        QCOMPARE(f.prefs.textList("routine_checkins_v1"), QStringList());
        QCOMPARE(f.prefs.text("routine_checkin_times_v1"), QStringLiteral("{}"));
        QVERIFY(!f.prefs.contains("routine_checkin_sync_v1"));
    }

    // A disk that fills part way through an import: nothing of it is kept, in this process or the next, and
    // the failure says so. The unsynced item kept one row per item, the cursor, the check-ins and the purge
    // the import would have dropped are as they were, and a later save of the item writes its row alone.
    void aDiskThatFillsDuringAnImportKeepsTheStoreAsItWas()
    {
        StorageFixture f;
        storeEverything(f, QStringLiteral("alice"));
        QVERIFY(!waitOutcome(f.service.setOwner(QStringLiteral("alice"))).failed());
        Item unsynced = makeItem(QStringLiteral("kept"), QStringLiteral("未同步的事"));
        unsynced.dirty = true;
        QVERIFY(!waitOutcome(f.service.saveItems({unsynced})).failed());
        f.service.savePendingPurges({QStringLiteral("item:b1")});
        const auto before = snapshot(f.prefs);

        // Items that fit in the room left, then focus sessions that do not.
        const QByteArray items = longItemElements();
        QByteArray focus;
        for (int i = 0; i < 1000; ++i)
            focus += QStringLiteral(R"(%1{"id":"f%2","completedAt":"2025-03-01T10:00:00.000","minutes":25})")
                         .arg(i ? QStringLiteral(",") : QString())
                         .arg(i)
                         .toUtf8();
        const QString backup = QString::fromUtf8(R"({"items":[)" + items + R"(],"routines":[],"focus":[)" + focus +
                                                 R"(],"routineCheckins":[]})");
        const QString path = f.sqlite->path();
        leavePrefsRoomFor(path, int(items.size() / 4096) + 8);

        const auto result = waitOutcome(f.service.importJson(backup));
        QVERIFY(snapshot(f.prefs) == before);
        QVERIFY(result.failed());
        QVERIFY2(result.error.contains(QStringLiteral("磁盘空间已满")), qPrintable(result.error));
        {
            const auto reopened = SqlitePrefsStore::open(path);
            QVERIFY(snapshot(*reopened) == before);
        }
        const QList<Item> stored = *waitOutcome(f.service.loadItems()).value;
        QCOMPARE(idsOf(stored), QStringList{QStringLiteral("kept")});
        QVERIFY(stored.first().dirty);

        unsynced.title = QStringLiteral("改过的");
        f.failing.bytesWritten = 0;
        QVERIFY(!waitOutcome(f.service.saveItems({unsynced}, QList<qsizetype>{0})).failed());
        QVERIFY2(f.failing.bytesWritten < 1024, qPrintable(QString::number(f.failing.bytesWritten)));
        const auto reopened = SqlitePrefsStore::open(path);
        QVERIFY(reopened->listRows(QStringLiteral("u:alice:items_v1"))->text.contains("改过的"));
    }

    // A large import that the disk cannot hold spills pages into the database's log before it fails: the log
    // gives that room back, or the disk would stay full.
    void aFailedImportGivesItsLogsRoomBack()
    {
        StorageFixture f;
        QByteArray items;
        for (int i = 0; i < 20'000; ++i)
            items += QStringLiteral(R"(%1{"id":"b%2","title":"%3"})")
                         .arg(i ? QStringLiteral(",") : QString())
                         .arg(i + 1)
                         .arg(QString(120, u'备'))
                         .toUtf8();
        const QString path = f.sqlite->path();
        // Room for half of it: more than the writer's page cache, which spills into the log.
        leavePrefsRoomFor(path, int(items.size() / 4096 / 2));
        const auto result = waitOutcome(f.service.importJson(QString::fromUtf8(R"({"items":[)" + items +
                                                                              R"(],"routines":[]})")));
        QVERIFY(result.failed());
        QVERIFY2(result.error.contains(QStringLiteral("磁盘空间已满")), qPrintable(result.error));
        const qint64 log = QFileInfo(path + QStringLiteral("-wal")).size();
        QVERIFY2(log < 512 * 1024, qPrintable(QString::number(log)));
    }

    // The store's write of an import runs on another thread, over a connection of its own, while the window's
    // thread goes on. An item save made meanwhile holds the list the import replaces: once the import landed the
    // save is dropped; when the import fails (a full disk), the save lands.
    void aListSavedWhileTheImportWritesDoesNotLandOverIt_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::addRow("import lands") << false;
        QTest::addRow("disk full") << true;
    }
    void aListSavedWhileTheImportWritesDoesNotLandOverIt()
    {
        QFETCH(bool, diskFull);
        StorageFixture f;
        Item mine = makeItem(QStringLiteral("mine"), QStringLiteral("我的"));
        QVERIFY(!waitOutcome(f.service.saveItems({mine})).failed());
        const auto before = snapshot(f.prefs);
        // More than the room a full disk leaves.
        const QByteArray items = longItemElements();
        const QString backup = QString::fromUtf8(R"({"items":[)" + items + R"(],"routines":[]})");
        const QString path = f.sqlite->path();
        if (diskFull)
            leavePrefsRoomFor(path, 8);

        HeldSqliteWriter held(path, HeldSqliteWriter::Point::Opening);
        auto importing = f.service.importJson(backup);
        QVERIFY(held.waitUntilHeld());
        QVERIFY(!importing.isReady());
        QVERIFY(snapshot(f.prefs) == before);
        mine.title = QStringLiteral("改过的");
        auto saving = f.service.saveItems({mine});
        held.release();
        const auto imported = waitOutcome(std::move(importing));
        QVERIFY(!waitOutcome(std::move(saving)).failed());

        QCOMPARE(imported.failed(), diskFull);
        const QList<Item> stored = *waitOutcome(f.service.loadItems()).value;
        if (diskFull) {
            QCOMPARE(idsOf(stored), QStringList{QStringLiteral("mine")});
            QCOMPARE(stored.first().title, QStringLiteral("改过的"));
        } else {
            QCOMPARE(stored.size(), 300);
            QCOMPARE(stored.first().id, QStringLiteral("b1"));
        }
        QVERIFY(snapshot(*SqlitePrefsStore::open(path)) == snapshot(f.prefs));
    }

    // A value the window's thread writes while the import's write runs elsewhere may land before that write or
    // after it: the import's value stands (as when both ran here), in the store's memory and in the file.
    void aValueWrittenWhileTheImportWritesKeepsMemoryAndFileAgreeing()
    {
        StorageFixture f;
        f.service.savePendingPurges({QStringLiteral("item:b1"), QStringLiteral("item:gone")});
        const QString path = f.sqlite->path();
        HeldSqliteWriter held(path, HeldSqliteWriter::Point::AfterCommit);
        auto importing = f.service.importJson(QStringLiteral(R"({"items":[{"id":"b1"}],"routines":[]})"));
        QVERIFY(held.waitUntilHeld());
        // After the import's transaction, before the import hears that it landed.
        f.service.savePendingPurges({QStringLiteral("item:gone"), QStringLiteral("item:later")});
        held.release();
        QCOMPARE(waitOutcome(std::move(importing)).value, std::optional(true));

        QCOMPARE(f.service.loadPendingPurges(), QStringList{QStringLiteral("item:gone")});
        const auto reopened = SqlitePrefsStore::open(path);
        QCOMPARE(reopened->textList(QStringLiteral("pending_purges_v1")), f.prefs.textList("pending_purges_v1"));
    }

    // The import's write holds the file's lock for as long as it takes: a value the window's thread writes
    // meanwhile is held by the store (and read back at once) instead of waiting for the lock, and lands once the
    // import has. A value the import writes too gives way to the import's.
    void aValueWrittenWhileTheImportHoldsTheFileNeitherWaitsNorFails()
    {
        StorageFixture f;
        f.service.savePendingPurges({QStringLiteral("item:b1"), QStringLiteral("item:gone")});
        const QString path = f.sqlite->path();
        HeldSqliteWriter held(path, HeldSqliteWriter::Point::InTransaction);
        auto importing = f.service.importJson(QStringLiteral(R"({"items":[{"id":"b1"}],"routines":[]})"));
        QVERIFY(held.waitUntilHeld());
        QElapsedTimer clock;
        clock.start();
        f.service.saveThemeMode(ThemeMode::dark);
        f.service.savePendingPurges({QStringLiteral("item:gone"), QStringLiteral("item:later")});
        // SQLite's wait for a lock is two seconds here.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(f.service.loadThemeMode(), ThemeMode::dark);
        QVERIFY(f.prefs.holdsWrites());
        held.release();
        QCOMPARE(waitOutcome(std::move(importing)).value, std::optional(true));

        QVERIFY(!f.prefs.holdsWrites());
        QCOMPARE(f.service.loadPendingPurges(), QStringList{QStringLiteral("item:gone")});
        const auto reopened = SqlitePrefsStore::open(path);
        QCOMPARE(reopened->text(QStringLiteral("theme_mode_v1")), QStringLiteral("dark"));
        QVERIFY(snapshot(*reopened) == snapshot(f.prefs));
    }

    // The reminders the program hands to the agent as it quits are handed over once they are in the file: while
    // the import holds it, the store only holds them, and the hand-over does not count as written.
    void aHandOverHeldWhileTheImportWritesIsNotCountedWritten()
    {
        StorageFixture f;
        PendingNotificationStore notifications(f.prefs);
        const QList<PendingNotification> shown{
            {1, QStringLiteral("买菜"), {}, FakeClock::at(2025, 3, 12, 8, 30), {}, {}}};
        HeldSqliteWriter held(f.sqlite->path(), HeldSqliteWriter::Point::InTransaction);
        auto importing = f.service.importJson(QStringLiteral(R"({"items":[{"id":"b1"}],"routines":[]})"));
        QVERIFY(held.waitUntilHeld());
        QVERIFY(!notifications.saveHandedOver(shown));
        held.release();
        QCOMPARE(waitOutcome(std::move(importing)).value, std::optional(true));
        QVERIFY(notifications.saveHandedOver(shown));
        const QList<PendingNotification> written =
            PendingNotificationStore(*SqlitePrefsStore::open(f.sqlite->path())).loadHandedOver();
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().title, QStringLiteral("买菜"));
    }

    // A held value that the file does not take once the import has landed (the disk filled meanwhile) stays
    // held, readable, and is told; it lands when the file has room again.
    void aHeldValueTheFileRefusesIsToldAndKept()
    {
        StorageFixture f;
        const QString path = f.sqlite->path();
        const QString key = QStringLiteral("held_v1");
        const QString text(300'000, u'字');
        QSignalSpy told(&f.service, &StorageService::heldWritesNotStored);
        HeldSqliteWriter held(path, HeldSqliteWriter::Point::InTransaction);
        auto importing = f.service.importJson(QStringLiteral(R"({"items":[{"id":"b1"}],"routines":[]})"));
        QVERIFY(held.waitUntilHeld());
        f.prefs.setText(key, text);
        leavePrefsRoomFor(path, 8);
        held.release();
        QCOMPARE(waitOutcome(std::move(importing)).value, std::optional(true));

        QCOMPARE(told.size(), 1);
        QVERIFY(f.prefs.holdsWrites());
        QCOMPARE(f.prefs.text(key), text);
        try {
            f.service.storeHeldWrites();
            QFAIL("a full disk took the held write");
        } catch (const StorageError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("磁盘空间已满")), qPrintable(e.message()));
        }
        leavePrefsRoomFor(path, 1000);
        f.service.storeHeldWrites();
        QVERIFY(!f.prefs.holdsWrites());
        QCOMPARE(SqlitePrefsStore::open(path)->text(key), text);
    }

    void exportFailsOnAnUndecodableList()
    {
        StorageFixture f;
        f.putText(QStringLiteral("life_goals_v1"), QStringLiteral("[{"));
        QVERIFY(waitOutcome(f.service.exportJson()).failed());
    }
};

PLINDO_TEST(TstStorageBackup)
#include "tst_storage_backup.moc"
