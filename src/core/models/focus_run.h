#pragma once

#include "focus_config.h"
#include "focus_target.h"
#include "utils/date_time.h"

#include <QDate>
#include <QJsonObject>
#include <chrono>
#include <optional>

// The persisted snapshot of a running or paused focus timer, one per data owner.
class FocusRun final {
public:
    static constexpr int maxCompletedInRound = 99;
    static constexpr std::chrono::seconds maxElapsed{86'400};

    // Unreadable (none) on a value of the wrong JSON type; out-of-range numbers are clamped.
    static std::optional<FocusRun> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    FocusMode mode = FocusMode::pomodoro; // never manual
    FocusPhase phase = FocusPhase::focus;
    bool running = false;
    OptDateTime endAt;                           // planned end of a running countdown or pomodoro phase
    std::chrono::seconds remaining{0};           // left in the current segment
    std::optional<std::chrono::seconds> segment; // full length of the current segment, when known
    int completedInRound = 0;
    std::optional<QDate> roundDay;   // calendar date of the current round
    OptDateTime startedAt;           // first start of the current focus segment
    std::chrono::seconds elapsed{0}; // stopwatch time before the last resume
    OptDateTime resumedAt;           // last resume of a running stopwatch
    std::optional<FocusTarget> target;
};
