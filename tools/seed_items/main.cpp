// Writes a preferences file holding a planner's mix of items, for start-up and memory checks:
//   seed_items <prefs.sqlite> <count>
#include "sample_items.h"

#include "services/in_memory_secure_store.h"
#include "services/sqlite_prefs_store.h"
#include "services/storage_service.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool countOk = false;
    const int count = args.size() == 3 ? args.at(2).toInt(&countOk) : 0;
    if (!countOk || count < 0) {
        std::fprintf(stderr, "usage: seed_items <prefs.sqlite> <count>\n");
        return 2;
    }
    QString error;
    auto prefs = SqlitePrefsStore::open(args.at(1), &error);
    if (!prefs) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(args.at(1)), qPrintable(error));
        return 1;
    }
    InMemorySecureStore secure;
    StorageService storage(*prefs, secure);
    prefs->setBool(QStringLiteral("seeded_v1"), true);
    QCoro::waitFor(storage.saveItems(sampleItems(count)));
    return 0;
}
