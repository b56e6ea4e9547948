/*
 * Serves the /shared routes: lists that several accounts share, their members, invites and tasks.
 * A request passes through route(), which first settles departed accounts, then reaches a handler
 * that checks in a fixed order: the shape of the request, whether the list or task exists,
 * membership, rights, and last the new values. A helper that returns an ApiReply has refused and
 * its reply goes straight out; an empty optional means go on. Handlers keep no state between
 * requests: everything lasting is in SharedStore, and replies after a write are built from rows
 * read back or returned by it.
 */
#include "account_errors.h"
#include "account_replies.h"
#include "auth_store.h"
#include "http/api_areas.h"
#include "http/api_router.h"
#include "http/attempt_limits.h"
#include "http/iso_time.h"
#include "service_context.h"
#include "shared_store.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <cmath>
#include <memory>

namespace {

// The messages below spell these numbers out ("1-30", "20 人"), so a change here must be made there
// too. Titles and notes are measured in code points, task ids in UTF-16 units.
constexpr int kMaxLists = 5;
constexpr int kMaxMembers = 20;
constexpr int kMaxListTitle = 30;
constexpr int kMaxTaskTitle = 200;
constexpr int kMaxNote = 1000;
constexpr int kMaxTaskId = 64;

const QString kOwner = QStringLiteral("owner");
const QString kMember = QStringLiteral("member");

ApiReply listGone()
{
    return ApiReply::error(404, QStringLiteral("not_found"), QStringLiteral("这张清单不存在或已解散"));
}
ApiReply taskGone()
{
    return ApiReply::error(404, QStringLiteral("not_found"), QStringLiteral("这条事项不存在或已删除"));
}
ApiReply notMember()
{
    return ApiReply::error(403, QStringLiteral("not_member"), QStringLiteral("你已不在这张清单里"));
}
ApiReply notOwner()
{
    return ApiReply::error(403, QStringLiteral("not_owner"), QStringLiteral("只有创建人可以这样做"));
}
ApiReply invalid(const QString& code, const QString& message)
{
    return ApiReply::error(400, code, message);
}

// A character outside the basic plane, such as most emoji, counts once here but twice in
// QString::size().
int codePoints(const QString& text)
{
    return int(text.toUcs4().size());
}

// A member that must be a text; `present` false when absent or null.
bool readText(const QJsonObject& body, const QString& key, QString& out, bool* present = nullptr)
{
    const QJsonValue value = body.value(key);
    if (present)
        *present = value.isString();
    if (value.isString()) {
        out = value.toString();
        return true;
    }
    // Passing `present` makes the member optional: absent or null then succeeds and leaves `out`
    // as it was, so the caller must look at `present` before using it. Without `present` an absent
    // member fails. A value of another type, such as a number, fails either way.
    return value.isUndefined() || value.isNull() ? present != nullptr : false;
}

std::optional<qint64> readWhole(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // JSON numbers arrive as doubles. The ceiling lies below 2^53 (about 9.007e15), up to which a
    // double holds each whole number exactly, so the cast cannot overflow or land on a neighbour.
    // A fraction is cut off: 2.7 gives 2.
    if (!std::isfinite(number) || number < 0 || number > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// The title, note, due day and assignee of a task as sent; the first fault is the reply.
struct TaskFields {
    QString title;
    // Empty means the task has none. As updateTask() copies all four fields, leaving one of these
    // out of an update clears it.
    std::optional<QString> note;
    std::optional<QString> dueDay;
    std::optional<QString> assigneeId;
};

class SharedApi final {
public:
    explicit SharedApi(ServiceContext& context) : m_context(context), m_store(context) {}

    ApiReply lists(const ApiRequest& request);
    ApiReply pull(const ApiRequest& request);
    ApiReply create(const ApiRequest& request);
    ApiReply join(const ApiRequest& request);
    ApiReply invite(const ApiRequest& request);
    ApiReply rename(const ApiRequest& request);
    ApiReply kick(const ApiRequest& request);
    ApiReply transfer(const ApiRequest& request);
    ApiReply leave(const ApiRequest& request);
    ApiReply disband(const ApiRequest& request);
    ApiReply seen(const ApiRequest& request);
    ApiReply createTask(const ApiRequest& request);
    ApiReply updateTask(const ApiRequest& request);
    ApiReply setDone(const ApiRequest& request);
    ApiReply deleteTask(const ApiRequest& request);

    // Every request first lets members whose account is gone leave their lists.
    template <typename Handler> ApiHandler route(Handler handler)
    {
        // Settling comes first so that the handler sees memberships and owners as they stand
        // afterwards. The lambda holds a bare `this`; registerSharedApi() keeps the object alive
        // beside it.
        return [this, handler](const ApiRequest& request) {
            m_store.settleDepartedAccounts();
            return (this->*handler)(request);
        };
    }

private:
    // The list named by "listId" when the user is a member; otherwise the refusal.
    std::optional<ApiReply> memberList(const ApiRequest& request, SharedListRow& list);
    std::optional<ApiReply> ownerList(const ApiRequest& request, SharedListRow& list);
    // The list of an invite code, within the caller's share of codes that match nothing.
    std::optional<ApiReply> listByInvite(const ApiRequest& request, const QString& code,
                                         std::optional<SharedListRow>& list);
    std::optional<ApiReply> readTaskFields(const QJsonObject& body, const QString& listId, TaskFields& out);
    bool mayEdit(const SharedListRow& list, const SharedTaskRow& task, const QString& userId);
    QString nameOf(const QString& userId);

    QJsonObject listJson(const SharedListRow& list, const QString& userId);
    QJsonObject taskJson(const SharedTaskRow& task);
    ApiReply listReply(const QString& listId, const QString& userId);
    ApiReply taskReply(const std::optional<SharedTaskRow>& task);

    ServiceContext& m_context;
    SharedStore m_store;
};

// An unknown account and a blank name both get the general word for a member, so a reply never
// shows an empty name.
QString SharedApi::nameOf(const QString& userId)
{
    const QString name = m_store.displayName(userId).value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("成员") : name;
}

// The reply depends on who asks: `userId` is the viewer, whose role, unseen mark and own open
// count it carries.
QJsonObject SharedApi::listJson(const SharedListRow& list, const QString& userId)
{
    QJsonArray members;
    std::optional<SharedMemberRow> me;
    for (const SharedMemberRow& member : m_store.members(list.id)) {
        if (member.userId == userId)
            me = member;
        // An account that cannot be read still appears in the list, with null avatars and the name
        // nameOf() falls back to.
        const auto user = m_context.auth().user(member.userId);
        const auto textOrNull = [](const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
        members.append(QJsonObject{
            {QStringLiteral("userId"), member.userId},
            {QStringLiteral("name"), nameOf(member.userId)},
            {QStringLiteral("avatar"), user ? textOrNull(user->avatar) : QJsonValue()},
            {QStringLiteral("avatarUrl"), user ? textOrNull(user->avatarUrl) : QJsonValue()},
            {QStringLiteral("role"), member.userId == list.ownerId ? kOwner : kMember},
        });
    }
    // A viewer who is not a member has seen nothing and gets a null role. With the list at seq 12
    // and seenSeq 9, "unseen" is true; at 12 and 12 it is false.
    const qint64 seenSeq = me ? me->seenSeq : 0;
    return QJsonObject{
        {QStringLiteral("id"), list.id},
        {QStringLiteral("title"), list.title},
        {QStringLiteral("ownerId"), list.ownerId},
        {QStringLiteral("role"), me ? QJsonValue(list.ownerId == userId ? kOwner : kMember) : QJsonValue()},
        {QStringLiteral("inviteCode"), list.inviteCode},
        {QStringLiteral("seq"), list.seq},
        {QStringLiteral("seenSeq"), seenSeq},
        {QStringLiteral("unseen"), list.seq > seenSeq},
        {QStringLiteral("maxMembers"), kMaxMembers},
        {QStringLiteral("openCount"), m_store.openCount(list.id)},
        {QStringLiteral("mineOpenCount"), m_store.openCount(list.id, userId)},
        {QStringLiteral("members"), members},
    };
}

QJsonObject SharedApi::taskJson(const SharedTaskRow& task)
{
    // The assignee and the doer keep their ids even if the account is gone; pull() names existing
    // accounts alone, so a client can meet an id here that has no entry in "people".
    const auto text = [](const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); };
    // The author of a task stays named only while the account exists.
    const bool authorExists = task.authorId && m_store.userExists(*task.authorId);
    return QJsonObject{
        {QStringLiteral("id"), task.id},
        {QStringLiteral("listId"), task.listId},
        {QStringLiteral("title"), task.title},
        {QStringLiteral("note"), text(task.note)},
        {QStringLiteral("dueDay"), text(task.dueDay)},
        {QStringLiteral("authorId"), authorExists ? QJsonValue(*task.authorId) : QJsonValue()},
        {QStringLiteral("assigneeId"), text(task.assigneeId)},
        {QStringLiteral("doneAt"),
         task.doneAtMicros ? QJsonValue(formatIsoUtcMicros(*task.doneAtMicros)) : QJsonValue()},
        {QStringLiteral("doneBy"), text(task.doneBy)},
        {QStringLiteral("version"), task.version},
        {QStringLiteral("seq"), task.seq},
        {QStringLiteral("deleted"), task.deleted},
        {QStringLiteral("createdAt"), formatIsoUtcMicros(task.createdAtMicros)},
    };
}

ApiReply SharedApi::listReply(const QString& listId, const QString& userId)
{
    // Reads the list again, so that the reply shows what the preceding write left, such as the new
    // code after a kick. A list that cannot be read at this point is reported as a storage
    // failure, not as gone.
    const auto list = m_store.list(listId);
    if (!list)
        return storageFailedReply();
    return ApiReply::ok(QJsonObject{{QStringLiteral("list"), listJson(*list, userId)}});
}

ApiReply SharedApi::taskReply(const std::optional<SharedTaskRow>& task)
{
    if (!task)
        return storageFailedReply();
    return ApiReply::ok(QJsonObject{{QStringLiteral("task"), taskJson(*task)}});
}

// A list that does not exist answers 404 before membership is looked at, and a non-member gets
// 403. `list` is filled on success alone, and is a copy from before the handler's own write.
std::optional<ApiReply> SharedApi::memberList(const ApiRequest& request, SharedListRow& list)
{
    QString listId;
    if (!readText(request.body, QStringLiteral("listId"), listId) || listId.isEmpty())
        return ApiReply::badRequest();
    const auto row = m_store.list(listId);
    if (!row)
        return listGone();
    if (!m_store.member(listId, request.userId))
        return notMember();
    list = *row;
    return std::nullopt;
}

std::optional<ApiReply> SharedApi::ownerList(const ApiRequest& request, SharedListRow& list)
{
    // Membership first, so an outsider hears "not a member" rather than "not the owner".
    if (auto refusal = memberList(request, list))
        return refusal;
    if (list.ownerId != request.userId)
        return notOwner();
    return std::nullopt;
}

// Used for both creating and updating, so the two accept the same values. It stops at the first
// fault and may leave `out` half filled; callers drop it when they get a refusal.
std::optional<ApiReply> SharedApi::readTaskFields(const QJsonObject& body, const QString& listId, TaskFields& out)
{
    QString title;
    if (!readText(body, QStringLiteral("title"), title))
        return ApiReply::badRequest();
    // The title is stored trimmed, and its length is measured after trimming, so a title of spaces
    // is refused as empty.
    out.title = title.trimmed();
    if (codePoints(out.title) < 1 || codePoints(out.title) > kMaxTaskTitle)
        return invalid(QStringLiteral("invalid_task_title"), QStringLiteral("事项内容需为 1-200 个字"));

    QString text;
    bool present = false;
    if (!readText(body, QStringLiteral("note"), text, &present))
        return ApiReply::badRequest();
    if (present) {
        // The note is measured and stored with its spaces, but one made of nothing else is taken
        // as no note.
        if (codePoints(text) > kMaxNote)
            return invalid(QStringLiteral("invalid_note"), QStringLiteral("备注最多 1000 个字"));
        if (!text.trimmed().isEmpty())
            out.note = text;
    }

    // `text` may still hold the note here; `present`, set anew by each call, tells whether it now
    // holds the day.
    if (!readText(body, QStringLiteral("dueDay"), text, &present))
        return ApiReply::badRequest();
    if (present) {
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // "2025-02-30" has the right length but is no real day, so isValid() turns it down. The
        // text is kept as sent, with no time zone applied.
        if (text.size() != 10 || !day.isValid())
            return invalid(QStringLiteral("invalid_due_day"), QStringLiteral("截止日期应为 yyyy-MM-dd 格式"));
        out.dueDay = text;
    }

    if (!readText(body, QStringLiteral("assigneeId"), text, &present))
        return ApiReply::badRequest();
    if (present) {
        // Checked against the members as they are now, so an edit that sends back an assignee who
        // has since left is refused. Null or no member at all leaves the task unassigned.
        if (!m_store.member(listId, text))
            return invalid(QStringLiteral("invalid_assignee"), QStringLiteral("只能指派给清单里的成员"));
        out.assigneeId = text;
    }
    return std::nullopt;
}

// Stricter than the rule for deleting: while the author is still in the list, the owner may delete
// the task but not change its words. Callers must check the user's own membership first, as an
// author who left would pass here.
bool SharedApi::mayEdit(const SharedListRow& list, const SharedTaskRow& task, const QString& userId)
{
    if (task.authorId == userId)
        return true;
    if (list.ownerId != userId)
        return false;
    // The owner looks after tasks whose author left the list or deleted the account.
    return !task.authorId || !m_store.userExists(*task.authorId) || !m_store.member(list.id, *task.authorId);
}

ApiReply SharedApi::lists(const ApiRequest& request)
{
    QJsonArray lists;
    for (const QString& id : m_store.listIdsOf(request.userId)) {
        // An id whose list can no longer be read is skipped, so one missing list does not fail the
        // whole reply.
        if (const auto list = m_store.list(id))
            lists.append(listJson(*list, request.userId));
    }
    return ApiReply::ok(QJsonObject{{QStringLiteral("lists"), lists}, {QStringLiteral("maxLists"), kMaxLists}});
}

// Sends either the changes after "since" or, with "full" set, the whole set that the caller should
// put in place of its own. "seq" in the reply is what the caller sends as "since" next time.
ApiReply SharedApi::pull(const ApiRequest& request)
{
    SharedListRow list;
    if (auto refusal = memberList(request, list))
        return *refusal;
    const QJsonValue sinceValue = request.body.value(QStringLiteral("since"));
    // Absent and null mean 0, which asks for everything; a value of the wrong type is refused
    // rather than taken as 0.
    const auto since = sinceValue.isNull() || sinceValue.isUndefined() ? std::optional<qint64>(0)
                                                                       : readWhole(sinceValue);
    if (!since)
        return ApiReply::badRequest();
    // At most this many tasks, when the caller keeps no more of a list (older callers send none).
    const QJsonValue limitValue = request.body.value(QStringLiteral("limit"));
    std::optional<qint64> limit;
    if (!limitValue.isUndefined() && !limitValue.isNull()) {
        limit = readWhole(limitValue);
        if (!limit || *limit < 1)
            return ApiReply::badRequest();
    }
    // From nothing, or from a point the list never reached, only the whole set is right; so too when more
    // changed than the caller takes, as it could not apply them all.
    bool full = *since == 0 || *since > list.seq;
    // Asks for one task more than the caller takes: with a limit of 20, getting 21 shows that
    // there are more, without a separate count. No limit stays no limit.
    QList<SharedTaskRow> tasks = m_store.tasks(list.id, full ? std::nullopt : since, limit ? *limit + 1 : limit);
    // Example: since 40, list at 90, limit 20. If 21 changes come back, they are dropped and the
    // list is read from nothing, again up to 21; if that many exist, 20 are sent and "partial" is
    // true.
    if (!full && limit && tasks.size() > *limit) {
        full = true;
        tasks = m_store.tasks(list.id, std::nullopt, *limit + 1);
    }
    // The live tasks beyond those given: the caller holds part of the list.
    const bool partial = full && limit && tasks.size() > *limit;
    // Takes off the extra task that was read just to detect more.
    if (partial)
        tasks.resize(*limit);

    QJsonArray taskArray;
    // Starts from the members and adds whoever the sent tasks mention, so people who have left the
    // list can still be named. The set keeps each person to one look-up.
    QSet<QString> people;
    for (const SharedMemberRow& member : m_store.members(list.id))
        people.insert(member.userId);
    for (const SharedTaskRow& task : tasks) {
        taskArray.append(taskJson(task));
        for (const auto& id : {task.authorId, task.assigneeId, task.doneBy}) {
            if (id)
                people.insert(*id);
        }
    }
    QJsonObject names;
    for (const QString& id : std::as_const(people)) {
        // Deleted accounts get no entry, instead of one with the general name.
        if (m_store.userExists(id))
            names.insert(id, nameOf(id));
    }
    QJsonObject reply{
        {QStringLiteral("list"), listJson(list, request.userId)},
        {QStringLiteral("tasks"), taskArray},
        {QStringLiteral("people"), names},
        {QStringLiteral("seq"), list.seq},
        {QStringLiteral("full"), full},
    };
    // Sent just to callers that gave a limit; others get the reply without this member.
    if (limit)
        reply.insert(QStringLiteral("partial"), partial);
    return ApiReply::ok(reply);
}

ApiReply SharedApi::create(const ApiRequest& request)
{
    QString title;
    if (!readText(request.body, QStringLiteral("title"), title))
        return ApiReply::badRequest();
    title = title.trimmed();
    if (codePoints(title) < 1 || codePoints(title) > kMaxListTitle)
        return invalid(QStringLiteral("invalid_title"), QStringLiteral("清单名称需为 1-30 个字"));
    // Lists the user owns and lists joined count together, and the test precedes the insert: with
    // four a fifth is made, with five the request is refused.
    if (m_store.listIdsOf(request.userId).size() >= kMaxLists)
        return ApiReply::error(409, QStringLiteral("too_many_lists"), QStringLiteral("最多只能加入 5 张共享清单"));
    const auto list = m_store.createList(request.userId, title);
    if (!list)
        return storageFailedReply();
    return ApiReply::ok(QJsonObject{{QStringLiteral("list"), listJson(*list, request.userId)}});
}

ApiReply SharedApi::join(const ApiRequest& request)
{
    QString code;
    if (!readText(request.body, QStringLiteral("inviteCode"), code))
        return ApiReply::badRequest();
    std::optional<SharedListRow> list;
    // Codes are compared in upper case without outer spaces, here and in invite(), so a code typed
    // in lower case works in both.
    if (auto refusal = listByInvite(request, code.trimmed().toUpper(), list))
        return *refusal;
    // A repeated join (a retry after a lost reply) answers the list it already joined.
    if (m_store.member(list->id, request.userId))
        return listReply(list->id, request.userId);
    // Both limits are tested after the repeat check: a retry by someone who now has five lists, or
    // whose join filled the list, must not be refused.
    if (m_store.listIdsOf(request.userId).size() >= kMaxLists)
        return ApiReply::error(409, QStringLiteral("too_many_lists"), QStringLiteral("最多只能加入 5 张共享清单"));
    if (m_store.members(list->id).size() >= kMaxMembers)
        return ApiReply::error(409, QStringLiteral("list_full"), QStringLiteral("这张清单人数已满（20 人）"));
    if (!m_store.addMember(list->id, request.userId))
        return storageFailedReply();
    return listReply(list->id, request.userId);
}

// Shared by join() and invite(), so that misses in either draw on the same allowance. When it
// returns no refusal, `list` is filled, and the callers use it without testing.
std::optional<ApiReply> SharedApi::listByInvite(const ApiRequest& request, const QString& code,
                                                std::optional<SharedListRow>& list)
{
    AttemptLimits& attempts = m_context.attempts();
    // Asked before the look-up, so a blocked caller cannot learn from the answer whether a code
    // exists.
    if (attempts.inviteLookupBlocked(request.userId, request.clientAddress))
        return AccountErrors::tooManyAttempts();
    // An empty code never reaches the store, but still counts as a miss below. Codes that match
    // cost nothing.
    list = code.isEmpty() ? std::nullopt : m_store.listByCode(code);
    if (!list) {
        attempts.inviteMissed(request.userId, request.clientAddress);
        return ApiReply::error(404, QStringLiteral("invalid_invite"), QStringLiteral("邀请码无效或已失效"));
    }
    return std::nullopt;
}

ApiReply SharedApi::invite(const ApiRequest& request)
{
    // A GET has no body, so the code comes from the query. It is fully decoded before trimming:
    // "%20ab12" becomes "AB12".
    const QString code = request.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).trimmed().toUpper();
    std::optional<SharedListRow> list;
    if (auto refusal = listByInvite(request, code, list))
        return *refusal;
    // A preview for someone who may not have joined: it gives the owner's name and a head count,
    // not the members or tasks that listJson() and pull() would show.
    return ApiReply::ok(QJsonObject{{QStringLiteral("invite"),
                                     QJsonObject{
                                         {QStringLiteral("code"), list->inviteCode},
                                         {QStringLiteral("listId"), list->id},
                                         {QStringLiteral("title"), list->title},
                                         {QStringLiteral("ownerName"), nameOf(list->ownerId)},
                                         {QStringLiteral("memberCount"), int(m_store.members(list->id).size())},
                                         {QStringLiteral("maxMembers"), kMaxMembers},
                                         {QStringLiteral("alreadyMember"),
                                          m_store.member(list->id, request.userId).has_value()},
                                     }}});
}

ApiReply SharedApi::rename(const ApiRequest& request)
{
    SharedListRow list;
    if (auto refusal = ownerList(request, list))
        return *refusal;
    QString title;
    if (!readText(request.body, QStringLiteral("title"), title))
        return ApiReply::badRequest();
    title = title.trimmed();
    if (codePoints(title) < 1 || codePoints(title) > kMaxListTitle)
        return invalid(QStringLiteral("invalid_title"), QStringLiteral("清单名称需为 1-30 个字"));
    // An unchanged title makes no write and still gets the list back, so a repeated rename
    // succeeds.
    if (title != list.title && !m_store.renameList(list.id, title, request.userId))
        return storageFailedReply();
    return listReply(list.id, request.userId);
}

ApiReply SharedApi::kick(const ApiRequest& request)
{
    SharedListRow list;
    if (auto refusal = ownerList(request, list))
        return *refusal;
    QString userId;
    if (!readText(request.body, QStringLiteral("userId"), userId))
        return ApiReply::badRequest();
    // Owners cannot remove themselves this way; leave() is open to them. A retry after a lost
    // reply ends here too, since the person is no longer a member.
    if (userId == request.userId || !m_store.member(list.id, userId))
        return invalid(QStringLiteral("invalid_member"), QStringLiteral("对方不是这张清单的其他成员"));
    // A new invite code, so that invites sent before cannot bring the removed member back.
    if (!m_store.kick(list.id, userId, request.userId))
        return storageFailedReply();
    return listReply(list.id, request.userId);
}

ApiReply SharedApi::transfer(const ApiRequest& request)
{
    SharedListRow list;
    if (auto refusal = ownerList(request, list))
        return *refusal;
    QString userId;
    if (!readText(request.body, QStringLiteral("userId"), userId))
        return ApiReply::badRequest();
    if (userId == request.userId || !m_store.member(list.id, userId))
        return invalid(QStringLiteral("invalid_member"), QStringLiteral("对方不是这张清单的其他成员"));
    // The new owner must already be a member, as checked above. The reply is read back afterwards,
    // so the caller's role in it follows the owner now stored.
    if (!m_store.transferOwner(list.id, userId, request.userId))
        return storageFailedReply();
    return listReply(list.id, request.userId);
}

ApiReply SharedApi::leave(const ApiRequest& request)
{
    SharedListRow list;
    // Asks for membership alone, so the owner may leave as well; what then becomes of the list is
    // settled in the store.
    if (auto refusal = memberList(request, list))
        return *refusal;
    if (!m_store.leave(list.id, request.userId))
        return storageFailedReply();
    // A plain "ok" instead of the list, as the caller no longer belongs to it.
    return ApiReply::ok(QJsonObject{{QStringLiteral("ok"), true}});
}

ApiReply SharedApi::disband(const ApiRequest& request)
{
    SharedListRow list;
    if (auto refusal = ownerList(request, list))
        return *refusal;
    if (!m_store.disband(list.id))
        return storageFailedReply();
    return ApiReply::ok(QJsonObject{{QStringLiteral("ok"), true}});
}

ApiReply SharedApi::seen(const ApiRequest& request)
{
    SharedListRow list;
    if (auto refusal = memberList(request, list))
        return *refusal;
    const auto seq = readWhole(request.body.value(QStringLiteral("seq")));
    if (!seq)
        return ApiReply::badRequest();
    // Capped at the list's own seq: a caller reporting 500 on a list at 90 is stored as 90, else
    // changes 91 to 500 would later count as seen before anyone saw them.
    if (!m_store.markSeen(list.id, request.userId, qMin(*seq, list.seq)))
        return storageFailedReply();
    return ApiReply::ok(QJsonObject{{QStringLiteral("ok"), true}});
}

ApiReply SharedApi::createTask(const ApiRequest& request)
{
    SharedListRow list;
    if (auto refusal = memberList(request, list))
        return *refusal;
    QString id;
    // The client picks the id, which is what lets a retry be recognised. It is stored as sent,
    // outer spaces included, and here a missing id gets the same reply as a bad one.
    if (!readText(request.body, QStringLiteral("id"), id) || id.trimmed().isEmpty() || id.size() > kMaxTaskId)
        return invalid(QStringLiteral("invalid_id"), QStringLiteral("事项编号无效"));
    // The look-up spans all lists, so an id used in another list is taken here too. It comes
    // before the fields are read: a retry gets the stored task even if its fields now differ.
    if (const auto existing = m_store.task(id)) {
        // The same member sending the same task again (a retry after a lost reply) gets the task it made.
        if (existing->listId == list.id && existing->authorId == request.userId)
            return taskReply(existing);
        return ApiReply::error(409, QStringLiteral("id_taken"), QStringLiteral("事项编号已被占用"));
    }
    TaskFields fields;
    if (auto refusal = readTaskFields(request.body, list.id, fields))
        return *refusal;
    SharedTaskRow task;
    task.id = id;
    task.listId = list.id;
    task.title = fields.title;
    task.note = fields.note;
    task.dueDay = fields.dueDay;
    task.assigneeId = fields.assigneeId;
    // The author is the signed-in user, never a value from the body.
    task.authorId = request.userId;
    // The reply is built from the row the store returns, not from the one filled in here.
    return taskReply(m_store.insertTask(task, request.userId));
}

ApiReply SharedApi::updateTask(const ApiRequest& request)
{
    QString id;
    if (!readText(request.body, QStringLiteral("id"), id))
        return ApiReply::badRequest();
    const auto task = m_store.task(id);
    if (!task || task->deleted)
        return taskGone();
    // The list is found through the task, not taken from the request, so a caller cannot name a
    // list of their own to reach a task in another.
    const auto list = m_store.list(task->listId);
    if (!list)
        return taskGone();
    // Must come before mayEdit(), which lets an author through without asking whether they are
    // still in the list.
    if (!m_store.member(list->id, request.userId))
        return notMember();
    if (!mayEdit(*list, *task, request.userId))
        return ApiReply::error(403, QStringLiteral("forbidden"), QStringLiteral("只有添加人能修改这条事项"));
    const auto version = readWhole(request.body.value(QStringLiteral("version")));
    if (!version)
        return ApiReply::badRequest();
    // Keeps two people from overwriting each other: if the caller edited version 3 and the task is
    // now at 4, nothing is written, and the reply carries version 4 to start again from. It comes
    // before the fields are read, so a stale edit is told of the conflict first.
    if (*version != task->version) {
        ApiReply conflict = ApiReply::error(409, QStringLiteral("version_conflict"),
                                            QStringLiteral("这条事项刚被别人改过，已更新为最新内容"));
        conflict.json.insert(QStringLiteral("task"), taskJson(*task));
        return conflict;
    }
    TaskFields fields;
    if (auto refusal = readTaskFields(request.body, list->id, fields))
        return *refusal;
    // Starts from the stored row so that author, done state and version go along unchanged; just
    // the four editable fields are replaced.
    SharedTaskRow changed = *task;
    changed.title = fields.title;
    changed.note = fields.note;
    changed.dueDay = fields.dueDay;
    changed.assigneeId = fields.assigneeId;
    return taskReply(m_store.updateTask(changed, request.userId));
}

ApiReply SharedApi::setDone(const ApiRequest& request)
{
    QString id;
    const QJsonValue done = request.body.value(QStringLiteral("done"));
    // "done" must be a real true or false; a missing one is refused, not read as false.
    if (!readText(request.body, QStringLiteral("id"), id) || !done.isBool())
        return ApiReply::badRequest();
    const auto task = m_store.task(id);
    if (!task || task->deleted)
        return taskGone();
    // Membership is enough: any member may tick a task, whoever wrote it or is assigned to it. No
    // version is asked for, as the request states the wanted end state.
    if (!m_store.member(task->listId, request.userId))
        return notMember();
    // Ticking what is already ticked answers the task as it is, so a retried tick never fails.
    if (task->doneAtMicros.has_value() == done.toBool())
        return taskReply(task);
    return taskReply(m_store.setDone(id, done.toBool(), request.userId));
}

ApiReply SharedApi::deleteTask(const ApiRequest& request)
{
    QString id;
    if (!readText(request.body, QStringLiteral("id"), id))
        return ApiReply::badRequest();
    const auto task = m_store.task(id);
    // Unlike updateTask() and setDone(), a deleted task is not refused here, so that a repeated
    // delete can succeed further down.
    if (!task)
        return taskGone();
    const auto list = m_store.list(task->listId);
    if (!list)
        return taskGone();
    if (!m_store.member(list->id, request.userId))
        return notMember();
    // Deleting what is already deleted succeeds: the change the caller asked for has taken effect.
    if (task->deleted)
        return ApiReply::ok(QJsonObject{{QStringLiteral("ok"), true}});
    // The owner may delete any task in the list, also one whose author is still a member and which
    // mayEdit() would keep them from changing.
    if (task->authorId != request.userId && list->ownerId != request.userId)
        return ApiReply::error(403, QStringLiteral("forbidden"), QStringLiteral("只有添加人或创建人能删除这条事项"));
    if (!m_store.deleteTask(id, request.userId))
        return storageFailedReply();
    return ApiReply::ok(QJsonObject{{QStringLiteral("ok"), true}});
}

} // namespace

void registerSharedApi(ApiRouter& router, ServiceContext& context)
{
    // One object serves all the routes. Each route's lambda holds a share of it, because `bound`
    // has a bare pointer to it; without that share it would be gone when this function returns.
    // The context is held by reference and must outlive the router's routes.
    auto api = std::make_shared<SharedApi>(context);
    using Method = QHttpServerRequest::Method;
    const auto add = [&](Method method, const char* path, ApiReply (SharedApi::*handler)(const ApiRequest&)) {
        ApiHandler bound = api->route(handler);
        // Handlers take request.userId as the caller without checking it, so these routes must
        // stay Signed.
        router.add(method, QString::fromLatin1(path), RouteAccess::Signed,
                   [api, bound](const ApiRequest& request) { return bound(request); });
    };
    // The two GET routes read nothing from a body; the rest take their arguments from the JSON
    // body.
    add(Method::Get, "/shared/lists", &SharedApi::lists);
    add(Method::Post, "/shared/pull", &SharedApi::pull);
    add(Method::Post, "/shared/create", &SharedApi::create);
    add(Method::Post, "/shared/join", &SharedApi::join);
    add(Method::Get, "/shared/invite", &SharedApi::invite);
    add(Method::Post, "/shared/rename", &SharedApi::rename);
    add(Method::Post, "/shared/kick", &SharedApi::kick);
    add(Method::Post, "/shared/transfer", &SharedApi::transfer);
    add(Method::Post, "/shared/leave", &SharedApi::leave);
    add(Method::Post, "/shared/disband", &SharedApi::disband);
    add(Method::Post, "/shared/seen", &SharedApi::seen);
    add(Method::Post, "/shared/task/create", &SharedApi::createTask);
    add(Method::Post, "/shared/task/update", &SharedApi::updateTask);
    add(Method::Post, "/shared/task/done", &SharedApi::setDone);
    add(Method::Post, "/shared/task/delete", &SharedApi::deleteTask);
}
