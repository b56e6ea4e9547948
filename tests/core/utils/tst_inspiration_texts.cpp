/*
 * Checks the texts made from inspiration notes: the first line and the rest, day headers, search
 * snippets, and the search that brings them together. Where a slot has a twin ending in _data, the
 * twin fills a table and Qt runs the slot once per row. The search test builds three notes,
 * filters them with matching() and passes the hits on to describe() with the same typed query.
 */
#include "life/inspiration_texts.h"
#include "test_registry.h"

#include <QTest>

using namespace InspirationTexts;

namespace {

Inspiration note(const QString& id, const QString& text, const DateTime& createdAt)
{
    return Inspiration(id, text, createdAt);
}

// 100 characters: digits and dots, with "abc" placed at the position.
QString hundredWith(qsizetype at, const QString& word)
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text.append(QChar(u'0' + i % 10));
    // The cut is as long as the word put in, so the text stays 100 characters and the positions in
    // the snippet rows hold wherever the word stands.
    return text.replace(at, word.size(), word);
}

} // namespace

class TstInspirationTexts : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("others");
        QTest::addRow("one line") << "  买花 " << "买花" << "";
        // Lines are trimmed and empty ones dropped before the rest is joined, so the blank line
        // leaves no double blank.
        QTest::addRow("lines") << "标题\n 第二行 \n\n第三行" << "标题" << "第二行 第三行";
        // A later line is not moved up into an empty first line: the placeholder stands in and 正文
        // still counts as the rest.
        QTest::addRow("empty first line") << "\n正文" << "（无标题）" << "正文";
        QTest::addRow("blank") << "" << "（无标题）" << "";
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QCOMPARE(firstLine(text), first);
        QFETCH(QString, others);
        QCOMPARE(rest(text), others);
    }

    void dayHeaders_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("expected");
        QTest::addRow("today") << QDate(2025, 3, 10) << "今天";
        QTest::addRow("yesterday") << QDate(2025, 3, 9) << "昨天";
        QTest::addRow("this year") << QDate(2025, 1, 2) << "1月2日";
        // The year appears as soon as it differs from today's, though this day is only 69 days
        // back.
        QTest::addRow("last 31 December") << QDate(2024, 12, 31) << "2024年12月31日";
        QTest::addRow("tomorrow (clock skew)") << QDate(2025, 3, 11) << "3月11日";
    }
    void dayHeaders()
    {
        QFETCH(QDate, day);
        QFETCH(QString, expected);
        QCOMPARE(dayHeader(day, QDate(2025, 3, 10)), expected);
    }

    void snippets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        const QString at50 = hundredWith(50, QStringLiteral("ABC"));
        // The match starts at 50. The snippet takes 12 characters before it and 24 after it, so 12
        // + 3 + 24 = 39 from position 38, with an ellipsis on both cut sides.
        QTest::addRow("middle, by case") << at50 << "abc" << u"…" + at50.mid(38, 39) + u"…";
        const QString at5 = hundredWith(5, QStringLiteral("abc"));
        // Only 5 characters stand before the match, so the snippet starts at 0 without an ellipsis
        // and ends at 5 + 3 + 24 = 32.
        QTest::addRow("near the start") << at5 << "abc" << at5.left(32) + u"…";
        const QString at90 = hundredWith(90, QStringLiteral("abc"));
        QTest::addRow("near the end") << at90 << "abc" << u"…" + at90.mid(78);
        QTest::addRow("line feeds become spaces") << "第一行\n第二行" << "第二" << "第一行 第二行";
        const QString long45 = QString(45, u'字');
        // Without a match the snippet is the start of the text, cut after 40 characters.
        QTest::addRow("not found, long") << long45 << "xyz" << QString(40, u'字') + u"…";
        QTest::addRow("not found, short") << "短句" << "xyz" << "短句";
    }
    void snippets()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        QCOMPARE(snippet(text, query), expected);
    }

    void searchFindsInOrderWithSubtitle()
    {
        const DateTime t1 = DateTime::local(QDate(2025, 3, 10), QTime(9, 5));
        const DateTime t2 = DateTime::local(QDate(2025, 3, 8), QTime(21, 40));
        const QList<Inspiration> notes{note(QStringLiteral("a"), QStringLiteral("周末去 Hiking\n带水"), t1),
                                       note(QStringLiteral("b"), QStringLiteral("读书"), t1),
                                       note(QStringLiteral("c"), QStringLiteral("\nhiking 装备清单"), t2)};
        const QString typed = QStringLiteral("  HIKING ");
        const QList<Inspiration> found = matching(notes, typed);
        // A failed QCOMPARE leaves the function, so the indexing below is not reached with a
        // shorter list.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].id, QStringLiteral("a"));
        QCOMPARE(found[1].id, QStringLiteral("c"));
        const SearchRow first = describe(found[0], typed);
        QCOMPARE(first.title, QStringLiteral("周末去 Hiking"));
        QCOMPARE(first.subtitle, QStringLiteral("周末去 Hiking 带水 · 3月10日 09:05"));
        const SearchRow second = describe(found[1], typed);
        QCOMPARE(second.title, QStringLiteral("（无标题）"));
        // The leading line feed becomes a blank, and the snippet keeps it.
        QCOMPARE(second.subtitle, QStringLiteral(" hiking 装备清单 · 3月8日 21:40"));
        // Blanks alone are trimmed to an empty query, which finds nothing rather than every note.
        QVERIFY(matching(notes, QStringLiteral("   ")).isEmpty());
        QVERIFY(matching(notes, QStringLiteral("没有")).isEmpty());
    }
};

PLINDO_TEST(TstInspirationTexts)
#include "tst_inspiration_texts.moc"
