/*
 * Decides what a check-in is answered with and whether that is worth a celebration.
 * checkinFeedbackFor() tries the possible milestones in a fixed order and takes the first that has
 * a sentence, then falls back to the day being complete or to a normal result. shouldCelebrate()
 * later weighs the kind of that result against the user's level. The milestone tables and
 * milestonePhrase() depend on each other through the wording of the sentences.
 */
#include "checkin_feedback.h"

#include "models/checkin.h"

#include <QRegularExpression>

QString checkinFeedbackKindText(CheckinFeedbackKind kind)
{
    return u"CheckinFeedbackKind." + enumName(kind);
}

CheckinFeedback checkinFeedbackFor(const CheckinGoal& goal, bool allDoneToday, int doneToday)
{
    const auto milestone = [&](const QString& text, int number, const QString& unitLabel) {
        CheckinFeedback feedback(CheckinFeedbackKind::milestone, allDoneToday, doneToday);
        feedback.m_text = text;
        feedback.m_number = number;
        feedback.m_unitLabel = unitLabel;
        return feedback;
    };
    // The circle's streak counts only once each member is done today. If it is no milestone, the
    // own streak is still tried: a circle streak of 8 with an own streak of 7 gives the 7-day
    // sentence.
    if (goal.shared && goal.memberCount > 1 && goal.allMembersDoneToday()) {
        if (const auto text = circleMilestoneText(goal.circleStreak))
            return milestone(*text, goal.circleStreak, QStringLiteral("天 · 全员连续"));
    }
    if (const auto text = checkinMilestoneText(goal.streak))
        return milestone(*text, goal.streak, QStringLiteral("天 · 连续"));
    // The total is optional and comes last, so with streak and total both at 30 the streak's
    // sentence wins. A streak of 5 with a total of 66 gives the 66-day sentence.
    if (goal.totalDays) {
        if (const auto text = checkinTotalMilestoneText(*goal.totalDays))
            return milestone(*text, *goal.totalDays, QStringLiteral("天 · 累计坚持"));
    }
    if (allDoneToday)
        return CheckinFeedback(CheckinFeedbackKind::allDone, true, doneToday);
    // The count is set to 0 here whatever was passed in; the other two kinds keep it.
    return CheckinFeedback(CheckinFeedbackKind::normal, false, 0);
}

// Only exact counts match, so 7 has a sentence and 8 has none. New sentences should keep the form
// of a count, "天" and then "，" or "！", which milestonePhrase() cuts off.
std::optional<QString> checkinMilestoneText(int days)
{
    switch (days) {
    case 3:
        return QStringLiteral("连续 3 天，好的开始 🌱");
    case 7:
        return QStringLiteral("连续 7 天，坚持了一整周 ⭐");
    case 14:
        return QStringLiteral("连续 14 天，习惯正在成形 💪");
    case 21:
        return QStringLiteral("连续 21 天，三周没断 🎉");
    case 30:
        return QStringLiteral("连续 30 天，整整一个月 🏆");
    case 50:
        return QStringLiteral("连续 50 天，了不起的坚持 🔥");
    case 100:
        return QStringLiteral("连续 100 天！百日成就达成 👑");
    case 180:
        return QStringLiteral("连续 180 天，半年不间断 🌟");
    case 365:
        return QStringLiteral("连续 365 天！这就是一年的力量 🎆");
    default:
        return std::nullopt;
    }
}

std::optional<QString> checkinTotalMilestoneText(int days)
{
    switch (days) {
    case 10:
        return QStringLiteral("坚持满 10 天，不是三分钟热度了 🌱");
    case 30:
        return QStringLiteral("坚持满 30 天，攒下了一个月 ⭐");
    case 66:
        return QStringLiteral("坚持满 66 天，一个习惯平均要这么久才变成自动 🎉");
    case 100:
        return QStringLiteral("坚持满 100 天！百日之功 👑");
    case 200:
        return QStringLiteral("坚持满 200 天，时间开始替你说话 🔥");
    case 365:
        return QStringLiteral("坚持满 365 天，攒够了整整一年 🎆");
    case 500:
        return QStringLiteral("坚持满 500 天，了不起的积累 🌟");
    case 1000:
        return QStringLiteral("坚持满 1000 天！千日之功 🏔\uFE0F");
    default:
        return std::nullopt;
    }
}

QString milestonePhrase(const QString& text)
{
    // The text before the first "，" or "！" must end in "天"; otherwise nothing is cut. The
    // expression is static, so it is built once.
    static const QRegularExpression countPrefix(QStringLiteral("^[^，！]*天[，！]"));
    const QRegularExpressionMatch match = countPrefix.match(text);
    if (!match.hasMatch())
        return text;
    // For "连续 7 天，坚持了一整周 ⭐" the match is 7 characters long, up to and including the comma. A
    // sentence with nothing after its count is returned whole.
    const QString rest = text.mid(match.capturedLength()).trimmed();
    return rest.isEmpty() ? text : rest;
}

bool shouldCelebrate(const CheckinFeedback& feedback, CheckinCelebrationLevel level)
{
    switch (feedback.kind()) {
    case CheckinFeedbackKind::normal:
        return false;
    // A milestone reached with the day's last goal has this kind too, so it is celebrated below
    // the full level, where a completed day alone is not.
    case CheckinFeedbackKind::milestone:
        return level != CheckinCelebrationLevel::none;
    case CheckinFeedbackKind::allDone:
        return level == CheckinCelebrationLevel::full;
    }
    return false;
}
