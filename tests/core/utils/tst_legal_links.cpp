/*
 * Checks how a tapped link is mapped to one of two legal documents, and that both documents can be
 * read from their assets. The link test compares whole LegalDocument values, while the reading
 * test goes on from the document to its text and looks at the heading and the length.
 */
#include "test_registry.h"
#include "utils/legal_links.h"

#include <QTest>

class TstLegalLinks : public QObject {
    Q_OBJECT
private slots:
    void linkChoosesDocument_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("privacy");
        QTest::addRow("sign-in privacy link") << "隐私保护指引"
                                              << "https://x.cn/legal/privacy.html" << true;
        QTest::addRow("sign-in terms link") << "用户服务协议"
                                            << "https://x.cn/legal/terms.html" << false;
        // The title names the terms, yet the address alone is enough to choose the privacy policy,
        // and its case does not matter.
        QTest::addRow("address in capitals wins") << "用户服务协议"
                                                  << "https://x.cn/PRIVACY" << true;
        QTest::addRow("title alone") << "隐私政策"
                                     << "" << true;
        // Nothing here points to privacy, so the terms of service are the fallback.
        QTest::addRow("neither") << "关于"
                                 << "https://x.cn/about" << false;
    }
    void linkChoosesDocument()
    {
        QFETCH(QString, title);
        QFETCH(QString, address);
        QFETCH(bool, privacy);
        QCOMPARE(legalDocumentForLink(title, address), privacy ? privacyPolicyDocument() : termsOfServiceDocument());
    }

    void documentsAreCompiledIn_data()
    {
        QTest::addColumn<bool>("privacy");
        QTest::addRow("privacy policy") << true;
        QTest::addRow("terms of service") << false;
    }
    void documentsAreCompiledIn()
    {
        QFETCH(bool, privacy);
        const LegalDocument doc = privacy ? privacyPolicyDocument() : termsOfServiceDocument();
        QCOMPARE(doc.assetPath, privacy ? QStringLiteral("assets/legal/privacy_policy.md")
                                        : QStringLiteral("assets/legal/terms_of_service.md"));
        const auto text = readLegalDocument(doc);
        // Must come before the uses of text below: it ends the test when the optional is empty.
        QVERIFY(text);
        // Ties the asset to the code: changing the title in only one of them fails here.
        QVERIFY(text->startsWith(QStringLiteral("# ") + doc.title));
        QVERIFY(text->size() > 500);
    }

    void missingAssetReadsAsNothing()
    {
        // A path without an asset gives an empty optional, which callers can tell from a document
        // with no text.
        QVERIFY(!readLegalDocument({QStringLiteral("无"), QStringLiteral("assets/legal/missing.md")}));
    }
};

PLINDO_TEST(TstLegalLinks)
#include "tst_legal_links.moc"
