#include "kit/controls/length_limit.h"
#include "kit/pages/feedback_host.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// Fields that refuse text for its length say how much they take, once while the bar shows.
class TstLengthLimit : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_area = nullptr;

    QString barText() const
    {
        FeedbackBar* bar = FeedbackHost::of(m_window.get())->currentBar();
        return bar ? bar->messageText() : QString();
    }
    void dropBar() { FeedbackHost::of(m_window.get())->hideCurrent(); }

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
        column->addWidget(m_line);
        column->addWidget(m_area);
        m_window->resize(600, 400);
        m_window->show();
    }
    void cleanup() { m_window.reset(); }

    void lineEditTellsWhenItRefuses()
    {
        QTest::keyClicks(m_line, QStringLiteral("abcde"));
        QCOMPARE(m_line->text(), QStringLiteral("abcde"));
        QVERIFY(barText().isEmpty()); // reaching the limit refuses nothing
        QTest::keyClicks(m_line, QStringLiteral("fg"));
        QCOMPARE(m_line->text(), QStringLiteral("abcde"));
        QCOMPARE(barText(), QStringLiteral("最多 5 个字"));
        FeedbackBar* first = FeedbackHost::of(m_window.get())->currentBar();
        QTest::keyClicks(m_line, QStringLiteral("h"));
        QCOMPARE(FeedbackHost::of(m_window.get())->currentBar(), first); // one bar while it shows

        dropBar();
        m_line->clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("一二三四五六七"));
        m_line->paste();
        QCOMPARE(m_line->text(), QStringLiteral("一二三四五"));
        QCOMPARE(barText(), QStringLiteral("最多 5 个字"));
    }

    void textAreaKeepsWhatFitsAndTells()
    {
        m_area->insertPlainText(QStringLiteral("一二三四五"));
        QVERIFY(barText().isEmpty());
        m_area->insertPlainText(QStringLiteral("六七八九十"));
        QCOMPARE(m_area->toPlainText(), QStringLiteral("一二三四五六七八"));
        QCOMPARE(barText(), QStringLiteral("最多 8 个字"));
        // Full: more typing is refused, the text stays.
        dropBar();
        m_area->insertPlainText(QStringLiteral("多"));
        QCOMPARE(m_area->toPlainText(), QStringLiteral("一二三四五六七八"));
        QCOMPARE(barText(), QStringLiteral("最多 8 个字"));
    }
};

PLINDO_TEST(TstLengthLimit)
#include "tst_length_limit.moc"
