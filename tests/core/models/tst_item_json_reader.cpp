/*
 * Checks that reading item lists straight from their text gives the same result as parsing them
 * with QJsonDocument and Item::fromJson. Each comparison turns both results into one text with
 * describe: generic supplies the expected side, and Item::readJson or RecordListCodec the tested
 * one. The input starts as written items, which are then edited in one spot, damaged at random or
 * joined into long lists. Lists are also split into different numbers of runs, which must not
 * change the outcome. The random generators have fixed seeds, so a failure comes back on the next
 * run.
 */
#include "fake_clock.h"
#include "item_samples.h"
#include "models/item.h"
#include "services/storage/record_list_codec.h"
#include "test_registry.h"
#include "utils/text_blocks.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

using Decoded = RecordListCodec::Decoded<Item>;

// Gives the text, the instant and the offset, so two times that print alike but differ in either
// of the others are told apart. For 01:00 UTC on 2025-03-01 it is
// "2025-03-01T01:00:00.000Z/1740790800000/0", and an unset time is "-".
QString timeForm(const OptDateTime& time)
{
    if (!time)
        return QStringLiteral("-");
    return QStringLiteral("%1/%2/%3")
        .arg(time->toIsoString())
        .arg(time->toMSecsSinceEpoch())
        .arg(time->offsetFromUtc());
}

// Everything a decode gives, as one text: each record's JSON, the null-ness of its texts and the instants
// and offsets of its times, then the rejected elements and the parser's message.
QString describe(const Decoded& decoded)
{
    // A failed decode and an empty list both print no items, so this first line is what separates
    // them.
    QString out = decoded.records ? QStringLiteral("records\n") : QStringLiteral("no records\n");
    for (const Item& item : decoded.records.value_or(QList<Item>())) {
        out += QString::fromUtf8(QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact));
        // JSON writes a null QString and an empty one alike, so the JSON text cannot show the
        // difference. These digits do: a null title beside a normal id, with no note or parent,
        // gives 0100.
        out += QStringLiteral(" | nulls %1%2%3%4")
                   .arg(int(item.id.isNull()))
                   .arg(int(item.title.isNull()))
                   .arg(int(item.note && item.note->isNull()))
                   .arg(int(item.parentId && item.parentId->isNull()));
        // One letter per tag, n for a null text and t for any other, so two ordinary tags give
        // "tt".
        for (const QString& tag : item.tags)
            out += tag.isNull() ? u'n' : u't';
        // The two times that are always set are wrapped in OptDateTime because the elements of an
        // initializer list must share one type.
        for (const OptDateTime& time : {item.deadline, item.remindAt, item.completedAt, item.scheduledAt,
                                        item.deletedAt, OptDateTime(item.createdAt), OptDateTime(item.updatedAt)})
            out += u' ' + timeForm(time);
        out += u'\n';
    }
    out +=
        QStringLiteral("rejected: ") + decoded.rejected.join(u';') + QStringLiteral("\nerror: ") + decoded.decodeError;
    return out;
}

// Today's reader: the whole text through QJsonDocument, each object through Item::fromJson.
QString generic(const QByteArray& text)
{
    // QJsonDocument reports an error for empty text where the codec gives an empty list, so here
    // the expected side comes from decodeNow with a single run.
    if (text.isEmpty())
        return describe(RecordListCodec::detail::decodeNow<Item>(text, 1)); // empty text: an empty list
    return describe(RecordListCodec::detail::decodeWhole<Item>(text));
}

// The text is compact, with keys in name order, and the rows below search it for exact pieces such
// as "{\"completedAt\"" at its start. A change in how appendJson writes would break those
// searches.
QByteArray written(const Item& item)
{
    QByteArray out;
    item.appendJson(out);
    return out;
}

// Sets each optional field except deletedAt, which stays null for the rows that replace
// "\"deletedAt\":null". The rows look for these exact values, so a change here has to be carried
// over to them.
Item fullItem()
{
    const DateTime at = DateTime::local(QDate(2025, 3, 1), QTime(9, 0));
    Item item(QStringLiteral("a1"), QStringLiteral("买牛奶"), at, at.addSecs(60));
    item.note = QStringLiteral("n");
    item.deadline = at.addDays(2);
    item.quadrant = Quadrant::importantUrgent;
    item.parentId = QStringLiteral("p");
    item.status = ItemStatus::doing;
    item.remindAt = at.addSecs(-600);
    item.remindAnchor = Item::anchorDeadline;
    item.remindLeadMinutes = 15;
    item.completedAt = at.addSecs(3600);
    item.scheduledAt = at.addDays(1);
    item.order = 7;
    item.tags = {QStringLiteral("工作"), QStringLiteral("财务")};
    item.planLink = PlanLink(QStringLiteral("plan"), QStringLiteral("wish"), 2, QStringLiteral("k"), true);
    item.dirty = true;
    return item;
}

// Replaces every `from` in the first element's text; fails the row when `from` is not there.
QByteArray changed(QByteArray element, const QByteArray& from, const QByteArray& to)
{
    // A replacement that finds nothing would leave the list undamaged, and the row would pass
    // without testing its case.
    if (!element.contains(from))
        qFatal("row does not apply: %s", from.constData());
    return element.replace(from, to);
}

} // namespace

// Stored item lists are read straight from their text. Whatever the text holds, the records, the rejected
// elements and the parser's message must be exactly what QJsonDocument and Item::fromJson give for it.
class TstItemJsonReader : public QObject {
    Q_OBJECT
private slots:
    void writtenItemsReadBackWithoutTheGenericReader()
    {
        std::mt19937 random(5);
        // The second item covers what the full one cannot: a null title, a creation time parsed
        // from a date alone, and a UTC time with microseconds.
        QList<Item> items{fullItem(), Item(QStringLiteral("b"), QString(), DateTime::parseOrNull(u"2025-03-01"),
                                           DateTime::parseOrNull(u"2025-03-01T01:30:00.000123Z"))};
        for (int i = 0; i < 500; ++i)
            items.append(sampleItem(random, i));
        // Texts of their own, and texts cut from shared blocks.
        TextBlocks blocks;
        // The first pass hands over no blocks and the second shares one set across the items. The
        // cast is needed because a bare nullptr has a type of its own and the list would not
        // compile.
        for (TextBlocks* into : {static_cast<TextBlocks*>(nullptr), &blocks}) {
            for (const Item& item : std::as_const(items)) {
                const QByteArray text = written(item);
                const char* pos = text.constData();
                // pos is moved along by the read. An empty result means the direct reader gave up
                // on the text, which must not happen for text that appendJson wrote.
                const std::optional<Item> read = Item::readJson(pos, text.constData() + text.size(), into);
                QVERIFY2(read, text.constData());
                // The reader must stop right behind the closing brace, since in a list the comma
                // or bracket comes next.
                QCOMPARE(pos, text.constData() + text.size());
                Decoded direct;
                // Wrapping the item as a one-element list lets it be compared with the generic
                // result for the same text in brackets.
                direct.records = QList<Item>{*read};
                QCOMPARE(describe(direct), generic('[' + text + ']'));
            }
        }
    }

    // A large list is mostly items with one of a few tag lists: items read with the same list share one
    // box of it instead of a list each.
    void equalTagListsShareOneBox()
    {
        Item tagged = fullItem();
        Item other = fullItem();
        other.tags = {QStringLiteral("工作")};
        Item untagged = fullItem();
        untagged.tags = {};
        const QByteArray text =
            '[' + written(tagged) + ',' + written(other) + ',' + written(untagged) + ',' + written(tagged) + ']';
        // One run reads all four items, so they have the same store of tag lists to draw on.
        const Decoded decoded = RecordListCodec::detail::decodeNow<Item>(text, 1);
        QCOMPARE(decoded.records->size(), 4);
        const QList<Item>& items = *decoded.records;
        QCOMPARE(items.at(0).tags, tagged.tags);
        QCOMPARE(items.at(1).tags, other.tags);
        QVERIFY(items.at(2).tags.isEmpty());
        // This compares addresses, not contents. Items 0 and 3 have two different lists between
        // them, so sharing has to reach further back than the previous item.
        QVERIFY(&items.at(0).tags.list() == &items.at(3).tags.list());
        QVERIFY(&items.at(0).tags.list() != &items.at(1).tags.list());
    }

    void listsReadAsTheGenericReaderReadsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray e = written(fullItem());
        // This undamaged item follows the edited one in each row, which shows whether trouble in
        // one element spoils the next.
        const QByteArray second = written(Item(QStringLiteral("z"), QStringLiteral("二"),
                                               DateTime::local(QDate(2025, 4, 1)), DateTime::local(QDate(2025, 4, 2))));
        const auto row = [&](const char* name, const QByteArray& element) {
            QTest::addRow("%s", name) << QByteArray('[' + element + ',' + second + ']');
        };
        row("as written", e);
        // The second replacement hits each colon, including those inside the times: "09:00:00.000"
        // becomes "09 : 00 : 00.000", so this row also tests oddly spelled times.
        row("blanks between tokens", changed(e, ",\"", " ,\n\"").replace(":", " : "));
        row("key out of order", changed(e, "\"dirty\":true,", "").replace("\"title\"", "\"dirty\":true,\"title\""));
        row("key missing", changed(e, "\"deletedAt\":null,", ""));
        // The id is given twice, "first" and later "a1". QJsonDocument keeps the last value of a
        // repeated key, and the direct reader has to agree.
        row("key twice", changed(e, "{\"completedAt\"", "{\"id\":\"first\",\"completedAt\""));
        row("key of a newer version first", changed(e, "{\"completedAt\"", "{\"aaa\":1.5,\"completedAt\""));
        // The value holds "},{", the same characters that separate two elements of the list.
        row("key of a newer version last",
            changed(e, "\"wishId\":\"wish\"}", "\"wishId\":\"wish\"},\"zzz\":[{\"a\":1},{\"b\":[]}]"));
        row("key of a newer version in the link", changed(e, "{\"edited\"", "{\"aa\":0,\"edited\""));
        row("escaped letter", changed(e, "\"a1\"", "\"a\\u0031\""));
        row("escaped slash and controls", changed(e, "\"买牛奶\"", "\"a\\/b\\b\\f\\n\\r\\t\\\"\\\\\""));
        row("unknown escape", changed(e, "\"买牛奶\"", "\"a\\qb\""));
        row("bad \\u escape", changed(e, "\"买牛奶\"", "\"a\\u12g4\""));
        row("escaped surrogate pair", changed(e, "\"买牛奶\"", "\"\\ud83d\\ude00\""));
        row("escaped lone surrogate", changed(e, "\"买牛奶\"", "\"\\udc00x\\ud800\""));
        // The literal is split because a hex escape takes as many hex digits as follow: \x7f
        // directly before b would be read as \x7fb.
        row("raw control character", changed(e, "\"买牛奶\"",
                                             "\"a\x01\x7f"
                                             "b\""));
        // These bytes are U+1F600, the character that the surrogate pair row spells with two
        // escapes.
        row("raw four-byte character", changed(e, "\"买牛奶\"", "\"\xf0\x9f\x98\x80\""));
        row("Chinese, ASCII and four-byte characters", changed(e, "\"买牛奶\"", "\"买 2 \xf0\x9f\x98\x80 盒\""));
        row("text opening with a byte order mark", changed(e, "\"买牛奶\"", "\"\xef\xbb\xbf买\""));
        row("byte order mark inside a text", changed(e, "\"买牛奶\"", "\"买\xef\xbb\xbf\""));
        row("escaped text opening with a byte order mark", changed(e, "\"买牛奶\"", "\"\xef\xbb\xbf\\n\""));
        row("invalid UTF-8", changed(e, "\"买牛奶\"", "\"a\xff\""));
        // A slash, U+002F, spread over two bytes where one is enough, which UTF-8 forbids.
        row("overlong UTF-8", changed(e, "\"买牛奶\"", "\"\xc0\xaf\""));
        // The three bytes spell U+D800, half of a surrogate pair, which has no place in UTF-8.
        row("UTF-8 surrogate", changed(e, "\"买牛奶\"", "\"\xed\xa0\x80\""));
        // The bytes would decode to U+110000, one past the last code point.
        row("UTF-8 past U+10FFFF", changed(e, "\"买牛奶\"", "\"\xf4\x90\x80\x80\""));
        // The first two bytes of a three-byte character, followed at once by the closing quote.
        row("UTF-8 cut short", changed(e, "\"买牛奶\"", "\"\xe4\xb8\""));
        row("noncharacter", changed(e, "\"买牛奶\"", "\"\xef\xbf\xbe\""));
        row("empty texts", changed(e, "\"买牛奶\"", "\"\"").replace("\"n\"", "\"\"").replace("\"工作\"", "\"\""));
        // The values sit around limits: 2147483648 and -2147483649 are one outside a 32-bit int,
        // the 20-digit one exceeds 64 bits signed, and sixteen nines are past 2^53, up to which a
        // double holds each integer. "07" is not valid JSON, so it affects the whole list and not
        // just its element.
        for (const char* number : {"7.9", "7e2", "-0", "0", "-7", "12345678901234567890", "2147483648", "-2147483649",
                                   "999999999999999", "9999999999999999", "07", "\"7\"", "null", "true"}) {
            const QByteArray name = "order " + QByteArray(number);
            row(name.constData(), changed(e, "\"order\":7", "\"order\":" + QByteArray(number)));
        }
        row("lead fraction", changed(e, "\"remindLeadMinutes\":15", "\"remindLeadMinutes\":-15.5"));
        row("title null", changed(e, "\"买牛奶\"", "null"));
        row("title number", changed(e, "\"买牛奶\"", "3"));
        row("id null", changed(e, "\"a1\"", "null"));
        row("id number", changed(e, "\"a1\"", "1"));
        row("note null", changed(e, "\"note\":\"n\"", "\"note\":null"));
        row("note number", changed(e, "\"note\":\"n\"", "\"note\":1"));
        // This is how the 09:00 local time from fullItem is written. The rows below swap the whole
        // key and value, as the time alone could occur under another key.
        const QByteArray created = "\"createdAt\":\"2025-03-01T09:00:00.000\"";
        row("created null", changed(e, created, "\"createdAt\":null"));
        row("created unreadable", changed(e, created, "\"createdAt\":\"soon\""));
        row("created with an offset", changed(e, created, "\"createdAt\":\"2025-03-01T09:00:00+08:00\""));
        row("created date only", changed(e, created, "\"createdAt\":\"2025-03-01\""));
        row("created with blanks", changed(e, created, "\"createdAt\":\" 2025-03-01T09:00:00.000 \""));
        row("created with microseconds", changed(e, created, "\"createdAt\":\"2025-03-01T09:00:00.000123Z\""));
        row("created with a comma fraction", changed(e, created, "\"createdAt\":\"2025-03-01T09:00:00,5\""));
        row("created escaped", changed(e, created, "\"createdAt\":\"2025\\u002d03-01T09:00:00.000\""));
        row("created in month 13", changed(e, created, "\"createdAt\":\"2025-13-01T09:00:00.000\""));
        row("created number", changed(e, created, "\"createdAt\":5"));
        row("deleted unreadable", changed(e, "\"deletedAt\":null", "\"deletedAt\":\"x\""));
        row("deleted number", changed(e, "\"deletedAt\":null", "\"deletedAt\":0"));
        row("dirty null", changed(e, "\"dirty\":true", "\"dirty\":null"));
        row("dirty number", changed(e, "\"dirty\":true", "\"dirty\":1"));
        row("tags null", changed(e, "[\"工作\",\"财务\"]", "null"));
        row("tags empty", changed(e, "[\"工作\",\"财务\"]", "[]"));
        row("tags of other types", changed(e, "[\"工作\",\"财务\"]", "[1.5,true,null,{\"a\":1},[2]]"));
        row("tags an object", changed(e, "[\"工作\",\"财务\"]", "{}"));
        row("quadrant unknown", changed(e, "\"importantUrgent\"", "\"urgent\""));
        row("quadrant number", changed(e, "\"importantUrgent\"", "1"));
        row("status null", changed(e, "\"doing\"", "null"));
        row("anchor other", changed(e, "\"remindAnchor\":\"deadline\"", "\"remindAnchor\":\"later\""));
        row("anchor number", changed(e, "\"remindAnchor\":\"deadline\"", "\"remindAnchor\":2"));
        row("anchor schedule", changed(e, "\"remindAnchor\":\"deadline\"", "\"remindAnchor\":\"schedule\""));
        row("link null",
            changed(e, "{\"edited\":true,\"phase\":2,\"planId\":\"plan\",\"taskKey\":\"k\",\"wishId\":\"wish\"}",
                    "null"));
        row("link without task key", changed(e, "\"taskKey\":\"k\",", ""));
        row("link not edited", changed(e, "\"edited\":true", "\"edited\":false"));
        row("link phase null", changed(e, "\"phase\":2", "\"phase\":null"));
        row("link phase fraction", changed(e, "\"phase\":2", "\"phase\":2.5"));
        row("link phase text", changed(e, "\"phase\":2", "\"phase\":\"2\""));

        // Takes a whole text rather than one element, for cases where the brackets, commas or
        // surroundings of the list are at fault.
        const auto list = [](const char* name, const QByteArray& text) { QTest::addRow("%s", name) << text; };
        list("empty text", "");
        list("empty array", "[]");
        list("blank array", " [ \n] ");
        list("not an array", "{\"items\":[" + e + "]}");
        list("not JSON", "items");
        list("elements that are not objects", "[1,\"x\",null,[]," + e + ",true]");
        list("nested list", "[[" + e + "]]");
        list("blanks around elements", " [\n " + e + " ,\t" + second + "\n] \n");
        list("trailing comma", '[' + e + ",]");
        list("leading comma", "[," + e + ']');
        list("double comma", '[' + e + ",," + second + ']');
        list("missing comma", '[' + e + second + ']');
        list("cut short", '[' + e + ',' + second.left(second.size() - 5));
        list("never closed", '[' + e);
        list("text after the array", '[' + e + "] x");
        list("second array", '[' + e + "][]");
        list("byte order mark", "\xef\xbb\xbf[" + e + ']');
        // The first item lacks its closing brace, so the comma and the second item's opening brace
        // come where a key is expected.
        list("element cut short", '[' + e.left(e.size() - 1) + ',' + second + ']');
        // The cut falls just after the title's opening quote, so the final bracket becomes part of
        // a text that never ends.
        list("unterminated string", '[' + e.left(e.indexOf("买")) + ']');
    }
    void listsReadAsTheGenericReaderReadsThem()
    {
        QFETCH(QByteArray, text);
        // An unreadable createdAt is filled in from the clock. The expected and tested sides are
        // decoded at different moments, so with a running clock they could differ.
        const FakeClock clock(FakeClock::at(2025, 5, 1, 8));
        const QString expected = generic(text);
        // The rows hold few elements, so five runs also covers a text with fewer elements than
        // runs.
        for (const int runs : {1, 2, 5})
            QCOMPARE(describe(RecordListCodec::detail::decodeNow<Item>(text, runs)), expected);
    }

    // Random damage to written lists: a byte dropped, doubled or replaced by one that matters to JSON.
    void damagedListsReadAsTheGenericReaderReadsThem()
    {
        const FakeClock clock(FakeClock::at(2025, 5, 1, 8));
        // A fixed seed makes the 400 rounds the same each time, so a failing round can be
        // repeated.
        std::mt19937 random(23);
        static const char pieces[] = "\"\\{}[],: 0-.eEu/nt\x01\x80\xc3\xe4\xff";
        for (int round = 0; round < 400; ++round) {
            QByteArray text = "[";
            // Counts down from 0 to 3, giving one to four items. The last one, at 0, takes no
            // comma.
            for (int i = int(random() % 4); i >= 0; --i)
                text += written(sampleItem(random, i)) + (i > 0 ? "," : "");
            text += ']';
            for (int hits = 1 + int(random() % 3); hits > 0; --hits) {
                // The position can be any byte, the outer brackets included. At most three bytes
                // are removed in a round, so the text cannot run empty and the division stays
                // valid.
                const qsizetype at = qsizetype(random() % text.size());
                // The subtraction leaves out the zero byte that ends the literal.
                const char piece = pieces[random() % (sizeof(pieces) - 1)];
                switch (random() % 3) {
                case 0:
                    text.remove(at, 1);
                    break;
                case 1:
                    text.insert(at, text.at(at));
                    break;
                default:
                    text[at] = piece;
                }
            }
            const QString expected = generic(text);
            // The number of runs goes through 1 to 4 as the rounds pass.
            QCOMPARE(describe(RecordListCodec::detail::decodeNow<Item>(text, 1 + round % 4)), expected);
        }
    }

    // The records' texts are cut from blocks their run shares; the tag lists a thread keeps between runs
    // are not, or a few of them would hold whole blocks.
    void recordTextsShareBlocks()
    {
        std::mt19937 random(7);
        QByteArray text = "[";
        for (int i = 0; i < 600; ++i)
            text += (i > 0 ? "," : "") + written(sampleItem(random, i));
        text += ']';
        const Decoded decoded = RecordListCodec::detail::decodeNow<Item>(text, 2);
        const QList<Item>& read = *decoded.records;
        QCOMPARE(read.size(), 600);
        qsizetype sharing = 0;
        for (qsizetype i = 1; i < read.size(); ++i) {
            // isSharedWith asks whether two strings use the same allocation, not whether their
            // contents match. Each id is compared with the one before it, so a new block shows up
            // as one miss.
            sharing += read.at(i).id.data_ptr().isSharedWith(read.at(i - 1).id.data_ptr()) ? 1 : 0;
            // A tag held inside a record block would keep that whole block in memory for as long
            // as the tag list lives.
            for (const QString& tag : read.at(i).tags)
                QVERIFY(!tag.data_ptr().isSharedWith(read.at(i).id.data_ptr()));
        }
        // All but the first of each block (and any the generic reader took).
        QVERIFY2(sharing > 500, qPrintable(QString::number(sharing)));
    }

    // Long lists are cut by guess where one object ends and the next begins; a cut that lands inside an
    // element (objects nested in a key of a newer version) must still give the generic reader's records.
    void longListsReadOnThePoolAsTheGenericReaderReadsThem()
    {
        const FakeClock clock(FakeClock::at(2025, 5, 1, 8));
        std::mt19937 random(31);
        QJsonArray array;
        for (int i = 0; i < 3000; ++i) {
            QJsonObject object = sampleItem(random, i).toJson();
            // Every seventh item, 429 of the 3000, gets an array whose compact text contains
            // "},{", just like the border between two records. A cut made there would split a
            // record.
            if (i % 7 == 0)
                object.insert(QStringLiteral("zzz"), QJsonArray{QJsonObject{{"a", 1}}, QJsonObject{{"b", i}}});
            array.append(object);
        }
        const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Compact);
        // Makes sure the text is really cut into eight pieces, as otherwise the comparisons below
        // could pass without a cut being tried.
        QVERIFY(RecordListCodec::detail::cutArray(text, 8)->size() == 8);
        // decode is a coroutine, and waitFor runs an event loop until it has finished.
        const Decoded pooled = QCoro::waitFor(RecordListCodec::decode<Item>(text));
        QCOMPARE(pooled.records->size(), 3000);
        QCOMPARE(describe(pooled), generic(text));
        // 300 runs leave about ten records to each, so there are far more cuts that can land
        // inside one of the nested arrays.
        QCOMPARE(describe(RecordListCodec::detail::decodeNow<Item>(text, 300)), generic(text));
    }
};

PLINDO_TEST(TstItemJsonReader)
#include "tst_item_json_reader.moc"
