#pragma once

#include <QStringList>

// The first `limit` tags of `allTags` (most used first) that `taken` does not hold; compared exactly.
QStringList tagSuggestions(const QStringList& allTags, const QStringList& taken, int limit);
