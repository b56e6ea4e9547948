#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ServiceContext;

// Service-side rows of shared lists (named apart from the client's records: both may share one program).
struct SharedListRow {
    QString id;
    QString title;
    QString ownerId;
    QString inviteCode;
    qint64 seq = 0;
};

struct SharedMemberRow {
    QString userId;
    qint64 seenSeq = 0;
};

struct SharedTaskRow {
    QString id;
    QString listId;
    QString title;
    std::optional<QString> note;
    std::optional<QString> dueDay;
    std::optional<QString> authorId; // as stored; the reply leaves it out once the account is gone
    std::optional<QString> assigneeId;
    std::optional<qint64> doneAtMicros;
    std::optional<QString> doneBy;
    qint64 version = 1;
    qint64 seq = 0;
    bool deleted = false;
    qint64 createdAtMicros = 0;
};

// The tables of the shared-list API: lists with their change sequence and invite code, members in join
// order with how far each has seen, and tasks (deletions kept as tombstones so pulls can report them).
// Every change to a list takes the list's next seq; the task it touched carries it.
class SharedStore final {
public:
    explicit SharedStore(ServiceContext& context);

    // Members whose account no longer exists leave their lists (with the owner hand-over).
    void settleDepartedAccounts();

    std::optional<SharedListRow> list(const QString& listId);
    std::optional<SharedListRow> listByCode(const QString& code);
    // The user's lists, earliest joined first.
    QStringList listIdsOf(const QString& userId);
    QList<SharedMemberRow> members(const QString& listId); // join order
    std::optional<SharedMemberRow> member(const QString& listId, const QString& userId);
    bool userExists(const QString& userId);
    std::optional<QString> displayName(const QString& userId); // none when the account is gone

    int openCount(const QString& listId, const std::optional<QString>& assignee = std::nullopt);

    // Each change below runs in one transaction and returns false when it could not be committed.
    std::optional<SharedListRow> createList(const QString& ownerId, const QString& title);
    bool addMember(const QString& listId, const QString& userId);
    bool renameList(const QString& listId, const QString& title, const QString& byUserId);
    // The owner removes a member; the list gets a new invite code.
    bool kick(const QString& listId, const QString& userId, const QString& byUserId);
    bool transferOwner(const QString& listId, const QString& newOwnerId, const QString& byUserId);
    // A member leaves: an owner hands the list to the earliest-joined other member; the last one disbands it.
    bool leave(const QString& listId, const QString& userId);
    bool disband(const QString& listId);
    bool markSeen(const QString& listId, const QString& userId, qint64 seq);

    std::optional<SharedTaskRow> task(const QString& taskId);
    // Tasks changed after `since` (tombstones included) in the order they changed, or every live task when
    // `since` is none. With `limit`, at most that many; the live tasks then come open ones first, the latest
    // changed first.
    QList<SharedTaskRow> tasks(const QString& listId, std::optional<qint64> since,
                               std::optional<qint64> limit = std::nullopt);
    // The task as stored after the change (none when it could not be committed).
    std::optional<SharedTaskRow> insertTask(SharedTaskRow task, const QString& byUserId);
    std::optional<SharedTaskRow> updateTask(const SharedTaskRow& changed, const QString& byUserId);
    std::optional<SharedTaskRow> setDone(const QString& taskId, bool done, const QString& byUserId);
    bool deleteTask(const QString& taskId, const QString& byUserId);

private:
    // The list's next seq; the acting member, when up to date before, stays up to date.
    std::optional<qint64> bump(const QString& listId, const QString& byUserId = {});
    QString newInviteCode();
    bool removeMemberRow(const QString& listId, const QString& userId);

    ServiceContext& m_context;
    qint64 m_lastPosition = 0;
};
