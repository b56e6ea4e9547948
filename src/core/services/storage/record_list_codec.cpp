/*
 * Cuts the JSON text of a long array into runs of neighbouring elements, to be parsed apart, and
 * parses such runs or single elements. cutArray() looks for cuts only from evenly spaced targets
 * onwards; when it finds none in a long text it turns to splitArray(), which reads character by
 * character and follows strings and nesting. Both give [begin, end) offsets into the text, without
 * the array's own brackets or the commas at the cuts, and parseRun() puts brackets back around
 * such a piece before parsing it.
 */
#include "record_list_codec.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace RecordListCodec {

// The run holds elements and the commas between them, without outer brackets. An empty run gives
// an empty array, not a failure.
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

void detail::skipBlanks(const char*& pos, const char* end)
{
    while (pos < end && (*pos == ' ' || *pos == '\n' || *pos == '\r' || *pos == '\t'))
        ++pos;
}

// Finds where the element ends by counting brackets, then lets parseRun() judge it. From
// `{"a":1},{"b":2}` it takes the first 7 bytes and leaves pos on the comma, which must be stepped
// over before the next call. On failure pos stays where it was. A closing bracket that nothing
// opened fails, so `end` must lie before the array's own "]".
std::optional<QJsonValue> detail::parseElement(const char*& pos, const char* end)
{
    const char* p = pos;
    int depth = 0;
    while (p < end) {
        const char c = *p;
        if (c == ',' && depth == 0)
            break;
        ++p;
        if (c == '"') {
            while (p < end) {
                const char s = *p++;
                if (s == '\\')
                    ++p;
                else if (s == '"')
                    break;
            }
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth < 0)
                return std::nullopt;
        }
    }
    // A backslash as the last byte moves p one past the end; the run must not reach beyond the
    // text.
    p = std::min(p, end);
    const std::optional<QJsonArray> array = parseRun(QByteArrayView(pos, p - pos));
    if (!array || array->size() != 1)
        return std::nullopt;
    pos = p;
    return array->first();
}

std::optional<detail::Ranges> detail::cutArray(QByteArrayView text, int runs)
{
    const char* first = text.data();
    const char* last = first + text.size();
    skipBlanks(first, last);
    while (last > first && (last[-1] == ' ' || last[-1] == '\n' || last[-1] == '\r' || last[-1] == '\t'))
        --last;
    // The length is tested first, so that neither bracket is read from an empty text.
    if (last - first < 2 || *first != '[' || last[-1] != ']')
        return std::nullopt;
    const char* const bodyBegin = first + 1;
    const char* const bodyEnd = last - 1;
    const qsizetype length = bodyEnd - bodyBegin;
    const auto offset = [&text](const char* p) { return qsizetype(p - text.data()); };
    Ranges ranges;
    const char* runStart = bodyBegin;
    for (int k = 1; k < runs; ++k) {
        // With a body of 1000 bytes and 4 runs the searches start at 250, 500 and 750, or at the
        // current run's start when the last cut already passed the target.
        const char* p = std::max(runStart, bodyBegin + length * k / runs);
        const char* cut = nullptr;
        while (p < bodyEnd) {
            p = static_cast<const char*>(std::memchr(p, '}', bodyEnd - p));
            if (!p)
                break;
            // A string may itself end in `},{`, but after its closing quote valid JSON has a
            // comma, colon, bracket or blank, not a letter or underscore. The length test keeps
            // p[4] inside the body.
            if (bodyEnd - p >= 5 && p[1] == ',' && p[2] == '{' && p[3] == '"' &&
                ((p[4] >= 'a' && p[4] <= 'z') || (p[4] >= 'A' && p[4] <= 'Z') || p[4] == '_')) {
                cut = p;
                break;
            }
            ++p;
        }
        // Later targets lie further on and would find nothing either; the rest becomes the last
        // run, so fewer runs than asked may come out.
        if (!cut)
            break;
        ranges.append({offset(runStart), offset(cut + 1)});
        runStart = cut + 2;
    }
    ranges.append({offset(runStart), offset(bodyEnd)});
    // Text written in another layout (blanks between elements) is cut by reading it through.
    if (runs > 1 && ranges.size() == 1 && length >= 4096)
        return splitArray(text, runs);
    return ranges;
}

int runsFor(qsizetype elements)
{
    // At least 1, since std::clamp needs an upper bound no lower than its lower one. With 8
    // threads, 100 elements give 1 run, 1000 give 4 and 10000 give 8.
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
    // A cut run and its comma together are longer than one part's share of the text, so at most
    // `parts` runs come out; long elements make them fewer.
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
            // A comma with nothing before it in its run makes no cut: in "[,1]" it stays in the
            // run, where the parser refuses it.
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

// The offsets count UTF-16 units, so they do not fit the UTF-8 form of the same text once it holds
// a non-ASCII character.
std::optional<QList<std::pair<qsizetype, qsizetype>>> splitArray(QStringView text, int parts)
{
    return splitArrayOf(text.utf16(), text.size(), parts);
}

std::optional<QList<std::pair<qsizetype, qsizetype>>> splitArray(QByteArrayView text, int parts)
{
    return splitArrayOf(reinterpret_cast<const uchar*>(text.data()), text.size(), parts);
}

// Each span is trimmed of blanks: `[ 1 , 22 ]` is first cut into [1, 4) and [5, 9), then gives [2,
// 3) and [6, 8). The elements themselves are not parsed here.
std::optional<QList<std::pair<qsizetype, qsizetype>>> elementSpans(QByteArrayView text)
{
    // A cut at every comma between elements.
    std::optional<QList<std::pair<qsizetype, qsizetype>>> spans = splitArray(text, std::numeric_limits<int>::max());
    if (!spans)
        return std::nullopt;
    const auto isBlank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    for (auto& [begin, end] : *spans) {
        while (begin < end && isBlank(text.at(begin)))
            ++begin;
        while (end > begin && isBlank(text.at(end - 1)))
            --end;
    }
    // "[]": one blank run, no element.
    if (spans->size() == 1 && spans->first().first == spans->first().second)
        spans->clear();
    return spans;
}

} // namespace RecordListCodec
