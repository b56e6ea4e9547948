#pragma once

// What the benchmarks over the central state share: a real SQLite preferences file seeded with stored items
// and loaded into the central state, and the Qt application they run in.
#include "bench_main.h"
#include "sample_items.h"
#include "services/platform/notification_service.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "worst_backup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

// The stored text of a list of items ("items_v1").
inline QString storedItemsText(const QJsonArray& items)
{
    return QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
}

// The stored text of sampleItems(count).
inline QString sampleItemsText(int count)
{
    QJsonArray list;
    for (const Item& item : sampleItems(count))
        list.append(item.toJson());
    return storedItemsText(list);
}

// The central state loaded from a fresh preferences file holding `itemsText` as its items.
struct SeededState {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePrefsStore> prefs;
    InMemorySecureStore secure;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<AppState> state;

    explicit SeededState(const QString& itemsText)
    {
        prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.db")));
        prefs->setBool(QStringLiteral("seeded_v1"), true);
        prefs->setText(QStringLiteral("items_v1"), itemsText);
        storage = std::make_unique<StorageService>(*prefs, secure);
        state = std::make_unique<AppState>(*storage);
        QCoro::waitFor(state->load(false));
    }
};

// The state of `account` once it has imported the worst backup the import accepts (worst_backup.h), whole:
// false when the import refused it or left a record out.
inline bool importWorstBackup(SeededState& account)
{
    const QString text = QString::fromUtf8(WorstBackup::backupText());
    return WorstBackup::takenWhole(StorageService::inspectBackupText(text).summary) &&
           QCoro::waitFor(account.state->importBackup(text));
}
