/*
 * Handles registration, password login and token refresh, all open to callers without an access
 * token. Registration and login follow one pattern: check the input, ask the attempt limits, hand
 * the password to the hasher, and finish in a deferred closure that uses the store and issues
 * tokens. Refresh needs no password and answers at once. The order of checks matters, since it
 * decides what counts as an attempt and what a refusal reveals.
 */
#include "account_errors.h"
#include "account_replies.h"
#include "auth_store.h"
#include "http/api_areas.h"
#include "http/api_router.h"
#include "http/attempt_limits.h"
#include "password_hasher.h"
#include "service_context.h"
#include "service_inputs.h"

namespace {

// One answer for an unknown address, a wrong password and an account that has vanished, so the
// reply does not tell which it was.
ApiReply invalidCredentials()
{
    return ApiReply::error(401, QStringLiteral("invalid_credentials"), QStringLiteral("邮箱或密码错误"));
}

QFuture<DeferredReply> registerUser(ServiceContext& context, const ApiRequest& request)
{
    // Kept as JSON values so that a wrong type, such as a number, can be told from a text.
    const QJsonValue email = request.body.value(QStringLiteral("email"));
    const QJsonValue password = request.body.value(QStringLiteral("password"));
    const QJsonValue displayName = request.body.value(QStringLiteral("displayName"));
    if (!email.isString() || !ServiceInputs::looksLikeEmail(email.toString().trimmed())) {
        return ApiRouter::ready(AccountErrors::invalidEmail());
    }
    if (!password.isString() || password.toString().size() < 6) {
        return ApiRouter::ready(AccountErrors::weakPassword());
    }
    // The name may be absent or null; any other type that is not text is refused.
    if (!displayName.isString() && !displayName.isNull() && !displayName.isUndefined()) {
        return ApiRouter::ready(ApiReply::badRequest());
    }
    // A blank name means none; any other follows the profile's rule.
    const QString name = displayName.toString().trimmed();
    if (!name.isEmpty() && !ServiceInputs::isDisplayName(name)) {
        return ApiRouter::ready(AccountErrors::invalidDisplayName());
    }
    // Every attempt counts, the ones that create an account too: each tells whether an address is taken.
    if (context.attempts().registrationBlocked(request.clientAddress)) {
        return ApiRouter::ready(AccountErrors::tooManyAttempts());
    }
    // Malformed input has returned by now and costs no attempt. Counting comes before the lookup,
    // so that an "email_taken" answer is counted as well.
    context.attempts().registrationAttempted(request.clientAddress);
    if (context.auth().emailTaken(email.toString())) {
        return ApiRouter::ready(
            ApiReply::error(409, QStringLiteral("email_taken"), QStringLiteral("该邮箱已注册，请直接登录")));
    }
    // Hashing is costly, so it starts only after the cheap checks. No future means that the hasher
    // did not accept the job.
    auto hashing = context.passwords().hash(password.toString());
    if (!hashing) {
        return ApiRouter::ready(AccountErrors::busy());
    }
    // Copies what the closure needs, since the request may not live until the hash is ready.
    return hashing->then([&context, email = email.toString(), name](std::optional<QString> hash) -> DeferredReply {
        return [&context, email, name, hash]() -> ApiReply {
            ServiceUser user;
            // A missing hash is treated like a failed insert. createUser checks the address again,
            // because it may have been taken during the hashing.
            const auto result = hash ? context.auth().createUser(email, *hash, name, &user)
                                     : AuthStore::CreateResult::Failed;
            switch (result) {
            case AuthStore::CreateResult::Created:
                return sessionReply(context.auth(), user);
            case AuthStore::CreateResult::EmailTaken:
                return ApiReply::error(409, QStringLiteral("email_taken"),
                                       QStringLiteral("该邮箱已注册，请直接登录"));
            case AuthStore::CreateResult::Failed:
                break;
            }
            return storageFailedReply();
        };
    });
}

QFuture<DeferredReply> login(ServiceContext& context, const ApiRequest& request)
{
    const QJsonValue email = request.body.value(QStringLiteral("email"));
    const QJsonValue password = request.body.value(QStringLiteral("password"));
    if (!email.isString() || !password.isString()) {
        return ApiRouter::ready(ApiReply::badRequest());
    }
    const QString account = AuthStore::normalizedEmail(email.toString());
    const QString address = request.clientAddress;
    // Refused before the password is looked at, so that a refusal says nothing about it.
    if (context.attempts().loginBlocked(account, address)) {
        return ApiRouter::ready(AccountErrors::tooManyAttempts());
    }
    // An unknown address is checked against a dummy hash: both answers take as long.
    const auto login = context.auth().passwordLogin(account);
    auto checking = context.passwords().verify(login ? login->passwordHash : QString(), password.toString());
    if (!checking) {
        return ApiRouter::ready(AccountErrors::busy());
    }
    // Counted once the hasher has taken the job, so a "busy" answer costs nothing. It does not
    // wait for the result either, so parallel guesses are counted while they are still being
    // checked.
    context.attempts().loginAttempted(account, address);
    const QString userId = login ? login->userId : QString();
    return checking->then([&context, account, address, userId](bool matches) -> DeferredReply {
        return [&context, account, address, userId, matches]() -> ApiReply {
            // Loaded only on a match, and afresh: an account deleted during the check no longer
            // signs in.
            const auto user = matches ? context.auth().user(userId) : std::nullopt;
            if (!user) {
                return invalidCredentials();
            }
            // Reported only when both the password and the account hold.
            context.attempts().loginSucceeded(account, address);
            return sessionReply(context.auth(), *user);
        };
    });
}

// The new pair stays in the sign-in the refresh token belonged to.
ApiReply refresh(AuthStore& auth, const ApiRequest& request)
{
    // A missing field or one that is not text reads as an empty string and is left to the token
    // store to judge.
    const auto grant = auth.tokens().consumeRefresh(request.body.value(QStringLiteral("refreshToken")).toString());
    const auto user = grant ? auth.user(grant->userId) : std::nullopt;
    if (!user) {
        return ApiReply::error(401, QStringLiteral("invalid_refresh_token"), QStringLiteral("登录已失效，请重新登录"));
    }
    // Passing the family on keeps the sign-in's identity; without it the new pair would start
    // another one.
    return sessionReply(auth, *user, grant->family);
}

} // namespace

void registerAuthApi(ApiRouter& router, ServiceContext& context)
{
    using Method = QHttpServerRequest::Method;
    router.addAsync(Method::Post, QStringLiteral("/auth/register"), RouteAccess::Public,
                    [&context](const ApiRequest& request) { return registerUser(context, request); });
    router.addAsync(Method::Post, QStringLiteral("/auth/login"), RouteAccess::Public,
                    [&context](const ApiRequest& request) { return login(context, request); });
    // The refresh route needs only the store, which is part of the context and must live as long
    // as the routes.
    AuthStore& auth = context.auth();
    router.add(Method::Post, QStringLiteral("/auth/token/refresh"), RouteAccess::Public,
               [&auth](const ApiRequest& request) { return refresh(auth, request); });
}
