#include "json_utf8.h"

namespace {
char hexDigit(uint value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendEscapedUnit(QByteArray& out, char16_t unit)
{
    out.append("\\u", 2);
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(hexDigit((unit >> shift) & 0xf));
}
} // namespace

namespace JsonUtf8 {

void appendString(QByteArray& out, QStringView value)
{
    out.append('"');
    const char16_t* p = value.utf16();
    const char16_t* const end = p + value.size();
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                out.append(char(u));
                continue;
            }
            out.append('\\');
            switch (u) {
            case u'"':
                out.append('"');
                break;
            case u'\\':
                out.append('\\');
                break;
            case u'\b':
                out.append('b');
                break;
            case u'\f':
                out.append('f');
                break;
            case u'\n':
                out.append('n');
                break;
            case u'\r':
                out.append('r');
                break;
            case u'\t':
                out.append('t');
                break;
            default:
                out.append("u00", 3);
                out.append(hexDigit(u >> 4));
                out.append(hexDigit(u & 0xf));
            }
        } else if (u < 0x800) {
            out.append(char(0xc0 | (u >> 6)));
            out.append(char(0x80 | (u & 0x3f)));
        } else if (u < 0xd800 || u > 0xdfff) {
            out.append(char(0xe0 | (u >> 12)));
            out.append(char(0x80 | ((u >> 6) & 0x3f)));
            out.append(char(0x80 | (u & 0x3f)));
        } else if (u < 0xdc00 && p < end && *p >= 0xdc00 && *p <= 0xdfff) {
            const uint code = 0x10000 + ((uint(u) - 0xd800) << 10) + (uint(*p++) - 0xdc00);
            out.append(char(0xf0 | (code >> 18)));
            out.append(char(0x80 | ((code >> 12) & 0x3f)));
            out.append(char(0x80 | ((code >> 6) & 0x3f)));
            out.append(char(0x80 | (code & 0x3f)));
        } else {
            appendEscapedUnit(out, u); // a lone surrogate has no UTF-8 form
        }
    }
    out.append('"');
}

void appendDateTime(QByteArray& out, const OptDateTime& value)
{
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
    out.append(key);
    out.append("\":", 2);
}

} // namespace JsonUtf8
