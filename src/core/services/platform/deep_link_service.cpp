/*
 * Queues valid links of the scheme and hands them to one callback. listen and deliver may come in
 * either order: both end in scheduleDrain, which posts drain once a callback and a link are both
 * there.
 */
#include "deep_link_service.h"

#include <QDebug>

namespace {
DeepLinkService* g_installed = nullptr;
}

DeepLinkService* DeepLinkService::instance()
{
    if (g_installed)
        return g_installed;
    static auto* const service = new DeepLinkService;
    return service;
}

void DeepLinkService::setInstance(DeepLinkService* service)
{
    g_installed = service;
}

DeepLinkService::DeepLinkService(QObject* parent) : QObject(parent) {}

void DeepLinkService::listen(LinkCallback callback)
{
    if (m_callback)
        return;
    if (!callback) {
        qWarning().noquote() << QStringLiteral("深链监听初始化失败：") + QStringLiteral("没有接收链接的回调");
        return;
    }
    m_callback = std::move(callback);
    scheduleDrain();
}

void DeepLinkService::deliver(const QUrl& link)
{
    if (!link.isValid() || link.scheme().compare(QLatin1String(kScheme), Qt::CaseInsensitive) != 0) {
        qWarning().noquote() << QStringLiteral("深链接收出错：") + QStringLiteral("不是本应用的链接 ") +
                                    link.toString(QUrl::RemoveUserInfo).left(200);
        return;
    }
    m_waiting.append(link);
    scheduleDrain();
}

void DeepLinkService::scheduleDrain()
{
    if (!m_callback || m_waiting.isEmpty() || m_drainQueued)
        return;
    // One posted drain serves every link added before it runs.
    m_drainQueued = true;
    QMetaObject::invokeMethod(this, &DeepLinkService::drain, Qt::QueuedConnection);
}

void DeepLinkService::drain()
{
    // The flag is cleared and the list swapped out first, so a link delivered from within the
    // callback goes into a fresh list and posts its own drain.
    m_drainQueued = false;
    const QList<QUrl> links = std::exchange(m_waiting, {});
    for (const QUrl& link : links)
        m_callback(link);
}
