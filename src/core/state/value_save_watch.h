#pragma once

#include <QString>
#include <functional>

// A single value a state keeps beside the central state's collections (the check-in cache and queue, the
// shared lists and their queue, the focus run): its save is made at once and handed to whoever tells of failed
// saves and tries them again until one lands (the central state), by a name of its own. Without one, the save
// is made here and its failure thrown to the caller.
using ValueSave = std::function<void()>;
using ValueSaveWatch = std::function<void(const QString& name, ValueSave save)>;

// A save made for one owner's data is owed under "<what>:<owner>": clearing that owner's data drops it.
inline QString valueSaveName(const QString& what, const QString& owner)
{
    return what + u':' + owner;
}
// The owner a save's name gives; none for a save that writes whoever's data is current when it runs.
inline QString ownerOfValueSave(const QString& name)
{
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? QString() : name.mid(colon + 1);
}

inline void saveWatched(const ValueSaveWatch& watch, const QString& name, ValueSave save)
{
    if (watch)
        watch(name, std::move(save));
    else
        save();
}
