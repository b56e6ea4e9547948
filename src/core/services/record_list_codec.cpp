#include "record_list_codec.h"

namespace RecordListCodec {

std::optional<QJsonArray> detail::parseRun(QStringView run)
{
    QByteArray bytes;
    bytes.reserve(run.size() + 2);
    bytes.append('[');
    bytes.append(run.toUtf8());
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

std::optional<QList<std::pair<qsizetype, qsizetype>>> splitArray(QStringView text, int parts)
{
    const char16_t* const begin = text.utf16();
    const char16_t* const end = begin + text.size();
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; };
    const char16_t* p = begin;
    while (p < end && isBlank(*p))
        ++p;
    if (p == end || *p != u'[')
        return std::nullopt;
    ++p;
    const qsizetype target = std::max<qsizetype>(1, (end - p) / std::max(1, parts));

    QList<std::pair<qsizetype, qsizetype>> ranges;
    const char16_t* runStart = p;
    int depth = 1;
    while (p < end) {
        const char16_t c = *p++;
        switch (c) {
        case u'"':
            // Skip the string; an escaped character never ends it.
            while (p < end) {
                const char16_t s = *p++;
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
                const char16_t* close = p - 1;
                // After a cut the last run must hold an element: "[1,]" is not an array.
                if (!ranges.isEmpty() && QStringView(runStart, close).trimmed().isEmpty())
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

} // namespace RecordListCodec
