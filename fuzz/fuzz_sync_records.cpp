// Decodes arbitrary bytes as a sync reply: the reply check, "serverTime", a pull page and a push reply,
// then sends every record read back through its wire form, which must keep its key, age and state.
#include "sync/sync_exception.h"
#include "sync/sync_reply.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("plindo.sync.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte picks the status the body arrived with.
    static constexpr int kStatuses[] = {200, 200, 200, 201, 400, 404, 500, 503};
    const int status = kStatuses[data[0] % 8];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    QJsonObject reply;
    try {
        reply = readSyncReply(status, body);
    } catch (const SyncException& error) {
        if (error.message().isEmpty()) {
            std::abort();
        }
        return 0;
    }
    try {
        (void)readServerTime(reply, status);
    } catch (const SyncException&) {
    }
    try {
        (void)readPushReply(reply, status);
    } catch (const SyncException&) {
    }
    PullResult page;
    try {
        page = readPullReply(reply, status);
    } catch (const SyncException&) {
        return 0;
    }
    for (const SyncRecord& record : page.records) {
        // Instants outside four-digit years are left to the date-time tests.
        const int year = record.updatedAt().toUtc().year();
        if (year < 1000 || year > 9999) {
            continue;
        }
        const auto again = SyncRecord::fromJson(QJsonDocument::fromJson(record.toJson()).object());
        if (!again || again->key() != record.key() || again->deleted() != record.deleted() ||
            again->entity() != record.entity() || again->purged() || again->updatedAt() != record.updatedAt() ||
            QJsonDocument(again->data()).toJson() != QJsonDocument(record.data()).toJson()) {
            std::abort();
        }
    }
    return 0;
}
