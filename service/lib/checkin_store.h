#pragma once

#include "checkin_days.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <optional>

class ServiceContext;

namespace checkin_service {

struct GoalRow {
    QString id;
    QString ownerId;
    QString title;
    std::optional<QString> icon;
    qint64 colorValue = 0;
    bool weekly = false;
    QList<int> weekdays;
    std::optional<int> startMinute;
    std::optional<int> endMinute;
    std::optional<int> remindMinute;
    bool shared = false;
    std::optional<QString> inviteCode;
    bool archived = false;
    qint64 createdAt = 0; // UTC microseconds
    qint64 updatedAt = 0;

    Schedule schedule() const { return Schedule{weekly, weekdays}; }
    bool hasWindow() const { return startMinute && endMinute; }
};

// A user's place in a goal. Rows stay after leaving or removal, so that a repeated leave or kick is
// recognised and the user's history is kept.
struct MemberRow {
    enum class State { Member, Left, Removed };
    QString goalId;
    QString userId;
    bool owner = false;
    State state = State::Member;
    qint64 joinedAt = 0;
    QString sinceDay; // the member's logical day of the first join
};

// One user's check-in of one goal on one of their logical days.
struct RecordRow {
    QString goalId;
    QString userId;
    QString day;
    qint64 at = 0;    // UTC microseconds: when it was made
    int atOffset = 0; // the maker's UTC offset then, for its clock time
    std::optional<QString> note;
    bool late = false;
};

struct NudgeRow {
    qint64 id = 0;
    QString goalId;
    QString fromUserId;
    QString toUserId;
    qint64 createdAt = 0;
};

struct ReactionRow {
    QString fromUserId;
    QString toUserId;
    QString day;
    QString emoji;
};

// The check-in area's tables: goals, memberships, check-ins, nudges, reactions and each user's day start
// and last reported offset. Every write is one statement or one transaction; false means nothing changed.
class CheckinStore final {
public:
    explicit CheckinStore(ServiceContext& context);

    std::optional<GoalRow> goal(const QString& goalId);
    std::optional<GoalRow> goalByInviteCode(const QString& code);
    // The goals in which the user is a member now, active or archived, in the order the user joined them.
    QList<GoalRow> goalsOf(const QString& userId, bool archived);
    // Every goal the user ever belonged to, for totals over the user's whole history.
    QHash<QString, GoalRow> goalsEverOf(const QString& userId);

    std::optional<MemberRow> membership(const QString& goalId, const QString& userId);
    // Current members in the order they joined (the owner first).
    QList<MemberRow> members(const QString& goalId);

    std::optional<RecordRow> record(const QString& goalId, const QString& userId, const QString& day);
    QList<RecordRow> recordsOfGoal(const QString& goalId);
    QList<RecordRow> recordsOfUser(const QString& userId);

    QList<ReactionRow> reactionsOn(const QString& goalId, const QString& toUserId, const QString& day);

    bool createGoal(const GoalRow& goal, const MemberRow& owner);
    bool updateGoal(const GoalRow& goal);
    bool setArchived(const QString& goalId, bool archived, qint64 now);
    bool saveMembership(const MemberRow& member);
    // Ends the membership and replaces the goal's invite code, in one transaction.
    bool removeMember(const QString& goalId, const QString& userId, const QString& newCode, qint64 now);

    bool addRecord(const RecordRow& record);
    bool setNote(const QString& goalId, const QString& userId, const QString& day, const std::optional<QString>& note);
    // Takes the check-in back together with the reactions it received.
    bool removeRecord(const QString& goalId, const QString& userId, const QString& day);

    enum class NudgeResult { Added, AlreadyToday, Failed };
    NudgeResult addNudge(const QString& goalId, const QString& from, const QString& to, const QString& day, qint64 now);
    QList<NudgeRow> pendingNudges(const QString& userId);
    bool markNudgesSeen(const QString& userId, const QList<qint64>& ids);

    bool setReaction(const QString& goalId, const ReactionRow& reaction, qint64 now);

    // The user's day start (0 until set) and last reported offset (none until one was sent).
    struct UserSettings {
        int dayStartMinute = 0;
        std::optional<int> offsetMinutes;
    };
    UserSettings settings(const QString& userId);
    bool setDayStart(const QString& userId, int minute);
    bool setOffset(const QString& userId, int offsetMinutes);

    // 8 characters of the invite alphabet, used by no goal yet.
    QString newInviteCode();

private:
    QSqlQuery run(const QString& sql, const QVariantList& values, bool* ok = nullptr);
    bool exec(const QString& sql, const QVariantList& values);

    ServiceContext& m_context;
};

} // namespace checkin_service
