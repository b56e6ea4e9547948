/*
 * Turns check-in goals and their members into display texts and sorts goals into the tab's
 * sections. No state is kept between calls; checkinSortPending() reorders the list it is given,
 * the others return new values. Subtitles are built as groups of spans: an empty group means there
 * is nothing to say and vanishes in checkinJoinWithDots(), while a leading day count stays a
 * number of its own so that a label can animate it. The remaining texts are plain strings.
 */
#include "checkin_tab_texts.h"

#include "checkins/checkin_react_picker.h"

#include <QMap>
#include <algorithm>

namespace {

CheckinSpan plain(const QString& text)
{
    return CheckinSpan{text, false, std::nullopt};
}

// The member count includes the user, so two means at least one partner; checkinWaitsForPartner()
// covers the shared goal below that.
bool isPartnerCircle(const CheckinGoal& goal)
{
    return goal.shared && goal.memberCount >= 2 && goal.scheduledToday;
}

} // namespace

QString checkinSpansText(const CheckinSpans& spans)
{
    QString out;
    for (const CheckinSpan& span : spans)
        out += span.number ? QString::number(*span.number) : span.text;
    return out;
}

// A goal without a total falls back to its streak whatever the style. With a total of 30 and a
// streak of 5, `both` gives "坚持 30 天 · 连续 5 天" and `streak` gives "连续 5 天". A count of zero yields
// no spans, so the joined subtitle shows no stray separator.
CheckinSpans checkinKeptDaysSpans(const CheckinGoal& goal, CheckinDaysStyle daysStyle, const QString& who,
                                  bool withStreak)
{
    if (!goal.totalDays || daysStyle == CheckinDaysStyle::streak) {
        if (goal.streak <= 0)
            return {};
        return {plain(who + QStringLiteral("连续 ")), CheckinSpan{{}, true, goal.streak}, plain(QStringLiteral(" 天"))};
    }
    if (*goal.totalDays <= 0)
        return {};
    CheckinSpans spans{plain(who + QStringLiteral("坚持 ")), CheckinSpan{{}, true, *goal.totalDays},
                       plain(QStringLiteral(" 天"))};
    // Outside the `both` style a streak is added only if the caller wants it and it has reached 3
    // days. It is plain text here, so only the total rolls.
    if (goal.streak > 0 && (daysStyle == CheckinDaysStyle::both || (withStreak && goal.streak >= 3)))
        spans.append(plain(QStringLiteral(" · ") + who + QStringLiteral("连续 %1 天").arg(goal.streak)));
    return spans;
}

CheckinSpans checkinJoinWithDots(const QList<CheckinSpans>& groups)
{
    CheckinSpans out;
    for (const CheckinSpans& group : groups) {
        if (group.isEmpty())
            continue;
        // The test is on the output rather than the group's position, so skipped empty groups
        // leave neither a leading nor a doubled dot.
        if (!out.isEmpty())
            out.append(plain(QStringLiteral(" · ")));
        out.append(group);
    }
    return out;
}

void checkinSortPending(QList<CheckinGoal>& pending)
{
    // The rank reads the clock: take it once per goal.
    QList<std::pair<int, CheckinGoal>> ranked;
    ranked.reserve(pending.size());
    for (CheckinGoal& goal : pending)
        ranked.append({goal.pendingRank(), std::move(goal)});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    pending.clear();
    for (auto& entry : ranked)
        pending.append(std::move(entry.second));
}

CheckinTabSections checkinTabSections(const QList<CheckinGoal>& goals, const QSet<QString>& lingering)
{
    CheckinTabSections sections;
    for (const CheckinGoal& goal : goals) {
        // Not being due wins over everything else, even a check-in or a lingering id. A checked
        // goal stays in `pending` for as long as the caller keeps its id in `lingering`.
        if (!goal.scheduledToday)
            sections.notDue.append(goal);
        else if (!goal.checkedToday || lingering.contains(goal.id))
            sections.pending.append(goal);
        else
            sections.done.append(goal);
    }
    checkinSortPending(sections.pending);
    return sections;
}

// `total` and `done` are taken from the caller and not recounted from `goals`, which serve only to
// count partners. Someone who shares two circles with the user is counted once in each.
QString checkinHeroText(const QList<CheckinGoal>& goals, int total, int done, const QString& userId)
{
    if (total <= 0)
        return QStringLiteral("今天还没有应打卡目标");
    int waitingOnMe = 0;
    int stillOpen = 0;
    int partnersMissing = 0;
    for (const CheckinGoal& goal : goals) {
        if (!isPartnerCircle(goal))
            continue;
        for (const CheckinMember& member : goal.members) {
            if (member.userId == userId)
                continue;
            // Counted whether or not the user has checked in, for the all-done sentence; the two
            // counters below cover only circles where the user's own check-in is still open.
            if (!member.checkedToday)
                ++partnersMissing;
            if (goal.checkedToday)
                continue;
            if (member.checkedToday)
                ++waitingOnMe;
            else
                ++stillOpen;
        }
    }
    if (done >= total) {
        const QString all = QStringLiteral("今日 %1 个目标全部完成 🎉").arg(total);
        return partnersMissing == 0 ? all : all + QStringLiteral(" · 还有 %1 位伙伴没打卡").arg(partnersMissing);
    }
    // With one partner checked and none open this reads "1 位伙伴已打卡，就差你了"; one more partner still
    // open leads to the next sentence instead.
    if (waitingOnMe > 0 && stillOpen == 0)
        return QStringLiteral("%1 位伙伴已打卡，就差你了").arg(waitingOnMe);
    if (waitingOnMe > 0)
        return QStringLiteral("%1 位伙伴已打卡，还有 %2 位没打").arg(waitingOnMe).arg(stillOpen);
    return QStringLiteral("今日 %1/%2 个目标").arg(done).arg(total);
}

bool checkinWaitsForPartner(const CheckinGoal& goal)
{
    return goal.shared && goal.memberCount < 2;
}

CheckinSpans checkinCompactSubtitle(const CheckinGoal& goal, CheckinDaysStyle daysStyle)
{
    QList<CheckinSpans> groups{{plain(goal.freqText())}};
    if (goal.startMinute && goal.endMinute) {
        if (const auto window = goal.windowText())
            groups.append({plain(*window)});
    }
    groups.append(checkinKeptDaysSpans(goal, daysStyle));
    if (goal.checkedToday && goal.checkedAt) {
        groups.append({plain(goal.checkedLate ? QStringLiteral("今日 %1 补打").arg(*goal.checkedAt)
                                              : QStringLiteral("今日 %1 已打卡").arg(*goal.checkedAt))});
    }
    if (checkinWaitsForPartner(goal))
        groups.append({plain(QStringLiteral("还没有伙伴 · 点开邀请好友"))});
    return checkinJoinWithDots(groups);
}

// The user's own days carry "我" to set them apart from the circle's streak, as in "3 人 · 全员连续 4 天
// · 我坚持 30 天". Passing false for `withStreak` leaves the personal streak out next to a total
// unless the style is `both`.
CheckinSpans checkinCircleSubtitle(const CheckinGoal& goal, CheckinDaysStyle daysStyle)
{
    QList<CheckinSpans> groups{{plain(QStringLiteral("%1 人").arg(goal.memberCount))}};
    if (goal.circleStreak > 0)
        groups.append({plain(QStringLiteral("全员连续 %1 天").arg(goal.circleStreak))});
    groups.append(checkinKeptDaysSpans(goal, daysStyle, QStringLiteral("我"), false));
    return checkinJoinWithDots(groups);
}

std::optional<QString> checkinCircleCount(const CheckinGoal& goal)
{
    if (!goal.scheduledToday)
        return std::nullopt;
    if (goal.allMembersDoneToday())
        return QStringLiteral("全员到齐");
    return QStringLiteral("已打 %1/%2").arg(goal.todayMemberDoneCount()).arg(goal.memberCount);
}

QString checkinMemberName(const CheckinMember& member)
{
    return member.name.trimmed().isEmpty() ? QStringLiteral("友") : member.name;
}

// The user's own avatar gets no hint to tap. A partner who has not checked in can be nudged only
// when the goal is due today, while one who has can be sent encouragement either way.
QString checkinMemberTooltip(const CheckinGoal& goal, const CheckinMember& member, const QString& userId)
{
    if (member.userId == userId) {
        if (!member.checkedToday)
            return QStringLiteral("我 · 还没打卡");
        return member.checkedLate ? QStringLiteral("我 · 已补打") : QStringLiteral("我 · 已打卡");
    }
    if (!member.checkedToday) {
        QString text = checkinMemberName(member) + QStringLiteral(" · 今日未打卡");
        if (goal.scheduledToday)
            text += QStringLiteral("，点头像催一下");
        return text;
    }
    return checkinMemberName(member) + QStringLiteral(" · ") + member.checkedAt.value_or(QString()) + u' ' +
           (member.checkedLate ? QStringLiteral("补打") : QStringLiteral("已打卡")) + QStringLiteral("，点头像送鼓励");
}

QString checkinRecentLine(const CheckinMember& member)
{
    QStringList pieces;
    if (member.checkedAt)
        pieces << *member.checkedAt;
    pieces << checkinMemberName(member);
    if (member.checkedLate)
        pieces << QStringLiteral("· 补打");
    // A note takes the place of "已打卡", giving "08:05 友 · 早起". A late check-in already has "· 补打",
    // so without a note nothing more is added.
    const QString note = member.todayNote.value_or(QString());
    if (!note.isEmpty())
        pieces << QStringLiteral("· ") + note;
    else if (!member.checkedLate)
        pieces << QStringLiteral("· 已打卡");
    return pieces.join(u' ');
}

// Reads the reactions from the user's own entry among the members; those on other members' entries
// are left out.
QString checkinReceivedLine(const CheckinGoal& goal, const QString& userId)
{
    QMap<QString, int> received;
    for (const CheckinMember& member : goal.members) {
        if (member.userId != userId)
            continue;
        for (auto it = member.reactionCounts.begin(); it != member.reactionCounts.end(); ++it)
            received.insert(it.key(), it.value());
    }
    if (received.isEmpty())
        return {};
    return QStringLiteral("今天收到 ") + checkinReactionsText(received);
}

QString checkinReactionsText(const QMap<QString, int>& counts)
{
    // The heart may come with or without its presentation selector.
    const auto rank = [](QString emoji) {
        emoji.remove(QChar(0xFE0F));
        const QStringList& sheet = CheckinReactPicker::kEmojis;
        for (qsizetype i = 0; i < sheet.size(); ++i) {
            if (QString(sheet.at(i)).remove(QChar(0xFE0F)) == emoji)
                return i;
        }
        return sheet.size();
    };
    QList<std::pair<QString, int>> entries;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        entries.append({it.key(), it.value()});
    // Counts of 👍1, 🔥2 become "🔥2 👍1". Emojis off the sheet with equal counts tie completely and
    // keep the map's key order, because the sort is stable.
    std::stable_sort(entries.begin(), entries.end(), [&rank](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : rank(a.first) < rank(b.first);
    });
    QStringList parts;
    for (const auto& [emoji, count] : entries)
        parts << emoji + QString::number(count);
    return parts.join(u' ');
}

// Without a check-in time the label simply omits it, as in "今日补打 · 撤销".
QString checkinCheckedLabel(const CheckinGoal& goal)
{
    QString label = QStringLiteral("今日") + (goal.checkedLate ? QStringLiteral("补打") : QStringLiteral("已打卡"));
    if (goal.checkedAt)
        label += u' ' + *goal.checkedAt;
    return label + QStringLiteral(" · 撤销");
}
