#pragma once

#include "fakes/failing_prefs_store.h"
#include "fakes/fake_secure_store.h"
#include "fakes/task_result.h"
#include "fakes/wait_outcome.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_error.h"
#include "services/storage/storage_service.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A storage service over a fresh SQLite store on a temporary file and an in-memory secure store; writes
// can be made to fail through `failing`.
struct StorageFixture {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> sqlite = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
    FailingPrefsStore failing{*sqlite};
    PrefsStore& prefs = failing;
    FakeSecureStore secure;
    StorageService service{failing, secure};

    // A queued save may still be on its way to the stores, which die with the fixture.
    ~StorageFixture() { runTask(service._flushPendingSaves()); }

    // Puts raw JSON text under a key, as another build or a damaged file might have left it.
    void putText(const QString& key, const QString& text) { sqlite->setText(key, text); }
    QJsonDocument storedJson(const QString& key) const
    {
        return QJsonDocument::fromJson(sqlite->text(key).value_or(QString()).toUtf8());
    }
};

inline Item makeItem(const QString& id, const QString& title = QStringLiteral("事项"))
{
    const DateTime at = DateTime::local(QDate(2025, 3, 1), QTime(9, 0));
    return Item(id, title, at, at);
}

inline QList<Item> makeItems(int count, const QString& prefix = QStringLiteral("i"))
{
    QList<Item> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(makeItem(prefix + QString::number(i), QStringLiteral("事项 %1").arg(i)));
    return out;
}

inline QStringList idsOf(const QList<Item>& items)
{
    QStringList out;
    for (const Item& item : items)
        out.append(item.id);
    return out;
}
