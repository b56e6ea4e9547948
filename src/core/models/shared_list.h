#pragma once

#include "utils/date_time.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class JsonTextWriter;

// The shared-list records as the service sends them and the cache keeps them. Absent keys and nulls give
// the defaults, numbers are cut to whole numbers, and a value of the wrong JSON type makes the reader
// throw FormatException; in list fields, elements that are not objects are skipped.

// One member of a shared list.
struct SharedMember {
    QString userId;
    QString name = QStringLiteral("成员");
    std::optional<QString> avatar;
    std::optional<QString> avatarUrl;
    QString role = QStringLiteral("member");

    static SharedMember fromJson(const QJsonObject& json);
    void writeJson(JsonTextWriter& out) const;
};

// One shared list as the signed-in user sees it.
struct SharedList {
    QString id;
    QString title;
    QString ownerId;
    std::optional<QString> role; // "owner" or "member"
    QString inviteCode;
    qint64 seq = 0;
    qint64 seenSeq = 0;
    bool unseen = false;
    int maxMembers = 20;
    int openCount = 0;
    int mineOpenCount = 0;
    QList<SharedMember> members; // earliest joined first

    bool isOwner() const { return role == QStringLiteral("owner"); }
    const SharedMember* memberById(const std::optional<QString>& userId) const;
    // Marked seen up to `seenSeq`: unseen is cleared.
    SharedList copyWith(qint64 seenSeq) const;

    static SharedList fromJson(const QJsonObject& json);
    void writeJson(JsonTextWriter& out) const;
    QString toJson() const;
};

// One task of a shared list.
struct SharedTask {
    QString id;
    QString listId;
    QString title;
    std::optional<QString> note;
    std::optional<QString> dueDay; // yyyy-MM-dd
    std::optional<QString> authorId; // none once the author's account is gone
    std::optional<QString> assigneeId;
    OptDateTime doneAt; // local time; present means done
    std::optional<QString> doneBy;
    qint64 version = 1;
    qint64 seq = 0;
    bool deleted = false;
    OptDateTime createdAt; // local time

    bool isDone() const { return doneAt.has_value(); }
    // The due day as a date; none when absent or unreadable.
    std::optional<QDate> due() const;
    // With clearDone, not done; otherwise doneAt as given and doneBy as given or kept.
    SharedTask copyWith(OptDateTime doneAt, std::optional<QString> doneBy = std::nullopt,
                        bool clearDone = false) const;

    static SharedTask fromJson(const QJsonObject& json);
    void writeJson(JsonTextWriter& out) const;
    QString toJson() const;
};

// A tick or untick made while the service was out of reach.
struct SharedPendingDone {
    QString taskId;
    QString listId;
    bool done = false;

    static SharedPendingDone fromJson(const QJsonObject& json);
    void writeJson(JsonTextWriter& out) const;

    friend bool operator==(const SharedPendingDone&, const SharedPendingDone&) = default;
};

// The preview of an invite code; read from the service only.
struct SharedInvite {
    QString listId;
    QString title;
    QString ownerName;
    int memberCount = 0;
    int maxMembers = 20;
    bool alreadyMember = false;

    static SharedInvite fromJson(const QJsonObject& json);
};

// One list's pull: the changed tasks (deletions included), or all of them when `full`.
struct SharedPullResult {
    SharedList list;
    QList<SharedTask> tasks;
    QHash<QString, QString> people; // user id to display name
    qint64 seq = 0;
    bool full = true;
    bool partial = false; // the list has more live tasks than the reply gives
};

struct SharedListsSnapshot {
    QList<SharedList> lists;
    int maxLists = 5;
};
