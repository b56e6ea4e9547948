/*
 * Builds the success replies that carry an account, with or without tokens, and the shared answer
 * to failed storage.
 */
#include "account_replies.h"

#include "auth_store.h"

ApiReply sessionReply(AuthStore& auth, const ServiceUser& user, const QString& family)
{
    // Every call issues tokens, so call this only once the sign-in is accepted.
    const IssuedSession session = auth.issueSession(user.id, family);
    return ApiReply::ok(QJsonObject{
        {QStringLiteral("token"), session.accessToken},
        {QStringLiteral("refreshToken"), session.refreshToken},
        {QStringLiteral("user"), user.toJson()},
    });
}

ApiReply userReply(const ServiceUser& user)
{
    return ApiReply::ok(QJsonObject{{QStringLiteral("user"), user.toJson()}});
}

ApiReply storageFailedReply()
{
    return ApiReply::error(500, QStringLiteral("storage_failed"), QStringLiteral("服务暂时不可用，请稍后重试"));
}
