// libFuzzer entry for the version manifest: any reply body is read without crashing; an entry that is
// offered survives its own JSON form unchanged.
#include "update/update_exception.h"
#include "update/update_service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    UpdateService::settings().currentBuild = 70;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const std::optional<UpdateInfo> entry = UpdateService::entryFromManifest(body);
        if (entry) {
            const UpdateInfo again =
                UpdateInfo::fromJson(QJsonDocument::fromJson(entry->toJson().toUtf8()).object());
            if (!(again == *entry)) {
                std::fprintf(stderr, "update manifest: entry changed through its JSON form\n");
                std::abort();
            }
        }
    } catch (const UpdateException&) {
    }
    return 0;
}
