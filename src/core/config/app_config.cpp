/*
 * Derives the short display links from one address compiled into the program, using QUrl to pick
 * out the host.
 */
#include "app_config.h"

#include <QUrl>

QString AppConfig::serviceBaseUrl()
{
    QString url = QStringLiteral(PLINDO_SERVICE_BASE_URL);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString AppConfig::officialSiteShort(const QString& baseUrl)
{
    return QUrl(baseUrl).host();
}

QString AppConfig::downloadShortUrl(const QString& baseUrl)
{
    return officialSiteShort(baseUrl) + QStringLiteral("/dl");
}
