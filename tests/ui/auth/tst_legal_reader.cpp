/*
 * Opens the privacy policy or the terms of service over a shown window, checks the reader's title
 * and text, then closes it and waits for the caller's task to end.
 */
#include "screens/legal_reader.h"
#include "test_registry.h"

#include <QPushButton>
#include <QTest>
#include <functional>

class TstLegalReader : public QObject {
    Q_OBJECT
private slots:
    void opensEachDocumentAndCompletesOnClose_data()
    {
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<QString>("title");
        QTest::addRow("privacy guide") << true << QStringLiteral("隐私保护指引");
        QTest::addRow("terms of service") << false << QStringLiteral("用户服务协议");
    }
    void opensEachDocumentAndCompletesOnClose()
    {
        QFETCH(bool, privacy);
        QFETCH(QString, title);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // QCoro tasks start running at the call, so the reader already exists as a child of the
        // window on the next line, while the task stays pending until the close click.
        QCoro::Task<> task = privacy ? openPrivacyPolicy(&window) : openTermsOfService(&window);
        auto* reader = window.findChild<LegalReader*>();
        QVERIFY(reader);
        QCOMPARE(reader->titleText(), title);
        QVERIFY(reader->bodyText() != LegalReader::kLoadFailed);
        QVERIFY(!task.isReady());

        reader->closeButton()->click();
        QTRY_VERIFY(task.isReady());
    }
};

PLINDO_TEST(TstLegalReader)
#include "tst_legal_reader.moc"
