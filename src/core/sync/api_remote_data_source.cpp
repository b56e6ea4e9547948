/*
 * Sends each call as a JSON POST and turns the reply into a result or a SyncException. Calls go
 * through postRaw, which repeats send until a reply is usable or the attempts run out. Small
 * replies then pass through decode on this object's thread, while large pull pages are read by
 * pool workers and joined here in order. Coroutines outlive their caller's stack frame and may
 * outlive this object, so they watch it through a QPointer and fail with the network message once
 * it is gone. The clock drift, the rejected keys and the network manager are touched only on this
 * object's side, never inside a worker.
 */
#include "api_remote_data_source.h"

#include "services/storage/json_worker.h"
#include "sync_exception.h"
#include "sync_log.h"
#include "sync_reply.h"
#include "utils/clock.h"
#include "utils/precise_sleep.h"
#include "utils/reply_size_guard.h"
#include "utils/wire_limits.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

namespace {

const QString kNetworkFailedApiRemoteDataSource = QStringLiteral("网络连接失败");
const QString kSessionExpired = QStringLiteral("登录已失效，请重新登录");

// Errors of the connection itself (transport, proxy), as opposed to those Qt derives from an HTTP status.
bool isTransportErrorApiRemoteDataSource(QNetworkReply::NetworkError error)
{
    // Qt numbers connection errors from 1 to 99 and proxy errors from 101 to 199; those derived
    // from an HTTP status start above 200. A timeout (4) therefore counts as transport, while
    // "content not found" (203) does not and its reply is still read.
    const int code = static_cast<int>(error);
    return code >= 1 && code < 200;
}

// `attempt` counts from 1: the first wait is 500 to 749 ms, the second 1000 to 1249 ms.
std::chrono::milliseconds backoff(int attempt)
{
    // 500 ms × 2^(attempt−1) plus 0–249 ms of jitter, so clients that failed together do not retry together.
    return std::chrono::milliseconds((500 << (attempt - 1)) + QRandomGenerator::global()->bounded(250));
}

// A pull reply read on a worker: the records and "serverTime", or the failure to report.
struct ReadPull {
    PullResult result;
    OptDateTime serverTime;
    std::optional<SyncException> failure;
};

// Runs on a worker, so it uses nothing but its arguments. A SyncException is handed back as a
// value, and pull throws it again once it has resumed.
ReadPull readPull(int status, const QByteArray& body)
{
    try {
        const QJsonObject reply = readSyncReply(status, body);
        return ReadPull{readPullReply(reply, status), readServerTime(reply, status), std::nullopt};
    } catch (const SyncException& failure) {
        return ReadPull{{}, std::nullopt, failure};
    }
}

} // namespace

// The manager is a child of this object and owns its replies, so destroying this object also
// destroys a reply still in flight; send relies on noticing that.
ApiRemoteDataSource::ApiRemoteDataSource(RefreshCallback onUnauthorized, TokenGetter tokenGetter, QString baseUrl,
                                         QObject* parent)
    : QObject(parent), m_onUnauthorized(std::move(onUnauthorized)), m_tokenGetter(std::move(tokenGetter)),
      m_baseUrl(std::move(baseUrl)), m_network(new QNetworkAccessManager(this)),
      m_replyLimit(WireLimits::kSyncReplyBytes)
{
}

ApiRemoteDataSource::~ApiRemoteDataSource() = default;

bool ApiRemoteDataSource::isAllowedServiceUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    if (url.scheme() == u"https") {
        return true;
    }
    if (url.scheme() != u"http") {
        return false;
    }
    const QString host = url.host();
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

AccessToken ApiRemoteDataSource::passToken() const
{
    return m_tokenGetter ? m_tokenGetter() : std::nullopt;
}

QCoro::Task<PullResult> ApiRemoteDataSource::pull(std::optional<qint64> since, AccessToken token)
{
    // After each wait below, this must be checked before a member is used, since the object may
    // have been destroyed while the coroutine was suspended.
    QPointer<ApiRemoteDataSource> self(this);
    // A cursor of 42 gives {"since":42}; without one the body says null.
    const QByteArray body = "{\"since\":" + (since ? QByteArray::number(*since) : QByteArrayLiteral("null")) + '}';
    const RawReply raw = co_await postRaw(QStringLiteral("/sync/pull"), body, std::move(token));
    // Checked ahead of the size split, because the worker path does not go through decode and
    // would otherwise never start the token refresh.
    refuseUnauthorized(raw);
    if (raw.body.size() < JsonWorker::kBackgroundDecodeChars) {
        const DecodedReply reply = decode(raw);
        co_return readPullReply(reply.object, reply.status);
    }
    // A full page is megabytes of JSON: reading it here would stall the window.
    JsonWorker::countBackgroundJob();
    // Error replies skip the split and go to the whole-text reader below.
    if (raw.status < 400) {
        // Its records are read in runs side by side, the rest of the reply on its own.
        const int runs = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
        // The lambda holds its own reference to the implicitly shared bytes, so they stay alive on
        // the worker even if this coroutine ends.
        auto split = [body = raw.body, runs] { return splitPullReply(body, runs); };
        QFuture<std::optional<PullReplyParts>> splitting = QtConcurrent::run(split);
        const std::optional<PullReplyParts> parts = co_await splitting;
        if (!self) {
            throw SyncException(kNetworkFailedApiRemoteDataSource);
        }
        if (parts) {
            // Each run travels by pointer: a copy out of its future would share the list with the future's.
            QList<QFuture<std::shared_ptr<PulledRun>>> jobs;
            // Each run is a begin and end offset into the same body, with end excluded; the view
            // made from it stays valid because the job's lambda holds the body.
            for (const auto& [begin, end] : parts->runs) {
                auto readRun = [body = raw.body, begin = begin, end = end]() -> std::shared_ptr<PulledRun> {
                    auto run = readPulledRun(QByteArrayView(body).sliced(begin, end - begin));
                    return run ? std::make_shared<PulledRun>(std::move(*run)) : nullptr;
                };
                jobs.append(QtConcurrent::run(readRun));
            }
            // The envelope is read by the same function as a whole reply, so errors and
            // "serverTime" are treated alike on both paths.
            auto readEnvelope = [status = raw.status, envelope = parts->envelope] {
                return readPull(status, envelope);
            };
            QFuture<ReadPull> envelopeReading = QtConcurrent::run(readEnvelope);
            ReadPull read = co_await envelopeReading;
            QList<std::shared_ptr<PulledRun>> pieces;
            // The runs may finish in any order, but they are awaited in the order they were cut,
            // which keeps the records in reply order.
            for (QFuture<std::shared_ptr<PulledRun>>& job : jobs) {
                pieces.append(co_await job);
            }
            if (!self) {
                throw SyncException(kNetworkFailedApiRemoteDataSource);
            }
            // A failure in the envelope wins over an unreadable run.
            if (read.failure) {
                throw *read.failure;
            }
            // A null piece marks a run that could not be read. One is enough to discard all the
            // pieces, so no partial page is returned.
            if (std::all_of(pieces.cbegin(), pieces.cend(), [](const auto& piece) { return bool(piece); })) {
                // Updated only once every run has been read; otherwise the fallback below does it,
                // and one reply never updates the drift twice.
                updateClockDrift(read.serverTime);
                qsizetype total = 0;
                for (const auto& piece : pieces) {
                    total += piece->records.size();
                }
                read.result.records.reserve(total);
                for (const auto& piece : pieces) {
                    for (SyncRecord& record : piece->records) {
                        read.result.records.append(std::move(record));
                    }
                    // Added to what the envelope reader counted itself.
                    read.result.skipped += piece->skipped;
                }
                co_return std::move(read.result);
            }
            // A run that is not JSON: the whole-text reader names the fault.
        }
    }
    // Reached by error statuses, by bodies that could not be split and by pages with an unreadable
    // run. It starts over from the full body and uses nothing from the pieces.
    QFuture<ReadPull> reading = QtConcurrent::run([raw] { return readPull(raw.status, raw.body); });
    ReadPull read = co_await reading;
    if (!self) {
        throw SyncException(kNetworkFailedApiRemoteDataSource);
    }
    if (read.failure) {
        throw *read.failure;
    }
    updateClockDrift(read.serverTime);
    co_return std::move(read.result);
}

QCoro::Task<PushResult> ApiRemoteDataSource::push(QList<SyncRecord> records, AccessToken token)
{
    QPointer<ApiRemoteDataSource> self(this);
    // Filled again only after the last chunk, so a push that throws midway leaves the list empty.
    m_lastRejected.clear();
    PushResult result;
    QStringList retryable;
    // `end` is set by the inner loop and becomes the next `start`: 1200 small records go out as
    // 0–499, 500–999 and 1000–1199. The chunks are sent one after another, and a failure in one
    // throws away the results of those before it.
    for (qsizetype start = 0, end = 0; start < records.size(); start = end) {
        // A chunk ends after 500 records, or sooner once it is large enough for any service to take.
        QByteArray body = "{\"records\":[";
        // The first record is taken whatever its size, or the outer loop would never advance. The
        // size is tested before a record is added, so a chunk can pass the byte limit by its last
        // record.
        for (end = start; end < records.size() && end - start < kPushChunkSize &&
                          (end == start || body.size() < WireLimits::kPushChunkBytes);
             ++end) {
            if (end > start) {
                body.append(',');
            }
            body.append(records[end].toJson());
        }
        body.append("]}");

        const DecodedReply reply = co_await post(QStringLiteral("/sync/push"), body, token);
        if (!self) {
            throw SyncException(kNetworkFailedApiRemoteDataSource);
        }
        const PushChunkReply chunk = readPushReply(reply.object, reply.status);
        // The reply may accept the whole chunk without listing keys, so they are taken from the
        // records that were sent.
        if (chunk.acceptedAll) {
            for (qsizetype i = start; i < end; ++i) {
                result.accepted.insert(records[i].key());
            }
        }
        for (const QString& key : chunk.accepted) {
            result.accepted.insert(key);
        }
        for (const QString& key : chunk.purged) {
            result.purged.insert(key);
        }
        for (const PushRejection& rejection : chunk.rejected) {
            // Permanent rejections are left out of the retry list, and a key rejected in several
            // chunks is listed once.
            if (!rejection.permanent && !retryable.contains(rejection.key)) {
                retryable.append(rejection.key);
            }
        }
    }
    m_lastRejected = retryable;
    co_return result;
}

QCoro::Task<> ApiRemoteDataSource::purge(QStringList keys)
{
    if (keys.isEmpty()) {
        co_return;
    }
    QJsonArray entries;
    for (const QString& key : keys) {
        if (const auto parts = splitRecordKey(key)) {
            entries.append(
                QJsonObject{{QStringLiteral("entity"), parts->first}, {QStringLiteral("id"), parts->second}});
        }
    }
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("records"), entries}}).toJson(QJsonDocument::Compact);
    // The reply's content is not used, but post still throws on a 401 or an error reply, so the
    // caller learns of a failure.
    co_await post(QStringLiteral("/sync/purge"), body, passToken());
}

QCoro::Task<> ApiRemoteDataSource::saveTrashAutoClean(std::optional<int> days)
{
    const QByteArray body =
        "{\"autoCleanDays\":" + (days ? QByteArray::number(*days) : QByteArrayLiteral("null")) + '}';
    co_await post(QStringLiteral("/me/trash-settings"), body, passToken());
}

QCoro::Task<ApiRemoteDataSource::DecodedReply> ApiRemoteDataSource::post(QString path, QByteArray body,
                                                                         AccessToken token)
{
    // postRaw throws if this object went away, so decode can use members without another check.
    const RawReply reply = co_await postRaw(std::move(path), std::move(body), std::move(token));
    co_return decode(reply);
}

QCoro::Task<ApiRemoteDataSource::RawReply> ApiRemoteDataSource::postRaw(QString path, QByteArray body,
                                                                        AccessToken token)
{
    QPointer<ApiRemoteDataSource> self(this);
    for (int attempt = 1;; ++attempt) {
        const std::optional<RawReply> reply = co_await send(path, body, token);
        if (!self) {
            throw SyncException(kNetworkFailedApiRemoteDataSource);
        }
        // Any status below 500 ends the attempts, 4xx included. On the last attempt a 5xx is
        // returned too, so that the caller sees the service's own status instead of the general
        // network message.
        if (reply && (reply->status < 500 || attempt == kMaxAttempts)) {
            co_return *reply;
        }
        if (attempt == kMaxAttempts) {
            throw SyncException(kNetworkFailedApiRemoteDataSource);
        }
        const std::chrono::milliseconds wait = m_retryWait ? m_retryWait(attempt) : backoff(attempt);
        co_await sleepAtLeast(wait);
        if (!self) {
            throw SyncException(kNetworkFailedApiRemoteDataSource);
        }
    }
}

QCoro::Task<std::optional<ApiRemoteDataSource::RawReply>>
ApiRemoteDataSource::send(const QString& path, const QByteArray& body, const AccessToken& token)
{
    const QUrl url(m_baseUrl + path);
    // Refused before a request is built, so neither the body nor the token leaves the device;
    // postRaw sees it as an attempt without a reply.
    if (!isAllowedServiceUrl(url)) {
        co_return std::nullopt;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (token) {
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    }
    // The sync API never redirects; a redirect must not carry the bearer token elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // The pointer turns null if the manager, and with it this object, is destroyed during the
    // wait. The code after it then returns without using a member.
    QPointer<QNetworkReply> reply = m_network->post(request, body);
    const ReplySizeGuard sizeGuard(reply.data(), m_replyLimit);
    const bool finished = co_await qCoro(reply.data()).waitForFinished(m_attemptTimeout);
    if (!reply) {
        co_return std::nullopt;
    }
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Comes before the timeout and error checks: a transfer that was cut off would otherwise look
    // like a transport error and be tried again.
    if (sizeGuard.exceeded()) {
        // Read like a reply whose body is not JSON: 同步失败（<status>）.
        qCDebug(lcSync).noquote() << QStringLiteral("同步回复过大，已中止：") + path;
        co_return RawReply{status.toInt(), {}};
    }
    if (!finished) {
        reply->abort();
        co_return std::nullopt;
    }
    // Without a status no HTTP reply arrived. With one, a transport error means that the body may
    // be incomplete, so it is dropped and the attempt counts as failed.
    if (!status.isValid() || isTransportErrorApiRemoteDataSource(reply->error())) {
        co_return std::nullopt;
    }
    co_return RawReply{status.toInt(), reply->readAll()};
}

void ApiRemoteDataSource::refuseUnauthorized(const RawReply& reply)
{
    if (reply.status == 401) {
        // Started, not awaited: the refreshed token serves the next pass, this one fails.
        if (m_onUnauthorized) {
            m_onUnauthorized();
        }
        throw SyncException(kSessionExpired, QString(), 401);
    }
}

ApiRemoteDataSource::DecodedReply ApiRemoteDataSource::decode(const RawReply& reply)
{
    refuseUnauthorized(reply);
    // Throws for a reply that cannot be used, so the drift below is taken from successful replies
    // alone.
    DecodedReply decoded{reply.status, readSyncReply(reply.status, reply.body)};
    updateClockDrift(readServerTime(decoded.object, reply.status));
    return decoded;
}

void ApiRemoteDataSource::updateClockDrift(const OptDateTime& serverTime)
{
    if (!serverTime) {
        return;
    }
    // Positive when the device is ahead: 12:00:05 here against 12:00:00 at the service gives 5000
    // ms. The signal is sent only when the value differs from the last one.
    const std::chrono::milliseconds drift(serverTime->msecsTo(clockNow()));
    if (m_clockDrift != drift) {
        m_clockDrift = drift;
        emit clockDriftChanged();
    }
}
