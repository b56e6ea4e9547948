/*
 * Turns the bytes at the start of a connection buffer into a parsed request head, or tells why it
 * can't. parseRequestHead finds the blank line, applies the size limit and goes line by line: the
 * first line goes to parseRequestLine, the others are split at their colon. It fills a local head
 * and moves it out only on Complete, so every other result leaves `head` and `consumed` as they
 * were. The lookup methods then scan the header list in arrival order.
 */
#include "http_request_head.h"

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const char c : text) {
        if (!isTokenChar(c)) {
            return false;
        }
    }
    return true;
}

// Digits only, at most 18 of them, so the value always fits.
std::optional<qint64> parseLength(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

bool parseRequestLine(QByteArrayView line, HttpRequestHead& head)
{
    const qsizetype firstSpace = line.indexOf(' ');
    const qsizetype lastSpace = line.lastIndexOf(' ');
    // Both method and target need at least one byte; a line with a single space has firstSpace ==
    // lastSpace and fails too. For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is
    // the 2 bytes from 4.
    if (firstSpace <= 0 || lastSpace <= firstSpace + 1) {
        return false;
    }
    const QByteArrayView method = line.first(firstSpace);
    const QByteArrayView target = line.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
    const QByteArrayView version = line.sliced(lastSpace + 1);
    // Extra spaces between the outer two end up in the target and are refused here. A full URL as
    // target is refused as well, since it starts with neither '/' nor '*'.
    if (!isToken(method) || target.contains(' ') || !(target.startsWith('/') || target == "*")) {
        return false;
    }
    // The size test comes first, so version[7] is in range. Any single digit passes as minor
    // version.
    if (version.size() != 8 || !version.startsWith("HTTP/1.") || version[7] < '0' || version[7] > '9') {
        return false;
    }
    for (const char c : target) {
        // Without the cast, bytes above 0x7f would be negative where char is signed and would
        // count as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            return false;
        }
    }
    head.method = method.toByteArray();
    head.target = target.toByteArray();
    head.minorVersion = version[7] - '0';
    return true;
}

} // namespace

QByteArray HttpRequestHead::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool HttpRequestHead::hasHeader(QByteArrayView name) const
{
    // Tells a header sent with an empty value from an absent one, which header() cannot do.
    for (const auto& header : headers) {
        if (name.compare(header.first, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool HttpRequestHead::keepAlive() const
{
    // Lower-cased because contains() compares bytes exactly. An absent header gives empty text,
    // which leaves the default of the version.
    const QByteArray connection = header("Connection").toLower();
    if (minorVersion == 0) {
        return connection.contains("keep-alive");
    }
    return !connection.contains("close");
}

bool HttpRequestHead::expectsContinue() const
{
    return header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0;
}

HeadParse parseRequestHead(const QByteArray& buffer, qsizetype maxBytes, HttpRequestHead& head, qsizetype& consumed)
{
    qsizetype start = 0;
    while (buffer.size() >= start + 2 && buffer[start] == '\r' && buffer[start + 1] == '\n') {
        start += 2;
    }
    const qsizetype end = buffer.indexOf("\r\n\r\n", start);
    if (end < 0) {
        // Skipped empty lines do not count towards the limit. An unfinished head is given up only
        // once it is already longer than maxBytes.
        return buffer.size() - start > maxBytes ? HeadParse::TooLarge : HeadParse::Incomplete;
    }
    if (end + 4 - start > maxBytes) {
        return HeadParse::TooLarge;
    }

    HttpRequestHead parsed;
    const QByteArrayView text(buffer.constData() + start, end - start);
    qsizetype lineStart = 0;
    bool first = true;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf("\r\n", lineStart);
        // `text` stops before the closing blank line, so its last line has no line break of its
        // own and runs to the end.
        if (lineEnd < 0) {
            lineEnd = text.size();
        }
        const QByteArrayView line = text.sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        // The split was at CR LF pairs, so a CR or LF still present stands alone. Another reader
        // might end the line there and see different headers.
        if (line.contains('\n') || line.contains('\r') || line.contains('\0')) {
            return HeadParse::Malformed;
        }
        if (first) {
            first = false;
            if (!parseRequestLine(line, parsed)) {
                return HeadParse::Malformed;
            }
            continue;
        }
        // A folded line (leading blank) is obsolete and a known smuggling vector.
        const qsizetype colon = line.indexOf(':');
        // The name is not trimmed before the test, so "Host : x" fails on the blank before the
        // colon.
        if (colon <= 0 || !isToken(line.first(colon))) {
            return HeadParse::Malformed;
        }
        parsed.headers.append({line.first(colon).toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    }

    for (const auto& [name, value] : parsed.headers) {
        // Refused even next to a Content-Length, so the body length has only one source.
        if (QByteArrayView("Transfer-Encoding").compare(name, Qt::CaseInsensitive) == 0) {
            return HeadParse::Unsupported;
        }
        if (QByteArrayView("Content-Length").compare(name, Qt::CaseInsensitive) == 0) {
            const auto length = parseLength(value);
            // Repeats are allowed when the numbers agree: "5" and "05" pass, "5" and "6" are
            // malformed.
            if (!length || (parsed.contentLength && *parsed.contentLength != *length)) {
                return HeadParse::Malformed;
            }
            parsed.contentLength = length;
        }
    }
    head = std::move(parsed);
    // `end` is an index into `buffer`, not `text`, so the empty lines skipped at the front are
    // counted too.
    consumed = end + 4;
    return HeadParse::Complete;
}
