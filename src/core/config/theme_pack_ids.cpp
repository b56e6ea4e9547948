/*
 * The first entry doubles as the fallback for an unknown or empty id, so reordering the list can
 * change that too.
 */
#include "theme_pack_ids.h"

const QStringList& themePackIds()
{
    static const QStringList ids{QStringLiteral("indigo"), QStringLiteral("ink"), QStringLiteral("candy"),
                                 QStringLiteral("aurora"), QStringLiteral("journal")};
    return ids;
}

QString knownThemePackId(const QString& id)
{
    return themePackIds().contains(id) ? id : themePackIds().first();
}
