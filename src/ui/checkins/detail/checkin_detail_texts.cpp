/*
 * Turns goals, members, records and month keys into the texts and small values that the detail
 * page shows. The functions keep no state and work from their arguments, apart from what the
 * goal's own methods report. Months travel as "yyyy-MM" strings: checkinMonthKey writes them,
 * checkinMonthStart checks and parses them, and the shifting and label functions build on both.
 */
#include "checkin_detail_texts.h"

#include "models/checkin.h"

#include <QLocale>

CheckinDetailButtonState checkinDetailButtonState(const CheckinGoal& goal, bool checking)
{
    // The order of the tests matters: a running request counts only while the goal is unchecked,
    // and a finished check-in wins over the time window. A goal checked in time therefore stays
    // done after its window has passed.
    if (checking && !goal.checkedToday)
        return CheckinDetailButtonState::checking;
    if (goal.checkedToday)
        return CheckinDetailButtonState::done;
    switch (goal.windowState()) {
    case CheckinWindowState::passed:
        return CheckinDetailButtonState::passed;
    case CheckinWindowState::notYet:
        return CheckinDetailButtonState::notYet;
    default:
        return CheckinDetailButtonState::open;
    }
}

QString checkinDetailButtonText(const CheckinGoal& goal, CheckinDetailButtonState state)
{
    // Stays empty for a goal without a time window; the open state checks for that case separately
    // so that it prints no empty brackets.
    const QString window = goal.windowText().value_or(QString());
    switch (state) {
    case CheckinDetailButtonState::checking:
        return QStringLiteral("打卡中…");
    case CheckinDetailButtonState::done: {
        // A late check-in at "21:40" reads "今日补打 21:40 · 点击撤销"; without a stored time that part is
        // left out.
        QString text = QStringLiteral("今日") + (goal.checkedLate ? QStringLiteral("补打") : QStringLiteral("已打卡"));
        if (goal.checkedAt && !goal.checkedAt->isEmpty())
            text += QLatin1Char(' ') + *goal.checkedAt;
        return text + QStringLiteral(" · 点击撤销");
    }
    case CheckinDetailButtonState::passed:
        return QStringLiteral("补打 · 今日时段已过（限 ") + window + QStringLiteral("）");
    case CheckinDetailButtonState::notYet:
        return goal.windowStartText().value_or(QString()) + QStringLiteral(" 后可打卡（限 ") + window +
               QStringLiteral("）");
    case CheckinDetailButtonState::open:
        break;
    }
    if (!goal.windowText())
        return QStringLiteral("现在打卡");
    return QStringLiteral("现在打卡（限 ") + window + QStringLiteral("）");
}

QString checkinDetailFacts(const CheckinGoal& goal)
{
    QStringList parts{goal.freqText()};
    if (const std::optional<QString> window = goal.windowText())
        parts << QStringLiteral("限 ") + *window;
    if (const std::optional<QString> remind = goal.remindText())
        parts << *remind + QStringLiteral(" 提醒");
    if (goal.shared) {
        parts << QString::number(goal.memberCount) + QStringLiteral(" 人结伴");
        // A circle streak of 0 is left out instead of being shown as zero days.
        if (goal.circleStreak > 0)
            parts << QStringLiteral("全员连续 ") + QString::number(goal.circleStreak) + QStringLiteral(" 天");
    }
    return parts.join(QStringLiteral(" · "));
}

QString checkinTodayCellText(const CheckinGoal& goal)
{
    // The schedule is asked first, so a day off reads as having no plan even if the goal was
    // checked.
    if (!goal.scheduledToday)
        return QStringLiteral("无安排");
    if (!goal.checkedToday)
        return QStringLiteral("待打卡");
    return goal.checkedLate ? QStringLiteral("已补打") : QStringLiteral("已打卡");
}

QString checkinMonthKey(QDate day)
{
    // The zero padding is needed: March 2024 becomes "2024-03", and checkinMonthStart accepts only
    // keys of exactly seven characters.
    return QStringLiteral("%1-%2").arg(day.year(), 4, 10, QLatin1Char('0')).arg(day.month(), 2, 10, QLatin1Char('0'));
}

QDate checkinMonthStart(const QString& month)
{
    // A key such as "2024-3" is refused here for its length. "2024-13" gets through the parsing,
    // but QDate makes it invalid, so callers need to test only isValid.
    if (month.size() != 7 || month.at(4) != QLatin1Char('-'))
        return {};
    bool yearOk = false;
    bool monthOk = false;
    const int year = month.left(4).toInt(&yearOk);
    const int number = month.mid(5, 2).toInt(&monthOk);
    if (!yearOk || !monthOk)
        return {};
    return QDate(year, number, 1);
}

QString checkinShiftedMonth(const QString& month, int delta)
{
    const QDate start = checkinMonthStart(month);
    if (!start.isValid())
        return month;
    int year = start.year();
    int number = start.month() + delta;
    // Carries the overflow into the year, for a delta of any size. "2024-01" moved by -1 gives
    // month 0, then 12 of 2023; "2024-11" moved by 3 gives 14, then 2 of 2025.
    while (number < 1) {
        number += 12;
        --year;
    }
    while (number > 12) {
        number -= 12;
        ++year;
    }
    return checkinMonthKey(QDate(year, number, 1));
}

QString checkinMonthLabel(const QString& month)
{
    const QDate start = checkinMonthStart(month);
    if (!start.isValid())
        return month;
    return QString::number(start.year()) + QStringLiteral("年") + QString::number(start.month()) +
           QStringLiteral("月");
}

QSet<int> checkinDayNumbers(const QStringList& monthDays, bool strict)
{
    QSet<int> out;
    for (const QString& day : monthDays) {
        // Strict asks for a full "2024-03-09", while the loose form also takes "2024-03-9" with
        // its single digit.
        if (day.size() < (strict ? 10 : 9))
            continue;
        bool ok = false;
        // The day starts at index 8, so "2024-03-09" gives 9. The whole rest must be a number; an
        // entry with more text behind the day is skipped, and duplicates merge in the set.
        const int number = day.mid(8).toInt(&ok);
        if (ok)
            out.insert(number);
    }
    return out;
}

QString checkinDayRecordLine(const QString& subject, const std::optional<CheckinDayRecord>& record)
{
    // Without a time the line only says that the day was checked, and a late mark is not shown.
    // With "07:30" and late set, the subject 我 gives "我 于 07:30 补打".
    if (!record || !record->at || record->at->isEmpty())
        return subject + QStringLiteral(" 已打卡");
    return subject + QStringLiteral(" 于 ") + *record->at + QLatin1Char(' ') +
           (record->late ? QStringLiteral("补打") : QStringLiteral("打卡"));
}

QString checkinMemberTodayText(const CheckinMember& member)
{
    if (!member.checkedToday)
        return QStringLiteral("今日未打卡");
    QString text = QStringLiteral("✓ ") + member.checkedAt.value_or(QString());
    if (member.checkedLate)
        text += QStringLiteral(" 补打");
    return text;
}

QString checkinMemberFigures(const CheckinMember& member)
{
    // A missing streak counts as 0, and the month's figure is the number of entries in monthDays.
    return QStringLiteral("连续 ") + QString::number(member.streak.value_or(0)) + QStringLiteral(" 天 · 本月 ") +
           QString::number(member.monthDays.size()) + QStringLiteral(" 次");
}

QString checkinInviteMessage(const QString& title, int memberCount, const QString& code)
{
    QString opening;
    // Below two members there is nobody to point to yet, so the text asks for a first partner;
    // from two on it names the count.
    if (memberCount < 2)
        opening = QStringLiteral("我在「Plindo」每天打卡「") + title + QStringLiteral("」，缺个一起的人——来吗？");
    else
        opening = QStringLiteral("「") + title + QStringLiteral("」已经有 ") + QString::number(memberCount) +
                  QStringLiteral(" 个人每天在「Plindo」打卡了，来凑一个？");
    // The code appears twice, once inside the link and once for typing in by hand where the link
    // does not open.
    return opening + QStringLiteral("已装 App 的话，点这个链接直接加入：\ntavrel://checkin?code=") + code +
           QStringLiteral("\n（链接打不开就手动来：打开 App 打卡页，点「加入结伴打卡」输入邀请码 ") + code +
           QStringLiteral("）");
}

QString checkinMakeupDayText(QDate day)
{
    // The fixed locale keeps the weekday in Chinese whatever the system language is: 1 March 2024
    // reads "3月1日 星期五".
    return QLocale(QLocale::Chinese, QLocale::China).toString(day, QStringLiteral("M月d日 dddd"));
}

QString checkinShortDayText(QDate day)
{
    return QString::number(day.month()) + QStringLiteral("月") + QString::number(day.day()) + QStringLiteral("日");
}
