/*
 * Fills gaps in the user's AI endpoint settings with defaults and decides which base URLs are
 * acceptable.
 */
#include "ai_config.h"

#include <QUrl>

#ifndef PLINDO_AI_BASE_URL
#error "PLINDO_AI_BASE_URL comes from the build (CMake cache setting of the same name)"
#endif

QString AiConfig::defaultBaseUrl()
{
    return QStringLiteral(PLINDO_AI_BASE_URL);
}

QString AiConfig::effectiveBaseUrl() const
{
    QString url = baseUrl.trimmed();
    if (url.isEmpty())
        url = defaultBaseUrl();
    // The text may end in several slashes, hence a loop; the build's default passes through it
    // too.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString AiConfig::effectiveModel() const
{
    const QString name = model.trimmed();
    return name.isEmpty() ? kDefaultModel : name;
}

bool AiConfig::isAcceptableBaseUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    // StrictMode makes malformed text invalid instead of repairing it, and the scheme comparison
    // accepts HTTPS in capitals.
    const QUrl url(trimmed, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && !url.host().isEmpty();
}
