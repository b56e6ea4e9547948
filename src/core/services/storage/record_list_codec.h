#pragma once

#include "json_worker.h"
#include "utils/date_time.h"
#include "utils/text_blocks.h"

#include <QByteArray>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

// Coding of whole record lists (the element form of the stored lists) to and from JSON array text.
// Short lists and texts stay on the calling thread; long ones are cut into runs of whole elements that
// pool threads code side by side, each on its own copy, so a 100,000-record list costs a fraction of a
// single-threaded pass. The result is the same text and the same records either way.
namespace RecordListCodec {

// Ranges [begin, end) of consecutive whole elements of the top-level array, about `parts` of them; none
// when the text is not a single array the scanner can cut (it is then decoded whole).
std::optional<QList<std::pair<qsizetype, qsizetype>>> splitArray(QStringView text, int parts);
std::optional<QList<std::pair<qsizetype, qsizetype>>> splitArray(QByteArrayView text, int parts);

// [begin, end) of each element of the top-level array, blanks around them left out, read without checking
// the elements themselves (a damaged one is still found); none when the text is not one array.
std::optional<QList<std::pair<qsizetype, qsizetype>>> elementSpans(QByteArrayView text);

// How many runs a list or text of this size is cut into.
int runsFor(qsizetype elements);

template <typename R> struct Decoded {
    std::optional<QList<R>> records; // none: the text is not JSON or not an array
    QString decodeError;             // the parser's message when the text is not JSON
    QStringList rejected;            // reader errors of skipped elements, in stored order
};

namespace detail {
// Records that write their own JSON text skip building a QJsonObject each.
template <typename R>
concept WritesJsonText = requires(const R& record, QByteArray& out) { record.appendJson(out); };

// Records that read their own JSON text (and refuse what they cannot read exactly as fromJson would).
template <typename R>
concept ReadsJsonText = requires(const char*& pos, const char* end) {
    { R::readJson(pos, end) } -> std::same_as<std::optional<R>>;
};

// Readers whose texts can be cut from shared blocks (TextBlocks).
template <typename R>
concept ReadsIntoBlocks = requires(const char*& pos, const char* end, TextBlocks* blocks) {
    { R::readJson(pos, end, blocks) } -> std::same_as<std::optional<R>>;
};

template <typename R> std::optional<R> readRecord(const char*& pos, const char* end, TextBlocks& blocks)
{
    if constexpr (ReadsIntoBlocks<R>)
        return R::readJson(pos, end, &blocks);
    else
        return R::readJson(pos, end);
}

template <typename R> QByteArray encodeRun(const QList<R>& records, qsizetype begin, qsizetype end)
{
    if constexpr (WritesJsonText<R>) {
        QByteArray bytes;
        bytes.reserve((end - begin) * 512);
        for (qsizetype i = begin; i < end; ++i) {
            if (i > begin)
                bytes.append(',');
            records.at(i).appendJson(bytes);
        }
        return bytes;
    } else {
        QJsonArray array;
        for (qsizetype i = begin; i < end; ++i)
            array.append(records.at(i).toJson());
        QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Compact);
        return bytes.mid(1, bytes.size() - 2); // the elements without the brackets
    }
}

// Elements that are not objects are skipped silently, those the reader rejects with their error.
template <typename R> void appendRecord(const QJsonValue& element, Decoded<R>& out)
{
    if (!element.isObject())
        return;
    QString error;
    if (auto record = R::fromJson(element.toObject(), &error))
        out.records->append(std::move(*record));
    else
        out.rejected.append(error);
}

template <typename R> void rebuild(const QJsonArray& array, Decoded<R>& out)
{
    const DateTime::ZoneHold zone;
    out.records->reserve(out.records->size() + array.size());
    for (const QJsonValue& element : array)
        appendRecord(element, out);
}

template <typename R> Decoded<R> decodeWhole(const QByteArray& text)
{
    Decoded<R> out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        out.decodeError = QStringLiteral("%1（位置 %2）").arg(error.errorString()).arg(error.offset);
        return out;
    }
    if (!doc.isArray())
        return out;
    out.records.emplace();
    rebuild(doc.array(), out);
    return out;
}

// One run of elements, parsed as an array of its own; none when it does not parse.
std::optional<QJsonArray> parseRun(QByteArrayView run);

using Ranges = QList<std::pair<qsizetype, qsizetype>>;

// Ranges of about `runs` runs of whole elements of a compact array, cut where one object ends and the next
// begins (`},{"` and a key), found near even cuts without reading the text before them. A cut the text
// does not bear out only makes its runs fail to read. None when the text is not bracketed as an array.
std::optional<Ranges> cutArray(QByteArrayView text, int runs);

// The one JSON value at pos, up to the next comma outside it or the end; pos moves past it. None when the
// text there is not exactly one value.
std::optional<QJsonValue> parseElement(const char*& pos, const char* end);

void skipBlanks(const char*& pos, const char* end);

// Builds the records of one run of elements record by record: through the record's own text reader, or
// QJsonDocument for an element it refuses. False when the run is not a comma-separated list of JSON values
// (a blank run is one only when it is the whole array).
template <typename R> bool readRun(QByteArrayView run, bool whole, Decoded<R>& out)
{
    const char* p = run.data();
    const char* const end = p + run.size();
    skipBlanks(p, end);
    if (p == end)
        return whole;
    const DateTime::ZoneHold zone;
    TextBlocks blocks;
    // Room for a record per 256 bytes (stored items take more): a list that had to grow would end up at the
    // top of this pool thread's heap, and once freed stay resident there (a heap trim never reaches it).
    out.records->reserve(out.records->size() + run.size() / 256 + 1);
    for (;;) {
        if (std::optional<R> record = readRecord<R>(p, end, blocks)) {
            out.records->append(std::move(*record));
        } else {
            const std::optional<QJsonValue> element = parseElement(p, end);
            if (!element)
                return false;
            appendRecord(*element, out);
        }
        skipBlanks(p, end);
        if (p == end)
            return true;
        if (*p != ',')
            return false;
        ++p;
        skipBlanks(p, end);
        if (p == end)
            return false;
    }
}

// Why one stored element gave no record: the reader's error (empty for an element that is not an object,
// which the whole list's reading skips without a word), and whether it is not even JSON text.
struct ElementFault {
    QString error;
    bool damaged = false;
};

// One stored element, [first, last), read as the whole list's reading reads it; none with the fault when it
// gives no record.
template <typename R>
std::optional<R> readElement(const char* first, const char* last, TextBlocks& blocks, ElementFault& fault)
{
    const char* p = first;
    if constexpr (ReadsJsonText<R>) {
        std::optional<R> record = readRecord<R>(p, last, blocks);
        if (record && p == last)
            return record;
        p = first;
    }
    const std::optional<QJsonValue> element = parseElement(p, last);
    if (!element || p != last) {
        fault = ElementFault{QStringLiteral("存储的文本不是完整的 JSON"), true};
        return std::nullopt;
    }
    if (!element->isObject()) {
        fault = ElementFault{};
        return std::nullopt;
    }
    QString error;
    std::optional<R> record = R::fromJson(element->toObject(), &error);
    if (!record)
        fault = ElementFault{error, false};
    return record;
}

// One run's records; none when the run does not parse.
template <typename R> std::shared_ptr<Decoded<R>> decodeRun(QByteArrayView run, bool whole)
{
    auto built = std::make_shared<Decoded<R>>();
    built->records.emplace();
    if constexpr (ReadsJsonText<R>) {
        if (!readRun(run, whole, *built))
            return nullptr;
    } else {
        const std::optional<QJsonArray> array = parseRun(run);
        if (!array)
            return nullptr;
        rebuild(*array, *built);
    }
    return built;
}

// A record list read on the calling thread in `runs` runs, as decode() reads it.
template <typename R> Decoded<R> decodeNow(const QByteArray& text, int runs)
{
    if (text.isEmpty()) {
        Decoded<R> empty;
        empty.records.emplace();
        return empty;
    }
    if constexpr (ReadsJsonText<R>) {
        const std::optional<Ranges> ranges = cutArray(text, runs);
        if (!ranges)
            return decodeWhole<R>(text);
        Decoded<R> out;
        out.records.emplace();
        for (const auto& [begin, end] : *ranges) {
            if (!readRun(QByteArrayView(text).sliced(begin, end - begin), ranges->size() == 1, out))
                return decodeWhole<R>(text);
        }
        return out;
    } else {
        return decodeWhole<R>(text);
    }
}

} // namespace detail

// The list as compact JSON text in UTF-8.
template <typename R> QCoro::Task<QByteArray> encodeUtf8(QList<R> records)
{
    if (records.size() < JsonWorker::kBackgroundEncodeRecords) {
        if constexpr (detail::WritesJsonText<R>) {
            QByteArray bytes(1, '[');
            bytes += detail::encodeRun(records, 0, records.size());
            bytes += ']';
            co_return bytes;
        } else {
            QJsonArray array;
            for (const R& record : records)
                array.append(record.toJson());
            co_return QJsonDocument(array).toJson(QJsonDocument::Compact);
        }
    }
    JsonWorker::countBackgroundJob();
    const int runs = runsFor(records.size());
    const qsizetype size = records.size();
    QList<QFuture<QByteArray>> jobs;
    for (int i = 0; i < runs; ++i) {
        const qsizetype begin = size * i / runs;
        const qsizetype end = size * (i + 1) / runs;
        auto job = [records, begin, end] { return detail::encodeRun(records, begin, end); };
        jobs.append(QtConcurrent::run(job));
    }
    QList<QByteArray> parts;
    for (QFuture<QByteArray>& job : jobs)
        parts.append(co_await job);
    // Joined on a worker as well, so a caller saving a long list goes back to its event loop meanwhile even
    // when the runs finished at once (screens rely on the save not completing within the call).
    auto join = [parts = std::move(parts)] {
        qsizetype total = 2;
        for (const QByteArray& part : parts)
            total += part.size() + 1;
        QByteArray bytes;
        bytes.reserve(total);
        bytes.append('[');
        bool first = true;
        for (const QByteArray& part : parts) {
            if (part.isEmpty())
                continue;
            if (!first)
                bytes.append(',');
            bytes.append(part);
            first = false;
        }
        bytes.append(']');
        return bytes;
    };
    QFuture<QByteArray> joined = QtConcurrent::run(join);
    QByteArray bytes = co_await joined;
    co_return bytes;
}

template <typename R> QCoro::Task<QString> encode(QList<R> records)
{
    const QByteArray bytes = co_await encodeUtf8(std::move(records));
    co_return QString::fromUtf8(bytes);
}

template <typename R> QCoro::Task<Decoded<R>> decode(QByteArray text)
{
    if (text.size() < JsonWorker::kBackgroundDecodeChars)
        co_return detail::decodeNow<R>(text, 1);
    JsonWorker::countBackgroundJob();
    const int runs = runsFor(text.size() / 400); // a stored record is a few hundred characters
    std::optional<detail::Ranges> ranges;
    if constexpr (detail::ReadsJsonText<R>) {
        ranges = detail::cutArray(text, runs); // looks at a few hundred bytes per cut: no worker needed
    } else {
        auto split = [text, runs] { return splitArray(text, runs); };
        QFuture<std::optional<detail::Ranges>> splitting = QtConcurrent::run(split);
        ranges = co_await splitting;
    }
    if (!ranges) {
        auto whole = [text] { return detail::decodeWhole<R>(text); };
        QFuture<Decoded<R>> decoding = QtConcurrent::run(whole);
        Decoded<R> out = co_await decoding;
        co_return out;
    }
    // Each run is read on its own thread, then the runs are joined in stored order. Building converts many
    // local times; DateTime keeps the offsets it has worked out per thread, so the threads seldom meet at
    // Qt's time-zone lock.
    // A run's list travels by pointer: a copy out of the future would share it with the future's own copy,
    // and moving the records out of a shared list copies every one of them.
    const bool single = ranges->size() == 1;
    QList<QFuture<std::shared_ptr<Decoded<R>>>> jobs;
    for (const auto& [begin, end] : *ranges) {
        auto job = [text, begin = begin, end = end, single] {
            return detail::decodeRun<R>(QByteArrayView(text).sliced(begin, end - begin), single);
        };
        jobs.append(QtConcurrent::run(job));
    }
    QList<std::shared_ptr<Decoded<R>>> parts;
    bool allParsed = true;
    for (auto& job : jobs) {
        std::shared_ptr<Decoded<R>> part = co_await job;
        if (!part)
            allParsed = false;
        else if (allParsed)
            parts.append(std::move(part));
    }
    if (!allParsed) {
        // Let the whole-text parser name the fault.
        auto whole = [text] { return detail::decodeWhole<R>(text); };
        QFuture<Decoded<R>> decoding = QtConcurrent::run(whole);
        Decoded<R> fallback = co_await decoding;
        co_return fallback;
    }
    if (parts.size() == 1)
        co_return std::move(*parts.first());
    // Joined on a worker too: moving a long list's records is work the calling (GUI) thread need not do.
    auto join = [parts = std::move(parts)] {
        auto out = std::make_shared<Decoded<R>>();
        out->records.emplace();
        qsizetype total = 0;
        for (const auto& part : parts)
            total += part->records->size();
        out->records->reserve(total);
        for (const auto& part : parts) {
            for (R& record : *part->records)
                out->records->append(std::move(record));
            part->records.reset();
            out->rejected.append(part->rejected);
        }
        return out;
    };
    QFuture<std::shared_ptr<Decoded<R>>> joining = QtConcurrent::run(std::move(join));
    std::shared_ptr<Decoded<R>> joined = co_await joining;
    co_return std::move(*joined);
}

template <typename R> QCoro::Task<Decoded<R>> decode(QString text)
{
    return decode<R>(text.toUtf8());
}

} // namespace RecordListCodec
