#pragma once

#include "models/checkin.h"
#include "models/checkin_prefs.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// A piece of a check-in card's small text: plain, bold, or a day count that rolls when it changes.
struct CheckinSpan {
    QString text;
    bool bold = false;
    std::optional<int> number; // set: the piece is this number, drawn bold and animated

    friend bool operator==(const CheckinSpan&, const CheckinSpan&) = default;
};
using CheckinSpans = QList<CheckinSpan>;

// The spans as plain text.
QString checkinSpansText(const CheckinSpans& spans);

// The kept-days pieces of a goal: the cumulative days, the streak, or both, as the days style asks.
CheckinSpans checkinKeptDaysSpans(const CheckinGoal& goal, CheckinDaysStyle daysStyle, const QString& who = {},
                                  bool withStreak = true);
// Non-empty groups joined by " · ".
CheckinSpans checkinJoinWithDots(const QList<CheckinSpans>& groups);

// The three lists of the check-in tab; every goal falls into exactly one.
struct CheckinTabSections {
    QList<CheckinGoal> pending; // due, unchecked or still lingering; checkable now first
    QList<CheckinGoal> done;    // due and checked
    QList<CheckinGoal> notDue;
};
CheckinTabSections checkinTabSections(const QList<CheckinGoal>& goals, const QSet<QString>& lingering);
// Stable by pending rank: open now, then missed (only a make-up is left), then not open yet.
void checkinSortPending(QList<CheckinGoal>& pending);

// The progress card's sentence; `userId` is skipped among the partners.
QString checkinHeroText(const QList<CheckinGoal>& goals, int total, int done, const QString& userId);

// The compact row's second line.
CheckinSpans checkinCompactSubtitle(const CheckinGoal& goal, CheckinDaysStyle daysStyle);
// A shared goal that nobody has joined yet.
bool checkinWaitsForPartner(const CheckinGoal& goal);

// The circle card's texts.
CheckinSpans checkinCircleSubtitle(const CheckinGoal& goal, CheckinDaysStyle daysStyle);
// "全员到齐" or "已打 n/m"; none when the goal is not due today.
std::optional<QString> checkinCircleCount(const CheckinGoal& goal);
QString checkinMemberTooltip(const CheckinGoal& goal, const CheckinMember& member, const QString& userId);
QString checkinRecentLine(const CheckinMember& member);
// Reactions as "👍2 🔥1": the most given first, ties in the reaction sheet's order, then any other emoji.
QString checkinReactionsText(const QMap<QString, int>& counts);
// "今天收到 👍2 🎉1", or empty when nothing was received.
QString checkinReceivedLine(const CheckinGoal& goal, const QString& userId);
// "今日已打卡 08:05 · 撤销" and so on.
QString checkinCheckedLabel(const CheckinGoal& goal);
// The name an avatar is drawn with ("友" for a blank one).
QString checkinMemberName(const CheckinMember& member);
