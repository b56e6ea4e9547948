// libFuzzer entry for backup documents: inspecting and importing any text never crashes; a document the
// import accepts is one the inspector recognises, and what it stored exports into a document that the
// import accepts again with the same counts.
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/prefs_store.h"
#include "services/storage/storage_service.h"

#include <QCoreApplication>
#include <QHash>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class MemoryPrefs final : public PrefsStore {
public:
    std::optional<PrefValue> value(const QString& key) const override
    {
        const auto it = m_values.constFind(key);
        return it == m_values.cend() ? std::nullopt : std::optional<PrefValue>(*it);
    }
    void setValue(const QString& key, const PrefValue& value) override { m_values[key] = value; }
    void remove(const QString& key) override { m_values.remove(key); }
    QStringList keys() const override { return m_values.keys(); }

private:
    QHash<QString, PrefValue> m_values;
};

[[noreturn]] void fail(const char* what, const QString& input)
{
    std::fprintf(stderr, "backup: %s for input \"%s\"\n", what, input.left(2000).toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const BackupInspection inspection = StorageService::inspectBackupText(text);
    const std::optional<BackupSummary>& summary = inspection.summary;
    if (summary)
        (void)summary->describe();
    // The import fails on a document holding more than the program keeps, which QCoro::waitFor cannot carry.
    if (!inspection.refusal.isEmpty())
        return 0;

    MemoryPrefs prefs;
    InMemorySecureStore secure;
    StorageService service(prefs, secure);
    if (!QCoro::waitFor(service.importJson(text)))
        return 0;
    if (!summary)
        fail("import accepted a text the inspector refuses", text);

    const QString exported = QCoro::waitFor(service.exportJson());
    const auto again = StorageService::inspectBackup(exported);
    if (!again)
        fail("export is not a backup", text);
    // Lists the document left out count 0 after the import, and so does the export.
    if (again->items != summary->items || again->routines != summary->routines)
        fail("export lost records", text);
    MemoryPrefs otherPrefs;
    StorageService other(otherPrefs, secure);
    if (!QCoro::waitFor(other.importJson(exported)))
        fail("export of an import is refused", text);
    return 0;
}
