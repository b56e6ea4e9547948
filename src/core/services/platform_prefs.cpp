/*
 * Picks the preference store in force for the process and implements the in-memory one, whose
 * values last only as long as the object.
 */
#include "platform_prefs.h"

namespace {
PlatformPrefs* g_installed = nullptr;
}

PlatformPrefs& PlatformPrefs::current()
{
    // Keeps its values while another store is installed, so they reappear after install(nullptr).
    static MemoryPlatformPrefs memory;
    return g_installed ? *g_installed : memory;
}

void PlatformPrefs::install(PlatformPrefs* prefs)
{
    g_installed = prefs;
}

std::optional<bool> MemoryPlatformPrefs::readBool(const QString& key) const
{
    const auto it = m_values.constFind(key);
    // The stored type must match exactly: a text "true" read as a bool gives none, not a
    // conversion.
    if (it == m_values.constEnd() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

std::optional<QString> MemoryPlatformPrefs::readText(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

bool MemoryPlatformPrefs::writeBool(const QString& key, bool value)
{
    if (m_failWrites)
        return false;
    m_values.insert(key, value);
    return true;
}

bool MemoryPlatformPrefs::writeText(const QString& key, const QString& value)
{
    if (m_failWrites)
        return false;
    m_values.insert(key, value);
    return true;
}

// Removing a key that is absent also counts as success.
bool MemoryPlatformPrefs::remove(const QString& key)
{
    if (m_failWrites)
        return false;
    m_values.remove(key);
    return true;
}
