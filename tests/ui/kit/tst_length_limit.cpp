#include "kit/controls/length_limit.h"
#include "kit/pages/feedback_host.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// Fields that refuse text for its length say how much they take on a line under the field, not in the
// window's bar; the line goes once the text is shorter again.
class TstLengthLimit : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_area = nullptr;
    QLineEdit* m_inRow = nullptr;

    QString barText() const
    {
        FeedbackBar* bar = FeedbackHost::of(m_window.get())->currentBar();
        return bar ? bar->messageText() : QString();
    }
    // What the line under `field` says; empty while it is hidden or not made.
    static QString told(const QWidget* field)
    {
        QLabel* line = lengthLimitLine(field);
        return line && line->isVisible() ? line->text() : QString();
    }
    // The line sits right under the field, across the column.
    static bool sitsUnder(const QWidget* field)
    {
        QLabel* line = lengthLimitLine(field);
        if (!line)
            return false;
        QTest::qWait(0); // the column places the line
        const QRect shown(line->mapTo(field->window(), QPoint(0, 0)), line->size());
        const QRect at(field->mapTo(field->window(), QPoint(0, 0)), field->size());
        return shown.top() > at.bottom() && shown.top() - at.bottom() < 20 && shown.left() <= at.left();
    }

private slots:
    void init()
    {
        motion::setReduceMotion(true);
        m_window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(m_window.get());
        m_line = new QLineEdit(m_window.get());
        m_line->setMaxLength(5);
        tellLengthLimit(m_line, 5);
        m_area = new QPlainTextEdit(m_window.get());
        limitTextArea(m_area, 8);
        // A field that shares its row with a button: the line goes under the row.
        auto* row = new QHBoxLayout();
        m_inRow = new QLineEdit(m_window.get());
        m_inRow->setMaxLength(3);
        tellLengthLimit(m_inRow, 3);
        row->addWidget(m_inRow);
        row->addWidget(new QLabel(QStringLiteral("旁边"), m_window.get()));
        column->addWidget(m_line);
        column->addWidget(m_area);
        column->addLayout(row);
        column->addStretch(1);
        m_window->resize(600, 400);
        m_window->show();
    }
    void cleanup() { m_window.reset(); }

    void lineEditTellsWhenItRefuses()
    {
        QTest::keyClicks(m_line, QStringLiteral("abcde"));
        QCOMPARE(m_line->text(), QStringLiteral("abcde"));
        QVERIFY(!lengthLimitLine(m_line)); // reaching the limit refuses nothing
        QTest::keyClicks(m_line, QStringLiteral("fg"));
        QCOMPARE(m_line->text(), QStringLiteral("abcde"));
        QCOMPARE(told(m_line), QStringLiteral("最多 5 个字"));
        QVERIFY(sitsUnder(m_line));
        QVERIFY(barText().isEmpty());
        QLabel* first = lengthLimitLine(m_line);
        QTest::keyClicks(m_line, QStringLiteral("h"));
        QCOMPARE(lengthLimitLine(m_line), first); // one line, however often it refuses

        QTest::keyClick(m_line, Qt::Key_Backspace);
        QVERIFY(told(m_line).isEmpty());
        m_line->clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("一二三四五六七"));
        m_line->paste();
        QCOMPARE(m_line->text(), QStringLiteral("一二三四五"));
        QCOMPARE(told(m_line), QStringLiteral("最多 5 个字"));
        QVERIFY(barText().isEmpty());
    }

    void textAreaKeepsWhatFitsAndTells()
    {
        m_area->insertPlainText(QStringLiteral("一二三四五"));
        QVERIFY(told(m_area).isEmpty());
        m_area->insertPlainText(QStringLiteral("六七八九十"));
        QCOMPARE(m_area->toPlainText(), QStringLiteral("一二三四五六七八"));
        QCOMPARE(told(m_area), QStringLiteral("最多 8 个字"));
        QVERIFY(sitsUnder(m_area));
        // Full: more typing is refused, the text stays and so does the line.
        m_area->insertPlainText(QStringLiteral("多"));
        QCOMPARE(m_area->toPlainText(), QStringLiteral("一二三四五六七八"));
        QCOMPARE(told(m_area), QStringLiteral("最多 8 个字"));
        m_area->clear();
        QVERIFY(told(m_area).isEmpty());
        QVERIFY(barText().isEmpty());
    }

    void fieldInARowTellsUnderTheRow()
    {
        QTest::keyClicks(m_inRow, QStringLiteral("abcd"));
        QCOMPARE(told(m_inRow), QStringLiteral("最多 3 个字"));
        QVERIFY(sitsUnder(m_inRow));
        QVERIFY(barText().isEmpty());
    }

    // A field placed by hand, in no layout, still says it: in the window's bar.
    void fieldOutsideALayoutUsesTheBar()
    {
        auto* loose = new QLineEdit(m_window.get());
        loose->setMaxLength(2);
        tellLengthLimit(loose, 2);
        loose->show();
        QTest::keyClicks(loose, QStringLiteral("abc"));
        QVERIFY(!lengthLimitLine(loose));
        QCOMPARE(barText(), QStringLiteral("最多 2 个字"));
    }
};

PLINDO_TEST(TstLengthLimit)
#include "tst_length_limit.moc"
