#include "test_registry.h"
#include "utils/json_utf8_reader.h"
#include "utils/text_blocks.h"

#include <QHash>
#include <QString>
#include <QTest>
#include <QtConcurrent>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <memory>
#include <numeric>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

QString cutText(TextBlocks& blocks, QStringView text)
{
    char16_t* const at = blocks.room(text.size());
    if (!at)
        qFatal("no room for a short text");
    std::memcpy(at, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return blocks.take(text.size());
}

// What the heap holds now, as the allocator in use counts it.
qint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}

// A change made to a text, and the same change made to a text of its own must give the same result.
struct TextChange {
    const char* name;
    std::function<void(QString&)> apply;
};

const QList<TextChange>& textChanges()
{
    static const QList<TextChange> changes{
        {"append", [](QString& s) { s.append(QStringLiteral("追加的文字")); }},
        {"append a char", [](QString& s) { s += u'!'; }},
        {"append latin1", [](QString& s) { s.append(QLatin1String("abc")); }},
        {"prepend", [](QString& s) { s.prepend(QStringLiteral("前缀")); }},
        {"insert in the middle", [](QString& s) { s.insert(3, QStringLiteral("中间")); }},
        {"replace longer", [](QString& s) { s.replace(1, 2, QStringLiteral("很长的一段替换文字")); }},
        {"replace shorter", [](QString& s) { s.replace(0, 5, QStringLiteral("x")); }},
        {"replace all", [](QString& s) { s.replace(u'0', u'零'); }},
        {"remove the front", [](QString& s) { s.remove(0, 4); }},
        {"remove the middle", [](QString& s) { s.remove(2, 3); }},
        {"chop", [](QString& s) { s.chop(2); }},
        {"truncate", [](QString& s) { s.truncate(3); }},
        {"resize longer", [](QString& s) { s.resize(s.size() + 40, u'长'); }},
        {"resize far past the block", [](QString& s) { s.resize(TextBlocks::kBlockUnits + 10, u'z'); }},
        {"resize shorter", [](QString& s) { s.resize(2); }},
        {"reserve", [](QString& s) { s.reserve(500); }},
        {"reserve then append",
         [](QString& s) {
             s.reserve(200);
             s.append(QString(150, u'a'));
         }},
        {"squeeze", [](QString& s) { s.squeeze(); }},
        {"write through data()", [](QString& s) { s.data()[0] = u'改'; }},
        {"write through operator[]", [](QString& s) { s[s.size() - 1] = u'尾'; }},
        {"fill", [](QString& s) { s.fill(u'f'); }},
        {"clear then append",
         [](QString& s) {
             s.clear();
             s += QStringLiteral("新");
         }},
        {"trimmed in place", [](QString& s) { s = std::move(s).trimmed(); }},
        {"to upper in place", [](QString& s) { s = std::move(s).toUpper(); }},
    };
    return changes;
}

// Texts cut one after another, so each change has neighbours on both sides in its block.
struct Neighbours {
    TextBlocks blocks;
    QString before = cutText(blocks, u"前一个文字");
    QString text = cutText(blocks, u"00000000-0000-4000-8000-000000000042");
    QString after = cutText(blocks, u"后一个文字");
};

void checkTerminated(const QString& text)
{
    QCOMPARE(text.utf16()[text.size()], u'\0');
    QCOMPARE(QStringView(text.utf16()).size(), text.size());
}

} // namespace

// Decoded texts share larger blocks: each must still behave in every way as a text with its own allocation,
// and a block must go with the last text cut from it.
class TstTextBlocks : public QObject {
    Q_OBJECT
private slots:
    void textsReadAsTheGivenTexts()
    {
        TextBlocks blocks;
        QList<QString> given;
        QList<QString> texts;
        // Enough texts to fill several blocks, then a long one that gets an allocation of its own.
        for (int i = 0; i < 9000; ++i) {
            given.append(QStringLiteral("整理第 %1 份会议纪要").arg(i));
            texts.append(cutText(blocks, given.last()));
        }
        given.append(QString(TextBlocks::kLongestUnits, u'长'));
        QVERIFY(!blocks.room(given.last().size()));
        texts.append(blocks.copy(given.last()));
        texts.append(blocks.copy(QString()));
        given.append(QString());
        for (qsizetype i = 0; i < given.size(); ++i) {
            const QString& text = texts.at(i);
            QCOMPARE(text, given.at(i));
            QCOMPARE(text.isNull(), given.at(i).isNull());
            QCOMPARE(qHash(text), qHash(given.at(i)));
            QCOMPARE(text.toUtf8(), given.at(i).toUtf8());
            checkTerminated(text);
        }
        // Cut from blocks indeed: 9,000 texts of about 30 bytes in five blocks of 64 KB.
        qsizetype blockCount = 1;
        for (qsizetype i = 1; i < 9000; ++i)
            blockCount += texts.at(i).data_ptr().isSharedWith(texts.at(i - 1).data_ptr()) ? 0 : 1;
        QCOMPARE(blockCount, 5);
        QVERIFY(!texts.at(9000).data_ptr().isSharedWith(texts.at(8999).data_ptr()));
        QHash<QString, int> byText;
        for (qsizetype i = 0; i < 100; ++i)
            byText.insert(texts.at(i), int(i));
        for (qsizetype i = 0; i < 100; ++i)
            QCOMPARE(byText.value(given.at(i), -1), int(i));
    }

    void changesLeaveTheNeighboursAlone_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("alone");
        for (qsizetype i = 0; i < textChanges().size(); ++i) {
            // With the neighbours and the blocks still there, then as the block's last text: that one may be
            // changed in place, over the room its neighbours had.
            QTest::addRow("%s, block shared", textChanges().at(i).name) << int(i) << false;
            QTest::addRow("%s, last text", textChanges().at(i).name) << int(i) << true;
        }
    }
    void changesLeaveTheNeighboursAlone()
    {
        QFETCH(int, change);
        QFETCH(bool, alone);
        const TextChange& c = textChanges().at(change);
        auto fixture = std::make_unique<Neighbours>();
        QString text = fixture->text;
        QString expected(fixture->text.constData(), fixture->text.size());
        if (alone) {
            fixture.reset();
            QVERIFY(!text.data_ptr().isShared());
        }
        c.apply(text);
        c.apply(expected);
        QCOMPARE(text, expected);
        checkTerminated(text);
        if (!alone) {
            QCOMPARE(fixture->before, QStringLiteral("前一个文字"));
            QCOMPARE(fixture->text, QStringLiteral("00000000-0000-4000-8000-000000000042"));
            QCOMPARE(fixture->after, QStringLiteral("后一个文字"));
            checkTerminated(fixture->before);
            checkTerminated(fixture->text);
            // Changed again, with the first change's result now its own.
            c.apply(text);
            c.apply(expected);
            QCOMPARE(text, expected);
            QCOMPARE(fixture->after, QStringLiteral("后一个文字"));
        }
    }

    // Copies keep their block: they outlive the reader, the other texts of the block and the original.
    void copiesOutliveTheirBlock()
    {
        QString kept;
        QStringList alsoKept;
        {
            Neighbours fixture;
            kept = fixture.text;
            for (int i = 0; i < 3000; ++i)
                alsoKept.append(cutText(fixture.blocks, QString::number(i)));
        }
        QCOMPARE(kept, QStringLiteral("00000000-0000-4000-8000-000000000042"));
        alsoKept.erase(alsoKept.begin() + 1, alsoKept.end());
        QCOMPARE(alsoKept, QStringList{QStringLiteral("0")});
        checkTerminated(kept);
    }

    // The heap gets a block back once its last text goes, and not before.
    void blockGoesWithItsLastText()
    {
        const qint64 start = heapInUse();
        QString last;
        {
            TextBlocks blocks;
            QStringList texts;
            for (int i = 0; i < 500; ++i)
                texts.append(cutText(blocks, u"00000000-0000-4000-8000-000000000042"));
            last = texts.at(250);
        }
        QVERIFY(!last.data_ptr().isShared());
        QVERIFY2(heapInUse() - start >= TextBlocks::kBlockUnits * 2, "the block is kept by its last text");
        last = QString();
        QVERIFY2(heapInUse() - start < 1024, "the block is handed back with its last text");
    }

    // Texts cut on one thread, then copied, changed and dropped on many at once.
    void textsGoToOtherThreads()
    {
        TextBlocks blocks;
        QStringList texts;
        for (int i = 0; i < 2000; ++i)
            texts.append(cutText(blocks, QStringLiteral("任务 %1").arg(i)));
        QList<int> rounds(16);
        std::iota(rounds.begin(), rounds.end(), 0);
        const QList<int> ok = QtConcurrent::blockingMapped(rounds, [texts](int round) {
            int same = 0;
            for (qsizetype i = 0; i < texts.size(); ++i) {
                QString copy = texts.at(i);
                if (round % 2 == 0)
                    copy.append(u'x');
                else
                    copy.data()[0] = u'T';
                same += copy.mid(1, 1) == texts.at(i).mid(1, 1) && copy.size() >= texts.at(i).size() ? 1 : 0;
            }
            return same;
        });
        for (int same : ok)
            QCOMPARE(same, 2000);
        QCOMPARE(texts.at(1999), QStringLiteral("任务 1999"));
    }

    // The reader's texts are the same with and without blocks, escapes, surrogate pairs and empty texts too.
    void readerGivesTheSameTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("ascii") << QByteArray("\"00000000-0000-4000-8000-000000000001\"");
        QTest::addRow("chinese") << QByteArray("\"整理第 3 份会议纪要\"");
        QTest::addRow("escapes") << QByteArray("\"a\\\"b\\\\c\\/d\\n\\t\\u4e2d\\ud83d\\ude00\"");
        QTest::addRow("lone surrogate escape") << QByteArray("\"x\\ud800y\"");
        QTest::addRow("four-byte sequence") << QByteArray("\"\xf0\x9f\x98\x80 ok\"");
        QTest::addRow("empty") << QByteArray("\"\"");
        QTest::addRow("byte order mark") << QByteArray("\"\xef\xbb\xbf"
                                                       "abc\"");
        QTest::addRow("long") << QByteArray('"' + QByteArray(5000, 'q') + '"');
    }
    void readerGivesTheSameTexts()
    {
        QFETCH(QByteArray, json);
        QString plain;
        JsonUtf8Reader plainReader(json.constData(), json.constData() + json.size());
        QVERIFY(plainReader.string(plain));
        TextBlocks blocks;
        QString cutText;
        QString own;
        // Twice into the same reader, the second as a text of its own.
        const QByteArray twice = json + json;
        JsonUtf8Reader reader(twice.constData(), twice.constData() + twice.size(), &blocks);
        QVERIFY(reader.string(cutText));
        QVERIFY(reader.string(own, JsonUtf8Reader::Place::own));
        for (const QString* text : {&cutText, &own}) {
            QCOMPARE(*text, plain);
            QCOMPARE(text->isNull(), plain.isNull());
            checkTerminated(*text);
        }
        // Only a short, non-empty text without a byte order mark goes to the block.
        const bool intoBlock =
            !plain.isEmpty() && plain.size() < TextBlocks::kLongestUnits && !json.contains("\xef\xbb\xbf");
        QCOMPARE(!cutText.isEmpty() && cutText.data_ptr().isShared(), intoBlock);
        QVERIFY(own.isEmpty() || !own.data_ptr().isShared());
    }
};

PLINDO_TEST(TstTextBlocks)
#include "tst_text_blocks.moc"
