#include "pending_notification_store.h"
#include "utils/json_utf8_reader.h"

#include <limits>

namespace {

// A string with few distinct values (titles, button labels): equal bytes share the text read before.
struct SharedText {
    QByteArrayView bytes;
    QString text;
};

bool readShared(JsonUtf8Reader& r, SharedText& last, QString& out)
{
    const char* const start = r.pos();
    if (!r.writtenString(out))
        return false;
    const QByteArrayView bytes(start, r.pos());
    if (bytes == last.bytes) {
        out = last.text;
    } else {
        last.bytes = bytes;
        last.text = out;
    }
    return true;
}

// An id as appendInt writes one the general reader keeps: 0 .. 2^31 - 1. The reader takes only plain
// decimals without a leading zero, but holds larger ones at the int's limit.
bool readId(JsonUtf8Reader& r, int& out)
{
    const char* const start = r.pos();
    if (!r.integer(out) || out < 0)
        return false;
    return out != std::numeric_limits<int>::max() || QByteArrayView(start, r.pos()) == "2147483647";
}

// The time as toUtcIsoString() writes it, so that it reads back to what was written.
bool readAt(JsonUtf8Reader& r, DateTime& out, QByteArray& scratch)
{
    QByteArrayView text;
    if (!r.plainString(text))
        return false;
    const OptDateTime at = DateTime::parseUtf8(text);
    if (!at || at->isNull())
        return false;
    scratch.resize(0);
    at->toUtc().appendIsoTo(scratch);
    if (scratch != text)
        return false;
    out = *at;
    return true;
}

struct Shared {
    SharedText title;
    SharedText labels[3];
};

bool readButtons(JsonUtf8Reader& r, QList<ToastButton>& out, Shared& shared)
{
    if (!r.literal("["))
        return false;
    if (r.literal("]"))
        return true;
    do {
        ToastButton button;
        SharedText& label = shared.labels[qMin<qsizetype>(out.size(), 2)];
        if (!r.literal("{\"arg\":") || !r.writtenString(button.argument) || !r.literal(",\"label\":") ||
            !readShared(r, label, button.label) || !r.literal("}"))
            return false;
        // The general reader drops a button without an argument.
        if (button.argument.isEmpty())
            return false;
        out.append(std::move(button));
    } while (r.literal(","));
    return r.literal("]");
}

bool readNotification(JsonUtf8Reader& r, PendingNotification& n, Shared& shared, QByteArray& scratch)
{
    return r.literal("{\"arg\":") && r.writtenString(n.launchArgument) && r.literal(",\"at\":") &&
           readAt(r, n.at, scratch) && r.literal(",\"body\":") && r.writtenString(n.body) &&
           r.literal(",\"buttons\":") && readButtons(r, n.buttons, shared) && r.literal(",\"id\":") &&
           readId(r, n.id) && r.literal(",\"title\":") && readShared(r, shared.title, n.title) && r.literal("}");
}

} // namespace

std::optional<QList<PendingNotification>> PendingNotificationStore::readWrittenForm(QByteArrayView utf8)
{
    JsonUtf8Reader r(utf8.data(), utf8.data() + utf8.size());
    if (!r.literal("["))
        return std::nullopt;
    QList<PendingNotification> list;
    if (!r.literal("]")) {
        // An entry is about 300 bytes in practice; reserving avoids growing a long list several times.
        list.reserve(utf8.size() / 256 + 1);
        Shared shared;
        QByteArray scratch;
        do {
            PendingNotification n;
            if (!readNotification(r, n, shared, scratch))
                return std::nullopt;
            list.append(std::move(n));
        } while (r.literal(","));
        if (!r.literal("]"))
            return std::nullopt;
    }
    if (r.pos() != utf8.data() + utf8.size())
        return std::nullopt;
    return list;
}
