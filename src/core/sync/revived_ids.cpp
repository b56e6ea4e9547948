/*
 * Derives replacement ids by hashing prefix and id, feeding each result into the next step, so
 * both functions walk the same chain for a record.
 */
#include "revived_ids.h"

#include "utils/ids.h"

QString revivedIdOf(const QString& prefix, const QString& id, const QHash<QString, DateTime>& purgedAt)
{
    QString next = id;
    for (int hop = 0; hop < kMaxRevivalHops; ++hop) {
        next = nameBasedUuid(prefix + next);
        // If the first derived id is purged, the second is derived from it, not from `id`.
        if (!purgedAt.contains(prefix + next))
            break;
    }
    return next;
}

QStringList revivedKeysOf(const QString& key)
{
    const qsizetype colon = key.indexOf(u':');
    if (colon < 0)
        return {};
    const QString prefix = key.left(colon + 1);
    QStringList keys;
    QString next = key.mid(colon + 1);
    for (int hop = 0; hop < kMaxRevivalHops; ++hop) {
        next = nameBasedUuid(prefix + next);
        keys.append(prefix + next);
    }
    return keys;
}
