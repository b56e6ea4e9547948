#pragma once

#include "models/item.h"
#include "prefs_store.h"
#include "record_list_codec.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class PrefsStore;

// Start-up reads the stored items of the owner the device was last used by while it waits for the saved
// session, on the pool threads (a row list over a connection of its own, so the GUI thread runs on). The
// central state's load takes that reading only when the store has not written the key since (the store
// counts its writes); otherwise it reads the stored text itself.
namespace ItemsReadAhead {

// The stored items as read ahead: a row list is read alone, a list kept as one text also decoded.
struct Read {
    QByteArray text;                    // the stored text the records were read from
    std::optional<StoredListRows> rows; // when the list is kept one row per item (text is their joined text)
    std::optional<RecordListCodec::Decoded<Item>> decoded; // a text's records
    bool failed() const { return !rows && !decoded; }      // read it again
};

struct Taken {
    QCoro::Task<Read> reading;
    quint64 revision = 0; // the store's revision of the key when it was read
};

// Starts reading; one read-ahead at a time (a second call lets the first go). Nothing is read ahead from a
// store that does not count its writes.
void start(PrefsStore& prefs);
// The reading of `key` when nothing wrote that key in `prefs` since it began. Let go either way.
std::optional<Taken> take(const QString& key, const PrefsStore& prefs);
// Lets an untaken read-ahead go (its reading finishes on its own).
void drop();

} // namespace ItemsReadAhead
