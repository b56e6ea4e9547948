#include "fakes/local_service_fixture.h"
#include "json_speller.h"
#include "pushed_data_texts.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

// What the service stored before it kept texts as sent: the data re-written by QJsonDocument.
QByteArray writerForm(const QByteArray& data)
{
    return QJsonDocument::fromJson(data).toJson(QJsonDocument::Compact);
}

// The one element's data text as found, "-" when it must be written anew.
QByteArray keptText(const QByteArray& data)
{
    const QByteArray body = R"({"records":[{"data":)" + data + "}]}";
    const QList<QByteArrayView> texts = pushedDataTexts(body);
    return texts.size() == 1 && !texts.first().isEmpty() ? texts.first().toByteArray() : QByteArrayLiteral("-");
}

} // namespace

class TstPushedDataTexts : public QObject {
    Q_OBJECT
private slots:
    // Each element's text, "-" where it must be written anew; "none" when the body is not walked at all.
    void textsAsSent_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArrayList>("texts");
        QTest::addRow("compact, written form")
            << QByteArray("{\"records\":[{\"id\":\"a\",\"data\":{\"n\":[1,{\"b\":null}],\"t\":\"x,}]\\\"{\"},"
                          "\"deleted\":false},{\"data\":{}}]}")
            << QByteArrayList{"{\"n\":[1,{\"b\":null}],\"t\":\"x,}]\\\"{\"}", "{}"};
        QTest::addRow("spaces around the data")
            << QByteArray(" {\n \"records\" : [ { \"data\" : {\"t\":\"a b\"} } ] } ")
            << QByteArrayList{R"({"t":"a b"})"};
        QTest::addRow("spaces inside data")
            << QByteArray(R"({"records":[{"data":{"t": 1}},{"data":{"t":1}}]})") << QByteArrayList{"-", R"({"t":1})"};
        QTest::addRow("keys out of order")
            << QByteArray(R"({"records":[{"data":{"b":1,"a":2}}]})") << QByteArrayList{"-"};
        QTest::addRow("key repeated inside data")
            << QByteArray(R"({"records":[{"data":{"a":1,"a":2}}]})") << QByteArrayList{"-"};
        QTest::addRow("number forms")
            << QByteArray(
                   R"({"records":[{"data":{"a":1.50}},{"data":{"a":1e2}},{"data":{"a":-0}},{"data":{"a":1.5}}]})")
            << QByteArrayList{"-", "-", "-", R"({"a":1.5})"};
        QTest::addRow("escapes") << QByteArray(
                                        "{\"records\":[{\"data\":{\"a\":\"\\/"
                                        "\"}},{\"data\":{\"a\":\"\\u00e9\"}},{\"data\":{\"a\":\"\\u001f\\n\"}}]}")
                                 << QByteArrayList{"-", "-", "{\"a\":\"\\u001f\\n\"}"};
        QTest::addRow("data twice") << QByteArray(R"({"records":[{"data":{"a":1},"data":{"b":2}}]})")
                                    << QByteArrayList{"-"};
        QTest::addRow("escaped key") << QByteArray("{\"records\":[{\"data\":{\"a\":1},\"d\\u0061ta\":{\"b\":2}}]}")
                                     << QByteArrayList{"-"};
        QTest::addRow("data not an object")
            << QByteArray(R"({"records":[{"data":[1]},7,"s",{}]})") << QByteArrayList{"-", "-", "-", "-"};
        QTest::addRow("other keys first")
            << QByteArray(R"({"x":{"records":[1]},"records":[{"data":{"k":true}}],"y":[]})")
            << QByteArrayList{R"({"k":true})"};
        QTest::addRow("records twice") << QByteArray(R"({"records":[],"records":[{"data":{}}]})")
                                       << QByteArrayList{"none"};
        QTest::addRow("escaped top key") << QByteArray("{\"rec\\u006frds\":[{\"data\":{}}]}") << QByteArrayList{"none"};
        QTest::addRow("cut short") << QByteArray("{\"records\":[{\"data\":{\"a\":\"b") << QByteArrayList{"none"};
        QTest::addRow("empty list") << QByteArray(R"({"records":[]})") << QByteArrayList();
    }
    void textsAsSent()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArrayList, texts);
        const QList<QByteArrayView> found = pushedDataTexts(body);
        QByteArrayList got;
        for (QByteArrayView text : found)
            got.append(text.isEmpty() ? QByteArrayLiteral("-") : text.toByteArray());
        if (texts == QByteArrayList{"none"})
            QVERIFY(found.isEmpty());
        else
            QCOMPARE(got, texts);
    }

    // A text kept as sent is byte for byte what the writer makes of it, whatever the spelling; and the
    // writer's own form (what clients send) is kept.
    void keptTextsAreTheWrittenForm()
    {
        JsonSpeller speller(20261215);
        int kept = 0;
        for (int i = 0; i < 4000; ++i) {
            const QByteArray text = speller.object(0).trimmed();
            QJsonParseError error{};
            QJsonDocument::fromJson(text, &error);
            if (error.error != QJsonParseError::NoError)
                continue;
            const QByteArray expected = writerForm(text);
            const QByteArray found = keptText(text);
            QVERIFY2(found == "-" || found == expected, QByteArray(text + "  kept as  " + found).constData());
            kept += found == "-" ? 0 : 1;
            // Left to the writer on purpose: keys beyond ASCII, byte-order marks, lone surrogates, and whole
            // numbers too long for an integer.
            static const QRegularExpression leftToWriter(
                QStringLiteral("\u00e9\":|\U0001F600\":|\uFEFF|\\\\ud|[0-9]{19}"));
            if (!leftToWriter.match(QString::fromUtf8(expected)).hasMatch())
                QVERIFY2(keptText(expected) == expected, expected.constData());
        }
        QVERIFY(kept > 100); // the walk did judge some spellings as already written
    }

    // What a pull serves is what the service served before texts were kept: the written form, whatever the
    // client sent; the same key twice in one push is judged against the first.
    void servedDataIsTheWrittenForm()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const QByteArrayList sent{
            "{\"a\":\"\\u00e9\\/x\",\"n\":[1e2],\"z\":1.50}", "{\"t\": 2}",
            "{\"b\":1,\"a\":{\"d\":null,\"c\":[true]}}",      "{\"s\":\"\\u001f\\n\\\"\\\\\",\"x\":-0.5}",
            "{\"s\":\"\xef\xbb\xbfx\",\"u\":\"\\ud800\"}",    "{\"k\":1,\"k\":2}",
        };
        QByteArray body = "{\"records\":[";
        for (qsizetype i = 0; i < sent.size(); ++i)
            body += (i > 0 ? "," : "") + QByteArray("{\"id\":\"r") + QByteArray::number(i) +
                    "\",\"entity\":\"item\",\"updatedAt\":\"2024-05-01T10:00:00Z\",\"data\":" + sent.at(i) + '}';
        body += ",{\"id\":\"r0\",\"entity\":\"item\",\"updatedAt\":\"2024-05-01T09:00:00Z\",\"data\":{}},"
                "{\"id\":\"r0\",\"entity\":\"item\",\"updatedAt\":\"2024-05-01T10:00:00Z\",\"data\":{}}]}";
        const auto pushed = fixture.postRaw(QStringLiteral("/sync/push"), body, account.token);
        QCOMPARE(pushed.status, 200);
        QCOMPARE(pushed.json[QStringLiteral("accepted")].toArray().size(), sent.size() + 1);
        const QJsonArray rejected = pushed.json[QStringLiteral("rejected")].toArray();
        QCOMPARE(rejected.size(), 1); // the older copy of r0
        QCOMPARE(rejected.first()[QStringLiteral("key")].toString(), QStringLiteral("item:r0"));

        const auto pulled = fixture.post(QStringLiteral("/sync/pull"), QJsonObject{}, account.token);
        QCOMPARE(pulled.status, 200);
        QCOMPARE(pulled.json[QStringLiteral("records")].toArray().size(), sent.size());
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const QByteArray served = "\"id\":\"r" + QByteArray::number(i) +
                                      "\",\"entity\":\"item\",\"data\":" + writerForm(sent.at(i)) + ",\"updatedAt\"";
            QVERIFY2(pulled.body.contains(served), QByteArray(served + "\n  not in  " + pulled.body).constData());
        }
    }
};

PLINDO_TEST(TstPushedDataTexts)
#include "tst_pushed_data_texts.moc"
