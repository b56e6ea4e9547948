/*
 * Loads, saves and copies the focus timer's settings and works out how long a timer segment lasts.
 * Limits are applied only in fromJson; copyWith and withClassicPomodoro take their values as
 * given. A new setting has to be added to fromJson, toJson, copyWith and qHash alike, as each
 * lists the fields by hand.
 */
#include "focus_config.h"

#include "json_fields.h"

#include <QHashFunctions>

namespace {

// Truncates first and then bounds: for focusMinutes (5 to 90), 24.9 gives 24 and 200 gives 90. The
// fallback is returned unbounded, so it must already lie in the range.
int clampedNumber(const QJsonObject& json, QStringView key, int fallback, int lo, int hi)
{
    const QJsonValue v = json.value(key);
    return v.isDouble() ? qBound(lo, truncatedInt(v.toDouble()), hi) : fallback;
}

} // namespace

std::optional<FocusConfig> FocusConfig::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    FocusConfig c;
    // c is still default-constructed here, so each member passed as fallback is the default from
    // the header.
    c.focusMinutes = clampedNumber(json, u"focusMinutes", c.focusMinutes, 5, 90);
    c.shortBreakMinutes = clampedNumber(json, u"shortBreakMinutes", c.shortBreakMinutes, 1, 30);
    c.longBreakMinutes = clampedNumber(json, u"longBreakMinutes", c.longBreakMinutes, 5, 60);
    c.roundLength = clampedNumber(json, u"roundLength", c.roundLength, 2, 8);
    // This default is written out, not taken from c, so it must be kept equal to the member's
    // initial value; the same goes for liveNotification.
    c.autoStartBreak = r.boolean(u"autoStartBreak", true);
    c.countdownMinutes = clampedNumber(json, u"countdownMinutes", c.countdownMinutes, 5, 180);
    c.stopwatchRemindHours = clampedNumber(json, u"stopwatchRemindHours", c.stopwatchRemindHours, 1, 8);
    c.liveNotification = r.boolean(u"liveNotification", true);
    if (!r.finish(error))
        return std::nullopt;
    return c;
}

QJsonObject FocusConfig::toJson() const
{
    return QJsonObject{
        {QStringLiteral("focusMinutes"), focusMinutes},
        {QStringLiteral("shortBreakMinutes"), shortBreakMinutes},
        {QStringLiteral("longBreakMinutes"), longBreakMinutes},
        {QStringLiteral("roundLength"), roundLength},
        {QStringLiteral("autoStartBreak"), autoStartBreak},
        {QStringLiteral("countdownMinutes"), countdownMinutes},
        {QStringLiteral("stopwatchRemindHours"), stopwatchRemindHours},
        {QStringLiteral("liveNotification"), liveNotification},
    };
}

FocusConfig FocusConfig::copyWith(const FocusConfigChanges& c) const
{
    FocusConfig copy = *this;
    // An empty change keeps the current value. Presence is what counts, so a given 0 or false is
    // taken over.
    copy.focusMinutes = c.focusMinutes.value_or(focusMinutes);
    copy.shortBreakMinutes = c.shortBreakMinutes.value_or(shortBreakMinutes);
    copy.longBreakMinutes = c.longBreakMinutes.value_or(longBreakMinutes);
    copy.roundLength = c.roundLength.value_or(roundLength);
    copy.autoStartBreak = c.autoStartBreak.value_or(autoStartBreak);
    copy.countdownMinutes = c.countdownMinutes.value_or(countdownMinutes);
    copy.stopwatchRemindHours = c.stopwatchRemindHours.value_or(stopwatchRemindHours);
    copy.liveNotification = c.liveNotification.value_or(liveNotification);
    return copy;
}

FocusConfig FocusConfig::withClassicPomodoro() const
{
    // Designated initialisers must follow the declaration order of FocusConfigChanges. The fields
    // not named stay empty, which makes copyWith keep them.
    return copyWith(
        {.focusMinutes = 25, .shortBreakMinutes = 5, .longBreakMinutes = 15, .roundLength = 4, .autoStartBreak = true});
}

std::chrono::minutes FocusConfig::durationOf(FocusPhase phase) const
{
    switch (phase) {
    case FocusPhase::focus:
        return std::chrono::minutes(focusMinutes);
    case FocusPhase::shortBreak:
        return std::chrono::minutes(shortBreakMinutes);
    case FocusPhase::longBreak:
        return std::chrono::minutes(longBreakMinutes);
    }
    // Reached only by a value outside the enumerators; without a default label the compiler can
    // warn when a new phase has no case.
    return std::chrono::minutes(0);
}

std::chrono::minutes FocusConfig::segmentOf(FocusMode mode, FocusPhase phase) const
{
    switch (mode) {
    case FocusMode::pomodoro:
        return durationOf(phase);
    case FocusMode::countdown:
        return std::chrono::minutes(countdownMinutes);
    case FocusMode::stopwatch:
    case FocusMode::manual:
        break;
    }
    return std::chrono::minutes(0);
}

size_t qHash(const FocusConfig& c, size_t seed)
{
    // Covers the same fields as the defaulted operator==, so equal configs hash alike.
    return qHashMulti(seed, c.focusMinutes, c.shortBreakMinutes, c.longBreakMinutes, c.roundLength, c.autoStartBreak,
                      c.countdownMinutes, c.stopwatchRemindHours, c.liveNotification);
}
