/*
 * Checks two ways of reading a stored notification list against each other, with a table of
 * hand-made texts and a seeded random run. Valid lists come from sample() through written(), and
 * both tests pass their texts, whole or spoilt, to disagreement(), which holds the comparison
 * rules in one place. A text the direct reader refuses meets those rules as long as decodeUtf8 and
 * decodeAsJson agree. That is why oddTexts also fixes taken or refused for each row, and
 * damagedTexts counts what was taken.
 */
#include "fakes/log_capture.h"
#include "services/storage/pending_notification_store.h"
#include "test_registry.h"

#include <QTest>
#include <random>

// The stored pending list is read straight from its text when the text is exactly what the store writes.
// Whatever the direct reader takes must be what the general JSON reader makes of it, and must be written
// back byte for byte (that is what lets a save of the same list be left out); anything else goes to the
// general reader.
class TstPendingNotificationText : public QObject {
    Q_OBJECT

    static PendingNotification sample(int i)
    {
        // Five texts that strain the escaping: empty; characters with short escapes; other control
        // characters beside DEL and an emoji; two surrogates that form no pair because an x parts
        // them, then a NUL; and an action argument with bars.
        static const QStringList texts{
            QString(), QStringLiteral("交报告 \"引号\" \\ / \t\n\r\b\f"), QString::fromUtf16(u"\x01\x1f\x7f 😀 é"),
            QString(QChar(0xd800)) + u"x" + QChar(0xdc00) + QChar(0), QStringLiteral("act:done|12|item:a|1")};
        PendingNotification n;
        // i = 40 gives 2'147'483'640, seven below the largest int. i = 41 would overflow, so
        // written() takes a count of at most 41.
        n.id = i * 53'687'091;
        // Title, body and argument take neighbouring texts, so each text visits each field as i
        // grows: i = 3 gives the surrogates as title, the act: text as body and an empty argument.
        n.title = texts.at(i % texts.size());
        n.body = texts.at((i + 1) % texts.size());
        n.launchArgument = texts.at((i + 2) % texts.size());
        // Each step adds an hour and 123 ms, so the milliseconds vary too: .000, .123 and .246 for
        // the first three.
        n.at = DateTime::utcFromMSecs(1'741'000'000'000 + qint64(i) * 3'600'123);
        // None to three buttons, by i % 4. At i = 3 the third label is the empty text, so empty
        // labels belong to the written form.
        for (int b = 0; b < i % 4; ++b)
            n.buttons.append({texts.at((i + b) % texts.size()), QStringLiteral("act:x|%1|p").arg(b)});
        return n;
    }

    static QByteArray written(int count)
    {
        QList<PendingNotification> list;
        for (int i = 0; i < count; ++i)
            list.append(sample(i));
        return PendingNotificationStore::encodeUtf8(list);
    }

    // Empty when the readers agree as they must, else what differs.
    static QString disagreement(const QByteArray& text)
    {
        // The general reader sets the standard. decodeUtf8 is compared before the direct reader is
        // asked, because it must agree for refused texts as well.
        const QList<PendingNotification> general = PendingNotificationStore::decodeAsJson(text);
        if (PendingNotificationStore::decodeUtf8(text) != general)
            return QStringLiteral("decodeUtf8 differs from the general reader");
        const auto direct = PendingNotificationStore::readWrittenForm(text);
        // A refusal is no disagreement here; whether the text should have been taken is the
        // caller's check.
        if (!direct)
            return {};
        if (*direct != general)
            return QStringLiteral("taken, but differs from the general reader");
        // Equal lists are not enough: an id spelt 7.0 could be read as 7, but would be written
        // back as 7, and the bytes would differ.
        if (PendingNotificationStore::encodeUtf8(*direct) != text)
            return QStringLiteral("taken, but not written back byte for byte");
        return {};
    }

private slots:
    void oddTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("taken");
        // One object without the list's brackets, its keys in the written order; the rows add the
        // brackets or spoil them.
        const QByteArray one = "{\"arg\":\"item:a\",\"at\":\"2025-03-07T02:00:00.000Z\",\"body\":\"b\",\"buttons\":[{"
                               "\"arg\":\"act:x|1|p\",\"label\":\"完成\"}],\"id\":7,\"title\":\"t\"}";
        // replace() changes each match and leaves the text alone when there is none. A row
        // expecting true would then pass without testing its change, so from must be spelt exactly
        // as in one.
        const auto with = [&one](const char* from, const char* to) -> QByteArray {
            QByteArray text = one;
            return "[" + text.replace(from, to) + "]";
        };
        QTest::addRow("written list") << written(41) << true;
        QTest::addRow("one written") << "[" + one + "]" << true;
        QTest::addRow("empty list") << QByteArray("[]") << true;
        QTest::addRow("empty text") << QByteArray() << false;
        QTest::addRow("blank text") << QByteArray(" \n") << false;
        QTest::addRow("blank inside") << "[ " + one + "]" << false;
        QTest::addRow("blank after") << "[" + one + "] " << false;
        QTest::addRow("byte-order mark") << "\xef\xbb\xbf[" + one + "]" << false;
        QTest::addRow("trailing comma") << "[" + one + ",]" << false;
        QTest::addRow("cut short") << "[" + one << false;
        QTest::addRow("two lists") << "[" + one + "][]" << false;
        QTest::addRow("not a list") << one << false;
        QTest::addRow("element not an object") << QByteArray("[1]") << false;
        QTest::addRow("keys in another order") << with("\"id\":7,\"title\":\"t\"", "\"title\":\"t\",\"id\":7") << false;
        QTest::addRow("extra key") << with(",\"title\":\"t\"", ",\"title\":\"t\",\"x\":1") << false;
        QTest::addRow("key missing") << with(",\"title\":\"t\"", "") << false;
        QTest::addRow("key twice") << with(",\"title\":\"t\"", ",\"title\":\"t\",\"title\":\"u\"") << false;
        QTest::addRow("null title") << with("\"title\":\"t\"", "\"title\":null") << false;
        QTest::addRow("number title") << with("\"title\":\"t\"", "\"title\":5") << false;
        QTest::addRow("escaped slash") << with("\"body\":\"b\"", "\"body\":\"a\\/b\"") << false;
        QTest::addRow("needless \\u escape") << with("\"body\":\"b\"", "\"body\":\"\\u0062\"") << false;
        QTest::addRow("upper-case hex") << with("\"body\":\"b\"", "\"body\":\"\\u001F\"") << false;
        QTest::addRow("written control escape") << with("\"body\":\"b\"", "\"body\":\"\\u001f\\n\"") << true;
        QTest::addRow("raw control character") << with("\"body\":\"b\"", "\"body\":\"a\tb\"") << false;
        QTest::addRow("escaped NUL") << with("\"body\":\"b\"", "\"body\":\"\\u0000\"") << true;
        QTest::addRow("raw DEL") << with("\"body\":\"b\"", "\"body\":\"\x7f\"") << true;
        QTest::addRow("lone surrogate escaped") << with("\"body\":\"b\"", "\"body\":\"\\ud800x\"") << true;
        QTest::addRow("pair escaped") << with("\"body\":\"b\"", "\"body\":\"\\ud83d\\ude00\"") << false;
        QTest::addRow("pair as UTF-8") << with("\"body\":\"b\"", "\"body\":\"\xf0\x9f\x98\x80\"") << true;
        QTest::addRow("U+10FFFF") << with("\"body\":\"b\"", "\"body\":\"\xf4\x8f\xbf\xbf\"") << true;
        // f4 90 80 80 would be U+110000, one past the last code point. In the rows after it, c0 af
        // is a slash spread over two bytes, ed a0 80 is the surrogate U+D800, and e4 b8 lacks its
        // third byte.
        QTest::addRow("past U+10FFFF") << with("\"body\":\"b\"", "\"body\":\"\xf4\x90\x80\x80\"") << false;
        QTest::addRow("overlong UTF-8") << with("\"body\":\"b\"", "\"body\":\"\xc0\xaf\"") << false;
        QTest::addRow("UTF-8 surrogate") << with("\"body\":\"b\"", "\"body\":\"\xed\xa0\x80\"") << false;
        QTest::addRow("cut UTF-8") << with("\"body\":\"b\"", "\"body\":\"\xe4\xb8\"") << false;
        QTest::addRow("id zero") << with("\"id\":7", "\"id\":0") << true;
        QTest::addRow("id largest") << with("\"id\":7", "\"id\":2147483647") << true;
        // This has as many digits as the largest int, so counting digits cannot catch it; the next
        // row has one digit more.
        QTest::addRow("id past int") << with("\"id\":7", "\"id\":2147483648") << false;
        QTest::addRow("id far past int") << with("\"id\":7", "\"id\":99999999999") << false;
        QTest::addRow("id negative") << with("\"id\":7", "\"id\":-7") << false;
        QTest::addRow("id leading zero") << with("\"id\":7", "\"id\":07") << false;
        QTest::addRow("id with fraction") << with("\"id\":7", "\"id\":7.0") << false;
        QTest::addRow("id as text") << with("\"id\":7", "\"id\":\"7\"") << false;
        QTest::addRow("time with microseconds") << with(".000Z", ".000001Z") << true;
        // Six digits are taken when the last three add something, as in .000001. Six zeros name
        // the same moment as .000, which is the spelling written back.
        QTest::addRow("time with zero microseconds") << with(".000Z", ".000000Z") << false;
        QTest::addRow("time without milliseconds") << with(".000Z", "Z") << false;
        // 10:00 at +08:00 is 02:00 UTC: the same moment, spelt differently.
        QTest::addRow("time with offset") << with("02:00:00.000Z", "10:00:00.000+08:00") << false;
        QTest::addRow("local time") << with(".000Z", ".000") << false;
        QTest::addRow("time unreadable") << with("2025-03-07T02:00:00.000Z", "soon") << false;
        QTest::addRow("time empty") << with("2025-03-07T02:00:00.000Z", "") << false;
        QTest::addRow("hour 24") << with("T02:00:00.000Z", "T24:00:00.000Z") << false;
        QTest::addRow("year 10000") << with("2025-03-07", "10000-03-07") << true;
        QTest::addRow("no buttons") << with("[{\"arg\":\"act:x|1|p\",\"label\":\"完成\"}]", "[]") << true;
        QTest::addRow("button without argument") << with("\"arg\":\"act:x|1|p\"", "\"arg\":\"\"") << false;
        QTest::addRow("button keys swapped")
            << with("{\"arg\":\"act:x|1|p\",\"label\":\"完成\"}", "{\"label\":\"完成\",\"arg\":\"act:x|1|p\"}")
            << false;
        QTest::addRow("button not an object") << with("{\"arg\":\"act:x|1|p\",\"label\":\"完成\"}", "7") << false;
        QTest::addRow("buttons null") << with("[{\"arg\":\"act:x|1|p\",\"label\":\"完成\"}]", "null") << false;
    }
    void oddTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, taken);
        LogCapture quiet("default");
        // Compared first because disagreement() accepts a refusal: a direct reader that took
        // nothing would otherwise pass each row.
        QCOMPARE(PendingNotificationStore::readWrittenForm(text).has_value(), taken);
        const QString problem = disagreement(text);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Written lists with a byte dropped, doubled or replaced by one that matters to JSON, and cut anywhere.
    void damagedTexts()
    {
        LogCapture quiet("default");
        // Nine entries are enough to hold all five sample texts and every button count from 0 to
        // 3.
        const QByteArray base = written(9);
        static constexpr char pieces[] = "\"\\,:[]{}0 u-.Ze\x01\x7f\xc3\xa9\xed\xff";
        // The standard fixes the sequence of mt19937, so with this seed a failing round comes back
        // on the next run. Adding or removing a draw changes the damage in the rounds that follow.
        std::mt19937 random(22);
        int taken = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray text = base;
            for (int hits = 1 + int(random() % 3); hits > 0; --hits) {
                const qsizetype at = qsizetype(random() % text.size());
                // The - 1 keeps the literal's closing NUL out of the draw.
                const char piece = pieces[random() % (sizeof(pieces) - 1)];
                switch (random() % 4) {
                case 0:
                    text.remove(at, 1);
                    break;
                case 1:
                    text.insert(at, text.at(at));
                    break;
                case 2:
                    text[at] = piece;
                    break;
                default:
                    text.truncate(at);
                }
                // The next hit takes random() modulo the size, which must not be zero; a cut at 0
                // leaves nothing. The empty text is still checked below.
                if (text.isEmpty())
                    break;
            }
            if (PendingNotificationStore::readWrittenForm(text))
                ++taken;
            const QString problem = disagreement(text);
            // Shown as hex because the damaged bytes may be broken UTF-8 or control characters.
            QVERIFY2(problem.isEmpty(), qPrintable(problem + QStringLiteral(": ") + QString::fromUtf8(text.toHex())));
        }
        // Changes inside a text (a letter for a letter) keep the written form: some must be taken.
        QVERIFY(taken > 0);
    }
};

PLINDO_TEST(TstPendingNotificationText)
#include "tst_pending_notification_text.moc"
