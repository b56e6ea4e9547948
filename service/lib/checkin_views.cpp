/*
 * Builds the JSON replies of the check-in area as seen by one viewer. For goal views, membersOf()
 * loads the current members once, each with a clock and check-ins keyed by day, and memberJson(),
 * circleStreak() and goalJson() work from that list. stats(), calendar(), day() and annual() start
 * from the viewer's own records instead. "Today" is a logical day that depends on a user's offset
 * and day start, so members of one goal may be on different dates at the same moment. Clocks are
 * cached in m_clocks for the life of the object.
 */
#include "checkin_views.h"

#include "auth_store.h"
#include "http/iso_time.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>

namespace checkin_service {

namespace {

// Length of the window in stats(), today included.
constexpr int kRecentDays = 28;

// A default QJsonValue is JSON null, so an absent text leaves its key in the object with null as
// the value.
QJsonValue textOrNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

// Tests for presence, not for the number: a start minute of 0 goes out as 0 and only an absent one
// as null.
QJsonValue intOrNull(const std::optional<int>& value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

QJsonArray intArray(const QList<int>& values)
{
    QJsonArray out;
    for (int value : values) {
        out.append(value);
    }
    return out;
}

// Turns the day keys into dates for the streak calculation. A key that does not parse is skipped,
// so it cannot count towards a streak.
QSet<QDate> dateSet(const QMap<QString, RecordRow>& days)
{
    QSet<QDate> out;
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        if (const auto day = parseDayKey(it.key())) {
            out.insert(*day);
        }
    }
    return out;
}

QList<QDate> sortedDates(const QStringList& keys)
{
    QList<QDate> out;
    for (const QString& key : keys) {
        if (const auto day = parseDayKey(key)) {
            out.append(*day);
        }
    }
    // Sorting has to come first, as std::unique removes only neighbouring duplicates: 3, 1, 3
    // becomes 1, 3, 3 and then 1, 3.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QString freqName(const GoalRow& goal)
{
    return goal.weekly ? QStringLiteral("weekly") : QStringLiteral("daily");
}

QJsonObject dayRecordJson(const RecordRow& record)
{
    // The clock time uses the offset stored with the record, not the user's present one, so a
    // check-in keeps the time its maker saw even after moving to another time zone.
    return QJsonObject{
        {QStringLiteral("at"), clockText(record.at, record.atOffset)},
        {QStringLiteral("note"), textOrNull(record.note)},
        {QStringLiteral("late"), record.late},
    };
}

} // namespace

CheckinViews::CheckinViews(CheckinStore& store, AuthStore& auth, Viewer viewer)
    : m_store(store), m_auth(auth), m_viewer(std::move(viewer))
{
    // Reads m_viewer, since the parameter has been moved from by now. Entering the viewer's clock
    // up front means clockOf() uses the one handed in and does not look up the viewer's stored
    // settings.
    m_clocks.insert(m_viewer.userId, m_viewer.clock);
}

// Builds another user's clock from the stored settings and remembers it, so a member of several
// goals costs one lookup. A user who has never reported an offset borrows the viewer's: with a
// viewer at 480 and no settings row, the result is offset 480 and day start 0.
UserClock CheckinViews::clockOf(const QString& userId)
{
    const auto known = m_clocks.constFind(userId);
    if (known != m_clocks.cend()) {
        return *known;
    }
    const CheckinStore::UserSettings settings = m_store.settings(userId);
    const UserClock clock{settings.offsetMinutes.value_or(m_viewer.clock.offsetMinutes), settings.dayStartMinute};
    m_clocks.insert(userId, clock);
    return clock;
}

// The date this user is on at the viewer's `now`, which may differ from the viewer's own date.
QDate CheckinViews::todayOf(const QString& userId)
{
    return logicalDayOf(m_viewer.now, clockOf(userId));
}

QList<CheckinViews::Member> CheckinViews::membersOf(const GoalRow& goal)
{
    // One query fetches the goal's records, which are then grouped by user and day, instead of one
    // query per member. Records of people who have left are grouped too but not used, because the
    // loop below follows the current members.
    QHash<QString, QMap<QString, RecordRow>> byUser;
    for (RecordRow& record : m_store.recordsOfGoal(goal.id)) {
        byUser[record.userId].insert(record.day, std::move(record));
    }
    QList<Member> out;
    for (const MemberRow& row : m_store.members(goal.id)) {
        // An account deleted since it joined is no longer part of the circle.
        const auto user = m_auth.user(row.userId);
        if (!user) {
            continue;
        }
        // The values are in the field order of Member. byUser.value() gives an empty map for a
        // member who has not checked in yet.
        out.append(Member{row, user->displayName, user->avatar, user->avatarUrl, clockOf(row.userId),
                          byUser.value(row.userId)});
    }
    return out;
}

QJsonObject CheckinViews::memberJson(const GoalRow& goal, const Member& member)
{
    // "Today" follows the member's clock, not the viewer's, so the status shown is the one the
    // member sees.
    const QString today = dayKey(logicalDayOf(m_viewer.now, member.clock));
    const auto record = member.days.constFind(today);
    // Guards each use of `record` below: when there is no check-in it is the end iterator and must
    // not be dereferenced, which is why the late flag, for one, is read as checked &&
    // record->late.
    const bool checked = record != member.days.cend();
    QJsonObject counts;
    QJsonValue mine;
    // Reactions belong to a check-in, so without one today the query is saved, the counts stay an
    // empty object and `mine` stays null.
    if (checked) {
        for (const ReactionRow& reaction : m_store.reactionsOn(goal.id, member.row.userId, today)) {
            // A missing key reads as 0, so the first reaction of a kind gives 1. Three reactions
            // of which two are alike end up as counts of 2 and 1.
            counts.insert(reaction.emoji, counts.value(reaction.emoji).toInt() + 1);
            if (reaction.fromUserId == m_viewer.userId) {
                mine = reaction.emoji;
            }
        }
    }
    QJsonObject json{
        {QStringLiteral("userId"), member.row.userId},
        {QStringLiteral("role"), member.row.owner ? QStringLiteral("owner") : QStringLiteral("member")},
        {QStringLiteral("checkedToday"), checked},
        {QStringLiteral("checkedAt"), checked ? QJsonValue(clockText(record->at, record->atOffset)) : QJsonValue()},
        {QStringLiteral("checkedLate"), checked && record->late},
        {QStringLiteral("todayNote"), checked ? textOrNull(record->note) : QJsonValue()},
        {QStringLiteral("streak"),
         currentStreak(dateSet(member.days), goal.schedule(), logicalDayOf(m_viewer.now, member.clock))},
        {QStringLiteral("reactionCounts"), counts},
        {QStringLiteral("myReaction"), mine},
    };
    // Absent rather than empty: the client then shows its own stand-ins.
    if (!member.name.isEmpty()) {
        json.insert(QStringLiteral("name"), member.name);
    }
    if (!member.avatar.isEmpty()) {
        json.insert(QStringLiteral("avatar"), member.avatar);
    }
    if (!member.avatarUrl.isEmpty()) {
        json.insert(QStringLiteral("avatarUrl"), member.avatarUrl);
    }
    return json;
}

int CheckinViews::circleStreak(const GoalRow& goal, const QList<Member>& members) const
{
    // The empty check also protects front() below, as the list is empty when no current member has
    // an account any more.
    if (!goal.shared || members.isEmpty()) {
        return 0;
    }
    // Keeps the dates on which every listed member checked in: with days 1, 2, 3 for one and 2, 3,
    // 4 for another, 2 and 3 remain. Each date is the member's own logical day; the streak is then
    // measured from the viewer's today.
    QSet<QDate> everyone = dateSet(members.front().days);
    for (qsizetype i = 1; i < members.size(); ++i) {
        everyone.intersect(dateSet(members[i].days));
    }
    return currentStreak(everyone, goal.schedule(), m_viewer.today());
}

QJsonObject CheckinViews::goalJson(const GoalRow& goal, const QList<Member>& members)
{
    const QDate today = m_viewer.today();
    // Finds the viewer among the members already loaded, which avoids a second read of the
    // viewer's records. If the viewer is not in the list, the empty map makes the goal unchecked
    // with 0 total days.
    const auto self = std::find_if(members.cbegin(), members.cend(),
                                   [this](const Member& member) { return member.row.userId == m_viewer.userId; });
    const QMap<QString, RecordRow> myDays = self != members.cend() ? self->days : QMap<QString, RecordRow>();
    // Points into the local copy myDays, which therefore has to live until the reply is built. As
    // in memberJson(), `checked` must be tested before it is dereferenced.
    const auto record = myDays.constFind(dayKey(today));
    const bool checked = record != myDays.cend();

    QJsonArray memberList;
    for (const Member& member : members) {
        memberList.append(memberJson(goal, member));
    }
    // `members` must be the full result of membersOf() for this goal, because the member count and
    // the circle streak are taken from it. The invite code goes out for a shared goal only, even
    // if an unshared one still holds a code.
    return QJsonObject{
        {QStringLiteral("id"), goal.id},
        {QStringLiteral("title"), goal.title},
        {QStringLiteral("icon"), textOrNull(goal.icon)},
        {QStringLiteral("colorValue"), goal.colorValue},
        {QStringLiteral("freqType"), freqName(goal)},
        {QStringLiteral("weekdays"), intArray(goal.weekdays)},
        {QStringLiteral("startMinute"), intOrNull(goal.startMinute)},
        {QStringLiteral("endMinute"), intOrNull(goal.endMinute)},
        {QStringLiteral("remindMinute"), intOrNull(goal.remindMinute)},
        {QStringLiteral("shared"), goal.shared},
        {QStringLiteral("inviteCode"), goal.shared ? textOrNull(goal.inviteCode) : QJsonValue()},
        {QStringLiteral("status"), goal.archived ? QStringLiteral("archived") : QStringLiteral("active")},
        {QStringLiteral("role"), goal.ownerId == m_viewer.userId ? QStringLiteral("owner") : QStringLiteral("member")},
        {QStringLiteral("memberCount"), int(members.size())},
        {QStringLiteral("scheduledToday"), goal.schedule().dueOn(today)},
        {QStringLiteral("checkedToday"), checked},
        {QStringLiteral("todayNote"), checked ? textOrNull(record->note) : QJsonValue()},
        {QStringLiteral("checkedAt"), checked ? QJsonValue(clockText(record->at, record->atOffset)) : QJsonValue()},
        {QStringLiteral("checkedLate"), checked && record->late},
        {QStringLiteral("streak"), currentStreak(dateSet(myDays), goal.schedule(), today)},
        {QStringLiteral("totalDays"), int(myDays.size())},
        {QStringLiteral("circleStreak"), circleStreak(goal, members)},
        {QStringLiteral("members"), memberList},
        {QStringLiteral("updatedAt"), formatIsoUtcMicros(goal.updatedAt)},
    };
}

QJsonObject CheckinViews::goal(const GoalRow& goal)
{
    return goalJson(goal, membersOf(goal));
}

// Active goals in the order the viewer joined them, plus the nudges still waiting. Reading the
// nudges does not mark them as seen, so they are repeated until markNudgesSeen() is called for
// them.
QJsonObject CheckinViews::list()
{
    QJsonArray goals;
    for (const GoalRow& row : m_store.goalsOf(m_viewer.userId, false)) {
        goals.append(goal(row));
    }
    QJsonArray nudges;
    // Remembers titles by goal id, so several nudges for one goal need a single goal read; a goal
    // that cannot be read leaves an empty title.
    QHash<QString, QString> titles;
    for (const NudgeRow& nudge : m_store.pendingNudges(m_viewer.userId)) {
        if (!titles.contains(nudge.goalId)) {
            const auto row = m_store.goal(nudge.goalId);
            titles.insert(nudge.goalId, row ? row->title : QString());
        }
        QJsonObject json{
            {QStringLiteral("id"), nudge.id},
            {QStringLiteral("goalId"), nudge.goalId},
            {QStringLiteral("goalTitle"), titles.value(nudge.goalId)},
            {QStringLiteral("fromUserId"), nudge.fromUserId},
            {QStringLiteral("createdAt"), formatIsoUtcMicros(nudge.createdAt)},
        };
        // The name is left out when the sender's account is gone or has no display name; the nudge
        // itself is still listed.
        if (const auto sender = m_auth.user(nudge.fromUserId); sender && !sender->displayName.isEmpty()) {
            json.insert(QStringLiteral("fromName"), sender->displayName);
        }
        nudges.append(json);
    }
    return QJsonObject{
        {QStringLiteral("goals"), goals},
        {QStringLiteral("pendingNudges"), nudges},
        {QStringLiteral("serverDay"), dayKey(m_viewer.today())},
        {QStringLiteral("dayStartMinute"), m_viewer.clock.dayStartMinute},
        {QStringLiteral("dayStartSetting"), m_viewer.clock.dayStartMinute},
    };
}

// The same goal objects as in list(), without the nudges and day settings.
QJsonObject CheckinViews::archivedList()
{
    QJsonArray goals;
    for (const GoalRow& row : m_store.goalsOf(m_viewer.userId, true)) {
        goals.append(goal(row));
    }
    return QJsonObject{{QStringLiteral("goals"), goals}};
}

QJsonObject CheckinViews::detail(const GoalRow& goal, QDate month)
{
    // Loaded once and used twice, for the month entries here and for goalJson() below, so both
    // halves of the reply rest on the same records.
    const QList<Member> members = membersOf(goal);
    // Day keys are matched as text by this prefix; the closing dash makes it end exactly where the
    // day number starts.
    const QString prefix = monthKey(month) + u'-';
    QJsonArray memberList;
    for (const Member& member : members) {
        QJsonObject json = memberJson(goal, member);
        QJsonArray monthDays;
        QJsonObject monthRecords;
        // QMap iterates in key order, so monthDays comes out sorted without a separate step.
        for (auto it = member.days.cbegin(); it != member.days.cend(); ++it) {
            if (it.key().startsWith(prefix)) {
                monthDays.append(it.key());
                monthRecords.insert(it.key(), dayRecordJson(*it));
            }
        }
        json.insert(QStringLiteral("monthDays"), monthDays);
        json.insert(QStringLiteral("monthRecords"), monthRecords);
        memberList.append(json);
    }
    return QJsonObject{
        {QStringLiteral("goal"), goalJson(goal, members)},
        {QStringLiteral("month"), monthKey(month)},
        {QStringLiteral("members"), memberList},
    };
}

// The totals cover the viewer's whole history, while the goal list holds active memberships only.
// The check total can therefore be larger than the sum of the goals' totalCount.
QJsonObject CheckinViews::stats()
{
    const QDate today = m_viewer.today();
    const QList<RecordRow> records = m_store.recordsOfUser(m_viewer.userId);
    QSet<QString> days;
    // Holds pointers into `records`, which is const and outlives the hash, so they stay valid and
    // no row is copied. Each list keeps the day order of recordsOfUser().
    QHash<QString, QList<const RecordRow*>> byGoal;
    for (const RecordRow& record : records) {
        days.insert(record.day);
        byGoal[record.goalId].append(&record);
    }
    // The set has removed repeats, as two goals checked on one day are one day with a check;
    // sorting then puts the first day in front.
    const QStringList sortedDays = [&days] {
        QStringList keys(days.cbegin(), days.cend());
        keys.sort();
        return keys;
    }();

    const QList<GoalRow> active = m_store.goalsOf(m_viewer.userId, false);
    const QString thisMonth = monthKey(today) + u'-';
    // Today is one of the 28 days, so the window opens 27 days back: for today the 28th of a month
    // it begins on the 1st.
    const QString recentFrom = dayKey(today.addDays(-(kRecentDays - 1)));
    const QString todayKey = dayKey(today);
    QJsonArray goals;
    for (const GoalRow& goal : active) {
        QStringList goalDays;
        QSet<QDate> goalDates;
        QJsonArray recent;
        QJsonArray late;
        int monthCount = 0;
        // A goal without check-ins yields an empty list, so its counts stay 0 and its arrays
        // empty.
        for (const RecordRow* record : byGoal.value(goal.id)) {
            goalDays.append(record->day);
            if (const auto day = parseDayKey(record->day)) {
                goalDates.insert(*day);
            }
            monthCount += record->day.startsWith(thisMonth) ? 1 : 0;
            // Day keys are compared as text, which relies on their text order being their date
            // order. The upper bound leaves out a record dated after the viewer's present today.
            if (record->day >= recentFrom && record->day <= todayKey) {
                recent.append(record->day);
                if (record->late) {
                    late.append(record->day);
                }
            }
        }
        const auto membership = m_store.membership(goal.id, m_viewer.userId);
        QString since = membership ? membership->sinceDay : QString();
        // Moves the start back when a check-in is older than the recorded joining day: joined on
        // the 10th with a first check-in on the 8th gives the 8th. front() is the earliest day
        // because the records came sorted by day. With neither value the reply has null.
        if (!goalDays.isEmpty() && (since.isEmpty() || goalDays.front() < since)) {
            since = goalDays.front();
        }
        goals.append(QJsonObject{
            {QStringLiteral("id"), goal.id},
            {QStringLiteral("title"), goal.title},
            {QStringLiteral("icon"), textOrNull(goal.icon)},
            {QStringLiteral("colorValue"), goal.colorValue},
            {QStringLiteral("shared"), goal.shared},
            {QStringLiteral("currentStreak"), currentStreak(goalDates, goal.schedule(), today)},
            {QStringLiteral("bestStreak"), longestStreak(sortedDates(goalDays), goal.schedule())},
            {QStringLiteral("totalCount"), int(goalDays.size())},
            {QStringLiteral("monthCount"), monthCount},
            {QStringLiteral("freqType"), freqName(goal)},
            {QStringLiteral("weekdays"), intArray(goal.weekdays)},
            {QStringLiteral("sinceDay"), since.isEmpty() ? QJsonValue() : QJsonValue(since)},
            {QStringLiteral("recentDays"), recent},
            {QStringLiteral("lateDays"), late},
        });
    }
    return QJsonObject{
        {QStringLiteral("totals"),
         QJsonObject{
             {QStringLiteral("checks"), int(records.size())},
             {QStringLiteral("daysWithCheck"), int(sortedDays.size())},
             {QStringLiteral("firstDay"), sortedDays.isEmpty() ? QJsonValue() : QJsonValue(sortedDays.front())},
             {QStringLiteral("activeGoals"), int(active.size())},
         }},
        {QStringLiteral("goals"), goals},
    };
}

QJsonObject CheckinViews::calendar(QDate month)
{
    const QString prefix = monthKey(month) + u'-';
    QJsonObject days;
    for (const RecordRow& record : m_store.recordsOfUser(m_viewer.userId)) {
        if (record.day.startsWith(prefix)) {
            // Counts check-ins per day across goals: a missing day reads as 0, so two goals
            // checked on one day give 2. Days without a check-in do not appear at all.
            days.insert(record.day, days.value(record.day).toInt() + 1);
        }
    }
    return QJsonObject{
        {QStringLiteral("month"), monthKey(month)},
        {QStringLiteral("serverDay"), dayKey(m_viewer.today())},
        {QStringLiteral("days"), days},
    };
}

// Lists the check-ins of one day for goals the viewer still belongs to. Archived goals stay in,
// since neither goalsEverOf() nor the membership test looks at that flag.
QJsonObject CheckinViews::day(QDate day)
{
    const QString key = dayKey(day);
    const QHash<QString, GoalRow> goals = m_store.goalsEverOf(m_viewer.userId);
    QList<RecordRow> records;
    for (const RecordRow& record : m_store.recordsOfUser(m_viewer.userId)) {
        // The date is tested first so that a membership query is made only for records of the
        // wanted day, not for the viewer's whole history.
        const auto membership = record.day == key ? m_store.membership(record.goalId, m_viewer.userId) : std::nullopt;
        if (membership && membership->state == MemberRow::State::Member && goals.contains(record.goalId)) {
            records.append(record);
        }
    }
    // Orders by the UTC instant, so the sequence is the real one even when the shown clock times
    // come from different offsets.
    std::sort(records.begin(), records.end(), [](const RecordRow& a, const RecordRow& b) { return a.at < b.at; });
    QJsonArray out;
    for (const RecordRow& record : records) {
        // On a const hash operator[] returns a copy, which the reference keeps alive for this
        // round. The contains() test above ensures that the goal is there.
        const GoalRow& goal = goals[record.goalId];
        QJsonObject entry = dayRecordJson(record);
        entry.insert(QStringLiteral("goalId"), goal.id);
        entry.insert(QStringLiteral("title"), goal.title);
        entry.insert(QStringLiteral("icon"), textOrNull(goal.icon));
        entry.insert(QStringLiteral("colorValue"), goal.colorValue);
        out.append(entry);
    }
    return QJsonObject{{QStringLiteral("date"), key}, {QStringLiteral("records"), out}};
}

QJsonObject CheckinViews::annual(int year)
{
    // Pads the year to four digits to match the start of a day key: 987 becomes "0987-".
    const QString prefix = QStringLiteral("%1-").arg(year, 4, 10, QLatin1Char('0'));
    const QHash<QString, GoalRow> goals = m_store.goalsEverOf(m_viewer.userId);
    // Index 0 is January, hence the month() - 1 below. Both lists need their 12 entries from the
    // start, as the loop writes by index and a month without check-ins must still show 0.
    QList<int> monthlyChecks(12, 0);
    QList<QSet<QString>> monthlyDays(12);
    QSet<QString> days;
    QHash<QString, QStringList> byGoal;
    int checks = 0;
    for (const RecordRow& record : m_store.recordsOfUser(m_viewer.userId)) {
        const auto day = parseDayKey(record.day);
        // The parsed date is needed for its month, so a key that does not parse is skipped even if
        // its prefix fits.
        if (!record.day.startsWith(prefix) || !day) {
            continue;
        }
        ++checks;
        days.insert(record.day);
        // Checks count records and days count dates: two goals checked on the same day add 2 here
        // and 1 to that month's set.
        monthlyChecks[day->month() - 1] += 1;
        monthlyDays[day->month() - 1].insert(record.day);
        byGoal[record.goalId].append(record.day);
    }
    int bestStreak = 0;
    QString topGoalId;
    // byGoal is not const, so operator[] would insert a missing key; it is asked only for
    // topGoalId, a key already seen in this walk, so the hash does not change underneath. For
    // counts of 5 for a, 7 for c and 7 for b, the result is b in whatever order they come.
    for (auto it = byGoal.cbegin(); it != byGoal.cend(); ++it) {
        const auto goal = goals.constFind(it.key());
        const Schedule schedule = goal != goals.cend() ? goal->schedule() : Schedule{};
        // The best run within a single goal, not across goals. Only days of this year were
        // collected, so a run that spans New Year counts with the part inside the year.
        bestStreak = qMax(bestStreak, longestStreak(sortedDates(*it), schedule));
        // The most check-ins; on a tie the smaller id, so the answer does not depend on hash order.
        if (topGoalId.isEmpty() || it->size() > byGoal[topGoalId].size() ||
            (it->size() == byGoal[topGoalId].size() && it.key() < topGoalId)) {
            topGoalId = it.key();
        }
    }
    QStringList sorted(days.cbegin(), days.cend());
    sorted.sort();
    QJsonArray monthlyDayCounts;
    for (const QSet<QString>& month : monthlyDays) {
        monthlyDayCounts.append(int(month.size()));
    }
    // Stays null when the year has no check-ins or when the winning goal's row is not among the
    // viewer's goals; the other figures are reported either way.
    QJsonValue topGoal;
    if (!topGoalId.isEmpty() && goals.contains(topGoalId)) {
        const GoalRow& goal = goals[topGoalId];
        topGoal = QJsonObject{
            {QStringLiteral("title"), goal.title},
            {QStringLiteral("icon"), textOrNull(goal.icon)},
            {QStringLiteral("count"), int(byGoal[topGoalId].size())},
        };
    }
    return QJsonObject{
        {QStringLiteral("year"), year},
        {QStringLiteral("checks"), checks},
        {QStringLiteral("daysWithCheck"), int(days.size())},
        {QStringLiteral("bestStreak"), bestStreak},
        {QStringLiteral("firstDay"), sorted.isEmpty() ? QJsonValue() : QJsonValue(sorted.front())},
        {QStringLiteral("lastDay"), sorted.isEmpty() ? QJsonValue() : QJsonValue(sorted.back())},
        {QStringLiteral("monthlyDays"), monthlyDayCounts},
        {QStringLiteral("monthlyChecks"), intArray(monthlyChecks)},
        {QStringLiteral("topGoal"), topGoal},
    };
}

} // namespace checkin_service
