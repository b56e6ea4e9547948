#pragma once

#include <QHashFunctions>
#include <QStringView>

// A tag or an item id as a hash key, viewing the item's own text. Queries hash every item of the list;
// the seeded string hash costs several times the unseeded one here, and the user's own tags and the app's
// own ids need no flooding defence.
struct TextKey {
    QStringView text;
    friend bool operator==(TextKey a, TextKey b) { return a.text == b.text; }
};

inline size_t qHash(TextKey key, size_t seed)
{
    return qHash(key.text, 0) ^ seed;
}
