/*
 * Turns the text of sync replies into pulled records, cursors and push results. Normally
 * readSyncReply parses the body, and the object it returns is what readServerTime, readPullReply
 * and readPushReply take; a wrongly typed member there throws a SyncException. A large pull reply
 * can go another way: splitPullReply scans the text without parsing it and returns an envelope
 * without records plus the offsets of runs, and readPulledRun reads one run at a time. These two
 * return nothing when the text does not fit, so the caller can still read the reply whole. The
 * functions share no mutable state of their own, and each run fills its own result.
 */
#include "sync_reply.h"

#include "models/item.h"
#include "services/storage/record_list_codec.h"
#include "sync_exception.h"
#include "sync_log.h"
#include "utils/json_utf8_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <cstring>

namespace {

// A member that must be a list when present: absent and null give an empty list.
QJsonArray optionalList(const QJsonObject& reply, const QString& name, int status)
{
    const QJsonValue value = reply.value(name);
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    // A wrong type fails the whole reply: taken as an empty list, it would look like a reply with
    // nothing in it.
    if (!value.isArray()) {
        throw SyncException(syncFailedMessage(status));
    }
    return value.toArray();
}

// The readable records of a list, in order; the others are counted and logged.
void readPulledRecords(const QJsonArray& records, QList<SyncRecord>& out, int& skipped)
{
    out.reserve(out.size() + records.size());
    for (const QJsonValue& element : records) {
        QString error;
        if (!element.isObject()) {
            error = QStringLiteral("不是对象");
        } else if (auto record = SyncRecord::fromJson(element.toObject(), &error)) {
            out.append(std::move(*record));
            continue;
        }
        // One unreadable record does not fail the page. The count is added to, not reset, since
        // readPulledRun calls this once per element with the same counter.
        ++skipped;
        qCDebug(lcSync).noquote() << QStringLiteral("跳过无法解析的远端同步记录：") + error;
    }
}

// One element as the service writes an item record, its data in the form the program stores items in:
// read straight from the text, the item included. None (pos kept) for anything else, which the general
// reader then takes.
std::optional<SyncRecord> readWrittenItemRecord(const char*& pos, const char* end)
{
    // Works on a copy of the position: pos moves only once the whole record has been read, so
    // after a failure the general reader starts at the same element.
    JsonUtf8Reader r(pos, end);
    QString id;
    QByteArrayView entity;
    if (!r.literal("{\"id\":") || !r.string(id) || !r.literal(",\"entity\":") || !r.plainString(entity) ||
        entity != "item" || !r.literal(",\"data\":"))
        return std::nullopt;
    const char* const dataBegin = r.pos();
    const char* dataEnd = dataBegin;
    std::optional<Item> item = Item::readJson(dataEnd, end);
    if (!item)
        return std::nullopt;
    // readJson has moved dataEnd past the item's text, so a second reader goes on from there; the
    // distance from dataBegin is the text size the record keeps.
    JsonUtf8Reader rest(dataEnd, end);
    OptDateTime updatedAt;
    bool deleted = false;
    if (!rest.literal(",\"updatedAt\":") || !rest.dateTime(updatedAt) || !updatedAt || !rest.literal(",\"deleted\":") ||
        !rest.boolean(deleted))
        return std::nullopt;
    // Optional, and expected only as true. A record with "purged":false fails at the closing brace
    // below and goes to the general reader.
    const bool purged = rest.literal(",\"purged\":true");
    if (!rest.literal("}"))
        return std::nullopt;
    pos = rest.pos();
    return SyncRecord::ofReadItem(std::move(id), std::move(*item), std::move(*updatedAt), deleted, purged,
                                  dataEnd - dataBegin);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Past the JSON string starting at p (a quote); sets `escaped` when it holds a backslash. A page is
// megabytes of text, most of it inside strings: the closing quote is looked for with memchr.
const char* skipString(const char* p, const char* end, bool& escaped)
{
    for (++p; p < end;) {
        const auto* quote = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
        if (!quote)
            return nullptr;
        // The quote found may itself be escaped, so the text before it is searched for a
        // backslash. In "a\"b" the first quote found is the escaped one; the backslash moves p on
        // to b, and the next round finds the closing quote.
        const auto* backslash = static_cast<const char*>(std::memchr(p, '\\', size_t(quote - p)));
        if (!backslash)
            return quote + 1;
        // The character after a backslash is taken as it is, whatever it is.
        escaped = true;
        // The backslash lies before a quote that is inside the text, so this step lands at end at
        // the latest.
        p = backslash + 2;
    }
    return nullptr;
}

// Past the JSON value starting at p; none when it does not end. Only its extent is looked at: the parser
// judges the rest.
const char* skipValue(const char* p, const char* end)
{
    bool escaped = false;
    if (*p == '"')
        return skipString(p, end, escaped);
    // A number, true, false or null runs up to the next comma, closing bracket or blank. If one of
    // those stands at p already, p comes back unmoved, which splitPullReply takes as a missing
    // value.
    if (*p != '[' && *p != '{') {
        while (p < end && *p != ',' && *p != '}' && *p != ']' && !isBlank(*p))
            ++p;
        return p;
    }
    // Both kinds of bracket share one count: {"a":[1]} goes 1, 2, 1, 0 and ends at the last brace.
    // Mismatched pairs are left for the parser to refuse.
    int depth = 0;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            // Strings are passed over whole, so that brackets inside them do not change the depth.
            p = skipString(p, end, escaped);
            if (!p)
                return nullptr;
            continue;
        }
        if (c == '[' || c == '{')
            ++depth;
        else if ((c == ']' || c == '}') && --depth == 0)
            return p + 1;
        ++p;
    }
    return nullptr;
}

QStringList texts(const QJsonArray& list)
{
    QStringList out;
    for (const QJsonValue& element : list) {
        // Other elements are dropped without an error: ["a", 5] gives just "a".
        if (element.isString()) {
            out.append(element.toString());
        }
    }
    return out;
}

} // namespace

QString syncFailedMessage(int status)
{
    return QStringLiteral("同步失败（%1）").arg(status);
}

QJsonObject readSyncReply(int status, const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Checked before the status, so even a 200 whose body is not a JSON object throws.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw SyncException(syncFailedMessage(status), QString(), status);
    }
    QJsonObject reply = document.object();
    if (status < 400) {
        return reply;
    }
    // Empty when "code" is absent or not text; the exception is thrown either way.
    const QString code = reply.value(QStringLiteral("code")).toString();
    const QJsonValue message = reply.value(QStringLiteral("error"));
    if (message.isString() && !message.toString().isEmpty()) {
        throw SyncException(message.toString(), code, status);
    }
    throw SyncException(syncFailedMessage(status), code, status);
}

OptDateTime readServerTime(const QJsonObject& reply, int status)
{
    const QJsonValue value = reply.value(QStringLiteral("serverTime"));
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw SyncException(syncFailedMessage(status));
    }
    const QString text = value.toString();
    // Text that is present but cannot be parsed gives nothing, as an absent time does; only a
    // value of another type throws.
    return text.isEmpty() ? std::nullopt : DateTime::parse(text);
}

PullResult readPullReply(const QJsonObject& reply, int status)
{
    PullResult result;
    readPulledRecords(optionalList(reply, QStringLiteral("records"), status), result.records, result.skipped);

    const QJsonValue cursor = reply.value(QStringLiteral("cursor"));
    if (cursor.isDouble()) {
        // A fraction is cut towards zero: 12.9 becomes 12.
        const double value = std::trunc(cursor.toDouble());
        // Beyond ±2^63 there is no integer cursor to keep.
        if (!(value >= -9.2e18 && value <= 9.2e18)) {
            throw SyncException(syncFailedMessage(status));
        }
        // The limit of 9.2e18 lies just under 2^63, about 9.22e18, so the cast cannot overflow.
        result.cursor = static_cast<qint64>(value);
    } else if (!cursor.isUndefined() && !cursor.isNull()) {
        throw SyncException(syncFailedMessage(status));
    }
    result.hasMore = reply.value(QStringLiteral("hasMore")) == QJsonValue(true);
    return result;
}

PushChunkReply readPushReply(const QJsonObject& reply, int status)
{
    PushChunkReply result;
    const QJsonValue accepted = reply.value(QStringLiteral("accepted"));
    // Noted apart from the list, because optionalList makes absent and empty look alike: without
    // "accepted" every key was taken, while [] means none was.
    result.acceptedAll = accepted.isUndefined() || accepted.isNull();
    result.accepted = texts(optionalList(reply, QStringLiteral("accepted"), status));
    result.purged = texts(optionalList(reply, QStringLiteral("purged"), status));
    for (const QJsonValue& element : optionalList(reply, QStringLiteral("rejected"), status)) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject rejection = element.toObject();
        const QJsonValue key = rejection.value(QStringLiteral("key"));
        // A rejection without a key names no record and is passed over; a key of another type
        // fails the whole reply.
        if (key.isUndefined() || key.isNull()) {
            continue;
        }
        if (!key.isString()) {
            throw SyncException(syncFailedMessage(status));
        }
        const bool permanent = rejection.value(QStringLiteral("permanent")) == QJsonValue(true);
        if (permanent) {
            const QJsonValue reason = rejection.value(QStringLiteral("reason"));
            const QString reasonText = reason.isUndefined() ? QStringLiteral("unknown") : reason.toVariant().toString();
            qCDebug(lcSync).noquote() << QStringLiteral("同步被服务端拒绝（不再重试也无用）：") + key.toString() +
                                             QStringLiteral(" 原因=") + reasonText;
        }
        result.rejected.append(PushRejection{key.toString(), permanent});
    }
    return result;
}

std::optional<PullReplyParts> splitPullReply(const QByteArray& body, int parts)
{
    const char* const begin = body.constData();
    const char* const end = begin + body.size();
    const char* p = begin;
    const auto skipBlanks = [&p, end] {
        while (p < end && isBlank(*p))
            ++p;
    };
    skipBlanks();
    if (p == end || *p != '{')
        return std::nullopt;
    ++p;
    const char* recordsBegin = nullptr;
    const char* recordsEnd = nullptr;
    skipBlanks();
    if (p < end && *p == '}')
        return std::nullopt; // no records at all
    // Each round takes one member, from its key to the comma or closing brace after its value.
    for (;;) {
        skipBlanks();
        if (p == end || *p != '"')
            return std::nullopt;
        bool escaped = false;
        const char* const keyBegin = p + 1;
        p = skipString(p, end, escaped);
        // A key written with escapes could name "records" too: only the whole-text parser reads it right.
        if (!p || escaped)
            return std::nullopt;
        // p is one past the closing quote, so the length leaves out both quotes.
        const QByteArrayView key(keyBegin, p - 1 - keyBegin);
        skipBlanks();
        if (p == end || *p != ':')
            return std::nullopt;
        ++p;
        skipBlanks();
        if (p == end)
            return std::nullopt;
        const char* const valueBegin = p;
        p = skipValue(p, end);
        if (!p || p == valueBegin)
            return std::nullopt;
        if (key == "records") {
            // A second "records", or one that is not a list, goes back to the whole-text parser.
            if (recordsBegin || *valueBegin != '[')
                return std::nullopt;
            recordsBegin = valueBegin;
            recordsEnd = p;
        }
        skipBlanks();
        if (p == end)
            return std::nullopt;
        // What follows this brace is not looked at here; it is copied into the envelope, whose
        // parser judges it.
        if (*p == '}')
            break;
        if (*p != ',')
            return std::nullopt;
        ++p;
    }
    if (!recordsBegin)
        return std::nullopt;
    const auto runs =
        RecordListCodec::splitArray(QByteArrayView(recordsBegin, recordsEnd - recordsBegin), std::max(1, parts));
    if (!runs)
        return std::nullopt;
    PullReplyParts out;
    // The runs come back relative to the array, so its place in the body is added: in
    // {"records":[...]} the array starts at 11, and a run at 1 becomes 12.
    const qsizetype offset = recordsBegin - begin;
    for (const auto& [runBegin, runEnd] : *runs)
        out.runs.append({offset + runBegin, offset + runEnd});
    // The 2 is for the empty brackets put in place of the array: {"records":[...],"hasMore":true}
    // becomes {"records":[],"hasMore":true}.
    out.envelope.reserve(body.size() - (recordsEnd - recordsBegin) + 2);
    out.envelope.append(begin, offset);
    out.envelope.append("[]", 2);
    out.envelope.append(recordsEnd, end - recordsEnd);
    return out;
}

std::optional<PulledRun> readPulledRun(QByteArrayView run)
{
    using RecordListCodec::detail::skipBlanks;
    const char* p = run.data();
    const char* const end = p + run.size();
    PulledRun out;
    skipBlanks(p, end);
    // A blank run is a valid one without records, not a failure.
    if (p == end)
        return out;
    const DateTime::ZoneHold zone;
    // Room for a record per 300 bytes, about the smallest item record the service writes.
    out.records.reserve(run.size() / 300 + 1);
    for (;;) {
        if (std::optional<SyncRecord> record = readWrittenItemRecord(p, end)) {
            out.records.append(std::move(*record));
        } else {
            // p still stands at the element the fast path refused. Text that is not JSON fails the
            // whole run, while valid JSON that is no readable record is only counted as skipped.
            const std::optional<QJsonValue> element = RecordListCodec::detail::parseElement(p, end);
            if (!element)
                return std::nullopt;
            readPulledRecords(QJsonArray{*element}, out.records, out.skipped);
        }
        skipBlanks(p, end);
        if (p == end)
            return out;
        if (*p != ',')
            return std::nullopt;
        ++p;
        skipBlanks(p, end);
        // A comma must be followed by another element, so a run that ends in one gives nothing.
        if (p == end)
            return std::nullopt;
    }
}
