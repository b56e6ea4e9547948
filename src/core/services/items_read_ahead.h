#pragma once

#include "models/item.h"
#include "record_list_codec.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class PrefsStore;

// Start-up reads the stored items of the owner the device was last used by while it waits for the saved
// session, on the pool threads. The central state's load takes those records only when it reads the same
// text under the same key; otherwise it reads the text itself, as it always did.
namespace ItemsReadAhead {

// Starts reading; one read-ahead at a time (a second call lets the first go).
void start(PrefsStore& prefs);
// The read-ahead records when they come from `text` under `key`. The read-ahead is let go either way.
std::optional<QCoro::Task<RecordListCodec::Decoded<Item>>> take(const QString& key, const QByteArray& text);
// Lets an untaken read-ahead go (its reading finishes on its own).
void drop();

} // namespace ItemsReadAhead
