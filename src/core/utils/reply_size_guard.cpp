/*
 * Listens to two signals of a network reply and aborts it once either shows more than maxBytes.
 */
#include "reply_size_guard.h"

#include <QNetworkReply>

ReplySizeGuard::ReplySizeGuard(QNetworkReply* reply, qint64 maxBytes)
{
    if (!reply) {
        return;
    }
    // The lambda shares ownership of the flag, so the guard may be destroyed before the reply. The
    // flag is set before abort(), which emits finished(), so slots run by that signal already read
    // true.
    const auto stop = [reply, exceeded = m_exceeded] {
        if (!*exceeded) {
            *exceeded = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, stop] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            stop();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [maxBytes, stop](qint64 received, qint64 total) {
        // total is -1 while the length is unknown; received decides then.
        if (received > maxBytes || total > maxBytes) {
            stop();
        }
    });
}
