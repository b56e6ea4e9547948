/*
 * Pins the sizes at which list encoding and text decoding move to a background job, and checks
 * that a failed decode reaches the awaiting caller with a message. Each size test reads the job
 * counter before and after one awaited call, so the difference tells which path ran. The result is
 * checked too, so the inline and the worker path must both give the right answer.
 */
#include "fakes/wait_outcome.h"
#include "services/storage/json_worker.h"
#include "test_registry.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QTest>

namespace {
QJsonArray records(int n)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(
            QJsonObject{{QStringLiteral("id"), QString::number(i)}, {QStringLiteral("title"), QStringLiteral("事项")}});
    return out;
}

// A JSON array text of exactly `chars` UTF-16 code units.
QString arrayTextOfLength(qsizetype chars)
{
    QString text = QStringLiteral("[\"");
    // The bracket and quote at each end are the 4 taken off, so 65535 asks for 65531 letters. The
    // length asked for must be at least 4.
    text += QString(chars - 4, QLatin1Char('a'));
    text += QStringLiteral("\"]");
    return text;
}
} // namespace

class TstJsonWorker : public QObject {
    Q_OBJECT
private slots:
    void encodeMovesToAWorkerFrom200Records_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("onWorker");
        QTest::addRow("199 inline") << 199 << false;
        QTest::addRow("200 on a worker") << 200 << true;
    }
    void encodeMovesToAWorkerFrom200Records()
    {
        QFETCH(int, count);
        QFETCH(bool, onWorker);
        const QJsonArray list = records(count);
        const int before = JsonWorker::backgroundJobs();
        const QString text = QCoro::waitFor(JsonWorker::encodeList(list));
        QCOMPARE(JsonWorker::backgroundJobs() - before, onWorker ? 1 : 0);
        // This second encoding runs after the counter was compared, so it cannot disturb the
        // count.
        QCOMPARE(text, JsonWorker::encodeNow(list));
        QVERIFY(!text.contains(QLatin1Char('\n')));
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).array(), list);
    }

    void decodeMovesToAWorkerFrom65536Chars_data()
    {
        QTest::addColumn<qsizetype>("chars");
        QTest::addColumn<bool>("onWorker");
        QTest::addRow("65535 inline") << qsizetype(65535) << false;
        QTest::addRow("65536 on a worker") << qsizetype(65536) << true;
    }
    void decodeMovesToAWorkerFrom65536Chars()
    {
        QFETCH(qsizetype, chars);
        QFETCH(bool, onWorker);
        const QString text = arrayTextOfLength(chars);
        QCOMPARE(text.size(), chars);
        const int before = JsonWorker::backgroundJobs();
        const QJsonDocument doc = QCoro::waitFor(JsonWorker::decode(text));
        QCOMPARE(JsonWorker::backgroundJobs() - before, onWorker ? 1 : 0);
        QVERIFY(doc.isArray());
        QCOMPARE(doc.array().at(0).toString().size(), chars - 4);
    }

    void decodeFailuresCarryTheParserMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("short") << QStringLiteral("[1, 2");
        // Without its closing bracket the text still has 69999 characters, over the 65536 limit,
        // so here the parser fails on the worker and its message has to come back from there.
        QTest::addRow("long, on a worker") << arrayTextOfLength(70000).chopped(1);
    }
    void decodeFailuresCarryTheParserMessage()
    {
        QFETCH(QString, text);
        const auto outcome = waitOutcome(JsonWorker::decode(text));
        QVERIFY(outcome.failed());
        QVERIFY(!outcome.error.isEmpty());
    }
};

PLINDO_TEST(TstJsonWorker)
#include "tst_json_worker.moc"
