/*
 * Picks one of two bundled documents for a legal link by keyword and reads its text from the Qt
 * resources as UTF-8.
 */
#include "legal_links.h"

#include <QFile>

LegalDocument privacyPolicyDocument()
{
    return {QStringLiteral("隐私保护指引"), QStringLiteral("assets/legal/privacy_policy.md")};
}

LegalDocument termsOfServiceDocument()
{
    return {QStringLiteral("用户服务协议"), QStringLiteral("assets/legal/terms_of_service.md")};
}

LegalDocument legalDocumentForLink(const QString& title, const QString& address)
{
    if (title.contains(QStringLiteral("隐私")) || address.toLower().contains(QLatin1String("privacy")))
        return privacyPolicyDocument();
    // A link that matches neither test, even one with both strings empty, still gets a document.
    return termsOfServiceDocument();
}

std::optional<QString> readLegalDocument(const LegalDocument& document)
{
    QFile file(document.resourcePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}
