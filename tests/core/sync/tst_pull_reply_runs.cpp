#include "models/item.h"
#include "sync/sync_exception.h"
#include "sync/sync_reply.h"
#include "test_registry.h"

#include <QJsonDocument>
#include <QTest>

namespace {

QByteArray record(int i)
{
    // The title holds an escaped quote and brackets, which the scanner must skip as text.
    return QStringLiteral("{\"id\":\"item-%1\",\"entity\":\"item\",\"data\":{\"id\":\"item-%1\","
                          "\"title\":\"第 %1 条 \\\"引\\\" ,[]{}\"},"
                          "\"updatedAt\":\"2025-03-07T02:00:00.%2Z\",\"deleted\":%3}")
        .arg(i)
        .arg(i % 1000, 3, 10, QLatin1Char('0'))
        .arg(i % 7 == 0 ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

QByteArray recordsArray(int count, const QByteArray& separator = ",")
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += separator;
        out += i == 5 ? QByteArray("17") : i == 9 ? QByteArray(R"({"id":3,"entity":"item"})") : record(i);
    }
    return out + "]";
}

// A record as the service writes one for an item, its data in the form the program stores items in.
QByteArray itemRecord(int i, const QByteArray& tail = ",\"deleted\":false}")
{
    const DateTime at = DateTime::local(QDate(2025, 3, 1), QTime(9, 0)).addSecs(i);
    Item item(QStringLiteral("it-%1").arg(i), QStringLiteral("第 %1 条 \"引\" ,[]{}").arg(i), at, at.addSecs(60));
    item.note = QStringLiteral("带上数据");
    item.deadline = at.addDays(2);
    item.tags = {QStringLiteral("工作")};
    if (i % 3 == 0) {
        item.planLink = PlanLink(QStringLiteral("plan"), QStringLiteral("wish"), 2, QStringLiteral("k"), true);
        item.deletedAt = at.addSecs(30);
    }
    QByteArray out = "{\"id\":\"it-" + QByteArray::number(i) + "\",\"entity\":\"item\",\"data\":";
    item.appendJson(out);
    return out + ",\"updatedAt\":\"2025-03-07T02:00:00." + QByteArray::number(100 + i % 900) + "Z\"" + tail;
}

// Item records, with near misses of the written form among them that only the general reader takes.
QByteArray itemRecordsArray()
{
    const QList<QByteArray> odd{
        itemRecord(1, ",\"deleted\":true}"),
        itemRecord(2, ",\"deleted\":true,\"purged\":true}"),
        itemRecord(4, ",\"deleted\":null}"),
        itemRecord(5, ",\"deleted\":false,\"purged\":false}"),
        itemRecord(7, "}"),
        itemRecord(8, ",\"deleted\":false,\"id\":\"other\"}"),
        itemRecord(10).replace("{\"completedAt\"", "{\"colour\":\"red\",\"completedAt\""),
        itemRecord(11).replace("\"entity\":\"item\"", "\"entity\":\"routine\""),
        itemRecord(13).replace("\"title\":\"", "\"title\":\"\\u00e9"),
        itemRecord(14).replace("\"updatedAt\":\"2025", "\"updatedAt\":\"yesterday 2025"),
        itemRecord(16).replace("\"order\":0", "\"order\":\"0\""),
        R"({"id":"it-17","entity":"item","data":{},"updatedAt":"2025-03-07T02:00:00Z","deleted":true,"purged":true})",
    };
    QByteArray out = "[";
    for (int i = 0; i < 60; ++i) {
        if (i > 0)
            out += ',';
        out += i < odd.size() ? odd.at(i) : itemRecord(20 + i); // ids apart from the near misses'
    }
    return out + "]";
}

QString describe(const SyncRecord& r)
{
    return r.key() + u' ' + r.updatedAt().toUtcIsoString() + (r.deleted() ? u" deleted" : u"") +
           (r.purged() ? u" purged " : u" ") +
           QString::fromUtf8(QJsonDocument(r.data()).toJson(QJsonDocument::Compact));
}

// The reply read in runs, as the client does for a large page; none when it is left to the whole reader.
std::optional<PullResult> readInRuns(const QByteArray& body, int parts)
{
    const auto cut = splitPullReply(body, parts);
    if (!cut)
        return std::nullopt;
    PullResult result = readPullReply(readSyncReply(200, cut->envelope), 200);
    if (!result.records.isEmpty())
        qFatal("the envelope kept records");
    for (const auto& [begin, end] : cut->runs) {
        const auto run = readPulledRun(QByteArrayView(body).sliced(begin, end - begin));
        if (!run)
            return std::nullopt;
        result.records.append(run->records);
        result.skipped += run->skipped;
    }
    return result;
}

} // namespace

// A large pull page is read in runs of records on several threads: the records, the skipped count, the
// cursor and hasMore must be those of reading the page whole, and a reply the scanner cannot cut safely
// is left to the whole reader.
class TstPullReplyRuns : public QObject {
    Q_OBJECT
private slots:
    void runsReadAsTheWholeReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("records first") << "{\"records\":" + recordsArray(400) + R"(,"cursor":812,"hasMore":true})";
        QTest::addRow("records last, blanks")
            << " {\n \"cursor\" : 9 ,\t\"hasMore\":false, \"note\":\"{[\\\"\" , \"records\" :\r\n" +
                   recordsArray(120, " ,\n ") + " } \n";
        QTest::addRow("one record") << "{\"cursor\":1,\"records\":" + recordsArray(1) + "}";
        QTest::addRow("no records") << QByteArray(R"({"records":[],"cursor":null,"hasMore":false})");
        QTest::addRow("items in their stored form") << "{\"records\":" + itemRecordsArray() + ",\"cursor\":60}";
        QTest::addRow("nested records key")
            << "{\"meta\":{\"records\":[1,2]},\"records\":" + recordsArray(50) + ",\"cursor\":4}";
    }
    void runsReadAsTheWholeReply()
    {
        QFETCH(QByteArray, body);
        const PullResult whole = readPullReply(readSyncReply(200, body), 200);
        for (const int parts : {1, 3, 8}) {
            const std::optional<PullResult> runs = readInRuns(body, parts);
            QVERIFY(runs);
            QCOMPARE(runs->cursor, whole.cursor);
            QCOMPARE(runs->hasMore, whole.hasMore);
            QCOMPARE(runs->skipped, whole.skipped);
            QCOMPARE(runs->records.size(), whole.records.size());
            for (qsizetype i = 0; i < whole.records.size(); ++i) {
                QCOMPARE(describe(runs->records.at(i)), describe(whole.records.at(i)));
                QCOMPARE(runs->records.at(i).entityName(), whole.records.at(i).entityName());
            }
        }
    }

    // Item records in the service's own form arrive with their item read; every other form only as data.
    void itemsInTheWrittenFormComeRead()
    {
        const QByteArray array = itemRecordsArray();
        const std::optional<PulledRun> run = readPulledRun(QByteArrayView(array).sliced(1, array.size() - 2));
        QVERIFY(run);
        QCOMPARE(run->records.size(), 59); // the one with an unreadable time is skipped
        for (const SyncRecord& record : run->records) {
            const int i = record.id().mid(3).toInt();
            if (i == 13)
                continue; // an escape the item's reader may take or leave
            QCOMPARE(bool(record.item()), i == 1 || i == 2 || i >= 20);
        }
    }

    void unsafeRepliesAreReadWhole_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("escaped key") << "{\"rec\\u006frds\":" + recordsArray(20) + "}";
        QTest::addRow("records twice") << "{\"records\":" + recordsArray(3) + ",\"records\":" + recordsArray(4) + "}";
        QTest::addRow("records null") << QByteArray(R"({"records":null,"cursor":3})");
        QTest::addRow("records object") << QByteArray(R"({"records":{"a":1},"cursor":3})");
        QTest::addRow("no records") << QByteArray(R"({"cursor":3})");
        QTest::addRow("array reply") << "[" + record(1) + "]";
        QTest::addRow("unclosed") << "{\"records\":" + recordsArray(20).chopped(1);
        QTest::addRow("broken run") << "{\"records\":" + recordsArray(20).replace("\"item-13\",", "\"item-13\" ") + "}";
    }
    void unsafeRepliesAreReadWhole()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!readInRuns(body, 4));
    }

    // What the scanner lets through but the reply does not allow still fails as the whole reply does.
    void aBadEnvelopeFailsAsTheWholeReply()
    {
        const QList<QByteArray> bodies{"{\"records\":" + recordsArray(10) + "} trailing",
                                       "{\"records\":" + recordsArray(10) + ",\"cursor\":\"x\"}"};
        for (const QByteArray& body : bodies) {
            const auto cut = splitPullReply(body, 4);
            QVERIFY(cut);
            QVERIFY_THROWS_EXCEPTION(SyncException, readPullReply(readSyncReply(200, cut->envelope), 200));
            QVERIFY_THROWS_EXCEPTION(SyncException, readPullReply(readSyncReply(200, body), 200));
        }
    }
};

PLINDO_TEST(TstPullReplyRuns)
#include "tst_pull_reply_runs.moc"
