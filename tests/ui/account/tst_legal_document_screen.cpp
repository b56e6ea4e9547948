/*
 * Tests the legal document page through the functions that open it and on its own. The opening
 * functions return a coroutine task that stays pending while the page is on the navigator and
 * finishes after the back button is clicked. Loading starts when the page is shown, so the tests
 * show a window before they expect text or a failure.
 */
#include "app/app_navigator.h"
#include "kit/pages/page_bar.h"
#include "settings/legal_document_screen.h"
#include "test_registry.h"

#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

class LegalDocumentScreenTest final : public QObject {
    Q_OBJECT

private slots:
    // Each legal link pushes its document over the calling page and completes once the page is closed.
    void openEachDocumentAndReturn_data()
    {
        // The number picks the opening function, and the title says which document must appear.
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("title");
        QTest::addRow("privacy") << 0 << QStringLiteral("隐私保护指引");
        QTest::addRow("terms") << 1 << QStringLiteral("用户服务协议");
        // The label "x" says nothing about privacy, so the address decides, and its capitals must
        // not matter. The next row, with "/t", falls through to the terms.
        QTest::addRow("link naming privacy") << 2 << QStringLiteral("隐私保护指引");
        QTest::addRow("other link") << 3 << QStringLiteral("用户服务协议");
    }
    void openEachDocumentAndReturn()
    {
        QFETCH(int, how);
        QFETCH(QString, title);
        auto* caller = new QLabel(QStringLiteral("caller"));
        AppNavigator navigator(caller);
        navigator.resize(800, 600);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));

        // The task runs up to its first suspension within the call, so the page is already on top
        // in the next statement. Keeping the task makes it possible to ask later whether it has
        // finished.
        QCoro::Task<> task = how == 0   ? openPrivacyPolicy(caller)
                             : how == 1 ? openTermsOfService(caller)
                             : how == 2 ? showLegalLinkDialog(caller, QStringLiteral("x"), QStringLiteral("/PRIVACY"))
                                        : showLegalLinkDialog(caller, QStringLiteral("协议"), QStringLiteral("/t"));
        auto* page = qobject_cast<LegalDocumentScreen*>(navigator.top());
        QVERIFY(page);
        QCOMPARE(page->title(), title);
        QTRY_VERIFY(page->loaded());
        QVERIFY(!page->failed());
        // Markdown is shown as written, and the text can be selected.
        QVERIFY(page->documentText().startsWith(u'#'));
        QVERIFY(page->textView()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        // With the document loaded and still open, the caller must still be waiting.
        QVERIFY(!task.isReady());

        page->pageBar()->backButton()->click();
        QTRY_VERIFY(task.isReady());
        QCOMPARE(navigator.top(), caller);
    }

    // Covers a path with no document behind it: the page ends as loaded and failed together, with
    // a visible message and empty text.
    void missingAssetShowsTheFailure()
    {
        LegalDocumentScreen page(QStringLiteral("文档"), QStringLiteral("assets/legal/none.md"));
        QVERIFY(!page.loaded());
        page.show();
        // No wait is used, so the attempt to load must be over by the time show() returns.
        QVERIFY(page.loaded());
        QVERIFY(page.failed());
        QVERIFY(page.failureLabel()->isVisible());
        QCOMPARE(page.failureLabel()->text(), QStringLiteral("文档加载失败，请稍后重试。"));
        QCOMPARE(page.documentText(), QString());
    }

    // A widget outside any navigator has nowhere to push a page, yet the task must still finish so
    // that a caller awaiting it does not hang.
    void withoutNavigatorNothingOpens()
    {
        QWidget lone;
        QCoro::Task<> task = openPrivacyPolicy(&lone);
        QVERIFY(task.isReady() || QTest::qWaitFor([&] { return task.isReady(); }));
    }
};

PLINDO_TEST(LegalDocumentScreenTest)
#include "tst_legal_document_screen.moc"
