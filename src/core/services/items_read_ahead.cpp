#include "items_read_ahead.h"

#include "prefs_store.h"
#include "storage_error.h"
#include "storage_keys.h"

namespace {

struct ReadAhead {
    QString key;
    QByteArray text;
    QCoro::Task<RecordListCodec::Decoded<Item>> records;
};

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
    const QString key = owner.isEmpty() || owner == StorageKeys::localOwner
                            ? StorageKeys::items
                            : QStringLiteral("u:") + owner + QStringLiteral(":") + StorageKeys::items;
    std::optional<QByteArray> text;
    try {
        text = prefs.utf8Text(key);
    } catch (const StorageError&) {
        return; // the load reads it again and reports it
    }
    if (!text || text->size() < JsonWorker::kBackgroundDecodeChars)
        return; // a short list is read at once by the load itself
    slot().emplace(ReadAhead{key, *text, RecordListCodec::decode<Item>(*text)});
}

std::optional<QCoro::Task<RecordListCodec::Decoded<Item>>> ItemsReadAhead::take(const QString& key,
                                                                                 const QByteArray& text)
{
    std::optional<ReadAhead> taken = std::exchange(slot(), std::nullopt);
    if (!taken || taken->key != key || taken->text != text)
        return std::nullopt;
    return std::move(taken->records);
}

void ItemsReadAhead::drop()
{
    slot().reset();
}
