#pragma once

#include <QStringList>

// The first `limit` tags of `allTags` (most used first) that `taken` does not hold (compared exactly) and that are
// no longer than a tag is.
QStringList tagSuggestions(const QStringList& allTags, const QStringList& taken, int limit);
