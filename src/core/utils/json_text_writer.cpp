/*
 * Appends JSON tokens to one growing string, with a single flag carrying the comma state through
 * every level of nesting. Values, keys and opening brackets go through beforeValue(), which writes
 * the comma owed by the item before. No stack of levels is needed: opening a container clears the
 * flag, and closing one sets it again, since the closed container is itself an item of its parent.
 */
#include "json_text_writer.h"

void JsonTextWriter::beforeValue()
{
    // For {"a":1,"b":2} the brace clears the flag, so key a gets no comma; the 1 sets it, so key b
    // does.
    if (m_needComma)
        m_out += QLatin1Char(',');
    m_needComma = true;
}

JsonTextWriter& JsonTextWriter::beginObject()
{
    beforeValue();
    m_out += QLatin1Char('{');
    m_needComma = false;
    return *this;
}

JsonTextWriter& JsonTextWriter::endObject()
{
    m_out += QLatin1Char('}');
    // Set even for an empty object, where the flag is still false from beginObject().
    m_needComma = true;
    return *this;
}

JsonTextWriter& JsonTextWriter::beginArray()
{
    beforeValue();
    m_out += QLatin1Char('[');
    m_needComma = false;
    return *this;
}

JsonTextWriter& JsonTextWriter::endArray()
{
    m_out += QLatin1Char(']');
    m_needComma = true;
    return *this;
}

JsonTextWriter& JsonTextWriter::key(QStringView name)
{
    beforeValue();
    appendQuoted(m_out, name);
    m_out += QLatin1Char(':');
    // The value belongs to this key, so beforeValue() must not put a comma after the colon.
    m_needComma = false;
    return *this;
}

JsonTextWriter& JsonTextWriter::text(QStringView value)
{
    beforeValue();
    appendQuoted(m_out, value);
    return *this;
}

JsonTextWriter& JsonTextWriter::optText(const std::optional<QString>& value)
{
    // Both branches call beforeValue() themselves; a call here as well would write a stray comma.
    // A present but empty text becomes "", not null.
    return value ? text(QStringView(*value)) : null();
}

JsonTextWriter& JsonTextWriter::number(qint64 value)
{
    beforeValue();
    m_out += QString::number(value);
    return *this;
}

JsonTextWriter& JsonTextWriter::boolean(bool value)
{
    beforeValue();
    m_out += value ? QLatin1String("true") : QLatin1String("false");
    return *this;
}

JsonTextWriter& JsonTextWriter::null()
{
    beforeValue();
    m_out += QLatin1String("null");
    return *this;
}

JsonTextWriter& JsonTextWriter::raw(QStringView json)
{
    beforeValue();
    // Copied without escaping or checking, and counted as one value for the comma.
    m_out += json;
    return *this;
}

void JsonTextWriter::appendQuoted(QString& out, QStringView value)
{
    static constexpr char16_t hex[] = u"0123456789abcdef";
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const char16_t u = c.unicode();
        // A lone surrogate has no UTF-8 form; escaped, it reads back as the same text.
        if (c.isSurrogate()) {
            const bool pairs = c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate();
            if (pairs) {
                out += c;
                // Takes the low half too, or the next round would escape it as a lone surrogate.
                out += value[++i];
            } else {
                out += QLatin1String("\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += QChar(hex[(u >> shift) & 0xf]);
            }
            continue;
        }
        switch (u) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        default:
            if (u < 0x20) {
                out += QLatin1String("\\u00");
                out += QChar(hex[(u >> 4) & 0xf]);
                out += QChar(hex[u & 0xf]);
            } else {
                out += c;
            }
        }
    }
    out += QLatin1Char('"');
}
