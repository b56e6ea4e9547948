#include "service_attempt.h"

#include "sync/api_remote_data_source.h"
#include "utils/reply_size_guard.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <cstring>
#include <qcoro/qcoronetworkreply.h>

namespace {

// Errors of the connection itself (transport, proxy), as opposed to those Qt derives from an HTTP status.
bool isTransportErrorServiceAttempt(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return code >= 1 && code < 200;
}

// A request body that can be read once and refuses to rewind. Qt's HTTP client sends a request again by
// itself when a connection closes before the reply; for a one-attempt creation that could create twice,
// so the body cannot be replayed and a lost reply surfaces as a failure instead.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, m_bytes.size() - m_read);
        std::memcpy(data, m_bytes.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

} // namespace

QCoro::Task<std::optional<ServiceAttemptReply>> sendServiceAttempt(QNetworkAccessManager& network,
                                                                   ServiceAttemptRequest request)
{
    ServiceAttemptOutcome outcome = co_await sendServiceAttemptOutcome(network, std::move(request));
    co_return std::move(outcome.reply);
}

QCoro::Task<ServiceAttemptOutcome> sendServiceAttemptOutcome(QNetworkAccessManager& network,
                                                             ServiceAttemptRequest request)
{
    if (!ApiRemoteDataSource::isAllowedServiceUrl(request.url)) {
        co_return ServiceAttemptOutcome{};
    }
    QNetworkRequest http(request.url);
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (request.token) {
        http.setRawHeader("Authorization", "Bearer " + request.token->toUtf8());
    }
    for (const auto& [name, value] : request.headers) {
        http.setRawHeader(name, value);
    }
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QPointer<QNetworkReply> reply;
    if (request.verb == "GET") {
        reply = network.get(http);
    } else if (request.oneShot) {
        http.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        http.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* device = new OneShotBody(request.body);
        reply = network.post(http, device);
        device->setParent(reply);
    } else {
        reply = network.post(http, request.body);
    }
    const ReplySizeGuard sizeGuard(reply.data(), request.replyLimit);
    const bool finished = co_await qCoro(reply.data()).waitForFinished(request.timeout);
    if (!reply) {
        co_return ServiceAttemptOutcome{};
    }
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (sizeGuard.exceeded() && status.isValid()) {
        co_return ServiceAttemptOutcome{ServiceAttemptReply{status.toInt(), {}}, false};
    }
    if (!finished) {
        // Whatever arrives after the limit is dropped with the aborted reply.
        reply->abort();
        co_return ServiceAttemptOutcome{std::nullopt, true};
    }
    if (!status.isValid() || isTransportErrorServiceAttempt(reply->error())) {
        co_return ServiceAttemptOutcome{};
    }
    co_return ServiceAttemptOutcome{ServiceAttemptReply{status.toInt(), reply->readAll()}, false};
}

std::chrono::milliseconds serviceRetryWait(int attempt)
{
    return std::chrono::milliseconds((500 << (attempt - 1)) + QRandomGenerator::global()->bounded(250));
}
