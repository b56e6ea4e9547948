#pragma once

#include <QString>

// The user's own AI endpoint settings; three empty texts mean not configured.
struct AiConfig {
    QString baseUrl;
    QString apiKey;
    QString model;

    static inline const QString kDefaultModel = QStringLiteral("gpt-4o-mini");

    bool isConfigured() const { return !apiKey.trimmed().isEmpty(); }
    // The trimmed base URL (the build's default when empty) without trailing slashes.
    QString effectiveBaseUrl() const;
    QString effectiveModel() const;
    // Empty (the default) or an https address with a host; the settings refuse anything else.
    static bool isAcceptableBaseUrl(const QString& text);
    // The chat service used when the user gives no base URL; a build setting.
    static QString defaultBaseUrl();

    friend bool operator==(const AiConfig&, const AiConfig&) = default;
};
