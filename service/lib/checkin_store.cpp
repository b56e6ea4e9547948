/*
 * Keeps goals, memberships, check-ins, nudges, reactions and user settings in SQL tables and hands
 * them out as plain structs. The constructor creates the tables; after that, reads send a SELECT
 * through run() and turn the rows into structs by column position. Writes of one statement go
 * through exec(), and writes whose statements must succeed together run inside a WriteTransaction
 * on the same database. Duplicates are settled by the tables' unique keys: depending on its
 * conflict clause, a repeated insert fails, does nothing or overwrites the row.
 */
#include "checkin_store.h"

#include "http/write_transaction.h"
#include "invite_codes.h"
#include "service_context.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

namespace checkin_service {

namespace {

// The order is a contract with goalFrom(), which reads these columns by number: a new column goes
// at the end here and gets the next index there. The g. prefix obliges each query that uses the
// list to alias checkin_goals as g, which also keeps the names unambiguous when checkin_members is
// joined.
const QString kGoalColumns = QStringLiteral(
    "g.id, g.owner_id, g.title, g.icon, g.color_value, g.weekly, g.weekdays, g.start_minute, g.end_minute,"
    " g.remind_minute, g.shared, g.invite_code, g.archived, g.created_at, g.updated_at");

// An absent text becomes a typed null QVariant, which is bound as SQL NULL; optText() turns it
// back into an absent value on reading.
QVariant nullableText(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}

// Keeps an absent number apart from 0, which is a real minute (midnight): 0 is stored as 0, an
// absent value as NULL.
QVariant nullableInt(const std::optional<int>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}

// Tests for NULL first, because toString() would turn it into an ordinary, present QString.
std::optional<QString> optText(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

// Without the NULL test toInt() would give 0, so a goal without a start minute would seem to start
// at midnight and a user without an offset would seem to be on UTC.
std::optional<int> optInt(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
}

// Stores the weekdays in one text column, in the order given: {1, 3, 5} becomes "1,3,5".
// weekdaysFrom() is the inverse.
QString weekdaysText(const QList<int>& weekdays)
{
    QStringList parts;
    for (int day : weekdays) {
        parts.append(QString::number(day));
    }
    // Never a null text: that would be stored as NULL.
    return weekdays.isEmpty() ? QStringLiteral("") : parts.join(u',');
}

// Skipping empty parts makes "" give an empty list; otherwise the one empty part would be read as
// weekday 0. "1,3,5" gives {1, 3, 5}.
QList<int> weekdaysFrom(const QString& text)
{
    QList<int> out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        out.append(part.toInt());
    }
    return out;
}

// The query must already stand on a row, and its SELECT must begin with kGoalColumns, since the
// indexes 0 to 14 follow that list.
GoalRow goalFrom(const QSqlQuery& q)
{
    GoalRow goal;
    goal.id = q.value(0).toString();
    goal.ownerId = q.value(1).toString();
    goal.title = q.value(2).toString();
    goal.icon = optText(q.value(3));
    goal.colorValue = q.value(4).toLongLong();
    goal.weekly = q.value(5).toBool();
    goal.weekdays = weekdaysFrom(q.value(6).toString());
    goal.startMinute = optInt(q.value(7));
    goal.endMinute = optInt(q.value(8));
    goal.remindMinute = optInt(q.value(9));
    goal.shared = q.value(10).toBool();
    goal.inviteCode = optText(q.value(11));
    goal.archived = q.value(12).toBool();
    goal.createdAt = q.value(13).toLongLong();
    goal.updatedAt = q.value(14).toLongLong();
    return goal;
}

// The enumerator order is the stored format: Member is 0, Left 1 and Removed 2. Reordering the
// enum would change the meaning of existing rows and of the queries that spell out state = 0.
int stateCode(MemberRow::State state)
{
    return static_cast<int>(state);
}

MemberRow memberFrom(const QSqlQuery& q)
{
    MemberRow member;
    member.goalId = q.value(0).toString();
    member.userId = q.value(1).toString();
    member.owner = q.value(2).toBool();
    // Mirrors stateCode() by hand, so a new state has to be added here as well; a code other than
    // 1 or 2 is read as Member.
    const int state = q.value(3).toInt();
    member.state = state == 1   ? MemberRow::State::Left
                   : state == 2 ? MemberRow::State::Removed
                                : MemberRow::State::Member;
    member.joinedAt = q.value(4).toLongLong();
    member.sinceDay = q.value(5).toString();
    return member;
}

// Fills RecordRow by position, so three orders have to agree: kRecordColumns, these indexes and
// the field order of the struct.
RecordRow recordFrom(const QSqlQuery& q)
{
    return RecordRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toLongLong(),
                     q.value(4).toInt(),    optText(q.value(5)),   q.value(6).toBool()};
}

const QString kMemberColumns = QStringLiteral("goal_id, user_id, owner, state, joined_at, since_day");
const QString kRecordColumns = QStringLiteral("goal_id, user_id, day, at, at_offset, note, late");

} // namespace

// IF NOT EXISTS lets this run on each start without touching existing data. It also means that
// editing a CREATE TABLE text here does not alter a table that already exists. The keys carry
// rules the methods rely on: one membership per goal and user, one check-in per goal, user and
// day, one nudge per goal, sender, receiver and day, one reaction per sender on a check-in.
// invite_code is UNIQUE yet may be NULL in many rows, so goals without a code do not collide.
CheckinStore::CheckinStore(ServiceContext& context) : m_context(context)
{
    QSqlQuery query(m_context.database());
    for (const char* sql : {
             "CREATE TABLE IF NOT EXISTS checkin_goals (id TEXT PRIMARY KEY, owner_id TEXT NOT NULL,"
             " title TEXT NOT NULL, icon TEXT, color_value INTEGER NOT NULL, weekly INTEGER NOT NULL,"
             " weekdays TEXT NOT NULL, start_minute INTEGER, end_minute INTEGER, remind_minute INTEGER,"
             " shared INTEGER NOT NULL, invite_code TEXT UNIQUE, archived INTEGER NOT NULL,"
             " created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL)",
             "CREATE TABLE IF NOT EXISTS checkin_members (goal_id TEXT NOT NULL, user_id TEXT NOT NULL,"
             " owner INTEGER NOT NULL, state INTEGER NOT NULL, joined_at INTEGER NOT NULL, since_day TEXT NOT NULL,"
             " PRIMARY KEY (goal_id, user_id))",
             "CREATE INDEX IF NOT EXISTS checkin_members_by_user ON checkin_members (user_id, state)",
             "CREATE TABLE IF NOT EXISTS checkin_records (goal_id TEXT NOT NULL, user_id TEXT NOT NULL,"
             " day TEXT NOT NULL, at INTEGER NOT NULL, at_offset INTEGER NOT NULL, note TEXT,"
             " late INTEGER NOT NULL, PRIMARY KEY (goal_id, user_id, day))",
             "CREATE INDEX IF NOT EXISTS checkin_records_by_user ON checkin_records (user_id, day)",
             "CREATE TABLE IF NOT EXISTS checkin_nudges (id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " goal_id TEXT NOT NULL, from_user TEXT NOT NULL, to_user TEXT NOT NULL, day TEXT NOT NULL,"
             " created_at INTEGER NOT NULL, seen INTEGER NOT NULL DEFAULT 0,"
             " UNIQUE (goal_id, from_user, to_user, day))",
             "CREATE INDEX IF NOT EXISTS checkin_nudges_pending ON checkin_nudges (to_user, seen)",
             "CREATE TABLE IF NOT EXISTS checkin_reactions (goal_id TEXT NOT NULL, from_user TEXT NOT NULL,"
             " to_user TEXT NOT NULL, day TEXT NOT NULL, emoji TEXT NOT NULL, created_at INTEGER NOT NULL,"
             " PRIMARY KEY (goal_id, to_user, day, from_user))",
             "CREATE TABLE IF NOT EXISTS checkin_user_settings (user_id TEXT PRIMARY KEY,"
             " day_start INTEGER NOT NULL DEFAULT 0, tz_offset INTEGER)",
         }) {
        query.exec(QString::fromLatin1(sql));
    }
}

// Values are bound in list order, the first to the first question mark, so the list must match the
// statement's placeholders. The returned query stands before its first row. When the statement
// fails, next() gives false, and the readers then return an empty result just as if no row had
// matched; a caller that needs the difference passes `ok`.
QSqlQuery CheckinStore::run(const QString& sql, const QVariantList& values, bool* ok)
{
    QSqlQuery query(m_context.database());
    // Rows are walked once with next(), so Qt need not cache them; stepping backwards in a result
    // from here does not work.
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    const bool done = query.exec();
    if (ok) {
        *ok = done;
    }
    return query;
}

// True means that the statement ran, not that it hit a row: an UPDATE or DELETE whose WHERE
// matches nothing also returns true.
bool CheckinStore::exec(const QString& sql, const QVariantList& values)
{
    bool ok = false;
    run(sql, values, &ok);
    return ok;
}

std::optional<GoalRow> CheckinStore::goal(const QString& goalId)
{
    QSqlQuery q = run(QStringLiteral("SELECT ") + kGoalColumns + QStringLiteral(" FROM checkin_goals g WHERE g.id = ?"),
                      {goalId});
    return q.next() ? std::optional<GoalRow>(goalFrom(q)) : std::nullopt;
}

// Looks at the code alone, so an archived or unshared goal that still holds it is found too; the
// caller has to check those flags.
std::optional<GoalRow> CheckinStore::goalByInviteCode(const QString& code)
{
    QSqlQuery q =
        run(QStringLiteral("SELECT ") + kGoalColumns + QStringLiteral(" FROM checkin_goals g WHERE g.invite_code = ?"),
            {code});
    return q.next() ? std::optional<GoalRow>(goalFrom(q)) : std::nullopt;
}

// The join goes through the membership row, not owner_id, so owned and joined goals come out
// alike. Goals the user left or was removed from have another state and drop out; the id settles
// equal join times.
QList<GoalRow> CheckinStore::goalsOf(const QString& userId, bool archived)
{
    QSqlQuery q = run(QStringLiteral("SELECT ") + kGoalColumns +
                          QStringLiteral(" FROM checkin_goals g JOIN checkin_members m ON m.goal_id = g.id"
                                         " WHERE m.user_id = ? AND m.state = 0 AND g.archived = ?"
                                         " ORDER BY m.joined_at, g.id"),
                      {userId, archived ? 1 : 0});
    QList<GoalRow> out;
    while (q.next()) {
        out.append(goalFrom(q));
    }
    return out;
}

// Filters on neither state nor archived, so goals that were left or archived are included. The
// membership key allows one row per goal and user, so no goal comes twice and the hash loses
// nothing.
QHash<QString, GoalRow> CheckinStore::goalsEverOf(const QString& userId)
{
    QSqlQuery q = run(QStringLiteral("SELECT ") + kGoalColumns +
                          QStringLiteral(" FROM checkin_goals g JOIN checkin_members m ON m.goal_id = g.id"
                                         " WHERE m.user_id = ?"),
                      {userId});
    QHash<QString, GoalRow> out;
    while (q.next()) {
        GoalRow goal = goalFrom(q);
        out.insert(goal.id, std::move(goal));
    }
    return out;
}

// Returns the row in whatever state it is, so a result alone does not prove current membership:
// callers must look at `state`.
std::optional<MemberRow> CheckinStore::membership(const QString& goalId, const QString& userId)
{
    QSqlQuery q = run(QStringLiteral("SELECT ") + kMemberColumns +
                          QStringLiteral(" FROM checkin_members WHERE goal_id = ? AND user_id = ?"),
                      {goalId, userId});
    return q.next() ? std::optional<MemberRow>(memberFrom(q)) : std::nullopt;
}

QList<MemberRow> CheckinStore::members(const QString& goalId)
{
    // owner is stored as 1 or 0, so the descending order puts the owner on top; the user id
    // settles equal join times.
    QSqlQuery q = run(QStringLiteral("SELECT ") + kMemberColumns +
                          QStringLiteral(" FROM checkin_members WHERE goal_id = ? AND state = 0"
                                         " ORDER BY owner DESC, joined_at, user_id"),
                      {goalId});
    QList<MemberRow> out;
    while (q.next()) {
        out.append(memberFrom(q));
    }
    return out;
}

std::optional<RecordRow> CheckinStore::record(const QString& goalId, const QString& userId, const QString& day)
{
    QSqlQuery q = run(QStringLiteral("SELECT ") + kRecordColumns +
                          QStringLiteral(" FROM checkin_records WHERE goal_id = ? AND user_id = ? AND day = ?"),
                      {goalId, userId, day});
    return q.next() ? std::optional<RecordRow>(recordFrom(q)) : std::nullopt;
}

// Covers the records of former members too, as the query does not look at checkin_members;
// CheckinViews::membersOf() picks out those of the current ones.
QList<RecordRow> CheckinStore::recordsOfGoal(const QString& goalId)
{
    QSqlQuery q = run(QStringLiteral("SELECT ") + kRecordColumns +
                          QStringLiteral(" FROM checkin_records WHERE goal_id = ? ORDER BY day"),
                      {goalId});
    QList<RecordRow> out;
    while (q.next()) {
        out.append(recordFrom(q));
    }
    return out;
}

QList<RecordRow> CheckinStore::recordsOfUser(const QString& userId)
{
    // The day order matters to callers: CheckinViews::stats() takes the first record of a goal as
    // its earliest. Records of goals since left or archived are included.
    QSqlQuery q = run(QStringLiteral("SELECT ") + kRecordColumns +
                          QStringLiteral(" FROM checkin_records WHERE user_id = ? ORDER BY day, at"),
                      {userId});
    QList<RecordRow> out;
    while (q.next()) {
        out.append(recordFrom(q));
    }
    return out;
}

// Oldest first. The table key allows one row per sender here, so counting rows counts people.
QList<ReactionRow> CheckinStore::reactionsOn(const QString& goalId, const QString& toUserId, const QString& day)
{
    QSqlQuery q = run(QStringLiteral("SELECT from_user, to_user, day, emoji FROM checkin_reactions"
                                     " WHERE goal_id = ? AND to_user = ? AND day = ? ORDER BY created_at, from_user"),
                      {goalId, toUserId, day});
    QList<ReactionRow> out;
    while (q.next()) {
        out.append(
            ReactionRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    }
    return out;
}

// Writes the goal and its owner's membership together, because goalsOf() finds goals through
// memberships and a goal without one would show up in nobody's list.
bool CheckinStore::createGoal(const GoalRow& goal, const MemberRow& owner)
{
    WriteTransaction transaction(m_context.database());
    if (!transaction.isActive()) {
        return false;
    }
    const bool inserted =
        exec(QStringLiteral("INSERT INTO checkin_goals (id, owner_id, title, icon, color_value, weekly, weekdays,"
                            " start_minute, end_minute, remind_minute, shared, invite_code, archived, created_at,"
                            " updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {goal.id, goal.ownerId, goal.title, nullableText(goal.icon), goal.colorValue, goal.weekly ? 1 : 0,
              weekdaysText(goal.weekdays), nullableInt(goal.startMinute), nullableInt(goal.endMinute),
              nullableInt(goal.remindMinute), goal.shared ? 1 : 0, nullableText(goal.inviteCode), goal.archived ? 1 : 0,
              goal.createdAt, goal.updatedAt});
    // The chain stops at the first failure, so commit() is reached only when both rows were
    // written. An invite code already held by another goal makes the first insert fail through the
    // UNIQUE column.
    return inserted && saveMembership(owner) && transaction.commit();
}

// Overwrites the editable fields with what `goal` holds, so pass a row that was read first and
// then changed. The owner, the creation time and the archived flag are not written; the flag has
// its own setArchived().
bool CheckinStore::updateGoal(const GoalRow& goal)
{
    return exec(QStringLiteral("UPDATE checkin_goals SET title = ?, icon = ?, color_value = ?, weekly = ?,"
                               " weekdays = ?, start_minute = ?, end_minute = ?, remind_minute = ?, shared = ?,"
                               " invite_code = ?, updated_at = ? WHERE id = ?"),
                {goal.title, nullableText(goal.icon), goal.colorValue, goal.weekly ? 1 : 0, weekdaysText(goal.weekdays),
                 nullableInt(goal.startMinute), nullableInt(goal.endMinute), nullableInt(goal.remindMinute),
                 goal.shared ? 1 : 0, nullableText(goal.inviteCode), goal.updatedAt, goal.id});
}

bool CheckinStore::setArchived(const QString& goalId, bool archived, qint64 now)
{
    return exec(QStringLiteral("UPDATE checkin_goals SET archived = ?, updated_at = ? WHERE id = ?"),
                {archived ? 1 : 0, now, goalId});
}

// Serves joining, leaving and rejoining: an existing row for the goal and user is overwritten in
// all four other columns. To keep the day of the first join, the caller has to pass the old
// since_day along, as nothing here preserves it.
bool CheckinStore::saveMembership(const MemberRow& member)
{
    return exec(QStringLiteral("INSERT INTO checkin_members (goal_id, user_id, owner, state, joined_at, since_day)"
                               " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (goal_id, user_id) DO UPDATE SET"
                               " owner = excluded.owner, state = excluded.state, joined_at = excluded.joined_at,"
                               " since_day = excluded.since_day"),
                {member.goalId, member.userId, member.owner ? 1 : 0, stateCode(member.state), member.joinedAt,
                 member.sinceDay});
}

// Both changes belong together: with the state alone changed, the code the removed user knows
// would still lead to the goal. The membership row and the user's check-ins stay.
bool CheckinStore::removeMember(const QString& goalId, const QString& userId, const QString& newCode, qint64 now)
{
    WriteTransaction transaction(m_context.database());
    return transaction.isActive() &&
           exec(QStringLiteral("UPDATE checkin_members SET state = ? WHERE goal_id = ? AND user_id = ?"),
                {stateCode(MemberRow::State::Removed), goalId, userId}) &&
           exec(QStringLiteral("UPDATE checkin_goals SET invite_code = ?, updated_at = ? WHERE id = ?"),
                {newCode, now, goalId}) &&
           transaction.commit();
}

// Has no conflict clause on purpose of the key: a second check-in for the same goal, user and day
// violates it and gives false, leaving the first untouched.
bool CheckinStore::addRecord(const RecordRow& record)
{
    return exec(QStringLiteral("INSERT INTO checkin_records (goal_id, user_id, day, at, at_offset, note, late)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {record.goalId, record.userId, record.day, record.at, record.atOffset, nullableText(record.note),
                 record.late ? 1 : 0});
}

// An absent note is written as NULL and so clears the old one; the time and the late flag stay as
// they were.
bool CheckinStore::setNote(const QString& goalId, const QString& userId, const QString& day,
                           const std::optional<QString>& note)
{
    return exec(QStringLiteral("UPDATE checkin_records SET note = ? WHERE goal_id = ? AND user_id = ? AND day = ?"),
                {nullableText(note), goalId, userId, day});
}

// Reactions are tied to goal, receiver and day rather than to a record id. Left behind, they would
// reappear under a new check-in made for the same day.
bool CheckinStore::removeRecord(const QString& goalId, const QString& userId, const QString& day)
{
    WriteTransaction transaction(m_context.database());
    return transaction.isActive() &&
           exec(QStringLiteral("DELETE FROM checkin_records WHERE goal_id = ? AND user_id = ? AND day = ?"),
                {goalId, userId, day}) &&
           exec(QStringLiteral("DELETE FROM checkin_reactions WHERE goal_id = ? AND to_user = ? AND day = ?"),
                {goalId, userId, day}) &&
           transaction.commit();
}

CheckinStore::NudgeResult CheckinStore::addNudge(const QString& goalId, const QString& from, const QString& to,
                                                 const QString& day, qint64 now)
{
    bool ok = false;
    // DO NOTHING turns a repeated nudge into a successful statement that changes no row. That
    // separates the outcomes: an error is Failed, one affected row is Added, and zero rows is
    // AlreadyToday. `seen` is left to its default of 0, which makes the nudge pending.
    QSqlQuery q = run(QStringLiteral("INSERT INTO checkin_nudges (goal_id, from_user, to_user, day, created_at)"
                                     " VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"),
                      {goalId, from, to, day, now}, &ok);
    if (!ok) {
        return NudgeResult::Failed;
    }
    return q.numRowsAffected() == 1 ? NudgeResult::Added : NudgeResult::AlreadyToday;
}

// A nudge is held back while its goal is archived or its receiver is not a member. Its seen flag
// stays 0 meanwhile, so it turns up again if the goal is reactivated or the user rejoins. Ids grow
// with each insert, so the oldest comes first.
QList<NudgeRow> CheckinStore::pendingNudges(const QString& userId)
{
    QSqlQuery q = run(QStringLiteral("SELECT n.id, n.goal_id, n.from_user, n.to_user, n.created_at"
                                     " FROM checkin_nudges n JOIN checkin_goals g ON g.id = n.goal_id"
                                     " JOIN checkin_members m ON m.goal_id = n.goal_id AND m.user_id = n.to_user"
                                     " WHERE n.to_user = ? AND n.seen = 0 AND m.state = 0 AND g.archived = 0"
                                     " ORDER BY n.id"),
                      {userId});
    QList<NudgeRow> out;
    while (q.next()) {
        out.append(NudgeRow{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toLongLong()});
    }
    return out;
}

bool CheckinStore::markNudgesSeen(const QString& userId, const QList<qint64>& ids)
{
    WriteTransaction transaction(m_context.database());
    if (!transaction.isActive()) {
        return false;
    }
    for (qint64 id : ids) {
        // The to_user condition confines the change to the user's own nudges: a foreign or unknown
        // id matches no row and is passed over without failing the batch. A statement that fails
        // ends the method before commit(). An empty list just commits and succeeds.
        if (!exec(QStringLiteral("UPDATE checkin_nudges SET seen = 1 WHERE id = ? AND to_user = ?"), {id, userId})) {
            return false;
        }
    }
    return transaction.commit();
}

// A second reaction by the same sender replaces the first. Its created_at is renewed as well, so
// in reactionsOn() it moves behind the reactions made in between.
bool CheckinStore::setReaction(const QString& goalId, const ReactionRow& reaction, qint64 now)
{
    return exec(QStringLiteral("INSERT INTO checkin_reactions (goal_id, from_user, to_user, day, emoji, created_at)"
                               " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (goal_id, to_user, day, from_user)"
                               " DO UPDATE SET emoji = excluded.emoji, created_at = excluded.created_at"),
                {goalId, reaction.fromUserId, reaction.toUserId, reaction.day, reaction.emoji, now});
}

CheckinStore::UserSettings CheckinStore::settings(const QString& userId)
{
    QSqlQuery q =
        run(QStringLiteral("SELECT day_start, tz_offset FROM checkin_user_settings WHERE user_id = ?"), {userId});
    // A user without a row gets the struct's defaults: day start 0 and no offset. A row written by
    // setOffset() alone reads the same way for the day start, through the column's default of 0.
    if (!q.next()) {
        return {};
    }
    return UserSettings{q.value(0).toInt(), optInt(q.value(1))};
}

// The conflict branch names day_start alone, so an offset reported earlier survives; in a new row
// the offset stays NULL.
bool CheckinStore::setDayStart(const QString& userId, int minute)
{
    return exec(QStringLiteral("INSERT INTO checkin_user_settings (user_id, day_start) VALUES (?, ?)"
                               " ON CONFLICT (user_id) DO UPDATE SET day_start = excluded.day_start"),
                {userId, minute});
}

// The counterpart of setDayStart(): it replaces the offset and leaves a chosen day start as it is.
bool CheckinStore::setOffset(const QString& userId, int offsetMinutes)
{
    return exec(QStringLiteral("INSERT INTO checkin_user_settings (user_id, tz_offset) VALUES (?, ?)"
                               " ON CONFLICT (user_id) DO UPDATE SET tz_offset = excluded.tz_offset"),
                {userId, offsetMinutes});
}

// Draws codes until one is found that no goal holds, archived goals included. The code is not
// reserved: it counts as taken only once a goal is saved with it, and the UNIQUE column decides if
// two goals are saved with the same one.
QString CheckinStore::newInviteCode()
{
    for (;;) {
        const QString code = ServiceInviteCodes::random();
        if (!goalByInviteCode(code)) {
            return code;
        }
    }
}

} // namespace checkin_service
