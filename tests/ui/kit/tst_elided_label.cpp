#include "kit/controls/elided_label.h"
#include "test_registry.h"

#include <QFontMetrics>
#include <QTest>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace {

const QString kEllipsis = u"…"_s;

// Where each shown line (but the cut last one) ends in the full text; -1 when a line is not the next
// piece of it.
QList<qsizetype> lineEnds(const QString& full, const QStringList& lines)
{
    QList<qsizetype> ends;
    qsizetype at = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        while (at < full.size() && full.at(at).isSpace())
            ++at;
        if (!full.mid(at).startsWith(lines.at(i)))
            return {-1};
        at += lines.at(i).size();
        ends << at;
    }
    return ends;
}

bool atGrapheme(const QString& full, qsizetype position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, full);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

} // namespace

class TstElidedLabel : public QObject {
    Q_OBJECT
private slots:
    // At every width the label shows at most its lines, each within the width, breaks only between
    // graphemes and, when the text does not fit, ends in "…" right after a whole grapheme.
    void breaksBetweenGraphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addRow("chinese") << u"整理季度汇报的数据和图表，准备周五的评审会议，顺便把下个季度的预算也过一遍"_s << 2;
        QTest::addRow("families") << QString(u"一家👨‍👩‍👧‍👦去海边"_s).repeated(6) << 2;
        QTest::addRow("flags and skin tones") << QString(u"🇨🇳👍🏽旅行"_s).repeated(8) << 3;
        QTest::addRow("combining marks") << QString(u"cafe\u0301 "_s).repeated(12) << 2;
        QTest::addRow("one line") << QString(u"看一次极光🌌"_s).repeated(5) << 1;
    }
    void breaksBetweenGraphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        ElidedLabel label(maxLines);
        label.setFullText(text);
        label.show();
        const QFontMetrics metrics(label.font());
        for (int width = 40; width <= 260; width += 7) {
            label.resize(width, 80);
            const QStringList lines = label.text().split(u'\n');
            const QString where = u"width "_s + QString::number(width) + u": "_s + label.text();
            QVERIFY2(lines.size() <= maxLines, qPrintable(where));
            for (const QString& line : lines)
                QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(where));
            const QList<qsizetype> ends = lineEnds(text, lines);
            QVERIFY2(!ends.contains(-1), qPrintable(where));
            for (qsizetype end : ends)
                QVERIFY2(atGrapheme(text, end), qPrintable(where));
            QString last = lines.last();
            if (last.endsWith(kEllipsis)) {
                last.chop(1);
                const qsizetype start = ends.isEmpty() ? 0 : text.indexOf(last, ends.last());
                QVERIFY2(start >= 0 && atGrapheme(text, start + last.size()), qPrintable(where));
            } else {
                QVERIFY2(text.endsWith(last), qPrintable(where));
            }
        }
    }

    // A text of a million characters is measured only as far as the lines can show: the label shows what the
    // text's beginning shows, ending in "…", and keeps the whole text.
    void longTextIsMeasuredOnlyAsFarAsItShows()
    {
        const QString beginning = QString(u"整理季度汇报的数据和图表 "_s).repeated(100);
        const QString whole = beginning.repeated(1000);
        ElidedLabel shortLabel(2);
        ElidedLabel longLabel(2);
        shortLabel.setFullText(beginning);
        longLabel.setFullText(whole);
        for (ElidedLabel* label : {&shortLabel, &longLabel}) {
            label->resize(300, 60);
            label->show();
        }
        QVERIFY(longLabel.text().endsWith(kEllipsis));
        QCOMPARE(longLabel.text(), shortLabel.text());
        QVERIFY2(longLabel.measuredChars() <= 2 * 300 + 100, qPrintable(QString::number(longLabel.measuredChars())));
        QCOMPARE(longLabel.fullText(), whole);
    }

    void shortTextStaysWhole()
    {
        ElidedLabel label(2);
        label.setFullText(u"交水电费"_s);
        label.resize(300, 40);
        label.show();
        QCOMPARE(label.text(), u"交水电费"_s);
        QCOMPARE(label.fullText(), u"交水电费"_s);
    }
};

PLINDO_TEST(TstElidedLabel)
#include "tst_elided_label.moc"
