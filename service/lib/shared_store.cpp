/*
 * Stores shared task lists, their members and their tasks in SQLite, and numbers changes so that
 * readers can fetch only what is new. A list carries a counter, seq, which bump raises inside the
 * caller's write transaction; the changed task row is stamped with the new value, and each member
 * row remembers in seen_seq how far that member has read. Constructing the store creates its
 * tables and loads the last member position, which createList and addMember share. The users table
 * is only read here, so it has to exist before membership or account queries can succeed.
 */
#include "shared_store.h"

#include "http/write_transaction.h"
#include "invite_codes.h"
#include "service_context.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

// An absent value becomes a null QVariant that still carries its type, so it binds as SQL NULL and
// takes up its placeholder.
QVariant nullable(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}

QVariant nullable(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<qint64>());
}

// Keeps SQL NULL apart from empty text: NULL gives nullopt, while a stored empty string comes back
// as an empty QString.
std::optional<QString> optText(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

// One statement with its values bound in order; false when it failed.
bool run(QSqlQuery& query, const QString& sql, const QVariantList& values = {})
{
    query.prepare(sql);
    // Binding is positional, so the order of values must match the order of the question marks in
    // sql.
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

// The order here is a contract: taskFromQuery reads these 13 columns by index 0 to 12, and
// insertTask binds 13 values in the same order. Adding or moving a column means changing all three
// together.
const QString kTaskColumns = QStringLiteral("id, list_id, title, note, due_day, author_id, assignee_id, done_at,"
                                            " done_by, version, seq, deleted, created_at");

// The query must already stand on a row and must have selected exactly kTaskColumns.
SharedTaskRow taskFromQuery(const QSqlQuery& q)
{
    SharedTaskRow t;
    t.id = q.value(0).toString();
    t.listId = q.value(1).toString();
    t.title = q.value(2).toString();
    t.note = optText(q.value(3));
    t.dueDay = optText(q.value(4));
    t.authorId = optText(q.value(5));
    t.assigneeId = optText(q.value(6));
    // A null done_at means the task is open, so doneAtMicros is left unset instead of turning into
    // 0.
    if (!q.value(7).isNull())
        t.doneAtMicros = q.value(7).toLongLong();
    t.doneBy = optText(q.value(8));
    t.version = q.value(9).toLongLong();
    t.seq = q.value(10).toLongLong();
    t.deleted = q.value(11).toBool();
    t.createdAtMicros = q.value(12).toLongLong();
    return t;
}

} // namespace

// IF NOT EXISTS makes this harmless on a database that already has the tables, but it also means
// that editing a column here does not alter an existing table.
SharedStore::SharedStore(ServiceContext& context) : m_context(context)
{
    QSqlQuery query(m_context.database());
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS shared_lists ("
                              " id TEXT PRIMARY KEY, title TEXT NOT NULL, owner_id TEXT NOT NULL,"
                              " invite_code TEXT NOT NULL UNIQUE, seq INTEGER NOT NULL, created_at INTEGER NOT NULL)"));
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS shared_members ("
                              " list_id TEXT NOT NULL, user_id TEXT NOT NULL, position INTEGER NOT NULL,"
                              " seen_seq INTEGER NOT NULL, PRIMARY KEY (list_id, user_id))"));
    // The primary key starts with list_id, so looking up the lists of one user needs an index of
    // its own.
    query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS shared_members_by_user ON shared_members (user_id)"));
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS shared_tasks ("
                              " id TEXT PRIMARY KEY, list_id TEXT NOT NULL, title TEXT NOT NULL, note TEXT,"
                              " due_day TEXT, author_id TEXT, assignee_id TEXT, done_at INTEGER, done_by TEXT,"
                              " version INTEGER NOT NULL, seq INTEGER NOT NULL, deleted INTEGER NOT NULL,"
                              " created_at INTEGER NOT NULL)"));
    // Matches the incremental read in tasks, which filters by list_id and a seq range and sorts by
    // seq.
    query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS shared_tasks_by_list_seq ON shared_tasks (list_id, seq)"));
    // Positions come from one counter across all lists, so they order both the members of a list
    // and the lists of a user by time of joining. On an empty table MAX gives NULL, which reads as
    // 0, and the first member gets position 1.
    if (query.exec(QStringLiteral("SELECT MAX(position) FROM shared_members")) && query.next())
        m_lastPosition = query.value(0).toLongLong();
}

// Makes members whose account is gone leave their lists. If nobody in a list has an account any
// more, the first leave disbands it and the calls for its other members find no list and return
// false, which is ignored here.
void SharedStore::settleDepartedAccounts()
{
    QSqlQuery query(m_context.database());
    // The pairs are collected before any leave call, because leave deletes from the table this
    // query is reading.
    QList<std::pair<QString, QString>> departed;
    if (query.exec(QStringLiteral("SELECT list_id, user_id FROM shared_members m"
                                  " WHERE NOT EXISTS (SELECT 1 FROM users u WHERE u.id = m.user_id)"))) {
        while (query.next())
            departed.append({query.value(0).toString(), query.value(1).toString()});
    }
    for (const auto& [listId, userId] : departed)
        leave(listId, userId);
}

std::optional<SharedListRow> SharedStore::list(const QString& listId)
{
    QSqlQuery q(m_context.database());
    if (!run(q, QStringLiteral("SELECT id, title, owner_id, invite_code, seq FROM shared_lists WHERE id = ?"),
             {listId}) ||
        !q.next())
        return std::nullopt;
    return SharedListRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toLongLong()};
}

// SQLite compares this column case-sensitively, so the code must arrive in the same case as it was
// stored.
std::optional<SharedListRow> SharedStore::listByCode(const QString& code)
{
    QSqlQuery q(m_context.database());
    if (!run(q, QStringLiteral("SELECT id FROM shared_lists WHERE invite_code = ?"), {code}) || !q.next())
        return std::nullopt;
    return list(q.value(0).toString());
}

QStringList SharedStore::listIdsOf(const QString& userId)
{
    QStringList ids;
    QSqlQuery q(m_context.database());
    if (run(q, QStringLiteral("SELECT list_id FROM shared_members WHERE user_id = ? ORDER BY position"), {userId})) {
        while (q.next())
            ids.append(q.value(0).toString());
    }
    return ids;
}

QList<SharedMemberRow> SharedStore::members(const QString& listId)
{
    QList<SharedMemberRow> out;
    QSqlQuery q(m_context.database());
    if (run(q, QStringLiteral("SELECT user_id, seen_seq FROM shared_members WHERE list_id = ? ORDER BY position"),
            {listId})) {
        while (q.next())
            out.append(SharedMemberRow{q.value(0).toString(), q.value(1).toLongLong()});
    }
    return out;
}

std::optional<SharedMemberRow> SharedStore::member(const QString& listId, const QString& userId)
{
    QSqlQuery q(m_context.database());
    if (!run(q, QStringLiteral("SELECT user_id, seen_seq FROM shared_members WHERE list_id = ? AND user_id = ?"),
             {listId, userId}) ||
        !q.next())
        return std::nullopt;
    return SharedMemberRow{q.value(0).toString(), q.value(1).toLongLong()};
}

bool SharedStore::userExists(const QString& userId)
{
    QSqlQuery q(m_context.database());
    return run(q, QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {userId}) && q.next();
}

// Gives nullopt when the user is unknown; a user row whose name is NULL gives an empty string
// instead.
std::optional<QString> SharedStore::displayName(const QString& userId)
{
    QSqlQuery q(m_context.database());
    if (!run(q, QStringLiteral("SELECT display_name FROM users WHERE id = ?"), {userId}) || !q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// Counts tasks that are neither deleted nor done, for one assignee or, without one, for the whole
// list including unassigned tasks. A failed query counts as 0.
int SharedStore::openCount(const QString& listId, const std::optional<QString>& assignee)
{
    QSqlQuery q(m_context.database());
    const bool ok = assignee ? run(q,
                                   QStringLiteral("SELECT COUNT(*) FROM shared_tasks WHERE list_id = ? AND deleted = 0"
                                                  " AND done_at IS NULL AND assignee_id = ?"),
                                   {listId, *assignee})
                             : run(q,
                                   QStringLiteral("SELECT COUNT(*) FROM shared_tasks WHERE list_id = ? AND deleted = 0"
                                                  " AND done_at IS NULL"),
                                   {listId});
    return ok && q.next() ? q.value(0).toInt() : 0;
}

// Draws codes until one is not in use by a list. The UNIQUE constraint on invite_code still has
// the last word when the code is written.
QString SharedStore::newInviteCode()
{
    for (;;) {
        const QString code = ServiceInviteCodes::random();
        if (!listByCode(code))
            return code;
    }
}

// Raises the list's seq by one and returns the new value, or nullopt if the list is missing or a
// statement fails. It opens no transaction itself: callers hold one, so that the counter and the
// change it stands for are committed together.
std::optional<qint64> SharedStore::bump(const QString& listId, const QString& byUserId)
{
    QSqlQuery q(m_context.database());
    const auto before = list(listId);
    if (!before || !run(q, QStringLiteral("UPDATE shared_lists SET seq = seq + 1 WHERE id = ?"), {listId}))
        return std::nullopt;
    const qint64 seq = before->seq + 1;
    // Someone who was up to date should not see their own change as unread, but someone who was
    // behind must stay behind. With seq going from 7 to 8, an acting member at 7 moves to 8, while
    // one at 5 stays at 5 and still has 6 and 7 to read. An empty byUserId moves nobody.
    if (!byUserId.isEmpty() &&
        !run(q,
             QStringLiteral("UPDATE shared_members SET seen_seq = ? WHERE list_id = ? AND user_id = ? AND seen_seq >= ?"),
             {seq, listId, byUserId, before->seq}))
        return std::nullopt;
    return seq;
}

std::optional<SharedListRow> SharedStore::createList(const QString& ownerId, const QString& title)
{
    WriteTransaction tx(m_context.database());
    QSqlQuery q(m_context.database());
    // A new list starts at seq 1 and its owner is stored with seen_seq 1, so the owner begins with
    // nothing unread.
    const SharedListRow row{QUuid::createUuid().toString(QUuid::WithoutBraces), title, ownerId, newInviteCode(), 1};
    if (!tx.isActive() ||
        !run(q,
             QStringLiteral("INSERT INTO shared_lists (id, title, owner_id, invite_code, seq, created_at)"
                            " VALUES (?, ?, ?, ?, ?, ?)"),
             {row.id, row.title, row.ownerId, row.inviteCode, row.seq, m_context.nowMicros()}) ||
        !run(q,
             QStringLiteral("INSERT INTO shared_members (list_id, user_id, position, seen_seq) VALUES (?, ?, ?, ?)"),
             {row.id, ownerId, m_lastPosition + 1, row.seq}) ||
        !tx.commit())
        return std::nullopt;
    // Advanced only after the commit, so a failed creation uses up no position.
    ++m_lastPosition;
    return row;
}

// Joining counts as a change by nobody in particular: if seq goes from 4 to 5, the newcomer starts
// at 5 and existing members at 4 are now behind. Adding someone who is already a member breaks the
// primary key and returns false before the commit.
bool SharedStore::addMember(const QString& listId, const QString& userId)
{
    WriteTransaction tx(m_context.database());
    QSqlQuery q(m_context.database());
    const auto seq = bump(listId);
    if (!tx.isActive() || !seq ||
        !run(q,
             QStringLiteral("INSERT INTO shared_members (list_id, user_id, position, seen_seq) VALUES (?, ?, ?, ?)"),
             {listId, userId, m_lastPosition + 1, *seq}) ||
        !tx.commit())
        return false;
    ++m_lastPosition;
    return true;
}

// The title lives in the list row, so a rename touches no task's seq; readers can notice it only
// through the list's own seq.
bool SharedStore::renameList(const QString& listId, const QString& title, const QString& byUserId)
{
    WriteTransaction tx(m_context.database());
    QSqlQuery q(m_context.database());
    return tx.isActive() && bump(listId, byUserId) &&
           run(q, QStringLiteral("UPDATE shared_lists SET title = ? WHERE id = ?"), {title, listId}) && tx.commit();
}

// Succeeds even when no such row exists, since a DELETE that matches nothing is not an error. It
// neither raises seq nor opens a transaction, which is left to kick and leave.
bool SharedStore::removeMemberRow(const QString& listId, const QString& userId)
{
    QSqlQuery q(m_context.database());
    return run(q, QStringLiteral("DELETE FROM shared_members WHERE list_id = ? AND user_id = ?"), {listId, userId});
}

bool SharedStore::kick(const QString& listId, const QString& userId, const QString& byUserId)
{
    WriteTransaction tx(m_context.database());
    QSqlQuery q(m_context.database());
    // The invite code is replaced in the same transaction as the removal, so the removed member
    // cannot find the list again through the old one.
    return tx.isActive() && bump(listId, byUserId) && removeMemberRow(listId, userId) &&
           run(q, QStringLiteral("UPDATE shared_lists SET invite_code = ? WHERE id = ?"), {newInviteCode(), listId}) &&
           tx.commit();
}

bool SharedStore::transferOwner(const QString& listId, const QString& newOwnerId, const QString& byUserId)
{
    WriteTransaction tx(m_context.database());
    QSqlQuery q(m_context.database());
    return tx.isActive() && bump(listId, byUserId) &&
           run(q, QStringLiteral("UPDATE shared_lists SET owner_id = ? WHERE id = ?"), {newOwnerId, listId}) &&
           tx.commit();
}

// Removes a member and keeps the list going only if someone else with an existing account remains;
// otherwise the whole list is deleted.
bool SharedStore::leave(const QString& listId, const QString& userId)
{
    const auto row = list(listId);
    if (!row)
        return false;
    QString heir;
    // Members come in order of position, so the heir is the longest-standing other member, and
    // those without an account are skipped. The heir is looked up even when the leaver is not the
    // owner, because it also decides whether the list survives.
    for (const SharedMemberRow& m : members(listId)) {
        if (m.userId != userId && userExists(m.userId)) {
            heir = m.userId;
            break;
        }
    }
    // disband opens its own transaction, so this branch has to be taken before the one below
    // starts.
    if (heir.isEmpty())
        return disband(listId);
    WriteTransaction tx(m_context.database());
    QSqlQuery q(m_context.database());
    if (!tx.isActive() || !bump(listId) || !removeMemberRow(listId, userId))
        return false;
    if (row->ownerId == userId &&
        !run(q, QStringLiteral("UPDATE shared_lists SET owner_id = ? WHERE id = ?"), {heir, listId}))
        return false;
    return tx.commit();
}

// Deletes the rows outright, unlike deleteTask, which leaves a marked row behind. Afterwards list
// returns nullopt for this id, and no seq is left to tell members about the change.
bool SharedStore::disband(const QString& listId)
{
    WriteTransaction tx(m_context.database());
    QSqlQuery q(m_context.database());
    return tx.isActive() && run(q, QStringLiteral("DELETE FROM shared_tasks WHERE list_id = ?"), {listId}) &&
           run(q, QStringLiteral("DELETE FROM shared_members WHERE list_id = ?"), {listId}) &&
           run(q, QStringLiteral("DELETE FROM shared_lists WHERE id = ?"), {listId}) && tx.commit();
}

// The mark only moves forward: with seen_seq at 9, a late report of 6 leaves it at 9. True means
// the statement ran, not that such a member exists.
bool SharedStore::markSeen(const QString& listId, const QString& userId, qint64 seq)
{
    QSqlQuery q(m_context.database());
    return run(q,
               QStringLiteral("UPDATE shared_members SET seen_seq = MAX(seen_seq, ?) WHERE list_id = ? AND user_id = ?"),
               {seq, listId, userId});
}

// Does not filter on deleted, so a deleted task is still found and callers must look at the flag
// themselves.
std::optional<SharedTaskRow> SharedStore::task(const QString& taskId)
{
    QSqlQuery q(m_context.database());
    if (!run(q, QStringLiteral("SELECT ") + kTaskColumns + QStringLiteral(" FROM shared_tasks WHERE id = ?"),
             {taskId}) ||
        !q.next())
        return std::nullopt;
    return taskFromQuery(q);
}

// Works in two modes. With since, it returns tasks changed after that seq, deleted ones included
// so that a reader learns to drop them. Without since, it returns the current tasks and leaves
// deleted ones out.
QList<SharedTaskRow> SharedStore::tasks(const QString& listId, std::optional<qint64> since, std::optional<qint64> limit)
{
    QList<SharedTaskRow> out;
    QSqlQuery q(m_context.database());
    // Rows are read once from front to back, so Qt need not cache them; this has to be set before
    // the query runs.
    q.setForwardOnly(true);
    // SQLite takes a negative limit for none.
    const qint64 most = limit.value_or(-1);
    const bool ok =
        since ? run(q,
                    QStringLiteral("SELECT ") + kTaskColumns +
                        QStringLiteral(" FROM shared_tasks WHERE list_id = ? AND seq > ? ORDER BY seq LIMIT ?"),
                    {listId, *since, most})
              : run(q,
                    QStringLiteral("SELECT ") + kTaskColumns +
                        (limit ? QStringLiteral(" FROM shared_tasks WHERE list_id = ? AND deleted = 0"
                                                " ORDER BY done_at IS NOT NULL, seq DESC LIMIT ?")
                               : QStringLiteral(" FROM shared_tasks WHERE list_id = ? AND deleted = 0"
                                                " ORDER BY seq LIMIT ?")),
                    {listId, most});
    if (ok) {
        while (q.next())
            out.append(taskFromQuery(q));
    }
    return out;
}

// The caller supplies the id, list and contents; seq, version, deleted and creation time are
// overwritten here, and the returned copy holds the values that were stored.
std::optional<SharedTaskRow> SharedStore::insertTask(SharedTaskRow task, const QString& byUserId)
{
    WriteTransaction tx(m_context.database());
    QSqlQuery q(m_context.database());
    const auto seq = bump(task.listId, byUserId);
    if (!tx.isActive() || !seq)
        return std::nullopt;
    task.seq = *seq;
    task.version = 1;
    task.deleted = false;
    task.createdAtMicros = m_context.nowMicros();
    if (!run(q,
             QStringLiteral("INSERT INTO shared_tasks (") + kTaskColumns +
                 QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {task.id, task.listId, task.title, nullable(task.note), nullable(task.dueDay), nullable(task.authorId),
              nullable(task.assigneeId), nullable(task.doneAtMicros), nullable(task.doneBy), task.version, task.seq, 0,
              task.createdAtMicros}) ||
        !tx.commit())
        return std::nullopt;
    return task;
}

// Writes title, note, due day and assignee only; other fields of changed, such as its version or
// done state, are ignored.
std::optional<SharedTaskRow> SharedStore::updateTask(const SharedTaskRow& changed, const QString& byUserId)
{
    WriteTransaction tx(m_context.database());
    QSqlQuery q(m_context.database());
    const auto seq = bump(changed.listId, byUserId);
    if (!tx.isActive() || !seq ||
        !run(q,
             QStringLiteral("UPDATE shared_tasks SET title = ?, note = ?, due_day = ?, assignee_id = ?,"
                            " version = version + 1, seq = ? WHERE id = ?"),
             {changed.title, nullable(changed.note), nullable(changed.dueDay), nullable(changed.assigneeId), *seq,
              changed.id}) ||
        !tx.commit())
        return std::nullopt;
    // Read back from the table because version is raised inside the SQL and the caller's copy may
    // hold an older number.
    return task(changed.id);
}

// Raises seq but not version, so version counts content edits while seq also covers ticking and
// unticking. Marking a done task as done again replaces both the time and the person.
std::optional<SharedTaskRow> SharedStore::setDone(const QString& taskId, bool done, const QString& byUserId)
{
    const auto current = task(taskId);
    if (!current)
        return std::nullopt;
    WriteTransaction tx(m_context.database());
    QSqlQuery q(m_context.database());
    const auto seq = bump(current->listId, byUserId);
    // Reopening clears time and person together, so done_by never outlives done_at.
    const QVariant doneAt = done ? QVariant(m_context.nowMicros()) : QVariant(QMetaType::fromType<qint64>());
    const QVariant doneBy = done ? QVariant(byUserId) : QVariant(QMetaType::fromType<QString>());
    if (!tx.isActive() || !seq ||
        !run(q, QStringLiteral("UPDATE shared_tasks SET done_at = ?, done_by = ?, seq = ? WHERE id = ?"),
             {doneAt, doneBy, *seq, taskId}) ||
        !tx.commit())
        return std::nullopt;
    return task(taskId);
}

// Keeps the row and only flags it, with a fresh seq. A reader who stands at 12 when the deletion
// gets 13 receives the flagged row from tasks with since 12; a removed row would simply go
// unnoticed.
bool SharedStore::deleteTask(const QString& taskId, const QString& byUserId)
{
    const auto current = task(taskId);
    if (!current)
        return false;
    WriteTransaction tx(m_context.database());
    QSqlQuery q(m_context.database());
    const auto seq = bump(current->listId, byUserId);
    return tx.isActive() && seq &&
           run(q, QStringLiteral("UPDATE shared_tasks SET deleted = 1, seq = ? WHERE id = ?"), {*seq, taskId}) &&
           tx.commit();
}
