// Reads arbitrary bytes as a stored pending-reminder list: when the direct reader takes them, the list must
// be what QJsonDocument makes of them, and writing it must give the same bytes back (a save of that list
// is left out on that ground).
#include "services/storage/pending_notification_store.h"

#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(quiet);
    (void)previous;
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QList<PendingNotification>> direct = PendingNotificationStore::readWrittenForm(text);
    if (!direct)
        return 0;
    if (*direct != PendingNotificationStore::decodeAsJson(text)) {
        std::fprintf(stderr, "pending_list_text: the direct reader differs from the general one\n");
        std::abort();
    }
    if (PendingNotificationStore::encodeUtf8(*direct) != text) {
        std::fprintf(stderr, "pending_list_text: a list taken is not written back byte for byte\n");
        std::abort();
    }
    return 0;
}
