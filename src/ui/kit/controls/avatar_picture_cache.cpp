/*
 * Serves pictures from two layers in memory: the raw bytes by address, and images decoded from
 * them by width and address. A lookup tries the decoded images, then the bytes, and otherwise
 * starts a fetch and returns nothing; the arrived signal tells the caller to ask again. Failures
 * are stamped with a time that holds back the next attempt. Entries stay until they are cleared.
 */
#include "avatar_picture_cache.h"

#include "sync/api_remote_data_source.h"
#include "utils/clock.h"
#include "utils/reply_size_guard.h"
#include "utils/wire_limits.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cmath>
#include <memory>

namespace {

constexpr int kFetchTimeoutMs = 15'000;

QString decodedKey(const QString& address, int width)
{
    // The width ends at the first bar, so keys of different widths cannot collide even if an
    // address has a bar in it.
    return QString::number(width) + u'|' + address;
}

} // namespace

AvatarPictureCache::AvatarPictureCache() : m_network(new QNetworkAccessManager(this)) {}

AvatarPictureCache& AvatarPictureCache::instance()
{
    // Deliberately not deleted, so the network manager is not torn down by static destruction
    // after the application object is gone.
    static auto* const cache = new AvatarPictureCache;
    return *cache;
}

std::optional<QImage> AvatarPictureCache::picture(const QString& address, int width)
{
    if (address.isEmpty() || width <= 0)
        return std::nullopt;
    const QString key = decodedKey(address, width);
    if (const auto found = m_decoded.constFind(key); found != m_decoded.cend())
        return found->isNull() ? std::nullopt : std::optional(*found);
    if (const auto bytes = m_bytes.constFind(address); bytes != m_bytes.cend()) {
        const QImage image = decode(*bytes, width);
        // A null image is stored as well, so bytes that are no picture are not decoded again on
        // each lookup.
        m_decoded.insert(key, image);
        return image.isNull() ? std::nullopt : std::optional(image);
    }
    fetch(address);
    return std::nullopt;
}

// Running fetches are not cancelled and stay marked as such; their bytes are still stored when
// they finish.
void AvatarPictureCache::clear()
{
    m_bytes.clear();
    m_decoded.clear();
    m_failedAt.clear();
    m_fetchCounts.clear();
}

QImage AvatarPictureCache::decode(const QByteArray& bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // Size and scaled size both refer to the picture before its rotation. One stored as 400×300
    // with a quarter turn shows as 300×400; at width 150 the height is 200, and the reader is
    // given 200×150.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (size.isValid() && size.width() > 0) {
        const int height = std::max(1, int(std::lround(double(width) * size.height() / size.width())));
        reader.setScaledSize(reader.transformation() & QImageIOHandler::TransformationRotate90
                                 ? QSize(height, width)
                                 : QSize(width, height));
        return reader.read();
    }
    // A format that does not tell its size before decoding.
    const QImage whole = reader.read();
    return whole.isNull() ? whole : whole.scaledToWidth(width, Qt::SmoothTransformation);
}

void AvatarPictureCache::fetch(const QString& address)
{
    if (m_fetching.contains(address))
        return;
    const QUrl url(address);
    if (!url.isValid() || !ApiRemoteDataSource::isAllowedServiceUrl(url))
        return;
    if (const auto failed = m_failedAt.constFind(address);
        failed != m_failedAt.cend() && failed->secsTo(clockNow()) < kRetryAfterSecs)
        return;
    QNetworkRequest request(url);
    // Redirects could lead anywhere, past the address rule.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kFetchTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    m_fetching.insert(address);
    m_fetchCounts[address] += 1;
    // The lambda shares ownership, so the guard is still there when the reply finishes.
    auto guard = std::make_shared<ReplySizeGuard>(reply, WireLimits::kAvatarPictureBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, address, guard] {
        reply->deleteLater();
        m_fetching.remove(address);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        // An unfollowed redirect ends here too, since its status is not 200.
        if (guard->exceeded() || status != 200 || body.isEmpty()) {
            m_failedAt.insert(address, clockNow());
            return;
        }
        m_failedAt.remove(address);
        m_bytes.insert(address, body);
        // Sent after the bytes are stored, so a slot that calls picture() at once finds them.
        emit arrived(address);
    });
}
