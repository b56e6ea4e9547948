#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

// The few global preference values the platform services keep (the window pin, the widget-warning
// snooze, the pending reminders). Start-up installs the one backed by the preferences store; until then,
// and in tests, values live in memory.
class PlatformPrefs {
public:
    virtual ~PlatformPrefs() = default;

    virtual std::optional<bool> readBool(const QString& key) const = 0;
    virtual std::optional<QString> readText(const QString& key) const = 0;
    // False when the value could not be stored.
    virtual bool writeBool(const QString& key, bool value) = 0;
    virtual bool writeText(const QString& key, const QString& value) = 0;
    virtual bool remove(const QString& key) = 0;

    // The store in force for the process; an in-memory one unless another was installed.
    static PlatformPrefs& current();
    // Installs a store (not owned); nullptr restores the in-memory one.
    static void install(PlatformPrefs* prefs);
};

class MemoryPlatformPrefs final : public PlatformPrefs {
public:
    std::optional<bool> readBool(const QString& key) const override;
    std::optional<QString> readText(const QString& key) const override;
    bool writeBool(const QString& key, bool value) override;
    bool writeText(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;

    // Lets a test make every write fail.
    void setFailWrites(bool fail) { m_failWrites = fail; }
    bool contains(const QString& key) const { return m_values.contains(key); }

private:
    QHash<QString, QVariant> m_values;
    bool m_failWrites = false;
};
