#include "items_read_ahead.h"

#include "prefs_store.h"
#include "storage_error.h"
#include "storage_keys.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct ReadAhead {
    QString key;
    quint64 revision = 0;
    ItemsReadAhead::Taken taken;
};

QCoro::Task<ItemsReadAhead::Read> decodeReadAhead(QByteArray text, std::optional<StoredListRows> rows)
{
    ItemsReadAhead::Read read{text, std::move(rows), std::nullopt};
    auto decoding = RecordListCodec::decode<Item>(text);
    read.decoded = co_await std::move(decoding);
    co_return read;
}

// Rows are read alone: the load decodes them, whole or in stages.
QCoro::Task<ItemsReadAhead::Read> readRowsAhead(QFuture<std::optional<StoredListRows>> reading)
{
    std::optional<StoredListRows> rows = co_await reading;
    ItemsReadAhead::Read read;
    if (rows) {
        read.text = rows->text;
        read.rows = std::move(rows);
    }
    co_return read;
}

std::optional<ReadAhead>& slot()
{
    static std::optional<ReadAhead> readAhead;
    return readAhead;
}

} // namespace

void ItemsReadAhead::start(PrefsStore& prefs)
{
    slot().reset();
    // The key the load will read unless the session is gone (then the owner falls back to "local").
    const QString owner = prefs.text(StorageKeys::dataOwner).value_or(QString()).trimmed();
    // The bare list is the signed-out one, which the start leaves unread.
    if (owner.isEmpty() || owner == StorageKeys::localOwner)
        return;
    const QString key = QStringLiteral("u:") + owner + QStringLiteral(":") + StorageKeys::items;
    const std::optional<quint64> revision = prefs.revision(key);
    if (!revision)
        return;
    if (std::function<std::optional<StoredListRows>()> reader = prefs.listRowsReader(key)) {
        QFuture<std::optional<StoredListRows>> reading = QtConcurrent::run(std::move(reader));
        slot().emplace(ReadAhead{key, *revision, {readRowsAhead(std::move(reading)), *revision}});
        return;
    }
    std::optional<QByteArray> text;
    std::optional<StoredListRows> rows;
    try {
        rows = prefs.listRows(key);
        text = rows ? std::optional<QByteArray>(rows->text) : prefs.utf8Text(key);
    } catch (const StorageError&) {
        return; // the load reads it again and reports it
    }
    if (!text || text->size() < JsonWorker::kBackgroundDecodeChars)
        return; // a short list is read at once by the load itself
    slot().emplace(ReadAhead{key, *revision, {decodeReadAhead(*text, std::move(rows)), *revision}});
}

std::optional<ItemsReadAhead::Taken> ItemsReadAhead::take(const QString& key, const PrefsStore& prefs)
{
    std::optional<ReadAhead> readAhead = std::exchange(slot(), std::nullopt);
    if (!readAhead || readAhead->key != key || prefs.revision(key) != readAhead->revision)
        return std::nullopt;
    return std::move(readAhead->taken);
}

void ItemsReadAhead::drop()
{
    slot().reset();
}
