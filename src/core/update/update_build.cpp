/*
 * Hands the updater the version, build number and publisher keys compiled in as macros, trimming
 * blanks around each comma-separated key.
 */
#include "update_build.h"

QString UpdateBuild::version()
{
    return QStringLiteral(PLINDO_APP_VERSION);
}

int UpdateBuild::build()
{
    return PLINDO_APP_BUILD;
}

QStringList UpdateBuild::publicKeys()
{
    QStringList keys = QStringLiteral(PLINDO_UPDATE_PUBLIC_KEYS).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& key : keys)
        key = key.trimmed();
    return keys;
}
