#include "api_areas.h"
#include "api_router.h"
#include "json_text.h"
#include "pushed_data_texts.h"
#include "service_context.h"
#include "sync_store.h"

#include <QJsonArray>
#include <cmath>
#include <memory>

namespace {

const QString kStorageFailed = QStringLiteral("storage_failed");
const QString kStorageFailedText = QStringLiteral("服务暂时不可用，请稍后重试");

ApiReply pull(ServiceContext& context, SyncStore& store, const ApiRequest& request)
{
    const QJsonValue since = request.body.value(QStringLiteral("since"));
    std::optional<qint64> cursor;
    if (since.isDouble()) {
        const double value = since.toDouble();
        if (!std::isfinite(value) || value < 0 || value > 9.0e15) {
            return ApiReply::badRequest();
        }
        cursor = static_cast<qint64>(value);
    } else if (!since.isNull() && !since.isUndefined()) {
        return ApiReply::badRequest();
    }
    const PullPage page = store.pull(request.userId, cursor, qMax(1, context.settings().pullPageSize),
                                     context.settings().maxPullPageBytes);

    QByteArray out;
    out.reserve(page.recordsJson.size() + 128);
    out.append("{\"records\":").append(page.recordsJson);
    out.append(",\"cursor\":").append(page.cursor ? QByteArray::number(*page.cursor) : QByteArrayLiteral("null"));
    out.append(page.hasMore ? ",\"hasMore\":true" : ",\"hasMore\":false");
    out.append(",\"serverTime\":");
    appendJsonString(out, context.serverTime());
    out.append('}');
    return ApiReply::encoded(std::move(out));
}

ApiReply push(SyncStore& store, const ApiRequest& request)
{
    const QJsonValue records = request.body.value(QStringLiteral("records"));
    if (!records.isArray()) {
        return ApiReply::badRequest();
    }
    const QList<QByteArrayView> sentData = pushedDataTexts(request.rawBody);
    const PushOutcome outcome = store.push(request.userId, records.toArray(), sentData);
    if (outcome.failed) {
        return ApiReply::error(500, kStorageFailed, kStorageFailedText);
    }
    QJsonArray rejected;
    for (const StorePushRejection& rejection : outcome.rejected) {
        rejected.append(QJsonObject{
            {QStringLiteral("key"), rejection.key ? QJsonValue(*rejection.key) : QJsonValue()},
            {QStringLiteral("permanent"), rejection.permanent},
            {QStringLiteral("reason"), rejection.reason},
        });
    }
    return ApiReply::ok(QJsonObject{
        {QStringLiteral("accepted"), QJsonArray::fromStringList(outcome.accepted)},
        {QStringLiteral("purged"), QJsonArray::fromStringList(outcome.purged)},
        {QStringLiteral("rejected"), rejected},
    });
}

ApiReply purge(SyncStore& store, const ApiRequest& request)
{
    const QJsonValue records = request.body.value(QStringLiteral("records"));
    if (!records.isArray()) {
        return ApiReply::badRequest();
    }
    const auto purged = store.purge(request.userId, records.toArray());
    if (!purged) {
        return ApiReply::error(500, kStorageFailed, kStorageFailedText);
    }
    return ApiReply::ok(QJsonObject{{QStringLiteral("purged"), *purged}});
}

} // namespace

void registerSyncApi(ApiRouter& router, ServiceContext& context)
{
    auto store = std::make_shared<SyncStore>(context);
    using Method = QHttpServerRequest::Method;
    RouteOptions large;
    large.maxBodyBytes = ServiceLimits::kMaxSyncBodyBytes;
    router.add(Method::Post, QStringLiteral("/sync/pull"), RouteAccess::Active,
               [&context, store](const ApiRequest& request) { return pull(context, *store, request); });
    router.add(
        Method::Post, QStringLiteral("/sync/push"), RouteAccess::Active,
        [store](const ApiRequest& request) { return push(*store, request); }, large);
    router.add(
        Method::Post, QStringLiteral("/sync/purge"), RouteAccess::Active,
        [store](const ApiRequest& request) { return purge(*store, request); }, large);
}
