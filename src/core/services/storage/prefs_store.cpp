#include "prefs_store.h"

#include "damaged_prefs_file.h"
#include "sqlite_prefs_store.h"
#include "storage_error.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <memory>
#include <utility>

namespace {
PrefsStore* g_installedPrefsStore = nullptr;
// Owned by hand: openDefault() releases the opened store into it and closeDefault() deletes it.
PrefsStore* g_default = nullptr;
std::optional<QString> g_damagedFileKeptAs;

// The kind must match exactly, nothing is converted: a stored qint64 5 read through real() gives
// no value, not 5.0.
template <typename T> std::optional<T> typed(const std::optional<PrefValue>& v)
{
    if (v && std::holds_alternative<T>(*v))
        return std::get<T>(*v);
    return std::nullopt;
}

// The default file, or why it cannot be opened.
std::unique_ptr<PrefsStore> openDefaultStore(QString& error)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The empty location is ruled out first: with the file name appended it would point at the
    // root folder.
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        error = QStringLiteral("无法创建数据目录 ") + dir;
        return nullptr;
    }
    DamagedPrefsFile::Opened opened = DamagedPrefsFile::open(dir + QStringLiteral("/prefs.sqlite"));
    // Noted before anyone looks at the store, so the notice is kept even when the open gave no
    // store.
    if (!opened.keptAs.isEmpty())
        g_damagedFileKeptAs = opened.keptAs;
    error = opened.error;
    return std::move(opened.store);
}

// Stands for the default file while it cannot be opened: reads find nothing, writes fail with the reason.
class UnopenedPrefsStore final : public PrefsStore {
public:
    QString reason;

    std::optional<PrefValue> value(const QString& key) const override
    {
        Q_UNUSED(key);
        return std::nullopt;
    }
    void setValue(const QString& key, const PrefValue& value) override
    {
        Q_UNUSED(value);
        refuse(key);
    }
    void remove(const QString& key) override { refuse(key); }
    QStringList keys() const override { return {}; }

private:
    void refuse(const QString& key) const
    {
        throw StorageError(QStringLiteral("写入偏好 %1 失败：本机数据没能打开（%2）").arg(key, reason));
    }
};
} // namespace

PrefsStore::~PrefsStore() = default;

std::optional<QString> PrefsStore::text(const QString& key) const
{
    return typed<QString>(value(key));
}

std::optional<QByteArray> PrefsStore::utf8Text(const QString& key) const
{
    const std::optional<QString> value = text(key);
    return value ? std::optional<QByteArray>(value->toUtf8()) : std::nullopt;
}

// Stored as the same QString kind as setText() writes, so text() finds it; bytes that are not
// valid UTF-8 become replacement characters on the way.
void PrefsStore::setUtf8Text(const QString& key, const QByteArray& utf8)
{
    setText(key, QString::fromUtf8(utf8));
}

void PrefsStore::applyWrites(const QList<PrefWrite>& writes)
{
    for (const PrefWrite& write : writes) {
        if (const auto* value = std::get_if<PrefValue>(&write.change))
            setValue(write.key, *value);
        else if (const auto* utf8 = std::get_if<QByteArray>(&write.change))
            setUtf8Text(write.key, *utf8);
        else
            remove(write.key);
    }
}

void PrefsStore::writeListRows(const QString& key, const ListRowsWrite& write)
{
    Q_UNUSED(write);
    throw StorageError(QStringLiteral("写入 %1 失败：此存储不按行保存列表").arg(key));
}

std::optional<StoredListRows> PrefsStore::listRows(const QString& key) const
{
    Q_UNUSED(key);
    return std::nullopt;
}

std::optional<bool> PrefsStore::boolean(const QString& key) const
{
    return typed<bool>(value(key));
}

std::optional<qint64> PrefsStore::integer(const QString& key) const
{
    return typed<qint64>(value(key));
}

std::optional<double> PrefsStore::real(const QString& key) const
{
    return typed<double>(value(key));
}

std::optional<QStringList> PrefsStore::textList(const QString& key) const
{
    return typed<QStringList>(value(key));
}

PrefsStore& PrefsStore::instance()
{
    if (g_installedPrefsStore)
        return *g_installedPrefsStore;
    if (const std::optional<QString> error = openDefault()) {
        // One object serves every failed call: each renews the reason in it, so a reference given
        // out earlier reports the latest one too.
        static UnopenedPrefsStore unopened;
        unopened.reason = *error;
        return unopened;
    }
    return *g_default;
}

std::optional<QString> PrefsStore::openDefault()
{
    if (g_installedPrefsStore || g_default)
        return std::nullopt;
    QString error;
    // Left open until the process ends: every write is already on disk, and closing a SQL connection
    // during static destruction races Qt's own teardown.
    g_default = openDefaultStore(error).release();
    if (g_default)
        return std::nullopt;
    qCritical().noquote() << QStringLiteral("本机数据无法打开：") + error;
    return error.isEmpty() ? QStringLiteral("原因不明") : error;
}

void PrefsStore::setInstance(PrefsStore* store)
{
    g_installedPrefsStore = store;
}

void PrefsStore::closeDefault()
{
    // g_default is already null when the destructor runs, so the next openDefault() takes the file
    // as closed and opens it anew.
    delete std::exchange(g_default, nullptr);
}

std::optional<QString> PrefsStore::takeDamagedFileNotice()
{
    return std::exchange(g_damagedFileKeptAs, std::nullopt);
}
