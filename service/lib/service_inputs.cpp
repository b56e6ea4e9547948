/*
 * Pure checks on client text, with no shared state beyond patterns that are compiled on first use
 * and then reused by later calls.
 */
#include "service_inputs.h"

#include <QRegularExpression>

bool ServiceInputs::isPhoneNumber(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^1[3-9][0-9]{9}$)"));
    return pattern.match(text).hasMatch();
}

bool ServiceInputs::isSmsCode(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[0-9]{6}$)"));
    return pattern.match(text).hasMatch();
}

bool ServiceInputs::looksLikeEmail(const QString& email)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^\s@]+@[^\s@]+$)"));
    // The length is tested first, so the pattern never runs on longer text; "a@b" passes, "a@b@c"
    // does not.
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

bool ServiceInputs::isDisplayName(const QString& trimmed)
{
    // Counts code points, not UTF-16 units: 20 emoji may take 40 units and still pass. Spaces
    // count too, so the caller must trim first.
    const qsizetype length = trimmed.toUcs4().size();
    return length >= 1 && length <= 20;
}

bool ServiceInputs::isAvatarPresetId(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[a-z][a-z0-9_-]{0,31}$)"));
    return pattern.match(text).hasMatch();
}

QString ServiceInputs::text(const QJsonObject& body, const QString& key)
{
    const QJsonValue value = body.value(key);
    // A number, a null and an absent member all give the same empty text, so callers cannot tell
    // them apart.
    return value.isString() ? value.toString() : QString();
}
