#include "ai_config.h"

#include <QUrl>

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
    const QUrl url(trimmed, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && !url.host().isEmpty();
}
