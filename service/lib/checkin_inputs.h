#pragma once

#include "checkin_store.h"
#include "http/api_reply.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace checkin_service {

// The check-in area's refusals: {"error": <short Chinese text>, "code": <stable code>}.
namespace errors {
ApiReply badRequest();
ApiReply goalNotFound();
ApiReply notMember();
ApiReply ownerOnly();
ApiReply archived();
ApiReply invalidDay();
ApiReply invalidTime();
ApiReply invalidNote();
ApiReply invalidDate();
ApiReply invalidMonth();
ApiReply invalidYear();
ApiReply invalidDayStart();
ApiReply invalidOffset();
ApiReply invalidInviteCode();
ApiReply ownerCannotLeave();
ApiReply cannotKickSelf();
ApiReply memberNotFound();
ApiReply nudgeSelf();
ApiReply nudgeLimit();
ApiReply reactSelf();
ApiReply notCheckedToday();
ApiReply invalidEmoji();
} // namespace errors

// A whole number within [min, max]; none for anything else (a fraction, a text, NaN).
std::optional<qint64> wholeNumber(const QJsonValue& value, qint64 min, qint64 max);

// Applies the goal fields present in a create or update body to `goal` and checks the result: a title of
// 1 to 50 characters after trimming, "daily" or "weekly", weekdays 1..7 (at least one for a weekly goal),
// minutes 0..1439 or null, a window that starts before it ends, a 32-bit colour and a short icon. Absent
// keys leave the goal as it is (a create starts from an empty goal). The refusal when something is wrong.
std::optional<ApiReply> applyGoalFields(const QJsonObject& body, GoalRow& goal);

// The day-start minute: 0..360 in steps of 30.
std::optional<int> dayStartFrom(const QJsonValue& value);
// The X-TZ-Offset header: minutes east of Greenwich, within ±18 hours; none when malformed.
std::optional<int> offsetFromHeader(const QByteArray& header);

} // namespace checkin_service
