/*
 * Reads JSON values from the bytes between m_pos and m_end, moving m_pos past each value it
 * accepts and returning false for a form it does not take. Strings go through two steps:
 * scanString() checks the bytes and marks their range, then decode() turns that range into UTF-16
 * without checking again. The methods for plain, optional and date-time strings build on that
 * scan. writtenString() is stricter and takes only the spelling JsonUtf8::appendString() produces,
 * with a one-pass route for text without backslashes.
 */
#include "json_utf8_reader.h"

#include "json_utf8.h"
#include "text_blocks.h"

#include <cstring>
#include <limits>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool continuation(uchar c)
{
    return (c & 0xc0) == 0x80;
}

// Bytes in the well-formed UTF-8 sequence at p (no overlong forms, surrogates or values past U+10FFFF),
// or 0. The code point goes to `code`.
int utf8Sequence(const uchar* p, const uchar* end, char32_t& code)
{
    const uchar lead = p[0];
    const auto room = end - p;
    // Starts at c2 because c0 and c1 could only encode values below 0x80, which are overlong.
    // Stray continuation bytes and leads above f4 match no range and end at the final 0.
    if (lead >= 0xc2 && lead <= 0xdf) {
        if (room < 2 || !continuation(p[1]))
            return 0;
        code = char32_t(lead & 0x1f) << 6 | (p[1] & 0x3f);
        return 2;
    }
    if (lead >= 0xe0 && lead <= 0xef) {
        if (room < 3 || !continuation(p[1]) || !continuation(p[2]))
            return 0;
        // After e0, a second byte below a0 would encode a value under 0x800 (overlong); after ed,
        // one above 9f would encode a surrogate, d800 to dfff.
        if ((lead == 0xe0 && p[1] < 0xa0) || (lead == 0xed && p[1] > 0x9f))
            return 0;
        code = char32_t(lead & 0x0f) << 12 | char32_t(p[1] & 0x3f) << 6 | (p[2] & 0x3f);
        return 3;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        if (room < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3]))
            return 0;
        // The same two limits for four bytes: f0 with less than 90 stays under 0x10000, f4 with
        // more than 8f passes 0x10ffff.
        if ((lead == 0xf0 && p[1] < 0x90) || (lead == 0xf4 && p[1] > 0x8f))
            return 0;
        code = char32_t(lead & 0x07) << 18 | char32_t(p[1] & 0x3f) << 12 | char32_t(p[2] & 0x3f) << 6 | (p[3] & 0x3f);
        return 4;
    }
    return 0;
}

} // namespace

bool JsonUtf8Reader::literal(std::string_view bytes)
{
    // The length is compared first so that memcmp() never reads past m_end. What follows the
    // literal is not looked at: "truex" matches "true" and leaves the x to the caller.
    if (m_end - m_pos < qsizetype(bytes.size()) || std::memcmp(m_pos, bytes.data(), bytes.size()) != 0)
        return false;
    m_pos += bytes.size();
    return true;
}

bool JsonUtf8Reader::boolean(bool& out)
{
    if (literal("true")) {
        out = true;
        return true;
    }
    if (literal("false")) {
        out = false;
        return true;
    }
    return false;
}

bool JsonUtf8Reader::integer(int& out)
{
    // A cursor of its own: m_pos moves only once the number is accepted, so a refusal leaves it at
    // the number's first byte for another reader.
    const char* p = m_pos;
    const bool negative = p < m_end && *p == '-';
    if (negative)
        ++p;
    if (p == m_end || *p < '0' || *p > '9')
        return false;
    qint64 value = 0;
    if (*p == '0') {
        if (negative)
            return false; // "-0": left to the generic reader
        // One zero is a whole number by itself; in "01" the digit after it is refused by the check
        // below.
        ++p;
    } else {
        // Fifteen digits stay exact through the double the generic reader goes by.
        const char* const first = p;
        while (p < m_end && *p >= '0' && *p <= '9') {
            // Reached with a sixteenth digit waiting. The value therefore stays below 10^15 and
            // cannot overflow qint64.
            if (p - first == 15)
                return false;
            value = value * 10 + (*p++ - '0');
        }
    }
    // Fractions and exponents are refused, and so is a number that runs up to the end of the
    // input.
    if (p == m_end || *p == '.' || *p == 'e' || *p == 'E' || (*p >= '0' && *p <= '9'))
        return false;
    if (negative)
        value = -value;
    constexpr qint64 lo = std::numeric_limits<int>::min();
    constexpr qint64 hi = std::numeric_limits<int>::max();
    // Out-of-range values are clamped, not refused: 3000000000 becomes 2147483647.
    out = int(value < lo ? lo : (value > hi ? hi : value));
    m_pos = p;
    return true;
}

bool JsonUtf8Reader::scanString(Scanned& out)
{
    if (m_pos == m_end || *m_pos != '"')
        return false;
    const auto* p = reinterpret_cast<const uchar*>(m_pos + 1);
    const auto* const end = reinterpret_cast<const uchar*>(m_end);
    // The range points into the input itself, without the quotes, so it is valid only as long as
    // those bytes are.
    out.begin = reinterpret_cast<const char*>(p);
    out.escaped = false;
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            if (c == '"') {
                out.end = reinterpret_cast<const char*>(p);
                m_pos = out.end + 1;
                return true;
            }
            if (c != '\\') {
                ++p;
                continue;
            }
            out.escaped = true;
            if (end - p < 2)
                return false;
            switch (p[1]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                // Both bytes are skipped together, so an escaped quote does not end the string.
                p += 2;
                break;
            case 'u':
                // Backslash, u and four digits must all be present before the digits are read.
                if (end - p < 6)
                    return false;
                for (int i = 2; i < 6; ++i) {
                    if (hexValue(char(p[i])) < 0)
                        return false;
                }
                p += 6;
                break;
            default:
                return false;
            }
            continue;
        }
        char32_t code = 0;
        const int length = utf8Sequence(p, end, code);
        if (length == 0)
            return false;
        p += length;
    }
    // The input ended before a closing quote; m_pos has not moved.
    return false;
}

namespace {
// The UTF-16 units of a scanned (so well-formed) string's text: each escape is one, each sequence of four
// bytes two, any other sequence one.
qsizetype scannedUnits(const uchar* p, const uchar* end)
{
    // For é, \n and U+1F600 the 2 + 2 + 4 bytes count as 1 + 1 + 2 = 4 units.
    qsizetype units = 0;
    while (p < end) {
        const uchar c = *p;
        if (c == '\\') {
            p += p[1] == 'u' ? 6 : 2;
        } else if (c < 0x80) {
            ++p;
        } else if (c >= 0xf0) {
            p += 4;
            // The first half of the surrogate pair; the common increment below adds the second.
            ++units;
        } else {
            p += c >= 0xe0 ? 3 : 2;
        }
        ++units;
    }
    return units;
}
} // namespace

// Call only with a range scanString() accepted: escapes and sequences are stepped over here with
// no bounds or validity checks.
QString JsonUtf8Reader::decode(const Scanned& scanned, TextBlocks* blocks)
{
    const auto* const begin = reinterpret_cast<const uchar*>(scanned.begin);
    const auto* const end = reinterpret_cast<const uchar*>(scanned.end);
    // Sized exactly: titles and notes are kept as long as their records, and a text sized by its bytes
    // would hold up to three times the room Chinese needs. A plain text that is ASCII alone (already
    // exact) or opens with a byte order mark (which the general reading drops) is read as it always was,
    // into the reader's blocks when it has some.
    const qsizetype units = scannedUnits(begin, end);
    const bool byteOrderMark = end - begin >= 3 && begin[0] == 0xef && begin[1] == 0xbb && begin[2] == 0xbf;
    // When this is null, the text gets a QString of its own.
    char16_t* const room = blocks && units > 0 && !byteOrderMark ? blocks->room(units) : nullptr;
    // Without escapes, units equal bytes only when all of it is ASCII, because every longer
    // sequence gives fewer units than bytes.
    if (!scanned.escaped && (units == end - begin || byteOrderMark)) {
        if (!room)
            return QString::fromUtf8(scanned.begin, scanned.end - scanned.begin);
        for (qsizetype i = 0; i < units; ++i)
            room[i] = begin[i];
        return blocks->take(units);
    }
    // Each \u escape is one unit, as QJsonDocument reads it, so escaped lone surrogates stay what they were.
    QString out;
    if (!room)
        out = QString(units, Qt::Uninitialized);
    auto* const first = room ? room : reinterpret_cast<char16_t*>(out.data());
    char16_t* w = first;
    const auto* p = begin;
    while (p < end) {
        const uchar c = *p;
        if (c == '\\') {
            const uchar kind = p[1];
            p += 2;
            switch (kind) {
            case 'b':
                *w++ = u'\b';
                break;
            case 'f':
                *w++ = u'\f';
                break;
            case 'n':
                *w++ = u'\n';
                break;
            case 'r':
                *w++ = u'\r';
                break;
            case 't':
                *w++ = u'\t';
                break;
            case 'u': {
                // Shifts in four bits per digit: 00e9 goes through 0, 0, 0xe to 0xe9.
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i)
                    unit = char16_t(unit << 4 | hexValue(char(p[i])));
                *w++ = unit;
                p += 4;
                break;
            }
            default: // '"', '\\' and '/'
                *w++ = char16_t(kind);
            }
        } else if (c < 0x80) {
            *w++ = c;
            ++p;
        } else {
            char32_t code = 0;
            p += utf8Sequence(p, end, code);
            // Splits into a surrogate pair: 0x1f600 less 0x10000 is 0xf600, giving d800 + 3d and
            // dc00 + 200, so d83d de00.
            if (code >= 0x10000) {
                *w++ = char16_t(0xd800 + ((code - 0x10000) >> 10));
                *w++ = char16_t(0xdc00 + ((code - 0x10000) & 0x3ff));
            } else {
                *w++ = char16_t(code);
            }
        }
    }
    // The loop writes as many units as scannedUnits() counted. The two must change together, or
    // the loop would overrun the room made for it.
    if (room)
        return blocks->take(w - first);
    out.resize(w - first);
    return out;
}

bool JsonUtf8Reader::string(QString& out, Place place)
{
    Scanned scanned;
    if (!scanString(scanned))
        return false;
    out = decode(scanned, place == Place::block ? m_blocks : nullptr);
    return true;
}

// Accepts a string only if appendString() would write its text back as the same bytes, so a caller
// can tell that reading lost no difference in spelling.
bool JsonUtf8Reader::writtenString(QString& out)
{
    if (m_pos == m_end || *m_pos != '"')
        return false;
    const char* const begin = m_pos + 1;
    // Neither byte occurs inside a UTF-8 sequence: without a backslash, the first quote ends the string.
    const auto* const quote = static_cast<const char*>(std::memchr(begin, '"', m_end - begin));
    if (!quote)
        return false;
    // The quote found may itself be escaped, but then its backslash lies before it, and the full
    // scan finds the real end.
    if (std::memchr(begin, '\\', quote - begin)) {
        Scanned scanned;
        if (!scanString(scanned))
            return false;
        out = decode(scanned);
        QByteArray again;
        JsonUtf8::appendString(again, out);
        return again == QByteArrayView(scanned.begin - 1, scanned.end + 1);
    }
    // Checked and converted in one pass; everything but the controls the writer writes as it is.
    QString text(quote - begin, Qt::Uninitialized);
    // One unit per byte is always enough: three bytes of a Chinese character give one unit, four
    // bytes of an emoji two.
    auto* const first = reinterpret_cast<char16_t*>(text.data());
    char16_t* w = first;
    const auto* p = reinterpret_cast<const uchar*>(begin);
    const auto* const end = reinterpret_cast<const uchar*>(quote);
    while (p < end) {
        const uchar c = *p;
        if (c >= 0x20 && c < 0x80) {
            *w++ = c;
            ++p;
            continue;
        }
        char32_t code = 0;
        // A raw control byte gets length 0 and is refused like malformed UTF-8, since the writer
        // would have escaped it.
        const int length = c < 0x20 ? 0 : utf8Sequence(p, end, code);
        if (length == 0)
            return false;
        if (code >= 0x10000) {
            *w++ = char16_t(0xd800 + ((code - 0x10000) >> 10));
            *w++ = char16_t(0xdc00 + ((code - 0x10000) & 0x3ff));
        } else {
            *w++ = char16_t(code);
        }
        p += length;
    }
    text.resize(w - first);
    out = std::move(text);
    // On this route out and m_pos change only after the whole string has passed.
    m_pos = quote + 1;
    return true;
}

bool JsonUtf8Reader::plainString(QByteArrayView& out)
{
    Scanned scanned;
    // An escaped string is refused because its raw bytes are not its text; the scan has moved
    // m_pos past it by then.
    if (!scanString(scanned) || scanned.escaped)
        return false;
    // A view into the input, not a copy.
    out = QByteArrayView(scanned.begin, scanned.end - scanned.begin);
    return true;
}

bool JsonUtf8Reader::optString(std::optional<QString>& out, Place place)
{
    if (null()) {
        out.reset();
        return true;
    }
    // Read into a local first, so that out keeps its old value when no string follows.
    QString text;
    if (!string(text, place))
        return false;
    out = std::move(text);
    return true;
}

bool JsonUtf8Reader::dateTime(OptDateTime& out)
{
    if (null()) {
        out.reset();
        return true;
    }
    Scanned scanned;
    if (!scanString(scanned))
        return false;
    // Unescaped text is parsed straight from the input bytes, sparing a QString per date. The true
    // below says only that a string was read; whatever the parser makes of it goes into out.
    out = scanned.escaped ? DateTime::parse(decode(scanned))
                          : DateTime::parseUtf8(QByteArrayView(scanned.begin, scanned.end - scanned.begin));
    return true;
}
