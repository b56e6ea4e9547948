/*
 * Draws each character independently with libsodium's randombytes_uniform, which favours no
 * letter.
 */
#include "invite_codes.h"

#include "service_limits.h"

#include <sodium.h>

QString ServiceInviteCodes::random()
{
    // Less the literal's closing null: 31 characters.
    constexpr auto alphabetSize = static_cast<uint32_t>(std::size(kAlphabet) - 1);
    QString code;
    code.reserve(ServiceLimits::kInviteCodeLength);
    for (int i = 0; i < ServiceLimits::kInviteCodeLength; ++i) {
        code.append(QChar(kAlphabet[randombytes_uniform(alphabetSize)]));
    }
    return code;
}
