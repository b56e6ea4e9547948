#pragma once

#include <QString>

// Invite codes of shared lists and circles. New codes have ServiceLimits::kInviteCodeLength characters;
// the 8-character codes issued before stay valid, since look-ups compare whole codes.
namespace ServiceInviteCodes {

inline constexpr char16_t kAlphabet[] = u"ABCDEFGHJKMNPQRSTUVWXYZ23456789";

// A fresh random code (not checked against the stored ones).
QString random();

} // namespace ServiceInviteCodes
