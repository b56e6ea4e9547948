/*
 * Talks to the shared-list service: a call builds a JSON body where it needs one, sends it and
 * turns the reply into model values. Everything passes through _request, which repeats attempts
 * that got no reply or a 5xx, refreshes the token once on a 401 and throws SharedListException for
 * refusals; a JSON object with the wrong fields raises FormatException instead. Kick, transfer,
 * leave and disband also handle a repeat being refused because the first attempt already worked.
 * The object may be destroyed while a call is suspended, so _request checks for that after each
 * wait.
 */
#include "shared_list_api.h"

#include "models/json_fields.h"
#include "models/record_limits.h"
#include "service_attempt.h"
#include "shared_list_exception.h"
#include "utils/app_exception.h"
#include "utils/json_text_writer.h"
#include "utils/precise_sleep.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <initializer_list>

namespace {

const QString kNetworkFailedSharedListApi = QStringLiteral("网络连接失败，请检查网络后重试");
const QString kNetworkCode = QStringLiteral("network");

// Status 0 marks a failure without any HTTP answer; callers can tell it from a refusal by that and
// by the "network" code.
SharedListException networkFailure()
{
    return SharedListException(kNetworkFailedSharedListApi, kNetworkCode, 0);
}

QJsonObject requiredObject(const QJsonObject& reply, const QString& key)
{
    const QJsonValue value = reply.value(key);
    if (!value.isObject())
        throw FormatException("shared reply: \"" + key.toStdString() + "\" is not an object");
    return value.toObject();
}

// A missing or null list is empty; anything else but an array is the wrong type.
QJsonArray optionalArray(const QJsonObject& reply, const QString& key)
{
    const QJsonValue value = reply.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw FormatException("shared reply: \"" + key.toStdString() + "\" is not a list");
    return value.toArray();
}

// Wraps the members in one JSON object. The callback runs before this returns, so callers may
// capture their parameters by reference.
QString bodyOf(const std::function<void(JsonTextWriter&)>& members)
{
    JsonTextWriter out;
    out.beginObject();
    members(out);
    out.endObject();
    return out.take();
}

// A refusal that says the change asked for is already in place, after a reply that was lost.
bool alreadyDone(const SharedListException& error, std::initializer_list<QString> codes)
{
    return error.followsLostReply() && std::find(codes.begin(), codes.end(), error.code()) != codes.end();
}

} // namespace

// The network manager is a child of this object and goes away with it, which is why a suspended
// request must not touch members until it knows the object is still there.
SharedListApi::SharedListApi(RefreshCallback refresh, TokenGetter tokenGetter, QString baseUrl, QObject* parent)
    : QObject(parent), m_refresh(std::move(refresh)), m_tokenGetter(std::move(tokenGetter)),
      m_baseUrl(std::move(baseUrl)), m_network(new QNetworkAccessManager(this))
{
}

SharedListApi::~SharedListApi() = default;

QCoro::Task<SharedListsSnapshot> SharedListApi::lists()
{
    const QJsonObject reply = co_await _request(Verb::Get, QStringLiteral("/shared/lists"), {});
    SharedListsSnapshot snapshot;
    for (const QJsonValue& element : optionalArray(reply, QStringLiteral("lists"))) {
        // An element that is not an object is skipped, so one stray entry does not lose the whole
        // list.
        if (element.isObject())
            snapshot.lists.append(SharedList::fromJson(element.toObject()));
    }
    JsonFieldReader r(reply);
    // 5 is the fallback for a reply without the field.
    snapshot.maxLists = r.integer(u"maxLists", 5);
    if (!r.ok())
        throw FormatException("shared reply: " + r.error().toStdString());
    co_return snapshot;
}

QCoro::Task<SharedPullResult> SharedListApi::pull(QString listId, qint64 since)
{
    // No more tasks than the device keeps of a list: a list others filled past that still reads.
    const QString body = bodyOf([&](JsonTextWriter& out) {
        out.key(u"listId").text(listId);
        out.key(u"since").number(since);
        out.key(u"limit").number(RecordLimits::kSharedTasksPerList);
    });
    const QJsonObject reply = co_await post(QStringLiteral("/shared/pull"), body);
    SharedPullResult result;
    result.list = SharedList::fromJson(requiredObject(reply, QStringLiteral("list")));
    for (const QJsonValue& element : optionalArray(reply, QStringLiteral("tasks"))) {
        if (element.isObject())
            result.tasks.append(SharedTask::fromJson(element.toObject()));
    }
    // Unlike the tasks, "people" is optional in any form: if it is not an object the map stays
    // empty, and a name that is not a string is dropped by itself.
    if (const QJsonValue people = reply.value(QStringLiteral("people")); people.isObject()) {
        const QJsonObject byId = people.toObject();
        for (auto it = byId.begin(); it != byId.end(); ++it) {
            if (it.value().isString())
                result.people.insert(it.key(), it.value().toString());
        }
    }
    // The reader is asked once, after all its fields, whether any was unreadable. Without "full"
    // the reply counts as a full one, without "partial" as not partial, and without "seq" the
    // position is 0.
    JsonFieldReader r(reply);
    result.seq = r.optInteger(u"seq").value_or(0);
    result.full = r.boolean(u"full", true);
    result.partial = r.boolean(u"partial", false);
    if (!r.ok())
        throw FormatException("shared reply: " + r.error().toStdString());
    co_return result;
}

QCoro::Task<SharedList> SharedListApi::create(QString title)
{
    const QString body = bodyOf([&](JsonTextWriter& out) { out.key(u"title").text(title); });
    // One attempt only, because repeating a creation whose reply was lost could make a second
    // list. A limit of 1 also makes _request send a body that Qt cannot replay, so a lost reply
    // reaches the caller as a network failure. A 401 can still lead to one more send after the
    // token refresh.
    const QJsonObject reply = co_await post(QStringLiteral("/shared/create"), body, 1);
    co_return SharedList::fromJson(requiredObject(reply, QStringLiteral("list")));
}

QCoro::Task<SharedList> SharedListApi::join(QString inviteCode)
{
    const QString body = bodyOf([&](JsonTextWriter& out) { out.key(u"inviteCode").text(inviteCode); });
    const QJsonObject reply = co_await post(QStringLiteral("/shared/join"), body);
    co_return SharedList::fromJson(requiredObject(reply, QStringLiteral("list")));
}

QCoro::Task<SharedInvite> SharedListApi::invite(QString code)
{
    // Encoding keeps reserved characters inside the parameter: "a&b" travels as "a%26b" instead of
    // starting a second one. The encoded form is plain ASCII, so reading it as Latin-1 loses
    // nothing.
    const QString path = QStringLiteral("/shared/invite?code=") + QString::fromLatin1(QUrl::toPercentEncoding(code));
    const QJsonObject reply = co_await _request(Verb::Get, path, {});
    co_return SharedInvite::fromJson(requiredObject(reply, QStringLiteral("invite")));
}

QCoro::Task<SharedList> SharedListApi::rename(QString listId, QString title)
{
    const QString body = bodyOf([&](JsonTextWriter& out) {
        out.key(u"listId").text(listId);
        out.key(u"title").text(title);
    });
    const QJsonObject reply = co_await post(QStringLiteral("/shared/rename"), body);
    co_return SharedList::fromJson(requiredObject(reply, QStringLiteral("list")));
}

// Removes a member and returns the list as it then stands. If a reply was lost and a later attempt
// answers invalid_member, the member may already be gone, so the current list decides whether that
// refusal counts as success.
QCoro::Task<SharedList> SharedListApi::kick(QString listId, QString userId)
{
    const QString body = bodyOf([&](JsonTextWriter& out) {
        out.key(u"listId").text(listId);
        out.key(u"userId").text(userId);
    });
    QJsonObject reply;
    // The refusal is kept for later because C++ does not allow co_await inside a catch block, and
    // the check below needs a request of its own.
    std::optional<SharedListException> refusal;
    try {
        reply = co_await postNonRepeatable(QStringLiteral("/shared/kick"), body);
    } catch (const SharedListException& error) {
        if (!alreadyDone(error, {QStringLiteral("invalid_member")}))
            throw;
        refusal = error;
    }
    if (!refusal)
        co_return SharedList::fromJson(requiredObject(reply, QStringLiteral("list")));
    const std::optional<SharedList> now = co_await currentList(listId);
    // Success only if the list is still there, the caller still owns it and the member is no
    // longer in it. Otherwise the first refusal is thrown, not a new one. If fetching the lists
    // fails, that error reaches the caller instead.
    if (now && now->isOwner() && !now->memberById(userId))
        co_return *now;
    throw *refusal;
}

// Works like kick, with not_owner as the telling refusal: once the first attempt has moved the
// ownership, the caller is no longer the owner and a repeat is turned down.
QCoro::Task<SharedList> SharedListApi::transfer(QString listId, QString userId)
{
    const QString body = bodyOf([&](JsonTextWriter& out) {
        out.key(u"listId").text(listId);
        out.key(u"userId").text(userId);
    });
    QJsonObject reply;
    std::optional<SharedListException> refusal;
    try {
        reply = co_await postNonRepeatable(QStringLiteral("/shared/transfer"), body);
    } catch (const SharedListException& error) {
        if (!alreadyDone(error, {QStringLiteral("not_owner")}))
            throw;
        refusal = error;
    }
    if (!refusal)
        co_return SharedList::fromJson(requiredObject(reply, QStringLiteral("list")));
    const std::optional<SharedList> now = co_await currentList(listId);
    // not_owner alone does not show who owns the list now, so the change counts as done only if
    // the owner is the requested user.
    if (now && now->ownerId == userId)
        co_return *now;
    throw *refusal;
}

// After a lost reply, not_member or not_found means the caller is already out, so the call ends
// normally. Without a lost reply the same codes are thrown as real refusals.
QCoro::Task<void> SharedListApi::leave(QString listId)
{
    const QString body = bodyOf([&](JsonTextWriter& out) { out.key(u"listId").text(listId); });
    try {
        co_await postNonRepeatable(QStringLiteral("/shared/leave"), body);
    } catch (const SharedListException& error) {
        if (!alreadyDone(error, {QStringLiteral("not_member"), QStringLiteral("not_found")}))
            throw;
    }
}

// Here only not_found after a lost reply counts as done: the list no longer exists, which is what
// was asked for.
QCoro::Task<void> SharedListApi::disband(QString listId)
{
    const QString body = bodyOf([&](JsonTextWriter& out) { out.key(u"listId").text(listId); });
    try {
        co_await postNonRepeatable(QStringLiteral("/shared/disband"), body);
    } catch (const SharedListException& error) {
        if (!alreadyDone(error, {QStringLiteral("not_found")}))
            throw;
    }
}

// Fetches all lists again and picks one by id; none means the caller no longer sees it. Errors
// from the request pass through.
QCoro::Task<std::optional<SharedList>> SharedListApi::currentList(QString listId)
{
    const SharedListsSnapshot snapshot = co_await lists();
    for (const SharedList& list : snapshot.lists) {
        if (list.id == listId)
            co_return list;
    }
    co_return std::nullopt;
}

QCoro::Task<void> SharedListApi::seen(QString listId, qint64 seq)
{
    const QString body = bodyOf([&](JsonTextWriter& out) {
        out.key(u"listId").text(listId);
        out.key(u"seq").number(seq);
    });
    co_await post(QStringLiteral("/shared/seen"), body);
}

// The caller supplies the id and the body is built once, so each attempt names the same task.
QCoro::Task<SharedTask> SharedListApi::createTask(QString id, QString listId, QString title,
                                                  std::optional<QString> note, std::optional<QString> dueDay,
                                                  std::optional<QString> assigneeId)
{
    const QString body = bodyOf([&](JsonTextWriter& out) {
        out.key(u"id").text(id);
        out.key(u"listId").text(listId);
        out.key(u"title").text(title);
        out.key(u"note").optText(note);
        out.key(u"dueDay").optText(dueDay);
        out.key(u"assigneeId").optText(assigneeId);
    });
    const QJsonObject reply = co_await post(QStringLiteral("/shared/task/create"), body);
    co_return SharedTask::fromJson(requiredObject(reply, QStringLiteral("task")));
}

// Sends the version the edit was based on. If a refusal carries a readable "task" object, _request
// attaches that copy to the exception, so the caller can compare it with its own.
QCoro::Task<SharedTask> SharedListApi::updateTask(QString id, qint64 version, QString title,
                                                  std::optional<QString> note, std::optional<QString> dueDay,
                                                  std::optional<QString> assigneeId)
{
    const QString body = bodyOf([&](JsonTextWriter& out) {
        out.key(u"id").text(id);
        out.key(u"version").number(version);
        out.key(u"title").text(title);
        out.key(u"note").optText(note);
        out.key(u"dueDay").optText(dueDay);
        out.key(u"assigneeId").optText(assigneeId);
    });
    const QJsonObject reply = co_await post(QStringLiteral("/shared/task/update"), body);
    co_return SharedTask::fromJson(requiredObject(reply, QStringLiteral("task")));
}

// Sends the wanted state, not a toggle, so a repeated attempt asks for the same result.
QCoro::Task<SharedTask> SharedListApi::setDone(QString id, bool done)
{
    const QString body = bodyOf([&](JsonTextWriter& out) {
        out.key(u"id").text(id);
        out.key(u"done").boolean(done);
    });
    const QJsonObject reply = co_await post(QStringLiteral("/shared/task/done"), body);
    co_return SharedTask::fromJson(requiredObject(reply, QStringLiteral("task")));
}

QCoro::Task<void> SharedListApi::deleteTask(QString id)
{
    const QString body = bodyOf([&](JsonTextWriter& out) { out.key(u"id").text(id); });
    co_await post(QStringLiteral("/shared/task/delete"), body);
}

QCoro::Task<QJsonObject> SharedListApi::post(QString path, QString body, int maxAttempts)
{
    QByteArray bytes = body.toUtf8();
    co_return co_await _request(Verb::Post, std::move(path), std::move(bytes), maxAttempts);
}

// The last two arguments are retried = false and nonRepeatable = true. The latter stops Qt from
// resending the body by itself, so each repeat comes from the loop in _request, which remembers
// that a reply was lost. A hidden resend would make the refusal look like a first answer.
QCoro::Task<QJsonObject> SharedListApi::postNonRepeatable(QString path, QString body)
{
    QByteArray bytes = body.toUtf8();
    co_return co_await _request(Verb::Post, std::move(path), std::move(bytes), kMaxAttempts, false, true);
}

// Runs the attempts, then the token refresh, then reads the reply. Path and body are taken by
// value so that they live in the coroutine's frame while sendOnce holds references to them. It
// returns the JSON object for a status below 400 and throws for the rest.
QCoro::Task<QJsonObject> SharedListApi::_request(Verb verb, QString path, QByteArray body, int maxAttempts,
                                                 bool retried, bool nonRepeatable, bool replyLostBefore)
{
    QPointer<SharedListApi> self(this);
    // Read afresh on each call, so the call made after a refresh picks up the new token.
    const std::optional<QString> token = m_tokenGetter ? m_tokenGetter() : std::nullopt;
    if (verb == Verb::Post && body.isEmpty())
        body = QByteArrayLiteral("{}");

    std::optional<RawReply> reply;
    // An attempt ended without a reply: the service may have carried it out all the same. That stays true
    // across the token refresh: the attempts after it may meet the change already in place.
    bool replyLost = replyLostBefore;
    // Waits 500–749 ms after the first failed attempt and 1000–1249 ms after the second. A status
    // below 500 ends the loop at once. On the last attempt a missing reply is thrown as a network
    // failure, while a 5xx goes on to be read as a refusal.
    for (int attempt = 1;; ++attempt) {
        reply = co_await sendOnce(verb, path, body, token, maxAttempts == 1 || nonRepeatable);
        if (!self)
            throw networkFailure();
        // Only a missing reply counts as lost; a 5xx is an answer. Once set, the flag stays set: a
        // timeout followed by not_found reports the refusal as following a lost reply.
        replyLost = replyLost || !reply;
        if (!reply && attempt >= maxAttempts)
            throw networkFailure();
        if (reply && (reply->status < 500 || attempt >= maxAttempts))
            break;
        co_await sleepAtLeast(serviceRetryWait(attempt));
        if (!self)
            throw networkFailure();
    }

    // Refreshes at most once, since the repeated call passes retried = true. If the refresh fails,
    // the 401 is reported like any other refusal.
    if (reply->status == 401 && !retried && m_refresh) {
        // A copy, because the object and its member callback may be destroyed while the refresh is
        // suspended.
        const RefreshCallback refresh = m_refresh;
        const bool refreshed = co_await refresh();
        if (!self)
            throw networkFailure();
        if (refreshed)
            co_return co_await _request(verb, std::move(path), std::move(body), maxAttempts, true, nonRepeatable,
                                        replyLost);
    }

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply->body, &error);
    // A cut-off oversized reply has an empty body and ends here too, whatever its status. The
    // exception carries the status but an empty code.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw SharedListException(QStringLiteral("服务器无响应（%1）").arg(reply->status), QString(), reply->status);
    const QJsonObject object = document.object();
    if (reply->status < 400)
        co_return object;

    const QJsonValue message = object.value(QStringLiteral("error"));
    const QJsonValue code = object.value(QStringLiteral("code"));
    std::optional<SharedTask> task;
    if (const QJsonValue current = object.value(QStringLiteral("task")); current.isObject()) {
        try {
            task = SharedTask::fromJson(current.toObject());
        } catch (const FormatException&) {
            // An unreadable copy is left out; the refusal itself still reaches the caller.
        }
    }
    // The service's own message and code are used when they are strings; otherwise the message
    // names the status and the code is empty. replyLost goes along so that alreadyDone can judge
    // the refusal.
    throw SharedListException(message.isString() ? message.toString()
                                                 : QStringLiteral("请求失败（%1）").arg(reply->status),
                              code.isString() ? code.toString() : QString(), reply->status, std::move(task),
                              replyLost);
}

// Makes a single attempt. None covers a timeout, a failed transport and an address that is not
// allowed alike; an HTTP error status still comes back as a reply.
QCoro::Task<std::optional<SharedListApi::RawReply>>
SharedListApi::sendOnce(Verb verb, const QString& path, const QByteArray& body, const std::optional<QString>& token,
                        bool oneShot)
{
    ServiceAttemptRequest request;
    request.verb = verb == Verb::Get ? QByteArrayLiteral("GET") : QByteArrayLiteral("POST");
    request.url = QUrl(m_baseUrl + path);
    request.body = body;
    request.token = token;
    request.oneShot = oneShot;
    request.timeout = m_attemptTimeout;
    // An oversized reply is cut off: it is then read as what it is, not a JSON object.
    request.replyLimit = kMaxReplyBytes;
    const std::optional<ServiceAttemptReply> reply = co_await sendServiceAttempt(*m_network, std::move(request));
    if (!reply)
        co_return std::nullopt;
    co_return RawReply{reply->status, reply->body};
}
