/*
 * Saves an account's choice of how many days pass before its trash is cleaned, and echoes the
 * choice in the reply.
 */
#include "auth_store.h"
#include "http/api_areas.h"
#include "http/api_router.h"
#include "service_context.h"

namespace {

ApiReply saveTrashSettings(ServiceContext& context, const ApiRequest& request)
{
    const QString member = QStringLiteral("autoCleanDays");
    // A missing member is refused, while an explicit null passes and leaves `days` empty; dropping
    // the field therefore can't wipe a stored choice.
    if (!request.body.contains(member)) {
        return ApiReply::badRequest();
    }
    const QJsonValue value = request.body.value(member);
    std::optional<int> days;
    if (!value.isNull()) {
        const int given = value.toInt(-1);
        // The string "30" is refused as no number, 45 as not on offer; 30.0 passes as 30.
        if (!value.isDouble() || (given != 30 && given != 90 && given != 365) || value.toDouble() != given) {
            return ApiReply::error(400, QStringLiteral("invalid_days"), QStringLiteral("自动清理天数无效"));
        }
        days = given;
    }
    context.auth().setTrashAutoCleanDays(request.userId, days);
    return ApiReply::ok(QJsonObject{{member, days ? QJsonValue(*days) : QJsonValue()}});
}

} // namespace

void registerMeApi(ApiRouter& router, ServiceContext& context)
{
    router.add(QHttpServerRequest::Method::Post, QStringLiteral("/me/trash-settings"), RouteAccess::Active,
               [&context](const ApiRequest& request) { return saveTrashSettings(context, request); });
}
