/*
 * Turns the sync requests into calls on one SyncStore and writes their JSON replies. A pull is
 * answered at once from the database, while a push or a purge returns a future: the store queues
 * the change with a callback, and the callback fills the promise with a DeferredReply that builds
 * the answer later. Replies to pulls and pushes are assembled as text, with keys and reasons
 * escaped by appendJsonString, so the pieces appended around them must add up to valid JSON.
 */
#include "http/api_areas.h"
#include "http/api_router.h"
#include "http/json_text.h"
#include "http/push_body_reader.h"
#include "service_context.h"
#include "sync_store.h"

#include <QJsonArray>
#include <QPromise>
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
        // The range check precedes the cast because converting a double outside qint64 is
        // undefined. Whole numbers up to 9.0e15 lie below 2^53 and come through exactly; 12.7
        // would be cut to 12.
        if (!std::isfinite(value) || value < 0 || value > 9.0e15) {
            return ApiReply::badRequest();
        }
        cursor = static_cast<qint64>(value);
    } else if (!since.isNull() && !since.isUndefined()) {
        // A null or missing `since` leaves the cursor empty and asks for the records from the
        // start; a string, say, is refused.
        return ApiReply::badRequest();
    }
    // At least one record per page: with a limit of 0 the store would report more to come and
    // never advance the cursor.
    const PullPage page = store.pull(request.userId, cursor, qMax(1, context.settings().pullPageSize),
                                     context.settings().maxPullPageBytes);

    QByteArray out;
    out.reserve(page.recordsJson.size() + 128);
    out.append("{\"records\":").append(page.recordsJson);
    // null goes back when `since` was null and there was nothing to return.
    out.append(",\"cursor\":").append(page.cursor ? QByteArray::number(*page.cursor) : QByteArrayLiteral("null"));
    out.append(page.hasMore ? ",\"hasMore\":true" : ",\"hasMore\":false");
    out.append(",\"serverTime\":");
    appendJsonString(out, context.serverTime());
    out.append('}');
    return ApiReply::encoded(std::move(out));
}

void appendKeyList(QByteArray& out, const QStringList& keys)
{
    out.append('[');
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0) {
            out.append(',');
        }
        appendJsonString(out, keys.at(i));
    }
    out.append(']');
}

// Written as text: a push of hundreds of records is answered with as many keys. The members in the order
// the JSON replies of the other routes have them (sorted).
ApiReply pushReply(const PushOutcome& outcome, const QString& serverTime)
{
    if (outcome.failed) {
        return ApiReply::error(500, kStorageFailed, kStorageFailedText);
    }
    QByteArray out;
    // A size guess to save regrowth, with rejections counted double for their extra fields: 10
    // accepted and 1 rejected reserve 64 + 48 * 12 = 640 bytes.
    out.reserve(64 + 48 * (outcome.accepted.size() + outcome.purged.size() + 2 * outcome.rejected.size()));
    out.append("{\"accepted\":");
    appendKeyList(out, outcome.accepted);
    out.append(",\"purged\":");
    appendKeyList(out, outcome.purged);
    out.append(",\"rejected\":[");
    for (qsizetype i = 0; i < outcome.rejected.size(); ++i) {
        const StorePushRejection& rejection = outcome.rejected.at(i);
        out.append(i > 0 ? ",{\"key\":" : "{\"key\":");
        if (rejection.key) {
            appendJsonString(out, *rejection.key);
        } else {
            out.append("null");
        }
        out.append(rejection.permanent ? ",\"permanent\":true,\"reason\":" : ",\"permanent\":false,\"reason\":");
        appendJsonString(out, rejection.reason);
        out.append('}');
    }
    out.append("],\"serverTime\":");
    appendJsonString(out, serverTime);
    out.append('}');
    return ApiReply::encoded(std::move(out));
}

ApiReply purgeReply(const std::optional<int>& purged)
{
    // No count means the change was not committed; a count of 0 is a success that found nothing
    // left to purge.
    if (!purged) {
        return ApiReply::error(500, kStorageFailed, kStorageFailedText);
    }
    return ApiReply::ok(QJsonObject{{QStringLiteral("purged"), *purged}});
}

// A change that came in after its account was deleted, answered as a request with the account's token is.
ApiReply accountGoneReply()
{
    return ApiReply::error(401, QStringLiteral("invalid_token"), QStringLiteral("登录已失效，请重新登录"));
}

// The reply is built once the writer has committed the change, back on the service thread.
SyncChangeDone answerWhenCommitted(const std::shared_ptr<QPromise<DeferredReply>>& promise,
                                   ApiReply (*reply)(const SyncChangeResult&))
{
    promise->start();
    // The promise is shared because QPromise can't be copied, and the copy held here keeps it
    // alive until the change is done.
    return [promise, reply](SyncChangeResult result) {
        promise->addResult(DeferredReply([result = std::move(result), reply] {
            if (result.accountGone) {
                return accountGoneReply();
            }
            return reply(result);
        }));
        promise->finish();
    };
}

// The body comes raw: the program's usual form is read straight from the text (push_body_reader.h).
QFuture<DeferredReply> push(ServiceContext& context, SyncStore& store, const ApiRequest& request)
{
    PushBody body = readPushBody(request.rawBody);
    // A body marked malformed is refused before anything is queued; single bad records travel on
    // as elements with their own rejection.
    if (body.malformed) {
        return ApiRouter::ready(ApiReply::badRequest());
    }
    auto promise = std::make_shared<QPromise<DeferredReply>>();
    QFuture<DeferredReply> future = promise->future();
    promise->start();
    // Written out instead of using answerWhenCommitted, whose plain function pointer can't carry
    // the context that the server time is read from.
    SyncChangeDone done = [promise, &context](SyncChangeResult result) {
        promise->addResult(DeferredReply([result = std::move(result), &context] {
            if (result.accountGone) {
                return accountGoneReply();
            }
            return pushReply(result.push, context.serverTime());
        }));
        promise->finish();
    };
    store.push(request.userId, std::move(body.elements), std::move(done));
    return future;
}

QFuture<DeferredReply> purge(SyncStore& store, const ApiRequest& request)
{
    const QJsonValue records = request.body.value(QStringLiteral("records"));
    if (!records.isArray()) {
        return ApiRouter::ready(ApiReply::badRequest());
    }
    auto promise = std::make_shared<QPromise<DeferredReply>>();
    QFuture<DeferredReply> future = promise->future();
    store.purge(request.userId, records.toArray(),
                answerWhenCommitted(promise, [](const SyncChangeResult& result) { return purgeReply(result.purged); }));
    return future;
}

} // namespace

void registerSyncApi(ApiRouter& router, ServiceContext& context)
{
    // The handlers share this store, so pushes and purges draw from one sequence counter; it lives
    // until the last handler is gone.
    auto store = std::make_shared<SyncStore>(context);
    using Method = QHttpServerRequest::Method;
    RouteOptions large;
    large.maxBodyBytes = ServiceLimits::kMaxSyncBodyBytes;
    RouteOptions pushBody = large;
    pushBody.bodyForm = BodyForm::Raw;
    router.add(Method::Post, QStringLiteral("/sync/pull"), RouteAccess::Active,
               [&context, store](const ApiRequest& request) { return pull(context, *store, request); });
    router.addAsync(
        Method::Post, QStringLiteral("/sync/push"), RouteAccess::Active,
        [&context, store](const ApiRequest& request) { return push(context, *store, request); }, pushBody);
    router.addAsync(
        Method::Post, QStringLiteral("/sync/purge"), RouteAccess::Active,
        [store](const ApiRequest& request) { return purge(*store, request); }, large);
}
