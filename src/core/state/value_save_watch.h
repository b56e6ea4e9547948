#pragma once

#include <QString>
#include <functional>

// A single value a state keeps beside the central state's collections (the check-in cache and queue, the
// shared lists and their queue, the focus run): its save is made at once and handed to whoever tells of failed
// saves and tries them again until one lands (the central state), by a name of its own. Without one, the save
// is made here and its failure thrown to the caller.
using ValueSave = std::function<void()>;
using ValueSaveWatch = std::function<void(const QString& name, ValueSave save)>;

inline void saveWatched(const ValueSaveWatch& watch, const QString& name, ValueSave save)
{
    if (watch)
        watch(name, std::move(save));
    else
        save();
}
