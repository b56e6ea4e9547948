#include "record_list_codec.h"

#include <algorithm>

namespace RecordListCodec {

std::optional<QJsonArray> detail::parseRun(QByteArrayView run)
{
    QByteArray bytes;
    bytes.reserve(run.size() + 2);
    bytes.append('[');
    bytes.append(run);
    bytes.append(']');
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}

int runsFor(qsizetype elements)
{
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    // Runs of fewer than about 250 records cost more to hand out than they save.
    return int(std::clamp<qsizetype>(elements / 250, 1, threads));
}

namespace {
// Works on UTF-16 units and UTF-8 bytes alike: every character it looks for is ASCII, and no byte of a
// multi-byte UTF-8 sequence is.
template <typename Char>
std::optional<QList<std::pair<qsizetype, qsizetype>>> splitArrayOf(const Char* const begin, qsizetype size, int parts)
{
    const Char* const end = begin + size;
    const auto isBlank = [](Char c) { return c == Char(' ') || c == Char('\n') || c == Char('\r') || c == Char('\t'); };
    const Char* p = begin;
    while (p < end && isBlank(*p))
        ++p;
    if (p == end || *p != Char('['))
        return std::nullopt;
    ++p;
    const qsizetype target = std::max<qsizetype>(1, (end - p) / std::max(1, parts));

    QList<std::pair<qsizetype, qsizetype>> ranges;
    const Char* runStart = p;
    int depth = 1;
    while (p < end) {
        const auto c = char16_t(*p++);
        switch (c) {
        case u'"':
            // Skip the string; an escaped character never ends it.
            while (p < end) {
                const auto s = char16_t(*p++);
                if (s == u'\\')
                    ++p;
                else if (s == u'"')
                    break;
            }
            break;
        case u'[':
        case u'{':
            ++depth;
            break;
        case u']':
        case u'}':
            if (--depth == 0) {
                const Char* close = p - 1;
                // After a cut the last run must hold an element: "[1,]" is not an array.
                if (!ranges.isEmpty() && std::all_of(runStart, close, isBlank))
                    return std::nullopt;
                ranges.append({runStart - begin, close - begin});
                // Only blanks may follow the array; anything else is for the whole-text parser to report.
                for (; p < end; ++p) {
                    if (!isBlank(*p))
                        return std::nullopt;
                }
                return ranges;
            }
            break;
        case u',':
            if (depth == 1 && (p - 1) - runStart >= target) {
                ranges.append({runStart - begin, (p - 1) - begin});
                runStart = p;
            }
            break;
        default:
            break;
        }
    }
    return std::nullopt; // the array never closed
}
} // namespace

std::optional<QList<std::pair<qsizetype, qsizetype>>> splitArray(QStringView text, int parts)
{
    return splitArrayOf(text.utf16(), text.size(), parts);
}

std::optional<QList<std::pair<qsizetype, qsizetype>>> splitArray(QByteArrayView text, int parts)
{
    return splitArrayOf(reinterpret_cast<const uchar*>(text.data()), text.size(), parts);
}

} // namespace RecordListCodec
