#include "models/item.h"
#include "services/json_worker.h"
#include "services/record_list_codec.h"
#include "test_registry.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <random>

namespace {

QByteArray viaQJson(const Item& item)
{
    return QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact);
}

QByteArray direct(const Item& item)
{
    QByteArray out;
    item.appendJson(out);
    return out;
}

// Text that exercises every escape: quotes, backslashes, control characters, DEL, CJK, line separators,
// a surrogate pair and lone surrogates of both kinds.
QString awkwardText(std::mt19937& random)
{
    static const char16_t pieces[][4] = {u"\"", u"\\", u"\n", u"\t", u"\x01", u"\x1f", u"\x7f", u"/",
                                         u"中", u"é", u"\u2028", u"\U0001F600", u"\xd800", u"\xdc00", u"a"};
    QString out;
    const int length = int(random() % 12);
    for (int i = 0; i < length; ++i)
        out += QString::fromUtf16(pieces[random() % std::size(pieces)]);
    return out;
}

Item sampleItem(std::mt19937& random, int i)
{
    const DateTime at = DateTime::local(QDate(2025, 3, 1), QTime(9, 0)).addSecs(qint64(random() % 1'000'000));
    Item item(QStringLiteral("id-%1").arg(i) + awkwardText(random), awkwardText(random), at, at.addSecs(60));
    if (random() % 2)
        item.note = awkwardText(random);
    if (random() % 2)
        item.deadline = at.addDays(2);
    if (random() % 3 == 0)
        item.deadline = DateTime::parse(u"2025-03-01T01:30:00.000123Z");
    item.quadrant = Quadrant(random() % 5);
    if (random() % 2)
        item.parentId = QStringLiteral("p-%1").arg(i);
    item.status = ItemStatus(random() % 3);
    if (random() % 3 == 0)
        item.remindAt = at.addSecs(-600);
    if (random() % 3 == 0)
        item.remindAnchor = random() % 2 ? Item::anchorSchedule : Item::anchorDeadline;
    item.remindLeadMinutes = int(random() % 200) - 20;
    if (random() % 2)
        item.completedAt = at.addSecs(3600);
    if (random() % 2)
        item.scheduledAt = at.addDays(1);
    item.order = int(random() % 100000) - 50;
    for (int t = int(random() % 3); t > 0; --t)
        item.tags.append(awkwardText(random));
    if (random() % 4 == 0)
        item.planLink = PlanLink(awkwardText(random), QStringLiteral("wish"), int(random() % 4), QStringLiteral("k"),
                                 random() % 2 == 0);
    if (random() % 5 == 0)
        item.deletedAt = at.addDays(3);
    item.dirty = random() % 2;
    return item;
}

} // namespace

// Item lists are saved as text written straight from the records; the text must stay byte for byte what
// QJsonDocument writes for the records' JSON objects, so stored lists read back the same everywhere.
class TstItemJsonText : public QObject {
    Q_OBJECT
private slots:
    void directTextEqualsQJsonDocument()
    {
        const DateTime at = DateTime::local(QDate(2025, 3, 1), QTime(9, 0));
        QList<Item> items{Item(QStringLiteral("a"), QStringLiteral("买牛奶"), at, at),
                          Item(QString(), QString(), DateTime(), DateTime())}; // null texts and times
        Item withExtra(QStringLiteral("x"), QStringLiteral("新字段"), at, at); // keys of newer versions
        withExtra.extra = QJsonObject{{QStringLiteral("aaa"), 1.5}, {QStringLiteral("zzz"), QJsonArray{true, {}}},
                                      {QStringLiteral("Mid"), QStringLiteral("值")}};
        items.append(withExtra);
        std::mt19937 random(7);
        for (int i = 0; i < 500; ++i)
            items.append(sampleItem(random, i));
        for (const Item& item : std::as_const(items))
            QCOMPARE(direct(item), viaQJson(item));
    }

    // The list coder's inline and pooled paths both give QJsonDocument's text of the whole array.
    void encodedListEqualsQJsonDocument()
    {
        std::mt19937 random(11);
        for (const int count : {0, 3, 2500}) {
            QList<Item> items;
            QJsonArray array;
            for (int i = 0; i < count; ++i) {
                items.append(sampleItem(random, i));
                array.append(items.constLast().toJson());
            }
            const QString encoded = QCoro::waitFor(RecordListCodec::encode(items));
            QCOMPARE(encoded, JsonWorker::encodeNow(array));
            const auto decoded = QCoro::waitFor(RecordListCodec::decode<Item>(encoded));
            QVERIFY(decoded.records);
            QCOMPARE(decoded.records->size(), count);
        }
    }
};

PLINDO_TEST(TstItemJsonText)
#include "tst_item_json_text.moc"
