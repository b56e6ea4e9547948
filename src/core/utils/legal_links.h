#pragma once

#include <QString>
#include <optional>

// One legal document shipped with the application: the page title and the asset that holds its text.
struct LegalDocument final {
    QString title;
    QString assetPath; // as the assets list it, e.g. "assets/legal/privacy_policy.md"

    QString resourcePath() const { return QStringLiteral(":/") + assetPath; }
    friend bool operator==(const LegalDocument&, const LegalDocument&) = default;
};

LegalDocument privacyPolicyDocument();
LegalDocument termsOfServiceDocument();

// The in-app document a legal link stands for: the privacy policy when the link's title names 隐私 or its
// address names privacy (any case), the terms of service otherwise. The address is only looked at.
LegalDocument legalDocumentForLink(const QString& title, const QString& address);

// The whole text of a document, or nothing when its asset is missing or unreadable.
std::optional<QString> readLegalDocument(const LegalDocument& document);
