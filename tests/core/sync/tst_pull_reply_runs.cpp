#include "sync/sync_exception.h"
#include "sync/sync_reply.h"
#include "test_registry.h"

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

QString describe(const SyncRecord& r)
{
    return r.key() + u' ' + r.updatedAt().toUtcIsoString() + (r.deleted() ? u" deleted " : u" ") +
           r.data().value(QStringLiteral("title")).toString();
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
            for (qsizetype i = 0; i < whole.records.size(); ++i)
                QCOMPARE(describe(runs->records.at(i)), describe(whole.records.at(i)));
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
