#include "account_replies.h"
#include "api_areas.h"
#include "api_router.h"
#include "auth_store.h"
#include "service_context.h"
#include "service_inputs.h"

#include <QRegularExpression>

namespace {

bool looksLikeEmail(const QString& email)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^\s@]+@[^\s@]+$)"));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

ApiReply registerUser(AuthStore& auth, const ApiRequest& request)
{
    const QJsonValue email = request.body.value(QStringLiteral("email"));
    const QJsonValue password = request.body.value(QStringLiteral("password"));
    const QJsonValue displayName = request.body.value(QStringLiteral("displayName"));
    if (!email.isString() || !looksLikeEmail(email.toString().trimmed())) {
        return ApiReply::error(400, QStringLiteral("invalid_email"), QStringLiteral("请输入有效的邮箱地址"));
    }
    if (!password.isString() || password.toString().size() < 6) {
        return ApiReply::error(400, QStringLiteral("weak_password"), QStringLiteral("密码需要至少 6 位"));
    }
    if (!displayName.isString() && !displayName.isNull() && !displayName.isUndefined()) {
        return ApiReply::badRequest();
    }
    // The nickname is optional (a blank one is none) and otherwise follows the profile's rule.
    const QString nickname = displayName.toString().trimmed();
    if (!nickname.isEmpty() && !ServiceInputs::isDisplayName(nickname)) {
        return ApiReply::error(400, QStringLiteral("invalid_display_name"), QStringLiteral("昵称需为 1-20 个字符"));
    }
    ServiceUser user;
    switch (auth.createUser(email.toString(), password.toString(), nickname, &user)) {
    case AuthStore::CreateResult::Created:
        return sessionReply(auth, user);
    case AuthStore::CreateResult::EmailTaken:
        return ApiReply::error(409, QStringLiteral("email_taken"), QStringLiteral("该邮箱已注册，请直接登录"));
    case AuthStore::CreateResult::Failed:
        break;
    }
    return ApiReply::error(500, QStringLiteral("storage_failed"), QStringLiteral("服务暂时不可用，请稍后重试"));
}

ApiReply login(AuthStore& auth, const ApiRequest& request)
{
    const QJsonValue email = request.body.value(QStringLiteral("email"));
    const QJsonValue password = request.body.value(QStringLiteral("password"));
    if (!email.isString() || !password.isString()) {
        return ApiReply::badRequest();
    }
    const auto user = auth.authenticate(email.toString(), password.toString());
    if (!user) {
        return ApiReply::error(401, QStringLiteral("invalid_credentials"), QStringLiteral("邮箱或密码错误"));
    }
    return sessionReply(auth, *user);
}

ApiReply refresh(AuthStore& auth, const ApiRequest& request)
{
    const auto userId = auth.consumeRefreshToken(request.body.value(QStringLiteral("refreshToken")).toString());
    const auto user = userId ? auth.user(*userId) : std::nullopt;
    if (!user) {
        return ApiReply::error(401, QStringLiteral("invalid_refresh_token"), QStringLiteral("登录已失效，请重新登录"));
    }
    return sessionReply(auth, *user);
}

} // namespace

void registerAuthApi(ApiRouter& router, ServiceContext& context)
{
    AuthStore& auth = context.auth();
    using Method = QHttpServerRequest::Method;
    router.add(Method::Post, QStringLiteral("/auth/register"), RouteAccess::Public,
               [&auth](const ApiRequest& request) { return registerUser(auth, request); });
    router.add(Method::Post, QStringLiteral("/auth/login"), RouteAccess::Public,
               [&auth](const ApiRequest& request) { return login(auth, request); });
    router.add(Method::Post, QStringLiteral("/auth/token/refresh"), RouteAccess::Public,
               [&auth](const ApiRequest& request) { return refresh(auth, request); });
}
