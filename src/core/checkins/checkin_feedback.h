#pragma once

#include "models/checkin_prefs.h"
#include "models/enum_names.h"

#include <QString>
#include <optional>

struct CheckinGoal;

enum class CheckinFeedbackKind { normal, milestone, allDone };

template <> struct EnumNames<CheckinFeedbackKind> {
    static constexpr std::array names{u"normal", u"milestone", u"allDone"};
};

// "CheckinFeedbackKind.milestone" and so on.
QString checkinFeedbackKindText(CheckinFeedbackKind kind);

// What a successful check-in deserves: at most one milestone, or the day's last goal done, or nothing special.
class CheckinFeedback final {
public:
    CheckinFeedbackKind kind() const { return m_kind; }
    // The milestone sentence, the day count and its caption; set only for a milestone.
    const std::optional<QString>& text() const { return m_text; }
    std::optional<int> number() const { return m_number; }
    const std::optional<QString>& unitLabel() const { return m_unitLabel; }
    bool allDoneToday() const { return m_allDoneToday; }
    int doneToday() const { return m_doneToday; }

private:
    friend CheckinFeedback checkinFeedbackFor(const CheckinGoal& goal, bool allDoneToday, int doneToday);
    CheckinFeedback(CheckinFeedbackKind kind, bool allDoneToday, int doneToday)
        : m_kind(kind), m_allDoneToday(allDoneToday), m_doneToday(doneToday)
    {
    }

    CheckinFeedbackKind m_kind;
    std::optional<QString> m_text;
    std::optional<int> m_number;
    std::optional<QString> m_unitLabel;
    bool m_allDoneToday;
    int m_doneToday;
};

// The goal as the check-in returned it (its counts include this check-in); allDoneToday and doneToday as
// the check-in state reads right after it.
CheckinFeedback checkinFeedbackFor(const CheckinGoal& goal, bool allDoneToday, int doneToday);

// The own-streak and cumulative-days milestone lines; none for a day count that is no milestone.
std::optional<QString> checkinMilestoneText(int days);
std::optional<QString> checkinTotalMilestoneText(int days);

// The sentence without its leading count ("连续 7 天，坚持了一整周 ⭐" gives "坚持了一整周 ⭐").
QString milestonePhrase(const QString& text);

// Whether the celebration dialog is shown at the user's celebration level.
bool shouldCelebrate(const CheckinFeedback& feedback, CheckinCelebrationLevel level);
