/*
 * Holds the refusals of the check-in area and the checks that turn request values into typed ones.
 * Each refusal pairs an HTTP status with a short code for programs and a Chinese message for
 * people. wholeNumber is the base of the numeric checks, and applyGoalFields uses it to edit a
 * goal in place from a JSON body. On a refusal that goal may be partly changed, so callers must
 * pass one they can throw away.
 */
#include "checkin_inputs.h"

#include <QJsonArray>
#include <cmath>

namespace checkin_service {

namespace errors {
namespace {
// The codes are plain Latin-1 literals, while the messages need a QString for their Chinese text.
ApiReply refuse(int status, const char* code, const QString& message)
{
    return ApiReply::error(status, QString::fromLatin1(code), message);
}
} // namespace

ApiReply badRequest()
{
    return ApiReply::badRequest();
}
ApiReply goalNotFound()
{
    return refuse(404, "goal_not_found", QStringLiteral("打卡目标不存在"));
}
ApiReply notMember()
{
    return refuse(403, "not_member", QStringLiteral("你不在这个打卡目标里"));
}
ApiReply ownerOnly()
{
    return refuse(403, "owner_only", QStringLiteral("只有发起人可以这样做"));
}
// A 409 and not a 403: the caller has the right, but the goal's state is in the way until it is
// restored.
ApiReply archived()
{
    return refuse(409, "goal_archived", QStringLiteral("这个目标已归档"));
}
// For a well-formed date outside the make-up range; one that cannot be read gets invalidDate.
ApiReply invalidDay()
{
    return refuse(400, "invalid_day", QStringLiteral("只能补打最近两天的卡"));
}
ApiReply invalidTime()
{
    return refuse(400, "invalid_time", QStringLiteral("打卡时间格式有误"));
}
// The number in the text must follow kMaxNoteChars, which check applies.
ApiReply invalidNote()
{
    return refuse(400, "invalid_note", QStringLiteral("备注最多 100 个字"));
}
ApiReply invalidDate()
{
    return refuse(400, "invalid_date", QStringLiteral("日期格式有误"));
}
ApiReply invalidMonth()
{
    return refuse(400, "invalid_month", QStringLiteral("月份格式有误"));
}
ApiReply invalidYear()
{
    return refuse(400, "invalid_year", QStringLiteral("年份格式有误"));
}
// The text states the range and step that dayStartFrom enforces, so the two must change together.
ApiReply invalidDayStart()
{
    return refuse(400, "invalid_day_start", QStringLiteral("一天的开始需在 00:00 到 06:00 之间，以半小时为单位"));
}
ApiReply invalidOffset()
{
    return refuse(400, "invalid_tz_offset", QStringLiteral("时区信息有误"));
}
// Also the answer for goals that are archived or not shared, so the wording covers codes that have
// stopped working.
ApiReply invalidInviteCode()
{
    return refuse(404, "invalid_invite_code", QStringLiteral("邀请码无效或已失效"));
}
ApiReply ownerCannotLeave()
{
    return refuse(409, "owner_cannot_leave", QStringLiteral("发起人不能退出，可以归档这个目标"));
}
ApiReply cannotKickSelf()
{
    return refuse(400, "cannot_kick_self", QStringLiteral("不能把自己移出"));
}
ApiReply memberNotFound()
{
    return refuse(404, "member_not_found", QStringLiteral("TA 已不在这个圈子里"));
}
// Shares its code with reactSelf; only the message tells the two apart.
ApiReply nudgeSelf()
{
    return refuse(400, "invalid_target", QStringLiteral("不能催自己打卡"));
}
ApiReply nudgeLimit()
{
    return refuse(409, "nudge_limit", QStringLiteral("今天已经催过 TA 了，明天再催吧"));
}
ApiReply reactSelf()
{
    return refuse(400, "invalid_target", QStringLiteral("不能给自己鼓励"));
}
ApiReply notCheckedToday()
{
    return refuse(409, "not_checked", QStringLiteral("TA 今天还没打卡"));
}
ApiReply invalidEmoji()
{
    return refuse(400, "invalid_emoji", QStringLiteral("请选择一个表情"));
}
} // namespace errors

namespace {

// In code points, and repeated in the message of the title check.
constexpr int kMaxTitleChars = 50;
constexpr int kMaxIconUnits = 16;
// The two bounds take in both spellings of a 32-bit colour: opaque black, 0xFF000000, may come as
// 4278190080 or as the signed -16777216.
constexpr qint64 kMinColor = -2147483648LL;
constexpr qint64 kMaxColor = 4294967295LL;

ApiReply invalid(const char* code, const QString& message)
{
    return ApiReply::error(400, QString::fromLatin1(code), message);
}

// A minute of the day or null; `present` tells whether the key was sent at all.
std::optional<ApiReply> readMinute(const QJsonObject& body, const QString& key, std::optional<int>& minute)
{
    // Three cases: a missing key leaves the minute alone, null clears it, and a number from 0 to
    // 1439 sets it.
    if (!body.contains(key)) {
        return std::nullopt;
    }
    const QJsonValue value = body.value(key);
    if (value.isNull()) {
        minute.reset();
        return std::nullopt;
    }
    const auto whole = wholeNumber(value, 0, 1439);
    if (!whole) {
        return invalid("invalid_minute", QStringLiteral("时间需在 00:00 到 23:59 之间"));
    }
    minute = int(*whole);
    return std::nullopt;
}

} // namespace

// A JSON number with no fraction within the bounds, both included: 3 and 3.0 pass, 3.5 and the
// text "3" do not. The comparison is done in double, so bounds should stay within 2^53, where
// doubles are exact.
std::optional<qint64> wholeNumber(const QJsonValue& value, qint64 min, qint64 max)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The range is tested before the cast, because casting a double that does not fit into qint64
    // is undefined.
    if (!std::isfinite(number) || number != std::trunc(number) || number < double(min) || number > double(max)) {
        return std::nullopt;
    }
    return qint64(number);
}

// Serves both create and update: only keys present in the body change the goal, but the title,
// weekday and window rules are tested on the result, old and new values together. It stops at the
// first refusal.
std::optional<ApiReply> applyGoalFields(const QJsonObject& body, GoalRow& goal)
{
    if (body.contains(QStringLiteral("title"))) {
        const QJsonValue title = body.value(QStringLiteral("title"));
        // A title of another type becomes empty and so meets the same refusal as a blank one.
        goal.title = title.isString() ? title.toString().trimmed() : QString();
    }
    // Outside the branch above, so that a new goal whose body has no title is refused as well.
    if (goal.title.isEmpty()) {
        return invalid("invalid_title", QStringLiteral("目标名称不能为空"));
    }
    if (goal.title.toUcs4().size() > kMaxTitleChars) {
        return invalid("invalid_title", QStringLiteral("目标名称最多 50 个字"));
    }

    if (body.contains(QStringLiteral("icon"))) {
        const QJsonValue icon = body.value(QStringLiteral("icon"));
        if (!icon.isString() && !icon.isNull()) {
            return invalid("invalid_icon", QStringLiteral("图标无效"));
        }
        const QString text = icon.toString().trimmed();
        if (text.size() > kMaxIconUnits) {
            return invalid("invalid_icon", QStringLiteral("图标无效"));
        }
        // Null and blank text both remove the icon.
        goal.icon = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }

    if (body.contains(QStringLiteral("colorValue"))) {
        const auto color = wholeNumber(body.value(QStringLiteral("colorValue")), kMinColor, kMaxColor);
        if (!color) {
            return invalid("invalid_color", QStringLiteral("颜色无效"));
        }
        // Stored in the spelling it came in; signed and unsigned forms are not unified.
        goal.colorValue = *color;
    }

    if (body.contains(QStringLiteral("freqType"))) {
        const QJsonValue freq = body.value(QStringLiteral("freqType"));
        // Comparing whole JSON values also sends null and numbers to the refusal.
        if (freq == QJsonValue(QStringLiteral("daily"))) {
            goal.weekly = false;
        } else if (freq == QJsonValue(QStringLiteral("weekly"))) {
            goal.weekly = true;
        } else {
            return invalid("invalid_freq", QStringLiteral("不支持的打卡频率"));
        }
    }

    if (body.contains(QStringLiteral("weekdays"))) {
        const QJsonValue weekdays = body.value(QStringLiteral("weekdays"));
        if (!weekdays.isArray() && !weekdays.isNull()) {
            return invalid("invalid_weekdays", QStringLiteral("打卡日需在周一到周日之间"));
        }
        QList<int> days;
        // Null gives an empty array here and so clears the list. Repeats are dropped and the rest
        // sorted: [5, 1, 5] becomes [1, 5].
        for (const QJsonValue& element : weekdays.toArray()) {
            const auto day = wholeNumber(element, 1, 7);
            if (!day) {
                return invalid("invalid_weekdays", QStringLiteral("打卡日需在周一到周日之间"));
            }
            if (!days.contains(int(*day))) {
                days.append(int(*day));
            }
        }
        std::sort(days.begin(), days.end());
        goal.weekdays = days;
    }
    // Tested after both keys, so switching to weekly works if the days come along or were stored
    // before. A daily goal may have an empty list.
    if (goal.weekly && goal.weekdays.isEmpty()) {
        return invalid("invalid_weekdays", QStringLiteral("每周打卡需至少选择一天"));
    }

    for (const auto& [key, minute] : {std::pair{QStringLiteral("startMinute"), &goal.startMinute},
                                      std::pair{QStringLiteral("endMinute"), &goal.endMinute},
                                      std::pair{QStringLiteral("remindMinute"), &goal.remindMinute}}) {
        // The pairs hold pointers to the goal's own fields, so readMinute writes straight into it.
        if (auto refusal = readMinute(body, key, *minute)) {
            return refusal;
        }
    }
    // Checks the merged window: with 480 to 600 stored, sending only an end of 420 is refused. A
    // window with just one end passes, and equal ends do not.
    if (goal.startMinute && goal.endMinute && *goal.startMinute >= *goal.endMinute) {
        return invalid("invalid_window", QStringLiteral("打卡时段的开始需早于结束"));
    }
    return std::nullopt;
}

// Half-hour steps from 00:00 to 06:00: 240 (04:00) passes, 45 and 390 do not. Null and a missing
// value are refused too, as they are not numbers.
std::optional<int> dayStartFrom(const QJsonValue& value)
{
    const auto minute = wholeNumber(value, 0, 360);
    if (!minute || *minute % 30 != 0) {
        return std::nullopt;
    }
    return int(*minute);
}

// Minutes east of UTC as a plain number, up to 18 hours either way: "480" is UTC+8, while "+08:00"
// is refused. The ok flag is needed because toInt gives 0 on failure, which is itself a valid
// offset.
std::optional<int> offsetFromHeader(const QByteArray& header)
{
    bool ok = false;
    const int minutes = header.trimmed().toInt(&ok);
    if (!ok || minutes < -18 * 60 || minutes > 18 * 60) {
        return std::nullopt;
    }
    return minutes;
}

} // namespace checkin_service
