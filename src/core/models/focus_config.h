#pragma once

#include "enum_names.h"

#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>

enum class FocusMode { pomodoro, countdown, stopwatch, manual }; // manual: entered by hand, never a timer mode

enum class FocusPhase { focus, shortBreak, longBreak };

template <> struct EnumNames<FocusMode> {
    static constexpr std::array names{u"pomodoro", u"countdown", u"stopwatch", u"manual"};
};

template <> struct EnumNames<FocusPhase> {
    static constexpr std::array names{u"focus", u"shortBreak", u"longBreak"};
};

struct FocusConfigChanges {
    std::optional<int> focusMinutes;
    std::optional<int> shortBreakMinutes;
    std::optional<int> longBreakMinutes;
    std::optional<int> roundLength;
    std::optional<bool> autoStartBreak;
    std::optional<int> countdownMinutes;
    std::optional<int> stopwatchRemindHours;
    std::optional<bool> liveNotification;
};

// The focus timer's settings, one value for the whole machine. Default-constructed it is the default config.
class FocusConfig final {
public:
    // Numbers are truncated and clamped into their ranges, a key without a number takes its default; a
    // switch holding anything but a boolean makes the whole config unreadable.
    static std::optional<FocusConfig> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    // No clamping here: the settings sheet offers only values inside the ranges.
    FocusConfig copyWith(const FocusConfigChanges& changes = {}) const;
    // 25/5/15 minutes, rounds of 4, breaks starting by themselves; the other settings stay.
    FocusConfig withClassicPomodoro() const;

    std::chrono::minutes durationOf(FocusPhase phase) const;
    // The length of a timer segment: pomodoro by phase, countdown its own length, zero for the others.
    std::chrono::minutes segmentOf(FocusMode mode, FocusPhase phase) const;

    friend bool operator==(const FocusConfig&, const FocusConfig&) = default;

    int focusMinutes = 25;
    int shortBreakMinutes = 5;
    int longBreakMinutes = 15;
    int roundLength = 4;
    bool autoStartBreak = true;
    int countdownMinutes = 30;
    int stopwatchRemindHours = 3;
    bool liveNotification = true;
};

size_t qHash(const FocusConfig& config, size_t seed = 0);
