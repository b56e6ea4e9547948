/*
 * Answers requests to end a sign-in, delete an account, or add an e-mail login to an account that
 * has none. Logout and deletion finish within the call. Binding checks the input first, has the
 * password hashed asynchronously, and leaves the database work to a deferred step that runs once
 * the hash is there. The handlers hold a reference to the context, so it must outlive the routes.
 */
#include "account_errors.h"
#include "account_replies.h"
#include "account_store.h"
#include "avatar_files.h"
#include "http/api_areas.h"
#include "http/api_router.h"
#include "password_hasher.h"
#include "service_context.h"
#include "service_inputs.h"

namespace {

// Open to any caller: whoever holds the refresh token may end it, also once the access token has expired.
ApiReply logout(ServiceContext& context, const ApiRequest& request)
{
    context.auth().tokens().revokeByTokens(request.authorization,
                                           ServiceInputs::text(request.body, QStringLiteral("refreshToken")));
    return ApiReply::ok(QJsonObject{{QStringLiteral("ok"), true}});
}

ApiReply deleteAccount(ServiceContext& context, const ApiRequest& request)
{
    // Read before the deletion, because the picture's file name is stored in the row that is about
    // to go.
    const auto user = context.auth().user(request.userId);
    if (!user) {
        return AccountErrors::accountGone();
    }
    if (!AccountStore(context).deleteUser(user->id)) {
        return storageFailedReply();
    }
    // Comes after the rows are gone: when the deletion fails, the account still exists and keeps
    // its picture.
    AvatarFiles(context).remove(user->avatarFile);
    return ApiReply::ok(QJsonObject{{QStringLiteral("ok"), true}});
}

// A new way to sign in ends every other sign-in of the account; this device keeps its own.
QFuture<DeferredReply> bindEmail(ServiceContext& context, const ApiRequest& request)
{
    if (ServiceInputs::text(request.body, QStringLiteral("provider")) != u"email") {
        return ApiRouter::ready(
            ApiReply::error(400, QStringLiteral("invalid_provider"), QStringLiteral("不支持的登录方式")));
    }
    const QString email = AuthStore::normalizedEmail(ServiceInputs::text(request.body, QStringLiteral("email")));
    const QString password = ServiceInputs::text(request.body, QStringLiteral("password"));
    if (!ServiceInputs::looksLikeEmail(email)) {
        return ApiRouter::ready(AccountErrors::invalidEmail());
    }
    // size() counts UTF-16 units: "abcde" (5) is refused, "abcdef" (6) passes.
    if (password.size() < 6) {
        return ApiRouter::ready(AccountErrors::weakPassword());
    }
    const auto user = context.auth().user(request.userId);
    if (!user) {
        return ApiRouter::ready(AccountErrors::accountGone());
    }
    // Binding only fills an empty address; it never replaces one.
    if (!user->email.isEmpty()) {
        return ApiRouter::ready(
            ApiReply::error(409, QStringLiteral("email_already_bound"), QStringLiteral("账号已绑定邮箱")));
    }
    const ApiReply taken =
        ApiReply::error(409, QStringLiteral("email_taken"), QStringLiteral("该邮箱已被其他账号使用"));
    // Spares the cost of hashing when the address is already in use. The deferred step asks again.
    if (context.auth().emailTaken(email)) {
        return ApiRouter::ready(taken);
    }
    auto hashing = context.passwords().hash(password);
    if (!hashing) {
        return ApiRouter::ready(AccountErrors::busy());
    }
    // The values are copied because the request may be gone when the hash arrives. The
    // continuation touches no data itself; it only returns the closure that does.
    return hashing->then([&context, userId = user->id, family = request.sessionFamily, email,
                          taken](std::optional<QString> hash) -> DeferredReply {
        return [&context, userId, family, email, taken, hash]() -> ApiReply {
            // Another request may have taken the address while the hash was being computed.
            if (context.auth().emailTaken(email)) {
                return taken;
            }
            // Also reached when a parallel bind already filled the address or the account was
            // deleted meanwhile: the update then matches no row, and no session is revoked.
            if (!hash || !AccountStore(context).setEmailLogin(userId, email, *hash)) {
                return storageFailedReply();
            }
            context.auth().tokens().revokeAccountSessions(userId, family);
            // Read again so that the reply shows the new address.
            const auto updated = context.auth().user(userId);
            return updated ? userReply(*updated) : AccountErrors::accountGone();
        };
    });
}

} // namespace

void registerAccountApi(ApiRouter& router, ServiceContext& context)
{
    using Method = QHttpServerRequest::Method;
    router.add(Method::Post, QStringLiteral("/auth/logout"), RouteAccess::Public,
               [&context](const ApiRequest& request) { return logout(context, request); });
    router.add(Method::Post, QStringLiteral("/auth/account/delete"), RouteAccess::Signed,
               [&context](const ApiRequest& request) { return deleteAccount(context, request); });
    router.addAsync(Method::Post, QStringLiteral("/auth/identity/bind"), RouteAccess::Signed,
                    [&context](const ApiRequest& request) { return bindEmail(context, request); });
}
