/*
 * Keeps the signed-in session (token, refresh token and user) in memory and in the secure store,
 * and makes the account requests that change it. Sign-in requests go out unsigned; most others go
 * through authed(), which refreshes the token after a 401 and repeats the request once. Successful
 * replies update memory first, then the store, and are then announced with authStateChanges. The
 * object can be destroyed while a coroutine waits, so a QPointer is checked before members are
 * used again. m_sessionEpoch rises whenever the session is cleared, which lets work begun earlier
 * see that its session is gone.
 */
#include "api_auth_service.h"

#include "auth_exception.h"
#include "auth_log.h"
#include "phone_number.h"
#include "services/storage/secure_store.h"

#include <QJsonDocument>
#include <QPointer>
#include <QPromise>
#include <exception>
#include <qcoro/qcorofuture.h>

namespace {

// The names the session is stored under. Changing the token's or the user's name makes restore()
// miss what is already saved, and the user starts signed out.
const QString kTokenKey = QStringLiteral("api_token_v1");
const QString kRefreshKey = QStringLiteral("api_refresh_v1");
const QString kUserKey = QStringLiteral("api_user_v1");

const QString kNetworkFailed = QStringLiteral("网络连接失败，请检查网络后重试");
const QString kBadReply = QStringLiteral("服务器返回异常");
const QString kNotSignedIn = QStringLiteral("未登录");

QString compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Missing, null, non-text and empty values all give nullopt, so callers need one test to know
// whether a new refresh token came.
std::optional<QString> nonEmptyText(const QJsonValue& value)
{
    if (value.isString() && !value.toString().isEmpty()) {
        return value.toString();
    }
    return std::nullopt;
}

// Gives refreshCallback() a task to return when the service is gone, so its caller can wait on the
// result either way.
QCoro::Task<bool> resolvedFalse()
{
    co_return false;
}

} // namespace

ApiAuthService::ApiAuthService(QString baseUrl, SecureStore* store, QObject* parent)
    : AuthService(parent), m_transport(std::move(baseUrl), this), m_store(store)
{
}

ApiAuthService::~ApiAuthService() = default;

void ApiAuthService::setUploadTimeouts(std::chrono::milliseconds head, std::chrono::milliseconds body)
{
    // Read when uploadAvatar() builds its request, so a change does not reach an upload already
    // under way.
    m_uploadHeadTimeout = head;
    m_uploadBodyTimeout = body;
}

SecureStore& ApiAuthService::store() const
{
    // The shared instance serves when no store was given at construction.
    return m_store ? *m_store : SecureStore::instance();
}

AuthRequest ApiAuthService::postJson(const QString& path, const QJsonObject& body) const
{
    AuthRequest request;
    request.path = path;
    request.json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.headLimit = m_requestTimeout;
    return request;
}

// The closure reads the token at each call, so its holder sees a refreshed one without fetching a
// new closure. It gives nothing once the service is destroyed or while no user is set, even if a
// token is already in memory during a restore.
std::function<std::optional<QString>()> ApiAuthService::tokenGetter()
{
    return [self = QPointer<ApiAuthService>(this)]() -> std::optional<QString> {
        if (!self || !self->m_currentUser) {
            return std::nullopt;
        }
        return self->m_token;
    };
}

std::function<QCoro::Task<bool>()> ApiAuthService::refreshCallback()
{
    // Not a coroutine itself: the returned task must not depend on this closure staying alive.
    return [self = QPointer<ApiAuthService>(this)]() -> QCoro::Task<bool> {
        return self ? self->tryRefresh() : resolvedFalse();
    };
}

// ---- requests ----

QCoro::Task<AuthReply> ApiAuthService::sendUnsigned(AuthRequest request)
{
    // No reply at all becomes a network error. A reply with an error status is returned like any
    // other and left to the caller to decode.
    const std::optional<AuthReply> reply = co_await m_transport.send(std::move(request), std::nullopt);
    if (!reply) {
        throw AuthException(kNetworkFailed);
    }
    co_return *reply;
}

// Makes at most two attempts: the second reply is returned whatever its status, so a service that
// keeps answering 401 cannot cause a loop.
QCoro::Task<AuthReply> ApiAuthService::authed(AuthRequest request)
{
    // Checked before anything is sent, so a signed-out caller gets 未登录 and not a network error.
    if (!m_token || m_token->isEmpty()) {
        throw AuthException(kNotSignedIn);
    }
    QPointer<ApiAuthService> self(this);
    // Sent as a copy, because the same request may be needed again after a refresh; the second
    // attempt can move it.
    const std::optional<AuthReply> first = co_await m_transport.send(request, m_token);
    if (!self || !first) {
        throw AuthException(kNetworkFailed);
    }
    if (first->status != 401) {
        co_return *first;
    }
    const bool refreshed = co_await tryRefresh();
    if (!self) {
        throw AuthException(kNetworkFailed);
    }
    // The token is tested again because the session may have been cleared during the wait, and the
    // repeat uses the new token, not the one that was refused.
    if (refreshed && m_token && !m_token->isEmpty()) {
        const std::optional<AuthReply> second = co_await m_transport.send(std::move(request), m_token);
        if (!second) {
            throw AuthException(kNetworkFailed);
        }
        co_return *second;
    }
    // Without a successful refresh the caller gets the original 401 reply.
    co_return *first;
}

// For replies that carry a token as well as a user: sign-in, registration and the phone changes. A
// reply missing either is refused before any member changes.
QCoro::Task<AuthUser> ApiAuthService::applySessionReply(AuthReply reply)
{
    const QJsonObject object = decodeAuthReply(reply);
    const QJsonValue token = object.value(QStringLiteral("token"));
    const QJsonValue userJson = object.value(QStringLiteral("user"));
    if (!token.isString() || !userJson.isObject()) {
        throw AuthException(kBadReply, {}, reply.status);
    }
    // Read before anything is kept: an unreadable user leaves the previous session as it was.
    const AuthUser user = AuthUser::fromJson(userJson.toObject());

    QPointer<ApiAuthService> self(this);
    // Set before the first wait, so requests made while the store is still writing already use the
    // new session.
    m_token = token.toString();
    m_currentUser = user;
    QList<QPair<QString, QString>> values{{kTokenKey, *m_token}, {kUserKey, compactJson(userJson.toObject())}};
    if (const auto refresh = nonEmptyText(object.value(QStringLiteral("refreshToken")))) {
        m_refreshToken = refresh;
        values.append({kRefreshKey, *refresh});
    }
    const bool kept = co_await saveSession(std::move(values));
    // If the session was cleared during the writes, announcing the user would show a signed-in
    // state after a sign-out. The caller still gets the user from the reply.
    if (self && kept) {
        emit authStateChanges(user);
    }
    co_return user;
}

// For replies that change the user but bring no tokens: memory and store keep the tokens they
// have, and only the stored user is rewritten.
QCoro::Task<AuthUser> ApiAuthService::applyUserReply(AuthReply reply)
{
    const QJsonObject object = decodeAuthReply(reply);
    const QJsonValue userJson = object.value(QStringLiteral("user"));
    if (!userJson.isObject()) {
        throw AuthException(kBadReply, {}, reply.status);
    }
    const AuthUser user = AuthUser::fromJson(userJson.toObject());

    QPointer<ApiAuthService> self(this);
    m_currentUser = user;
    QList<QPair<QString, QString>> values{{kUserKey, compactJson(userJson.toObject())}};
    const bool kept = co_await saveSession(std::move(values));
    if (self && kept) {
        emit authStateChanges(user);
    }
    co_return user;
}

// ---- session storage ----

QCoro::Task<bool> ApiAuthService::saveSession(QList<QPair<QString, QString>> values)
{
    QPointer<ApiAuthService> self(this);
    // Remembers which session these values belong to. If it is 3 here and a sign-out makes it 4
    // during the first write, the next round stops and returns false, so the remaining values are
    // not written for a session that has ended.
    const int epoch = m_sessionEpoch;
    // The list was taken by value and lives in the coroutine's frame, so references into it stay
    // valid across the waits.
    for (const QPair<QString, QString>& entry : values) {
        const QString& key = entry.first;
        if (!self || m_sessionEpoch != epoch) {
            co_return false;
        }
        // Carries the failure out of the handler, since co_await is not allowed inside a catch
        // block.
        bool written = true;
        try {
            co_await store().write(key, entry.second);
        } catch (const std::exception& error) {
            qCWarning(lcAuth) << "保存登录状态失败：" << key << error.what();
            written = false;
        }
        if (!written) {
            // A half-written session could pair a new token with another account's stored profile at the
            // next start: keep none at all instead; this run stays signed in from memory.
            if (self) {
                co_await removeStoredKeys();
            }
            // The result tells whether the session is still the current one, not whether it was
            // stored. After a failed write it can therefore be true, and the callers announce a
            // user who is signed in for this run only.
            co_return self&& m_sessionEpoch == epoch;
        }
    }
    co_return self&& m_sessionEpoch == epoch;
}

// Each removal has its own try, so one failure does not keep the other entries. The token goes
// first: restore() needs both token and user, so once it is gone the stored session no longer
// counts.
QCoro::Task<> ApiAuthService::removeStoredKeys()
{
    QPointer<ApiAuthService> self(this);
    const QStringList keys{kTokenKey, kUserKey, kRefreshKey};
    for (const QString& key : keys) {
        if (!self) {
            co_return;
        }
        try {
            co_await store().remove(key);
        } catch (const std::exception& error) {
            qCWarning(lcAuth) << "删除登录状态失败：" << key << error.what();
        }
    }
}

// Clears memory and raises the epoch before the first wait, so other coroutines see the signed-out
// state at once, however long the store takes. It announces nothing; signOut(), deleteAccount()
// and doRefresh() do that themselves afterwards.
QCoro::Task<> ApiAuthService::clearSession()
{
    ++m_sessionEpoch;
    m_currentUser.reset();
    m_token.reset();
    m_refreshToken.reset();
    co_await removeStoredKeys();
}

// Makes the number that a running restore() remembered out of date, so it returns after its reads
// without touching the session.
void ApiAuthService::abandonRestore()
{
    ++m_restores;
}

QCoro::Task<> ApiAuthService::restore()
{
    QPointer<ApiAuthService> self(this);
    // Each run takes its own number, so a second restore() also outdates the first.
    const int restoreRun = ++m_restores;
    std::optional<QString> token;
    std::optional<QString> refresh;
    std::optional<QString> userText;
    bool readFailed = false;
    // The values go into locals first; members are set only after the checks below, so an
    // abandoned run leaves no trace in memory.
    try {
        token = co_await store().read(kTokenKey);
        refresh = co_await store().read(kRefreshKey);
        userText = co_await store().read(kUserKey);
    } catch (const std::exception& error) {
        qCWarning(lcAuth) << "读取登录状态失败：" << error.what();
        readFailed = true;
    }
    // Given up on by the start: the run goes on signed out and what was read, or failed, leaves the stored session
    // as it is for the next start.
    if (!self || m_restores != restoreRun) {
        co_return;
    }
    // One failed read drops all three entries, even those that were read, so no partial session is
    // put together from them.
    if (readFailed) {
        m_token.reset();
        m_refreshToken.reset();
        co_await removeStoredKeys();
        co_return;
    }
    m_token = token;
    m_refreshToken = refresh;
    // An incomplete session is not announced and leaves no user set, so tokenGetter() hands out
    // nothing.
    if (!token || !userText) {
        co_return;
    }
    std::optional<AuthUser> user;
    // Malformed text gives a document that is not an object, and so ends like a user that cannot
    // be read: with the session cleared below.
    const QJsonDocument document = QJsonDocument::fromJson(userText->toUtf8());
    if (document.isObject()) {
        try {
            user = AuthUser::fromJson(document.object());
        } catch (const std::exception& error) {
            qCWarning(lcAuth) << "保存的账号信息无法读取：" << error.what();
        }
    }
    if (!user) {
        // Cleared from the store as well, or the next start would meet the same unreadable user.
        co_await clearSession();
        co_return;
    }
    m_currentUser = user;
    emit authStateChanges(m_currentUser);
}

// ---- token refresh ----

QCoro::Task<bool> ApiAuthService::tryRefresh()
{
    // Requests refused at the same time share one refresh: the first caller starts it and the
    // others wait on the same future. Separate refreshes would each send the same refresh token,
    // which is spent after its first use.
    QFuture<bool> pending;
    if (m_refreshInFlight) {
        pending = *m_refreshInFlight;
    } else {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        pending = promise->future();
        // Must be stored before runRefresh() is called. That coroutine runs at once up to its
        // first real wait and may finish there, for example without a refresh token, clearing this
        // member. Stored afterwards, the finished future would stay and answer all later
        // refreshes. The local copy keeps the result for this caller.
        m_refreshInFlight = pending;
        runRefresh(promise); // runs on its own; every caller waits on the shared future
    }
    const bool refreshed = co_await pending;
    co_return refreshed;
}

// Owns the promise together with the starter, so the waiters get their answer even if the service
// is destroyed meanwhile.
QCoro::Task<> ApiAuthService::runRefresh(std::shared_ptr<QPromise<bool>> promise)
{
    QPointer<ApiAuthService> self(this);
    bool refreshed = false;
    // An exception counts as a failed refresh; it must not skip the lines that finish the promise,
    // on which the callers wait.
    try {
        refreshed = co_await doRefresh();
    } catch (const std::exception& error) {
        qCWarning(lcAuth) << "刷新登录状态失败：" << error.what();
    }
    if (self) {
        // Cleared before the promise finishes: a caller resumed by it may ask for another refresh,
        // which has to start anew and not get this result.
        m_refreshInFlight.reset();
    }
    promise->addResult(refreshed);
    promise->finish();
}

QCoro::Task<bool> ApiAuthService::doRefresh()
{
    QPointer<ApiAuthService> self(this);
    const int epoch = m_sessionEpoch;
    // Nothing to refresh with: the session stays as it is and the caller keeps its 401.
    if (!m_refreshToken || m_refreshToken->isEmpty()) {
        co_return false;
    }
    const QJsonObject body{{QStringLiteral("refreshToken"), *m_refreshToken}};
    AuthRequest request = postJson(QStringLiteral("/auth/token/refresh"), body);
    // Sent without the access token, which may be the very one that was refused; the refresh token
    // in the body stands for the session.
    const std::optional<AuthReply> reply = co_await m_transport.send(std::move(request), std::nullopt);
    if (!self || !reply) {
        co_return false;
    }
    // The user signed out while the request was under way. Keeping the new tokens would bring the
    // ended session back.
    if (m_sessionEpoch != epoch) {
        qCDebug(lcAuth) << "登录状态已清除，丢弃刷新结果";
        co_return false;
    }
    // Only this status ends the session. No reply, a 500 or an unreadable body returns false and
    // leaves the tokens for a later attempt.
    if (reply->status == 401) {
        qCDebug(lcAuth) << "刷新被拒绝（401），退出登录";
        co_await clearSession();
        if (self) {
            emit authStateChanges(std::nullopt);
        }
        co_return false;
    }
    if (reply->status != 200) {
        qCDebug(lcAuth) << "刷新失败：" << reply->status;
        co_return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(reply->body);
    if (!document.isObject()) {
        co_return false;
    }
    const QJsonObject object = document.object();
    const QJsonValue token = object.value(QStringLiteral("token"));
    if (!token.isString()) {
        co_return false;
    }
    // The old refresh token is spent now, so the new tokens are kept even when the user object is unreadable.
    std::optional<AuthUser> user;
    const QJsonValue userJson = object.value(QStringLiteral("user"));
    if (userJson.isObject()) {
        try {
            user = AuthUser::fromJson(userJson.toObject());
        } catch (const std::exception& error) {
            qCWarning(lcAuth) << "刷新返回的账号信息无法读取：" << error.what();
        }
    }

    m_token = token.toString();
    QList<QPair<QString, QString>> values{{kTokenKey, *m_token}};
    // Without a new refresh token the old one stays, both in memory and in the store.
    if (const auto refresh = nonEmptyText(object.value(QStringLiteral("refreshToken")))) {
        m_refreshToken = refresh;
        values.append({kRefreshKey, *refresh});
    }
    // An unreadable or missing user leaves the current one in place, in memory and in the store,
    // and nothing is announced.
    if (user) {
        m_currentUser = user;
        values.append({kUserKey, compactJson(userJson.toObject())});
    }
    const bool kept = co_await saveSession(std::move(values));
    if (self && kept && user) {
        emit authStateChanges(user);
    }
    // Says that the service gave a new token. A sign-out may still have come during the writes,
    // which is why authed() tests the token again before it repeats a request.
    co_return true;
}

// ---- operations ----

QCoro::Task<AuthUser> ApiAuthService::signIn(QString email, QString password)
{
    // The email is trimmed but the password goes out as typed, since spaces can be part of it.
    const AuthRequest request =
        postJson(QStringLiteral("/auth/login"),
                 QJsonObject{{QStringLiteral("email"), email.trimmed()}, {QStringLiteral("password"), password}});
    const AuthReply reply = co_await sendUnsigned(request);
    co_return co_await applySessionReply(reply);
}

QCoro::Task<AuthUser> ApiAuthService::signUp(QString email, QString password, std::optional<QString> displayName)
{
    QJsonObject body{{QStringLiteral("email"), email.trimmed()}, {QStringLiteral("password"), password}};
    // A blank name is left out of the body rather than sent as empty text.
    if (displayName && !displayName->trimmed().isEmpty()) {
        body.insert(QStringLiteral("displayName"), displayName->trimmed());
    }
    const AuthRequest request = postJson(QStringLiteral("/auth/register"), body);
    const AuthReply reply = co_await sendUnsigned(request);
    co_return co_await applySessionReply(reply);
}

QCoro::Task<> ApiAuthService::sendSmsCode(QString phone)
{
    // The number is normalized just as in signInWithSms(), so the code is requested and redeemed
    // under the same spelling.
    const AuthRequest request =
        postJson(QStringLiteral("/auth/sms/send"), QJsonObject{{QStringLiteral("phone"), normalizePhone(phone)}});
    const AuthReply reply = co_await sendUnsigned(request);
    // Decoded for its errors alone; the content of a good reply is not used.
    decodeAuthReply(reply);
}

QCoro::Task<AuthUser> ApiAuthService::signInWithSms(QString phone, QString code)
{
    const AuthRequest request =
        postJson(QStringLiteral("/auth/sms/login"), QJsonObject{{QStringLiteral("phone"), normalizePhone(phone)},
                                                                {QStringLiteral("code"), code.trimmed()}});
    const AuthReply reply = co_await sendUnsigned(request);
    co_return co_await applySessionReply(reply);
}

QCoro::Task<AuthUser> ApiAuthService::signInWithOneclick(QString carrierToken)
{
    const AuthRequest request =
        postJson(QStringLiteral("/auth/oneclick/login"), QJsonObject{{QStringLiteral("token"), carrierToken}});
    const AuthReply reply = co_await sendUnsigned(request);
    co_return co_await applySessionReply(reply);
}

// Needs a session, yet the reply is handled like a sign-in: it has to bring a token, which
// replaces the current one. The same holds for changePhone().
QCoro::Task<AuthUser> ApiAuthService::bindPhone(QString phone, QString code)
{
    const AuthRequest request =
        postJson(QStringLiteral("/auth/phone/bind"), QJsonObject{{QStringLiteral("phone"), normalizePhone(phone)},
                                                                 {QStringLiteral("code"), code.trimmed()}});
    const AuthReply reply = co_await authed(request);
    co_return co_await applySessionReply(reply);
}

QCoro::Task<AuthUser> ApiAuthService::changePhone(QString oldCode, QString newPhone, QString newCode)
{
    const AuthRequest request = postJson(QStringLiteral("/auth/phone/change"),
                                         QJsonObject{{QStringLiteral("oldCode"), oldCode.trimmed()},
                                                     {QStringLiteral("newPhone"), normalizePhone(newPhone)},
                                                     {QStringLiteral("newCode"), newCode.trimmed()}});
    const AuthReply reply = co_await authed(request);
    co_return co_await applySessionReply(reply);
}

// Unlike the phone changes, the reply is read for its user only, so the tokens stay as they are.
QCoro::Task<AuthUser> ApiAuthService::bindEmail(QString email, QString password)
{
    const AuthRequest request = postJson(QStringLiteral("/auth/identity/bind"),
                                         QJsonObject{{QStringLiteral("provider"), QStringLiteral("email")},
                                                     {QStringLiteral("email"), email.trimmed()},
                                                     {QStringLiteral("password"), password}});
    const AuthReply reply = co_await authed(request);
    co_return co_await applyUserReply(reply);
}

QCoro::Task<AuthUser> ApiAuthService::updateDisplayName(QString name)
{
    const AuthRequest request =
        postJson(QStringLiteral("/me/profile"), QJsonObject{{QStringLiteral("displayName"), name.trimmed()}});
    const AuthReply reply = co_await authed(request);
    co_return co_await applyUserReply(reply);
}

QCoro::Task<AuthUser> ApiAuthService::updateAvatar(std::optional<QString> presetId)
{
    // No preset is sent as an empty "avatar" field, not as a missing one.
    const AuthRequest request = postJson(
        QStringLiteral("/me/profile"), QJsonObject{{QStringLiteral("avatar"), presetId.value_or(QString()).trimmed()}});
    const AuthReply reply = co_await authed(request);
    co_return co_await applyUserReply(reply);
}

QCoro::Task<AuthUser> ApiAuthService::uploadAvatar(QByteArray bytes, QString fileName)
{
    AuthRequest request;
    request.path = QStringLiteral("/me/avatar");
    request.upload = AuthUpload{std::move(bytes), std::move(fileName)};
    // Uploads have their own two limits in place of the usual request timeout, as sending the
    // image can take far longer than a small JSON body.
    request.headLimit = m_uploadHeadTimeout;
    request.bodyLimit = m_uploadBodyTimeout;
    const AuthReply reply = co_await authed(std::move(request));
    co_return co_await applyUserReply(reply);
}

QCoro::Task<> ApiAuthService::signOut()
{
    QPointer<ApiAuthService> self(this);
    // Goes to the transport directly, not through authed(), which would answer a 401 with a
    // refresh and throw when there is no connection. Signing out has to work offline too.
    if (m_token && !m_token->isEmpty()) {
        QJsonObject body;
        if (m_refreshToken) {
            body.insert(QStringLiteral("refreshToken"), *m_refreshToken);
        }
        // Whatever comes back (or nothing) the session ends here; a 401 starts no refresh.
        co_await m_transport.send(postJson(QStringLiteral("/auth/logout"), body), m_token);
        if (!self) {
            co_return;
        }
    }
    // Cleared before the announcement, so listeners that look at the service find it signed out
    // already.
    co_await clearSession();
    if (self) {
        emit authStateChanges(std::nullopt);
    }
}

// Unlike signOut(), this ends the local session only after the service has agreed: an exception
// from the request or the decoding skips the clearing below and reaches the caller.
QCoro::Task<> ApiAuthService::deleteAccount()
{
    AuthRequest request;
    request.path = QStringLiteral("/auth/account/delete");
    request.headLimit = m_requestTimeout;
    QPointer<ApiAuthService> self(this);
    const AuthReply reply = co_await authed(std::move(request));
    decodeAuthReply(reply);
    if (!self) {
        co_return;
    }
    co_await clearSession();
    if (self) {
        emit authStateChanges(std::nullopt);
    }
}

// Gives nullopt when signed out, without a reply or on a refusal, where the other operations
// throw, so the caller cannot tell these cases apart and should keep its settings as they are.
QCoro::Task<std::optional<AccountStatus>> ApiAuthService::fetchAccountStatus()
{
    if (!m_token || m_token->isEmpty()) {
        co_return std::nullopt;
    }
    QPointer<ApiAuthService> self(this);
    AuthRequest request;
    request.verb = AuthRequest::Verb::Get;
    request.path = QStringLiteral("/me/status");
    request.headLimit = m_requestTimeout;
    const std::optional<AuthReply> reply = co_await m_transport.send(std::move(request), m_token);
    if (!self || !reply) {
        co_return std::nullopt;
    }
    // Refreshes the token but does not repeat the request; the next fetch uses the new token.
    if (reply->status == 401) {
        co_await tryRefresh();
        co_return std::nullopt;
    }
    // Only the code "phone_required" marks the user. Any other 403 goes on to the decoding below.
    if (reply->status == 403) {
        const QJsonDocument document = QJsonDocument::fromJson(reply->body);
        if (document.isObject() &&
            document.object().value(QStringLiteral("code")) == QJsonValue(QStringLiteral("phone_required"))) {
            co_await markPendingPhone();
            co_return std::nullopt;
        }
    }
    try {
        co_return AccountStatus::fromJson(decodeAuthReply(*reply));
    } catch (const AuthException& error) {
        qCDebug(lcAuth) << "获取账号状态失败：" << error.status() << error.code();
    }
    co_return std::nullopt;
}

// Sets the pending-phone status on the current user, in memory and in the store. A user already
// marked is left alone, so repeated status fetches do not write and announce the same change
// again.
QCoro::Task<> ApiAuthService::markPendingPhone()
{
    if (!m_currentUser || m_currentUser->status == kPendingPhoneStatus) {
        co_return;
    }
    QPointer<ApiAuthService> self(this);
    const int epoch = m_sessionEpoch;
    QJsonObject userJson;
    try {
        // Starts from the stored text, so its other fields are written back as they were.
        const std::optional<QString> stored = co_await store().read(kUserKey);
        if (stored) {
            userJson = QJsonDocument::fromJson(stored->toUtf8()).object();
        }
    } catch (const std::exception& error) {
        qCWarning(lcAuth) << "读取账号信息失败：" << error.what();
    }
    // The read was a wait: the user may have signed out meanwhile, and writing now would store a
    // profile for an ended session.
    if (!self || m_sessionEpoch != epoch || !m_currentUser) {
        co_return;
    }
    userJson.insert(QStringLiteral("status"), kPendingPhoneStatus);
    std::optional<AuthUser> marked;
    try {
        marked = AuthUser::fromJson(userJson);
    } catch (const std::exception&) {
    }
    // The id is compared so that a stored profile of another account is not taken for the current
    // user. A failed parse leaves marked empty and comes here too.
    if (!marked || marked->id != m_currentUser->id) {
        // The stored text is missing or does not describe this user: start from the user in memory.
        userJson = m_currentUser->toJson();
        userJson.insert(QStringLiteral("status"), kPendingPhoneStatus);
        marked = AuthUser::fromJson(userJson);
    }
    m_currentUser = marked;
    QList<QPair<QString, QString>> values{{kUserKey, compactJson(userJson)}};
    const bool kept = co_await saveSession(std::move(values));
    if (self && kept) {
        emit authStateChanges(marked);
    }
}
