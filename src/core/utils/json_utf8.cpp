/*
 * Appends single JSON tokens to the end of the caller's byte array and leaves what is already
 * there untouched. Commas and brackets are the caller's part; only appendKey() adds punctuation,
 * its colon. Strings are the costly case: appendString() grows the array to the worst case, writes
 * through a pointer and then cuts it back to the bytes used.
 */
#include "json_utf8.h"

namespace {
char hexDigit(uint value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

} // namespace

namespace JsonUtf8 {

void appendString(QByteArray& out, QStringView value)
{
    // Written through a raw pointer into room made once: appending byte by byte costs more than the rest
    // of a record. A UTF-16 unit takes at most six bytes (an escape).
    const qsizetype start = out.size();
    // Two more for the quotes: three units ask for 20 bytes past the start. A surrogate pair needs
    // only four bytes for its two units, so the bound holds for it too.
    const qsizetype needed = start + value.size() * 6 + 2;
    // At least doubling the capacity keeps a long run of short strings from reallocating, and
    // copying all earlier records, at nearly every call.
    if (out.capacity() < needed)
        out.reserve(qMax(needed, out.capacity() * 2));
    out.resize(needed);
    // Fetched only after reserve() and resize(), since either may move the buffer.
    char* const first = out.data() + start;
    char* w = first;
    const auto escaped = [&w](char16_t unit) {
        *w++ = '\\';
        *w++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4)
            *w++ = hexDigit((unit >> shift) & 0xf);
    };
    *w++ = '"';
    const char16_t* p = value.utf16();
    const char16_t* const end = p + value.size();
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                *w++ = char(u);
                continue;
            }
            switch (u) {
            case u'"':
                *w++ = '\\';
                *w++ = '"';
                break;
            case u'\\':
                *w++ = '\\';
                *w++ = '\\';
                break;
            case u'\b':
                *w++ = '\\';
                *w++ = 'b';
                break;
            case u'\f':
                *w++ = '\\';
                *w++ = 'f';
                break;
            case u'\n':
                *w++ = '\\';
                *w++ = 'n';
                break;
            case u'\r':
                *w++ = '\\';
                *w++ = 'r';
                break;
            case u'\t':
                *w++ = '\\';
                *w++ = 't';
                break;
            default:
                escaped(u);
            }
        } else if (u < 0x800) {
            *w++ = char(0xc0 | (u >> 6));
            *w++ = char(0x80 | (u & 0x3f));
        } else if (u < 0xd800 || u > 0xdfff) {
            *w++ = char(0xe0 | (u >> 12));
            *w++ = char(0x80 | ((u >> 6) & 0x3f));
            *w++ = char(0x80 | (u & 0x3f));
        } else if (u < 0xdc00 && p < end && *p >= 0xdc00 && *p <= 0xdfff) {
            // Joins the pair and steps past its low half: d83d de00 gives 0x10000 + 0xf400 + 0x200
            // = 0x1f600, written as f0 9f 98 80.
            const uint code = 0x10000 + ((uint(u) - 0xd800) << 10) + (uint(*p++) - 0xdc00);
            *w++ = char(0xf0 | (code >> 18));
            *w++ = char(0x80 | ((code >> 12) & 0x3f));
            *w++ = char(0x80 | ((code >> 6) & 0x3f));
            *w++ = char(0x80 | (code & 0x3f));
        } else {
            escaped(u); // a lone surrogate has no UTF-8 form
        }
    }
    *w++ = '"';
    // Drops the unused part of the worst-case room; without this the array would end in unwritten
    // bytes.
    out.resize(start + (w - first));
}

void appendDateTime(QByteArray& out, const OptDateTime& value)
{
    // A date-time that is present but null is written as null too, never as an empty string.
    if (!value || value->isNull()) {
        out.append("null", 4);
        return;
    }
    out.append('"');
    value->appendIsoTo(out);
    out.append('"');
}

void appendOptString(QByteArray& out, const std::optional<QString>& value)
{
    if (value)
        appendString(out, *value);
    else
        out.append("null", 4);
}

void appendInt(QByteArray& out, qint64 value)
{
    out.append(QByteArray::number(value));
}

void appendBool(QByteArray& out, bool value)
{
    if (value)
        out.append("true", 4);
    else
        out.append("false", 5);
}

void appendKey(QByteArray& out, const char* key)
{
    out.append('"');
    // Copied up to its terminating zero with no escaping, so a key must hold no quote, backslash
    // or control character.
    out.append(key);
    out.append("\":", 2);
}

} // namespace JsonUtf8
