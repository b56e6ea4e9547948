#include "item_samples.h"
#include "models/item.h"
#include "services/storage/json_worker.h"
#include "services/storage/record_list_codec.h"
#include "test_registry.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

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
