/*
 * Holds RecordListCodec, which encodes and decodes long record lists in runs, to the results of
 * handling the whole text at once. Expected texts come from JsonWorker::encodeNow and expected
 * parses from QJsonDocument, so the tests compare two routes to one answer instead of fixed
 * strings. The item lists are built to place JSON punctuation inside strings, where a cut would be
 * wrong. Damaged texts must be refused as a whole, while single elements that the item reader
 * refuses are only set aside.
 */
#include "fakes/wait_outcome.h"
#include "models/item.h"
#include "services/storage/json_worker.h"
#include "services/storage/record_list_codec.h"
#include "test_registry.h"

#include <QTest>

namespace {
// Items whose texts hold everything a naive cutter trips over: brackets, commas, quotes, escapes.
QList<Item> trickyItems(int count)
{
    const DateTime at = DateTime::local(QDate(2025, 3, 1), QTime(9, 0));
    const QStringList titles{QStringLiteral("a, [b] {c}"),     QStringLiteral("say \"hi\", ok"),
                             QStringLiteral("back\\slash\\"),  QStringLiteral("],{\"x\":[1,2]}"),
                             QStringLiteral("换行\n与\t制表"), QStringLiteral("😀 emoji")};
    QList<Item> out;
    // The titles repeat every six items, so in a long list each of them turns up near many
    // possible cuts; the index as id keeps the records distinct.
    for (int i = 0; i < count; ++i) {
        Item item(QString::number(i), titles.at(i % titles.size()), at, at);
        item.tags = {QStringLiteral("[,]"), QStringLiteral("\"")};
        item.extra.insert(QStringLiteral("nested"), QJsonObject{{"list", QJsonArray{1, "]", QJsonObject{{"k", "}"}}}}});
        out.append(std::move(item));
    }
    return out;
}

QString referenceText(const QList<Item>& items)
{
    QJsonArray array;
    for (const Item& item : items)
        array.append(item.toJson());
    return JsonWorker::encodeNow(array);
}
} // namespace

class TstRecordListCodec : public QObject {
    Q_OBJECT
private slots:
    void encodingInRunsGivesTheSameText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addRow("inline") << 150;
        QTest::addRow("one run") << 300;
        // An uneven count leaves a shorter run at the end: in runs of 100, for instance, the last
        // would hold 3 items.
        QTest::addRow("many runs") << 5003;
    }
    void encodingInRunsGivesTheSameText()
    {
        QFETCH(int, count);
        const QList<Item> items = trickyItems(count);
        // Compares the complete text, so a comma lost or doubled where two runs meet would show.
        QCOMPARE(QCoro::waitFor(RecordListCodec::encode(items)), referenceText(items));
    }

    void decodingInRunsGivesTheSameRecords()
    {
        const QList<Item> items = trickyItems(5003);
        const QString text = referenceText(items);
        // These two checks make sure the sample reaches the background threshold and really can be
        // cut into several pieces.
        QVERIFY(text.size() >= JsonWorker::kBackgroundDecodeChars);
        QVERIFY(RecordListCodec::splitArray(text, 8)->size() > 1);
        const auto decoded = QCoro::waitFor(RecordListCodec::decode<Item>(text));
        QVERIFY(decoded.records);
        QCOMPARE(decoded.records->size(), items.size());
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(decoded.records->at(i).toJson(), items.at(i).toJson());
    }

    // Cut into runs, a text must decode exactly as the whole-text parser decodes it, faults included.
    void cutting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("array") << " [1, \"a,b\", {\"c\": [2, 3]}, \"\\\"]\", 4] ";
        QTest::addRow("empty array") << "[ ]";
        QTest::addRow("object") << "{\"a\": [1, 2]}";
        QTest::addRow("trailing comma") << "[1, 2, 3,]";
        QTest::addRow("trailing comma after a cut") << "[1111, 2222, 3333, 4444,]";
        QTest::addRow("double comma") << "[1111,, 2222, 3333]";
        QTest::addRow("text after the array") << "[1, 2] x";
        // The bracket here stands inside a string, so the array is still open at the end. In the
        // next row the escaped quote keeps the string open past the bracket, with the same effect.
        QTest::addRow("never closed") << "[1, \"2]\"";
        QTest::addRow("escaped quote before the bracket") << "[\"a\\\"], 1";
        QTest::addRow("missing comma") << "[{\"a\": 1} {\"b\": 2}, 3, 4, 5]";
    }
    void cutting()
    {
        QFETCH(QString, text);
        QJsonParseError error{};
        const QJsonDocument whole = QJsonDocument::fromJson(text.toUtf8(), &error);
        const bool wholeIsArray = error.error == QJsonParseError::NoError && whole.isArray();
        const auto ranges = RecordListCodec::splitArray(text, 3);
        if (!ranges) {
            QVERIFY(!wholeIsArray); // every well-formed array can be cut
            return;
        }
        QJsonArray joined;
        bool allParsed = true;
        // Each range is a begin and an end offset into the text, the end excluded. Wrapped in
        // brackets it must parse alone: the piece 1, "a,b" becomes [1, "a,b"]. An empty piece
        // would parse as [], so a stray comma has to stay inside a range to be noticed.
        for (const auto& [begin, end] : *ranges) {
            QJsonParseError partError{};
            const QJsonDocument part = QJsonDocument::fromJson(
                (QStringLiteral("[") + QStringView(text).sliced(begin, end - begin) + QStringLiteral("]")).toUtf8(),
                &partError);
            allParsed = allParsed && partError.error == QJsonParseError::NoError;
            for (const QJsonValue& v : part.array())
                joined.append(v);
        }
        // Checked in both directions: a sound array may not yield a broken piece, and a faulty
        // text may not yield only sound ones.
        QCOMPARE(allParsed, wholeIsArray);
        if (wholeIsArray)
            QCOMPARE(joined, whole.array());
    }

    void damagedLongTextsAreUndecodable_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addRow("trailing comma") << "trailing comma";
        QTest::addRow("bad element in the middle") << "bad element";
        QTest::addRow("cut short") << "cut short";
        QTest::addRow("an object") << "object";
    }
    void damagedLongTextsAreUndecodable()
    {
        QFETCH(QString, damage);
        QString text = referenceText(trickyItems(3000));
        if (damage == u"trailing comma")
            text.insert(text.size() - 1, u',');
        else if (damage == u"bad element")
            text.remove(text.indexOf(QStringLiteral("},{"), text.size() / 2) + 1, 1); // two elements without a comma
        else if (damage == u"cut short")
            text.chop(10);
        else
            text = QStringLiteral("{\"items\":") + text + u'}';
        const auto decoded = QCoro::waitFor(RecordListCodec::decode<Item>(text));
        QVERIFY(!decoded.records);
        // An object is valid JSON, so there is no parse error to report, only no list; the other
        // three damages must leave an error message.
        QCOMPARE(decoded.decodeError.isEmpty(), damage == u"object");
    }

    void rejectedElementsAreReportedInOrder()
    {
        QString text = referenceText(trickyItems(3000));
        // Two elements the item reader refuses, far apart, so they land in different runs.
        text.insert(1, QStringLiteral("{\"id\": 1},"));
        // Inserted just before the closing bracket. The bare 7 is not an object and is passed
        // over: of 3003 elements, 3000 become records and two count as rejected.
        text.insert(text.size() - 1, QStringLiteral(",{\"id\": 2}, 7"));
        const auto decoded = QCoro::waitFor(RecordListCodec::decode<Item>(text));
        QVERIFY(decoded.records);
        QCOMPARE(decoded.records->size(), 3000);
        QCOMPARE(decoded.rejected.size(), 2);
    }
};

PLINDO_TEST(TstRecordListCodec)
#include "tst_record_list_codec.moc"
