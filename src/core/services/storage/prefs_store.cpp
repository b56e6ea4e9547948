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
PrefsStore* g_default = nullptr;
std::optional<QString> g_damagedFileKeptAs;

template <typename T> std::optional<T> typed(const std::optional<PrefValue>& v)
{
    if (v && std::holds_alternative<T>(*v))
        return std::get<T>(*v);
    return std::nullopt;
}

std::unique_ptr<PrefsStore> openDefaultStore()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QString error;
    if (!dir.isEmpty() && QDir().mkpath(dir)) {
        DamagedPrefsFile::Opened opened = DamagedPrefsFile::open(dir + QStringLiteral("/prefs.sqlite"));
        if (!opened.keptAs.isEmpty())
            g_damagedFileKeptAs = opened.keptAs;
        if (opened.store)
            return std::move(opened.store);
        error = opened.error;
    } else {
        error = QStringLiteral("无法创建数据目录 ") + dir;
    }
    // Without a writable folder the app still runs, but nothing outlives the process.
    qCritical().noquote() << "偏好存储无法打开，改用内存存储：" << error;
    return SqlitePrefsStore::open(QStringLiteral(":memory:"), &error);
}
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
    // Left open until the process ends: every write is already on disk, and closing a SQL connection
    // during static destruction races Qt's own teardown.
    if (!g_default)
        g_default = openDefaultStore().release();
    return *g_default;
}

void PrefsStore::setInstance(PrefsStore* store)
{
    g_installedPrefsStore = store;
}

void PrefsStore::closeDefault()
{
    delete std::exchange(g_default, nullptr);
}

std::optional<QString> PrefsStore::takeDamagedFileNotice()
{
    return std::exchange(g_damagedFileKeptAs, std::nullopt);
}
