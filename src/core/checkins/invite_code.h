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
// Room for the longest code typed letter-spaced, as the pages show it ("X 9 R Y …").
inline constexpr int kInviteCodeFieldLength = 2 * kLongInviteCodeLength;

// The first free-standing code in any text (upper-cased first): 8 or 12 alphabet characters with no letter
// or digit right before or after them.
std::optional<QString> inviteCodeIn(const std::optional<QString>& text);

// The code a user typed into a join field, upper-cased and without any white space: the field holds only a
// code, so groups as the pages show them ("X9RY KHN9 2X3Y"), letter-spacing and uneven gaps all fall away.
// What is not a code stays so, for the service to refuse.
QString typedInviteCode(const QString& text);

// A code only from an invite of this kind: its app link, or the label 邀请码 in a message that names the
// feature. A bare code is not taken.
std::optional<QString> inviteCodeFromInviteText(const std::optional<QString>& text, InviteKind kind);
