/*
 * Checks that the direct reader of push bodies and the general JSON reader cannot be told apart by
 * what comes out. A body is written by hand in the table or made by a seeded random speller, then
 * goes through readAlike, which turns both outcomes into text with described and compares the
 * texts whole. readAlike also reports whether readPlainPushBody took the body, so the table can
 * pin which bodies it takes and the random runs can count them. The random runs use fixed seeds,
 * so a failing round comes back on the next run.
 */
#include "http/push_body_reader.h"
#include "json_speller.h"
#include "test_registry.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Everything a read came to, as one text: compared whole, shown whole when the two readers differ.
QByteArray described(const PushBody& body)
{
    // Settled first, so that a malformed body and a well-formed empty list differ: the first gives
    // this word, the second an empty text.
    if (body.malformed)
        return "malformed";
    QByteArray out;
    for (const PushElement& element : body.elements) {
        // A record, when present, decides the line; the rejection is looked at only without one.
        // The data goes in byte for byte, so two spellings of equal JSON still count as a
        // difference.
        if (const auto& r = element.record) {
            out += "record " + r->entity.toUtf8() + '|' + r->id.toUtf8() + '|' + r->data + '|' +
                   QByteArray::number(r->updatedAtMicros) + (r->deleted ? "|deleted\n" : "|live\n");
        } else {
            const StorePushRejection& no = element.rejection;
            // A refused element may have no key at all, and "(none)" keeps that apart from a key
            // that is empty.
            out += "refused " + (no.key ? no.key->toUtf8() : QByteArray("(none)")) + '|' +
                   (no.permanent ? "permanent|" : "retry|") + no.reason.toUtf8() + '\n';
        }
    }
    return out;
}

// Both readers on one body: the same outcome; and whether the direct reader took it.
bool readAlike(const QByteArray& body, bool* taken = nullptr)
{
    // What gets compared below is the result of readPushBody. This call adds the one thing that
    // result does not tell: whether the direct reader could take the body.
    const bool direct = readPlainPushBody(body).has_value();
    if (taken)
        *taken = direct;
    const QByteArray general = described(readPushBodyAsJson(body));
    const QByteArray read = described(readPushBody(body));
    if (read == general)
        return true;
    // Some table rows are bodies of more than 256 KiB, so a failure prints just the first 400
    // bytes of each text.
    qWarning().noquote() << "body:" << body.left(400) << "\nread:" << read.left(400) << "\ngeneral:" << general.left(400);
    return false;
}

// The fields arrive already joined by commas. Nothing is escaped or checked, so broken JSON is as
// easy to build as good JSON.
QByteArray element(const QByteArray& fields)
{
    return "{" + fields + "}";
}

QByteArray body(const QByteArrayList& elements)
{
    return "{\"records\":[" + elements.join(',') + "]}";
}

const QByteArray kEnvelope = "\"id\":\"a1\",\"entity\":\"item\",\"updatedAt\":\"2024-05-01T10:00:00.123Z\"";

// The text in "more" follows the data directly and must bring its own leading comma; an empty one
// leaves "deleted" out. It may also repeat a key, as the "data twice" row does.
QByteArray withData(const QByteArray& data, const QByteArray& more = ",\"deleted\":false")
{
    return body({element(kEnvelope + ",\"data\":" + data + more)});
}

// The depth counts the lists alone: nested(2) is {"a":[[]]}, three levels with the object. A push
// body puts three more around it (body, list, element), so nested(600) ends up 604 levels deep.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[').prepend("{\"a\":") + QByteArray(depth, ']') + '}';
}

// Envelopes spelled every way, good and bad, around data that is mostly in the written form.
class EnvelopeSpeller final {
public:
    // The data speller gets a different seed, so that its choices do not run in step with those of
    // the envelope.
    explicit EnvelopeSpeller(quint32 seed) : m_random(seed), m_data(seed + 1) {}

    // One to four elements in a frame that varies just in its blanks, so whatever is wrong with
    // the body comes from inside an element.
    QByteArray body()
    {
        const int count = 1 + pick(4);
        QByteArrayList elements;
        for (int i = 0; i < count; ++i)
            elements.append(element());
        return space() + "{" + space() + "\"records\"" + space() + ":" + space() + "[" + elements.join(space() + ",") +
               "]" + space() + "}" + space();
    }

private:
    // The bound itself is excluded: pick(6) gives 0 to 5, so used as a condition it is true five
    // times in six.
    int pick(int below) { return static_cast<int>(m_random.bounded(below)); }
    QByteArray space() { return pick(8) == 0 ? QByteArray(pick(2) ? " " : "\r\n\t") : QByteArray(); }
    QByteArray oneOf(std::initializer_list<const char*> choices) { return *(choices.begin() + pick(choices.size())); }

    QByteArray element()
    {
        // Five ids in six are r0, r1 or r2, so a body of several elements often names the same
        // record twice. The others are empty, hold a colon or an escape, leave ASCII, have the
        // wrong type, or carry a byte-order mark or a lone surrogate.
        const QByteArray id = pick(6) ? "\"r" + QByteArray::number(pick(3)) + "\""
                                      : oneOf({"\"\"", "\"a:b\"", "\"a\\u0031\"", "\"\xc3\xa9\"", "7", "null",
                                               "\"\xef\xbb\xbfx\"", "\"\\ud800\""});
        const QByteArray entity = pick(8) ? QByteArray("\"item\"") : oneOf({"\"\"", "\"it:em\"", "\"ite\\u006d\"", "[]"});
        const QByteArray updatedAt =
            pick(6) ? QByteArray("\"2024-05-01T10:00:00Z\"")
                    : oneOf({"\"2024-05-01T10:00:00.123456Z\"", "\"2024-05-01 10:00:00+08:00\"", "\"yesterday\"",
                             "1714557600", "\"\"", "\"2024-02-30T00:00:00Z\""});
        // Near misses such as "falsey" would pass for false in a reader that compared just the
        // first letters.
        const QByteArray deleted =
            pick(4) ? oneOf({"true", "false", "null"}) : oneOf({"\"yes\"", "1", "tru", "nul", "falsey"});
        QByteArray data = m_data.object(0).trimmed();
        // Five times in six the data is rewritten by Qt's compact writer, giving the direct reader
        // something to take. If the spelled text does not parse, fromJson gives a null document
        // and toJson an empty text, and the raw spelling stays.
        if (pick(6)) {
            const QByteArray written = QJsonDocument::fromJson(data).toJson(QJsonDocument::Compact);
            if (!written.isEmpty())
                data = written;
        }
        if (pick(20) == 0)
            data = oneOf({"[]", "\"{}\"", "null", "{"});
        QList<std::pair<QByteArray, QByteArray>> fields{
            {"\"id\"", id}, {"\"entity\"", entity}, {"\"updatedAt\"", updatedAt}, {"\"data\"", data}};
        if (pick(2))
            fields.append({"\"deleted\"", deleted});
        if (pick(10) == 0)
            fields.append(fields.at(pick(static_cast<int>(fields.size())))); // a key twice
        if (pick(15) == 0)
            fields.append({oneOf({"\"extra\"", "\"purged\"", "\"d\\u0061ta\""}), "{}"});
        // Runs after the additions, so it may drop a required field or take an added one away
        // again.
        if (pick(15) == 0)
            fields.removeAt(pick(static_cast<int>(fields.size())));
        // A Fisher-Yates shuffle: position i swaps with one of 0 to i, so a repeated key may land
        // on either side of its twin.
        for (qsizetype i = fields.size() - 1; i > 0; --i)
            fields.swapItemsAt(i, pick(static_cast<int>(i + 1)));
        QByteArray out = "{";
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += space() + ",";
            out += space() + fields.at(i).first + space() + ":" + space() + fields.at(i).second;
        }
        return out + space() + "}";
    }

    QRandomGenerator m_random;
    JsonSpeller m_data;
};

} // namespace

// The table pins, body by body, which reader takes it. The other two tests ask for agreement on
// damaged and oddly spelled bodies, plus a minimum number that the direct reader took.
class TstPushBodyReader : public QObject {
    Q_OBJECT
private slots:
    // "taken": the direct reader reads it; every other body is left to the general one. Either way the
    // outcome is the general reader's.
    void readsAsTheGeneralReader_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        // The string holds a comma, closing brackets and an escaped quote. A reader that counted
        // brackets without following strings would end the data too early.
        const QByteArray data = "{\"n\":[1,{\"b\":null}],\"t\":\"x,}]\\\"{\"}";
        QTest::addRow("the program's form") << withData(data) << true;
        QTest::addRow("deleted true") << withData("{}", ",\"deleted\":true") << true;
        QTest::addRow("deleted null") << withData("{}", ",\"deleted\":null") << true;
        QTest::addRow("deleted absent") << withData("{}", "") << true;
        QTest::addRow("empty list") << QByteArray("{\"records\":[]}") << true;
        QTest::addRow("blanks between tokens")
            << QByteArray(" {\r\n\"records\" :[ {\"data\" :{},\t\"id\": \"a\" ,\"entity\":\"item\", "
                          "\"updatedAt\":\"2024-05-01T10:00:00Z\" } ] }\n")
            << true;
        QTest::addRow("data first, two elements")
            << body({element("\"data\":{\"a\":1},\"updatedAt\":\"2024-05-01T10:00:00Z\",\"entity\":\"item\",\"id\":\"x\""),
                     element(kEnvelope + ",\"data\":{}")})
            << true;
        // Both elements have the id a1. A repeat across elements does not stop the direct reader,
        // unlike a key repeated inside one element further down.
        QTest::addRow("same key twice in the list") << body({element(kEnvelope + ",\"data\":{\"v\":1}"),
                                                             element(kEnvelope + ",\"data\":{\"v\":2}")})
                                                    << true;
        QTest::addRow("text beyond ASCII in data")
            << withData("{\"t\":\"\xe4\xbb\x8a\xe5\xa4\xa9 \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf\"}") << true;
        QTest::addRow("noncharacter in data") << withData("{\"t\":\"\xef\xbf\xbf\xef\xbf\xbe\"}") << true;
        QTest::addRow("DEL in data") << withData("{\"t\":\"\x7f\"}") << true;
        QTest::addRow("escapes in data") << withData("{\"t\":\"\\u0000\\u001f\\n\\\\\"}") << true;
        QTest::addRow("nested data") << withData(nested(100)) << true;
        QTest::addRow("id of 256 characters") << body({element("\"id\":\"" + QByteArray(256, 'i') +
                                                               "\",\"entity\":\"item\",\"updatedAt\":\"2024-05-01T10:"
                                                               "00:00Z\",\"data\":{}")})
                                              << true;
        // One character past the limit: 256 is still taken, 257 is left to the general reader.
        QTest::addRow("id of 257 characters") << body({element("\"id\":\"" + QByteArray(257, 'i') +
                                                               "\",\"entity\":\"item\",\"updatedAt\":\"2024-05-01T10:"
                                                               "00:00Z\",\"data\":{}")})
                                              << false;
        // The text around the x's, {"t":" and "}, is 8 bytes long, so this data is exactly 262144
        // bytes and that of the next row 262145.
        QTest::addRow("data at the size limit")
            << withData("{\"t\":\"" + QByteArray(256 * 1024 - 8, 'x') + "\"}") << true;
        QTest::addRow("data past the size limit")
            << withData("{\"t\":\"" + QByteArray(256 * 1024 - 7, 'x') + "\"}") << false;
        // Qt's JSON parser stops at 1024 levels. 600 lists stay below that and 1100 go beyond, so
        // the two rows keep the direct reader's own depth limit apart from the parser's.
        QTest::addRow("data deeper than the direct reader goes") << withData(nested(600)) << false;
        QTest::addRow("data deeper than JSON is read") << withData(nested(1100)) << false;
        // Two departures at once: Qt writes object keys sorted, and 1.50 as 1.5.
        QTest::addRow("data not in the written form") << withData("{\"b\":1,\"a\":1.50}") << false;
        QTest::addRow("data with blanks") << withData("{\"a\": 1}") << false;
        QTest::addRow("data an array") << withData("[1]") << false;
        QTest::addRow("data a string") << withData("\"{}\"") << false;
        QTest::addRow("data missing") << body({element(kEnvelope)}) << false;
        QTest::addRow("data twice") << withData("{}", ",\"data\":{\"b\":2}") << false;
        QTest::addRow("data through an escaped key") << withData("{}", ",\"d\\u0061ta\":{\"b\":2}") << false;
        QTest::addRow("unknown key") << withData("{}", ",\"purged\":true") << false;
        QTest::addRow("id twice") << withData("{}", ",\"id\":\"b2\"") << false;
        QTest::addRow("deleted twice") << withData("{}", ",\"deleted\":false,\"deleted\":true") << false;
        QTest::addRow("id escaped") << body({element("\"id\":\"a\\u0031\",\"entity\":\"item\",\"updatedAt\":"
                                                     "\"2024-05-01T10:00:00Z\",\"data\":{}")})
                                    << false;
        QTest::addRow("id beyond ASCII") << body({element("\"id\":\"\xc3\xa9\",\"entity\":\"item\",\"updatedAt\":"
                                                          "\"2024-05-01T10:00:00Z\",\"data\":{}")})
                                         << false;
        QTest::addRow("id a number") << body({element("\"id\":7,\"entity\":\"item\",\"updatedAt\":"
                                                      "\"2024-05-01T10:00:00Z\",\"data\":{}")})
                                     << false;
        QTest::addRow("id empty") << body({element("\"id\":\"\",\"entity\":\"item\",\"updatedAt\":"
                                                   "\"2024-05-01T10:00:00Z\",\"data\":{}")})
                                  << false;
        QTest::addRow("entity with a colon") << body({element("\"id\":\"a\",\"entity\":\"it:em\",\"updatedAt\":"
                                                              "\"2024-05-01T10:00:00Z\",\"data\":{}")})
                                             << false;
        // Well formed, but 30 February does not exist, so the shape of the text alone must not be
        // enough.
        QTest::addRow("updatedAt not a time") << body({element("\"id\":\"a\",\"entity\":\"item\",\"updatedAt\":"
                                                               "\"2024-02-30T10:00:00Z\",\"data\":{}")})
                                              << false;
        QTest::addRow("updatedAt a number") << body({element("\"id\":\"a\",\"entity\":\"item\",\"updatedAt\":"
                                                             "1714557600,\"data\":{}")})
                                            << false;
        QTest::addRow("deleted a string") << withData("{}", ",\"deleted\":\"true\"") << false;
        QTest::addRow("deleted misspelt") << withData("{}", ",\"deleted\":tru") << false;
        QTest::addRow("element not an object") << QByteArray("{\"records\":[1,\"a\",null]}") << false;
        QTest::addRow("records not a list") << QByteArray("{\"records\":{}}") << false;
        QTest::addRow("records missing") << QByteArray("{\"record\":[]}") << false;
        QTest::addRow("records twice") << QByteArray("{\"records\":[],\"records\":[]}") << false;
        QTest::addRow("another key beside records") << QByteArray("{\"records\":[],\"x\":1}") << false;
        QTest::addRow("trailing comma") << QByteArray("{\"records\":[{}],}") << false;
        QTest::addRow("text after the body") << withData("{}") + "x" << false;
        QTest::addRow("second object after the body") << withData("{}") + "{}" << false;
        QTest::addRow("byte-order mark first") << "\xef\xbb\xbf" + withData("{}") << false;
        // Built by count, since appending the literal "\0" would add no byte.
        QTest::addRow("NUL after the body") << withData("{}") + QByteArray(1, '\0') << false;
        QTest::addRow("empty body") << QByteArray() << false;
        QTest::addRow("blank body") << QByteArray(" \n") << false;
        QTest::addRow("a list") << QByteArray("[]") << false;
        QTest::addRow("invalid UTF-8 in data") << withData("{\"t\":\"\xff\"}") << false;
        // C0 AF spells the slash in two bytes where one is due. The next two rows encode U+D800
        // and U+110000, the latter one past the highest code point, which is accepted above.
        QTest::addRow("overlong UTF-8 in data") << withData("{\"t\":\"\xc0\xaf\"}") << false;
        QTest::addRow("UTF-8 surrogate in data") << withData("{\"t\":\"\xed\xa0\x80\"}") << false;
        QTest::addRow("past U+10FFFF in data") << withData("{\"t\":\"\xf4\x90\x80\x80\"}") << false;
        // The closing quote stands where the third byte belongs; a reader that skipped ahead by
        // the lead byte would swallow it.
        QTest::addRow("cut UTF-8 in data") << withData("{\"t\":\"\xe4\xbb\"}") << false;
        QTest::addRow("control character in data") << withData("{\"t\":\"\x01\"}") << false;
        // The length is given because the array would otherwise end at the NUL: six bytes before
        // the text, three of text, two after it.
        QTest::addRow("NUL in data") << withData(QByteArray("{\"t\":\"a\0b\"}", 11)) << false;
    }
    void readsAsTheGeneralReader()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        bool directlyRead = false;
        // Agreement comes first, so that a wrong outcome is printed with both texts before the
        // question of who took the body.
        QVERIFY(readAlike(body, &directlyRead));
        QCOMPARE(directlyRead, taken);
    }

    // Every cut of a body, and bodies with a few bytes changed: the same outcome as the general reader.
    void cutAndDamagedBodiesReadAlike()
    {
        // A nested list, a three-byte character and an escape are in here so that some cuts fall
        // inside them.
        const QByteArray whole =
            body({element(kEnvelope + ",\"data\":{\"n\":[1.5,-2,{\"b\":null}],\"t\":\"\xe4\xbb\x8a\\n\"}"),
                  element("\"deleted\":true,\"data\":{},\"id\":\"b\",\"entity\":\"item\",\"updatedAt\":\"2024-05-01T10:00:00Z\"")});
        // From the empty body up to one byte short of the whole.
        for (qsizetype size = 0; size < whole.size(); ++size)
            QVERIFY(readAlike(whole.left(size)));
        QRandomGenerator random(20261215);
        const QByteArray bytes = QByteArray("{}[]\":,\\ a0-.etu") + "\xc3\xbf\x80\xed\x01";
        int taken = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray damaged = whole;
            // One to three changes. The body is far longer than that, so it cannot shrink to
            // nothing, which drawing a position below its size relies on.
            for (int changes = 1 + random.bounded(3); changes > 0; --changes) {
                const auto at = static_cast<qsizetype>(random.bounded(static_cast<int>(damaged.size())));
                const char byte = bytes.at(random.bounded(static_cast<int>(bytes.size())));
                switch (random.bounded(3)) {
                case 0:
                    damaged[at] = byte;
                    break;
                case 1:
                    // Inserts before an existing byte, so no byte is added behind the closing
                    // brace.
                    damaged.insert(at, byte);
                    break;
                default:
                    damaged.remove(at, 1);
                }
            }
            bool directlyRead = false;
            QVERIFY(readAlike(damaged, &directlyRead));
            taken += directlyRead ? 1 : 0;
        }
        QVERIFY(taken > 50); // damage inside texts may leave a body the direct reader takes
    }

    // Envelopes in every spelling around random data: the same elements, refusals and texts.
    void spelledBodiesReadAlike()
    {
        EnvelopeSpeller speller(20261216);
        int taken = 0;
        for (int round = 0; round < 5000; ++round) {
            bool directlyRead = false;
            QVERIFY(readAlike(speller.body(), &directlyRead));
            taken += directlyRead ? 1 : 0;
        }
        QVERIFY(taken > 250); // most bodies hold something only the general reader may judge
    }
};

// The class stands in a source file, so its moc output has to be included here, after the class is
// complete.
PLINDO_TEST(TstPushBodyReader)
#include "tst_push_body_reader.moc"
