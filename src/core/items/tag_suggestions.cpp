#include "tag_suggestions.h"

#include "models/record_limits.h"

QStringList tagSuggestions(const QStringList& allTags, const QStringList& taken, int limit)
{
    QStringList out;
    for (const QString& tag : allTags) {
        if (out.size() >= limit)
            break;
        // A tag held from before the limits is no suggestion: taken, it would put the item over them.
        if (tag.size() <= RecordLimits::kTagChars && !taken.contains(tag))
            out.append(tag);
    }
    return out;
}
