#include "tag_suggestions.h"

QStringList tagSuggestions(const QStringList& allTags, const QStringList& taken, int limit)
{
    QStringList out;
    for (const QString& tag : allTags) {
        if (out.size() >= limit)
            break;
        if (!taken.contains(tag))
            out.append(tag);
    }
    return out;
}
