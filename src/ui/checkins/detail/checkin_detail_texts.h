#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

struct CheckinDayRecord;
struct CheckinGoal;
struct CheckinMember;

// The words and small calculations of the goal detail page, apart from its widgets.

// The states of the page's check button, first match wins.
enum class CheckinDetailButtonState { checking, done, passed, notYet, open };
CheckinDetailButtonState checkinDetailButtonState(const CheckinGoal& goal, bool checking);
QString checkinDetailButtonText(const CheckinGoal& goal, CheckinDetailButtonState state);

// The header's line of facts: frequency, window, reminder, circle size and the circle's streak.
QString checkinDetailFacts(const CheckinGoal& goal);
// The header's "今日" cell: "无安排", "待打卡", "已补打" or "已打卡".
QString checkinTodayCellText(const CheckinGoal& goal);

// "yyyy-MM" of a date, and a month moved by `delta` months.
QString checkinMonthKey(QDate day);
QString checkinShiftedMonth(const QString& month, int delta);
// The first day of a "yyyy-MM" month; invalid for anything else.
QDate checkinMonthStart(const QString& month);
// "2025年3月".
QString checkinMonthLabel(const QString& month);

// The day numbers of a member's month days, read from the ninth character on; texts without a number
// there count as no day. With `strict`, texts shorter than ten characters count as no day too.
QSet<int> checkinDayNumbers(const QStringList& monthDays, bool strict = false);

// The day record's line: "<subject> 已打卡", or "<subject> 于 <time> 打卡" / "… 补打".
QString checkinDayRecordLine(const QString& subject, const std::optional<CheckinDayRecord>& record);

// The right side of a member tile: "✓ 07:10 补打" when done, else "今日未打卡".
QString checkinMemberTodayText(const CheckinMember& member);
// "连续 3 天 · 本月 5 次".
QString checkinMemberFigures(const CheckinMember& member);

// The invite message put on the clipboard: one opening for a lone owner, another for a circle, then the
// app link and the manual way with the code.
QString checkinInviteMessage(const QString& title, int memberCount, const QString& code);

// "3月5日 星期三" for the make-up sheet, and "3月5日" for its bar.
QString checkinMakeupDayText(QDate day);
QString checkinShortDayText(QDate day);
