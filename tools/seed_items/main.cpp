// Writes a preferences file holding a planner's mix of items, for start-up and memory checks:
//   seed_items <prefs.sqlite> <count> [--signed-in]
//   seed_items <prefs.sqlite> worst [--signed-in]   the store as the program's import of the worst backup
//                                                    leaves it
//   seed_items <prefs.sqlite> own [--signed-in]     the store as the program's import of its own backup of
//                                                    100,000 items leaves it
//   seed_items --worst-backup <file>                 the worst backup the import accepts (worst_backup.h)
// With --signed-in the items belong to a signed-in user whose session is kept in the system keyring, so the
// program restores it and starts on the home screen (run it in the same D-Bus session as the program).
#include "sample_items.h"
#include "worst_backup.h"

#include "state/app_state.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_keys.h"
#include "services/storage/storage_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <exception>

namespace {
const QString kUserId = QStringLiteral("startup-check-user");

// The session as the account service keeps it after a sign-in (its keys and its compact user object).
QCoro::Task<void> keepSession(SecureStore& secure)
{
    const QJsonObject user{{QStringLiteral("id"), kUserId},
                           {QStringLiteral("phone"), QStringLiteral("13800000000")},
                           {QStringLiteral("displayName"), QStringLiteral("测试用户")}};
    co_await secure.write(QStringLiteral("api_token_v1"), QStringLiteral("startup-check-token"));
    co_await secure.write(QStringLiteral("api_refresh_v1"), QStringLiteral("startup-check-refresh"));
    co_await secure.write(QStringLiteral("api_user_v1"),
                          QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact)));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QStringLiteral("--worst-backup")) {
        const QByteArray backup = WorstBackup::backupText();
        QFile file(args.at(2));
        if (!file.open(QIODevice::WriteOnly) || file.write(backup) != backup.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(2)));
            return 1;
        }
        return 0;
    }
    const bool signedIn = args.removeAll(QStringLiteral("--signed-in")) > 0;
    const bool worst = args.size() == 3 && args.at(2) == QStringLiteral("worst");
    const bool own = args.size() == 3 && args.at(2) == QStringLiteral("own");
    bool countOk = worst || own;
    const int count = own ? 100'000 : args.size() == 3 && !worst ? args.at(2).toInt(&countOk) : 0;
    if (!countOk || count < 0) {
        std::fprintf(stderr, "usage: seed_items <prefs.sqlite> <count>|worst|own [--signed-in]\n"
                             "       seed_items --worst-backup <file>\n");
        return 2;
    }
    QString error;
    auto prefs = SqlitePrefsStore::open(args.at(1), &error);
    if (!prefs) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(args.at(1)), qPrintable(error));
        return 1;
    }
    InMemorySecureStore unused;
    StorageService storage(*prefs, signedIn ? SecureStore::instance() : unused);
    prefs->setBool(StorageKeys::seeded, true);
    try {
        if (signedIn) {
            QCoro::waitFor(keepSession(SecureStore::instance()));
            // The user's own namespace, already handed over: nothing bare is left to adopt.
            prefs->setBool(StorageKeys::storageNsMigrated, true);
            QCoro::waitFor(storage.setOwner(kUserId));
            storage.saveDataOwner(kUserId);
        }
        if (!worst)
            QCoro::waitFor(storage.saveItems(sampleItems(count)));
        if (worst || own) {
            // Imported as the program imports: through the central state, which loads the import and saves
            // what its load settles (check-ins' sync states among them) before the program's next start.
            const QString backup = worst ? QString::fromUtf8(WorstBackup::backupText())
                                         : QCoro::waitFor(storage.exportJson());
            AppState state(storage);
            QCoro::waitFor(state.load(signedIn));
            if (signedIn)
                QCoro::waitFor(state.bindDataOwner(kUserId));
            if (!QCoro::waitFor(state.importBackup(backup)) ||
                !QCoro::waitFor(state.flushSaves(std::chrono::minutes(2)))) {
                std::fprintf(stderr, "seed_items: the import of the backup did not land whole\n");
                return 1;
            }
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "seed_items: %s\n", failure.what());
        return 1;
    }
    return 0;
}
