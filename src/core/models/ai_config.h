#pragma once

#include <QString>

// The user's own AI endpoint settings; three empty texts mean not configured.
struct AiConfig {
    QString baseUrl;
    QString apiKey;
    QString model;

    bool isConfigured() const { return !apiKey.trimmed().isEmpty(); }
    friend bool operator==(const AiConfig&, const AiConfig&) = default;
};
