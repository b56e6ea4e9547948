/*
 * Collects the unknown keys of a record by looking up each key in the short known list with a
 * linear, case-sensitive search.
 */
#include "json_extra.h"

#include <algorithm>

QJsonObject extractExtraFields(const QJsonObject& json, std::span<const QStringView> knownKeys)
{
    QJsonObject extra;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        const QString key = it.key();
        if (std::find(knownKeys.begin(), knownKeys.end(), QStringView(key)) == knownKeys.end())
            extra.insert(key, it.value());
    }
    return extra;
}
