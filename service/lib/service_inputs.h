#pragma once

#include <QJsonObject>
#include <QString>

// Checks of what clients send to the account API.
class ServiceInputs final {
public:
    ServiceInputs() = delete;

    // A mainland mobile number as the client sends it: eleven digits, a 1, then 3 to 9.
    static bool isPhoneNumber(const QString& text);
    // Six ASCII digits.
    static bool isSmsCode(const QString& text);
    static bool looksLikeEmail(const QString& email);
    // 1 to 20 characters (whole code points) after trimming.
    static bool isDisplayName(const QString& trimmed);
    // A built-in preset id: a lower-case word of up to 32 characters.
    static bool isAvatarPresetId(const QString& text);
    // The member as a text, or an empty text when it is absent or not a text.
    static QString text(const QJsonObject& body, const QString& key);
};
