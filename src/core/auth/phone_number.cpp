/*
 * Reduces typed text to ASCII digits and tests the result as a mobile number.
 */
#include "phone_number.h"

#include <QList>

QString normalizePhone(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const char32_t codePoint : text.toUcs4()) {
        if (codePoint >= U'0' && codePoint <= U'9') {
            digits.append(QChar(static_cast<char16_t>(codePoint)));
        } else if (codePoint >= 0xFF10 && codePoint <= 0xFF19) {
            // Full-width digits lie 0xFEE0 above the ASCII ones: 0xFF11 becomes 0x31, which is
            // "1".
            digits.append(QChar(static_cast<char16_t>(codePoint - 0xFEE0)));
        }
    }
    return digits;
}

bool isValidPhone(const QString& text)
{
    const QString phone = normalizePhone(text);
    // The length test comes first and guards the two index reads. A country code is not stripped,
    // so 86 plus eleven digits makes thirteen and fails.
    return phone.size() == 11 && phone.at(0) == u'1' && phone.at(1) >= u'3' && phone.at(1) <= u'9';
}
