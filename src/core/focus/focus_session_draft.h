#pragma once

#include "models/focus_config.h"
#include "models/focus_target.h"
#include "utils/date_time.h"

#include <QDate>
#include <QList>
#include <QTime>
#include <algorithm>
#include <optional>

class FocusSession;
class Item;

// The values of the focus session editor, apart from any widget: a start on a logical day and a length.
struct FocusSessionDraft {
    static constexpr int kMinMinutes = 1;
    static constexpr int kMaxMinutes = 720;
    static constexpr int kDefaultMinutes = 25;
    static constexpr int kStepMinutes = 5;
    // An end this close after now still counts as the past (the clock moves while the user types).
    static constexpr int kFutureGraceSecs = 60;

    QDate date; // the logical day of the start
    QTime start;
    int minutes = kDefaultMinutes;
    std::optional<FocusTarget> target;

    // A new record on `day` (else the logical today): on today it ends no later than now, on other days it
    // starts at 09:00.
    static FocusSessionDraft forNew(std::optional<QDate> day, const DateTime& now);
    static FocusSessionDraft forExisting(const FocusSession& session);

    static int clampMinutes(int minutes) { return std::clamp(minutes, kMinMinutes, kMaxMinutes); }
    // The length a typed text asks for: none for empty, zero or unreadable text (the length stays).
    static std::optional<int> typedMinutes(const QString& text);

    // A start before the day-start minute lies on the next calendar date.
    DateTime startAt() const;
    DateTime endAt() const { return startAt().addMinutes(minutes); }
    bool inFuture(const DateTime& now) const;
};

// "3月5日 周三".
QString focusDayText(QDate date);
// "番茄钟", "倒计时", "正计时", "补录".
QString focusModeName(FocusMode mode);
// The items a session can be for: the open ones in stored order, then those done within the last 7 days,
// newest first; at most 80.
QList<Item> focusCandidateItems(const QList<Item>& items, const DateTime& now);
