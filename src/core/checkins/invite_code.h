#pragma once

#include <QString>
#include <optional>

// Which feature an invite belongs to: it picks the app link's host and the word a labelled invite
// message must contain.
enum class InviteKind { checkin, shared };

// Invite codes are characters of this alphabet (capital letters without I, L and O; digits 2 to 9): 8 in
// the codes issued first, which stay valid, and 12 in those the service issues now.
inline constexpr char16_t kInviteCodeAlphabet[] = u"ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr int kInviteCodeLength = 8;
inline constexpr int kLongInviteCodeLength = 12;

// The first free-standing code in any text (upper-cased first): 8 or 12 alphabet characters with no letter
// or digit right before or after them.
std::optional<QString> inviteCodeIn(const std::optional<QString>& text);

// A code only from an invite of this kind: its app link, or the label 邀请码 in a message that names the
// feature. A bare code is not taken.
std::optional<QString> inviteCodeFromInviteText(const std::optional<QString>& text, InviteKind kind);
