#pragma once

#include "utils/date_time.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class QNetworkAccessManager;

// Uploaded avatar pictures by address, each fetched once for the run and decoded at the widths asked
// for. Addresses go out only under the account client's rule: https, or plain http to a loopback host.
class AvatarPictureCache final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AvatarPictureCache)
public:
    // A failed fetch is tried again only after this long, so a dead address is not asked on every paint.
    static constexpr qint64 kRetryAfterSecs = 300;

    static AvatarPictureCache& instance();

    // The picture decoded `width` pixels wide (height by its aspect) once its bytes are here; until then
    // none, and a fetch starts unless one runs, the address is not allowed or it failed a moment ago.
    std::optional<QImage> picture(const QString& address, int width);
    bool isFetching(const QString& address) const { return m_fetching.contains(address); }
    // How many fetches of the address were started this run.
    int fetchCount(const QString& address) const { return m_fetchCounts.value(address); }
    // Forgets everything (tests).
    void clear();

    // The bytes as a picture `width` pixels wide; null when they are no picture.
    static QImage decode(const QByteArray& bytes, int width);

signals:
    // The picture of the address can now be had.
    void arrived(const QString& address);

private:
    AvatarPictureCache();
    void fetch(const QString& address);

    QNetworkAccessManager* m_network;
    QHash<QString, QByteArray> m_bytes;
    QHash<QString, QImage> m_decoded; // by address and width
    QSet<QString> m_fetching;
    QHash<QString, DateTime> m_failedAt;
    QHash<QString, int> m_fetchCounts;
};
