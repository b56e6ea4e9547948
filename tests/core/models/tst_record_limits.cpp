/*
 * Checks the size limits that records must keep, by building records exactly at a bound and one
 * step past it and comparing the outcome with no value or with the exact phrase. Item records go
 * through the check on raw JSON and, where a row allows it, through the check on the typed Item,
 * and both must agree. Inspirations use the same JSON check with a longer title bound. Check-in
 * sizes are compared with what QJsonDocument really writes, so the byte count cannot drift from
 * the stored text. The small builders at the top make nested, long or numerous values, and no
 * state is shared between tests.
 */
#include "json_test_util.h"
#include "models/inspiration.h"
#include "models/item.h"
#include "models/record_limits.h"
#include "test_registry.h"

namespace {
// `arrays` arrays, each holding the next, the innermost holding `innermost` when given.
QJsonValue nestedArrays(int arrays, const QJsonValue& innermost = QJsonValue::Undefined)
{
    // Undefined marks "nothing given", because null is itself a JSON value that could be asked for
    // as the innermost one.
    QJsonValue value = innermost.isUndefined() ? QJsonValue(QJsonArray()) : QJsonValue(QJsonArray{innermost});
    // Starts at 1 since the innermost array already exists: nestedArrays(3, 1) gives [[[1]]], and
    // nestedArrays(1) gives [].
    for (int i = 1; i < arrays; ++i)
        value = QJsonArray{value};
    return value;
}

// Each text starts with its own index, so no two are equal and a reader that drops duplicates
// would not change the count. leftJustified pads but does not shorten, so chars must be at least
// the number of digits.
QJsonArray textsOf(int count, qsizetype chars)
{
    QJsonArray texts;
    for (int i = 0; i < count; ++i)
        texts.append(QString::number(i).leftJustified(chars, u'签'));
    return texts;
}

// Short numbers keep the list small in bytes, so that its entry count is the bound being tested.
QJsonArray numbersOf(int count)
{
    QJsonArray numbers;
    for (int i = 0; i < count; ++i)
        numbers.append(i);
    return numbers;
}
} // namespace

class TstRecordLimits : public QObject {
    Q_OBJECT
private slots:
    // Each bound at its value passes and one past it fails, with the phrase the user sees. Items are read by
    // their JSON walk and, for the parts an item holds as such, by the typed check too, which must agree.
    void overLimits_data()
    {
        using namespace RecordLimits;
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("over");
        // False where the wishPlan value is not a complete plan link, so that only the JSON walk
        // is asked about it.
        QTest::addColumn<bool>("typedToo");
        // Starts from a record with just an id; a field is added by insert, which would replace a
        // key already there.
        const auto item = [](std::initializer_list<std::pair<QString, QJsonValue>> fields) {
            QJsonObject record{{"id", "a"}};
            for (const auto& [key, value] : fields)
                record.insert(key, value);
            return record;
        };
        QTest::addRow("within") << item({{"title", "写周报"}}) << QString() << true;

        QTest::addRow("title at the bound") << item({{"title", QString(kTitleChars, u'长')}}) << QString() << true;
        QTest::addRow("title past the bound")
            << item({{"title", QString(kTitleChars + 1, u'长')}}) << "标题超过 500 字" << true;
        // The title bound also holds for a phaseTitle nested inside wishPlan, with the same phrase
        // as for the record's own title.
        QTest::addRow("a part's title past the bound, inside a known field")
            << item({{"wishPlan", QJsonObject{{"phaseTitle", QString(kTitleChars + 1, u'长')}}}}) << "标题超过 500 字"
            << false;

        QTest::addRow("note at the bound") << item({{"note", QString(kNoteChars, u'记')}}) << QString() << true;
        QTest::addRow("note past the bound")
            << item({{"note", QString(kNoteChars + 1, u'记')}}) << "文字超过 10000 字" << true;
        // Texts other than titles, ids and tags share the note's bound and its phrase, as parentId
        // shows.
        QTest::addRow("another text past the note's bound")
            << item({{"parentId", QString(kNoteChars + 1, u'p')}}) << "文字超过 10000 字" << true;
        // All four parts of the link are given here, so the typed check can be asked about it as
        // well.
        QTest::addRow("a plan link's text past the note's bound")
            << item({{"wishPlan", QJsonObject{{"planId", QString(kNoteChars + 1, u'p')},
                                              {"wishId", "w"},
                                              {"taskKey", "t"},
                                              {"phase", 0}}}})
            << "文字超过 10000 字" << true;
        QTest::addRow("an id as long as the service keeps") << QJsonObject{{"id", QString(kIdChars, u'i')}}
                                                            << QString() << true;
        QTest::addRow("an id longer than the service keeps")
            << QJsonObject{{"id", QString(kIdChars + 1, u'i')}} << "编号超过 256 字" << true;

        QTest::addRow("tags at both bounds") << item({{"tags", textsOf(kTagsPerItem, kTagChars)}}) << QString() << true;
        // 21 tags get the indexes 0 to 20; two characters are just enough for the last one, and
        // far below the bound for a tag's length.
        QTest::addRow("one tag too many") << item({{"tags", textsOf(kTagsPerItem + 1, 2)}}) << "标签超过 20 个" << true;
        QTest::addRow("a tag too long") << item({{"tags", textsOf(1, kTagChars + 1)}}) << "标签超过 20 字" << true;

        // The phrase names 32 levels, yet 31 nested arrays are the most that pass, so one level is
        // used up by something other than the arrays.
        QTest::addRow("nested at the bound") << item({{"wishPlan", nestedArrays(kDepth - 1, 1)}}) << QString() << false;
        QTest::addRow("nested a level deeper")
            << item({{"wishPlan", nestedArrays(kDepth, 1)}}) << "层级超过 32 层" << false;
        QTest::addRow("a list at the bound") << item({{"wishPlan", numbersOf(kEntriesPerList)}}) << QString() << false;
        QTest::addRow("a list one entry longer")
            << item({{"wishPlan", numbersOf(kEntriesPerList + 1)}}) << "列表超过 1000 项" << false;

        // Fields of another build: the field is one level, each array in it another.
        QTest::addRow("another build's field at the depth bound")
            << item({{"future", nestedArrays(kUnknownDepth - 1)}}) << QString() << true;
        QTest::addRow("another build's field a level deeper")
            << item({{"future", nestedArrays(kUnknownDepth)}}) << "未知字段层级超过 16 层" << true;
        // Far past the bound the answer is still the ordinary phrase, from both checks.
        QTest::addRow("another build's field nested as deep as a backup reads")
            << item({{"future", nestedArrays(1021)}}) << "未知字段层级超过 16 层" << true;
        // {"a":"…","b":"…"} as compact JSON: 15 bytes around the texts.
        const qsizetype texts = kUnknownBytes - 15;
        // Two texts are used because a single one of about 16 KB would break the bound of 10000
        // characters first. The subtraction gives the second text the odd character when the total
        // does not halve evenly. The record's id is a known key and does not count towards the
        // size.
        QTest::addRow("another build's fields at the size bound")
            << item({{"a", QString(texts / 2, u'x')}, {"b", QString(texts - texts / 2, u'x')}}) << QString() << true;
        QTest::addRow("another build's fields a byte larger")
            << item({{"a", QString(texts / 2, u'x')}, {"b", QString(texts - texts / 2 + 1, u'x')}})
            << "未知字段超过 16 KB" << true;
        // 10001 ASCII characters stay below 16 KB, so it is the text bound that answers here, not
        // the size bound.
        QTest::addRow("another build's text past the note's bound")
            << item({{"future", QJsonObject{{"text", QString(kNoteChars + 1, u'x')}}}}) << "文字超过 10000 字" << true;
    }
    void overLimits()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, over);
        QFETCH(bool, typedToo);
        // An empty phrase in the table stands for "within the limits", which the checks report as
        // no value.
        const std::optional<QString> expected = over.isEmpty() ? std::nullopt : std::optional(over);
        QCOMPARE(RecordLimits::overLimits(record, Item::knownKeys), expected);
        // The record is dereferenced straight away, so a row marked true must hold field types
        // that Item::fromJson accepts.
        if (typedToo)
            QCOMPARE(RecordLimits::overLimits(*Item::fromJson(record)), expected);
    }

    // An inspiration is its text under "title": the 2,000 characters its editor takes are held, as every build's
    // reader keeps them.
    void anInspirationHoldsItsWholeText()
    {
        const auto note = [](int chars) {
            return QJsonObject{{QStringLiteral("id"), QStringLiteral("n1")},
                               {QStringLiteral("title"), QString(chars, u'灵')},
                               {QStringLiteral("createdAt"), QStringLiteral("2025-03-01T09:00:00.000")}};
        };
        // Passes the title bound for inspirations explicitly; without that argument the item bound
        // of 500 applies, as the last comparison of this test shows.
        const auto over = [](const QJsonObject& record) {
            return RecordLimits::overLimits(record, Inspiration::knownKeys,
                                            RecordLimits::titleCharsOf<Inspiration>());
        };
        QCOMPARE(over(note(RecordLimits::kInspirationChars)), std::nullopt);
        QCOMPARE(over(note(RecordLimits::kInspirationChars + 1)), std::optional<QString>(QStringLiteral("标题超过 2000 字")));
        QCOMPARE(RecordLimits::overLimits(note(RecordLimits::kTitleChars + 1), Item::knownKeys),
                 std::optional<QString>(QStringLiteral("标题超过 500 字")));
    }

    // A check-in is measured as a backup writes it, whatever its key holds: the key with its comma in the list of
    // check-ins and, timed, the key, its colon, the time and a comma in the map of times.
    void aCheckinIsMeasuredAsABackupWritesIt_data()
    {
        QTest::addColumn<QString>("key");
        // This key has 47 ASCII characters, so listed is 47 + 2 quotes + 1 comma = 50. With the 29
        // characters of the time, the map entry is 49 + 1 + 31 + 1 = 82, and the timed total is
        // 132.
        QTest::addRow("the program's own") << QStringLiteral("2025-03-10|0f8fad5b-d9cb-469f-a165-70867728950e");
        QTest::addRow("characters of three bytes") << QStringLiteral("2025-03-10|晨跑");
        QTest::addRow("a pair of four bytes") << QStringLiteral("2025-03-10|跑👍🏽");
        QTest::addRow("escaped characters") << QStringLiteral("2025-03-10|\"\\\n\t\x01");
        // A lone surrogate has no UTF-8 form, so whatever QJsonDocument writes in its place sets
        // the expected size.
        QTest::addRow("half a pair") << QStringLiteral("2025-03-10|") + QChar(0xd83d);
    }
    void aCheckinIsMeasuredAsABackupWritesIt()
    {
        QFETCH(QString, key);
        const QString time = QStringLiteral("2025-03-10T09:00:00.000+08:00");
        // Takes off the two brackets around the list and adds one byte for the comma.
        const qsizetype listed = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact).size() - 2 + 1;
        const qsizetype timed = QJsonDocument(QJsonObject{{key, time}}).toJson(QJsonDocument::Compact).size() - 2 + 1;
        QCOMPARE(RecordLimits::checkinBytes(key, false), listed);
        // A timed check-in appears in both places, so its size is the sum of the list entry and
        // the map entry.
        QCOMPARE(RecordLimits::checkinBytes(key, true), listed + timed);
    }

    void overRecordBytes()
    {
        // The bound itself still passes; the first byte beyond it gives the phrase.
        QCOMPARE(RecordLimits::overRecordBytes(RecordLimits::kRecordBytes), std::nullopt);
        QCOMPARE(RecordLimits::overRecordBytes(RecordLimits::kRecordBytes + 1),
                 std::optional<QString>(QStringLiteral("超过 256 KB，无法同步")));
    }
};

PLINDO_TEST(TstRecordLimits)
#include "tst_record_limits.moc"
