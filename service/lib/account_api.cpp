#include "account_errors.h"
#include "account_replies.h"
#include "account_store.h"
#include "api_areas.h"
#include "api_router.h"
#include "avatar_files.h"
#include "service_context.h"
#include "service_inputs.h"

namespace {

// Open to any caller: whoever holds the refresh token may end it, also once the access token has expired.
ApiReply logout(ServiceContext& context, const ApiRequest& request)
{
    AccountStore(context).revokeSession(request.authorization,
                                        ServiceInputs::text(request.body, QStringLiteral("refreshToken")));
    return ApiReply::ok(QJsonObject{{QStringLiteral("ok"), true}});
}

ApiReply deleteAccount(ServiceContext& context, const ApiRequest& request)
{
    const auto user = context.auth().user(request.userId);
    if (!user) {
        return AccountErrors::accountGone();
    }
    if (!AccountStore(context).deleteUser(user->id)) {
        return storageFailedReply();
    }
    AvatarFiles(context).remove(user->avatarFile);
    return ApiReply::ok(QJsonObject{{QStringLiteral("ok"), true}});
}

ApiReply bindEmail(ServiceContext& context, const ApiRequest& request)
{
    if (ServiceInputs::text(request.body, QStringLiteral("provider")) != u"email") {
        return ApiReply::error(400, QStringLiteral("invalid_provider"), QStringLiteral("不支持的登录方式"));
    }
    const QString email = AuthStore::normalizedEmail(ServiceInputs::text(request.body, QStringLiteral("email")));
    const QString password = ServiceInputs::text(request.body, QStringLiteral("password"));
    if (!ServiceInputs::looksLikeEmail(email)) {
        return AccountErrors::invalidEmail();
    }
    if (password.size() < 6) {
        return AccountErrors::weakPassword();
    }
    const auto user = context.auth().user(request.userId);
    if (!user) {
        return AccountErrors::accountGone();
    }
    if (!user->email.isEmpty()) {
        return ApiReply::error(409, QStringLiteral("email_already_bound"), QStringLiteral("账号已绑定邮箱"));
    }
    AccountStore accounts(context);
    if (accounts.emailTaken(email)) {
        return ApiReply::error(409, QStringLiteral("email_taken"), QStringLiteral("该邮箱已被其他账号使用"));
    }
    const auto hash = context.auth().hashPassword(password);
    if (!hash || !accounts.setEmailLogin(user->id, email, *hash)) {
        return storageFailedReply();
    }
    return userReply(*context.auth().user(user->id));
}

} // namespace

void registerAccountApi(ApiRouter& router, ServiceContext& context)
{
    using Method = QHttpServerRequest::Method;
    router.add(Method::Post, QStringLiteral("/auth/logout"), RouteAccess::Public,
               [&context](const ApiRequest& request) { return logout(context, request); });
    router.add(Method::Post, QStringLiteral("/auth/account/delete"), RouteAccess::Signed,
               [&context](const ApiRequest& request) { return deleteAccount(context, request); });
    router.add(Method::Post, QStringLiteral("/auth/identity/bind"), RouteAccess::Signed,
               [&context](const ApiRequest& request) { return bindEmail(context, request); });
}
