#include "pushed_data_texts.h"

#include <QByteArray>
#include <QLocale>
#include <optional>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Deeper "data" is left to the general reader; far below the JSON parser's own limit.
constexpr int kMaxWrittenDepth = 512;

// The length of the UTF-8 sequence at `at` (a byte >= 0x80), or 0 when it is not a valid one: no overlong
// forms, no surrogates, nothing past U+10FFFF.
qsizetype utf8SequenceLength(QByteArrayView text, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return at + i < text.size() ? static_cast<unsigned char>(text.at(at + i)) : 0; };
    const auto follows = [&](qsizetype i, unsigned char low = 0x80, unsigned char high = 0xbf) {
        return byte(i) >= low && byte(i) <= high;
    };
    const unsigned char lead = byte(0);
    if (lead >= 0xc2 && lead <= 0xdf)
        return follows(1) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef) {
        const bool second = lead == 0xe0 ? follows(1, 0xa0) : lead == 0xed ? follows(1, 0x80, 0x9f) : follows(1);
        return second && follows(2) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        const bool second = lead == 0xf0 ? follows(1, 0x90) : lead == 0xf4 ? follows(1, 0x80, 0x8f) : follows(1);
        return second && follows(2) && follows(3) ? 4 : 0;
    }
    return 0;
}

// Walks JSON text; every step stops at the end of the text. The canonical walk checks everything it takes,
// so it also serves text no parser has seen.
class Scanner final {
public:
    explicit Scanner(QByteArrayView text) : m_text(text) {}

    qsizetype pos() const { return m_pos; }
    QByteArrayView slice(qsizetype begin) const { return m_text.sliced(begin, m_pos - begin); }
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text.at(m_pos); }
    void seek(qsizetype pos) { m_pos = pos; }

    void skipSpace()
    {
        while (!atEnd() && isSpace(m_text.at(m_pos)))
            ++m_pos;
    }

    bool take(char c)
    {
        skipSpace();
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    // A string at the current position: its raw content between the quotes, and whether it had escapes.
    std::optional<QByteArrayView> string(bool& escaped)
    {
        skipSpace();
        escaped = false;
        if (peek() != '"')
            return std::nullopt;
        const qsizetype begin = ++m_pos;
        while (!atEnd()) {
            const char c = m_text.at(m_pos);
            if (c == '\\') {
                escaped = true;
                m_pos += 2;
            } else if (c == '"') {
                return m_text.sliced(begin, m_pos++ - begin);
            } else {
                ++m_pos;
            }
        }
        return std::nullopt;
    }

    // Skips one value, whatever its form.
    bool skipValue()
    {
        skipSpace();
        const char first = peek();
        bool escaped = false;
        if (first == '"')
            return string(escaped).has_value();
        if (first != '{' && first != '[') {
            while (!atEnd() && !isSpace(peek()) && peek() != ',' && peek() != ']' && peek() != '}')
                ++m_pos;
            return true;
        }
        int depth = 0;
        do {
            const char c = peek();
            if (c == '"') {
                if (!string(escaped))
                    return false;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            ++m_pos;
        } while (depth > 0 && !atEnd());
        return depth == 0;
    }

    // Walks one value and tells whether it stands exactly as QJsonDocument writes it in compact form (what
    // the service stored before it kept texts as sent). Anything unsure counts as not: such a record is
    // simply written anew.
    bool canonicalValue(int depth = 0)
    {
        switch (peek()) {
        case '{':
            return depth < kMaxWrittenDepth && canonicalObject(depth + 1);
        case '[':
            return depth < kMaxWrittenDepth && canonicalArray(depth + 1);
        case '"':
            return canonicalString();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return canonicalNumber();
        }
    }

private:
    bool literal(QByteArrayView word)
    {
        if (m_text.sliced(m_pos).startsWith(word)) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    // Keys come out sorted and once each; only plain ASCII keys are judged here, since their byte order is
    // the order the writer uses.
    bool canonicalObject(int depth)
    {
        ++m_pos;
        if (peek() == '}') {
            ++m_pos;
            return true;
        }
        std::optional<QByteArrayView> previous;
        while (true) {
            if (peek() != '"')
                return false;
            const qsizetype begin = ++m_pos;
            while (!atEnd() && m_text.at(m_pos) != '"') {
                const char c = m_text.at(m_pos);
                if (c < 0x20 || c > 0x7e || c == '\\')
                    return false;
                ++m_pos;
            }
            if (atEnd())
                return false;
            const QByteArrayView key = m_text.sliced(begin, m_pos++ - begin);
            if (previous && !(*previous < key))
                return false;
            previous = key;
            if (peek() != ':')
                return false;
            ++m_pos;
            if (!canonicalValue(depth))
                return false;
            if (peek() == '}') {
                ++m_pos;
                return true;
            }
            if (peek() != ',')
                return false;
            ++m_pos;
        }
    }

    bool canonicalArray(int depth)
    {
        ++m_pos;
        if (peek() == ']') {
            ++m_pos;
            return true;
        }
        while (true) {
            if (!canonicalValue(depth))
                return false;
            if (peek() == ']') {
                ++m_pos;
                return true;
            }
            if (peek() != ',')
                return false;
            ++m_pos;
        }
    }

    // The writer keeps every character as UTF-8 except '"', '\\' and the control characters, which it
    // escapes in one way each; a byte-order mark may be dropped on the way, so it is left to the writer.
    bool canonicalString()
    {
        ++m_pos;
        while (!atEnd()) {
            skipPlainAscii();
            if (atEnd())
                return false;
            const auto c = static_cast<unsigned char>(m_text.at(m_pos));
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == 0xef && m_text.sliced(m_pos).startsWith("\xef\xbb\xbf"))
                return false;
            if (c >= 0x80) {
                const qsizetype length = utf8SequenceLength(m_text, m_pos);
                if (length == 0)
                    return false;
                m_pos += length;
                continue;
            }
            if (c != '\\') {
                ++m_pos;
                continue;
            }
            if (m_pos + 1 >= m_text.size())
                return false;
            const char escape = m_text.at(m_pos + 1);
            if (escape == '"' || escape == '\\' || escape == 'b' || escape == 'f' || escape == 'n' || escape == 'r' ||
                escape == 't') {
                m_pos += 2;
                continue;
            }
            if (escape != 'u' || m_pos + 6 > m_text.size())
                return false;
            const QByteArrayView hex = m_text.sliced(m_pos + 2, 4);
            if (hex.at(0) != '0' || hex.at(1) != '0' || (hex.at(2) != '0' && hex.at(2) != '1') ||
                !isLowerHex(hex.at(3)))
                return false;
            const int code = (hex.at(2) - '0') * 16 + (hex.at(3) <= '9' ? hex.at(3) - '0' : hex.at(3) - 'a' + 10);
            if (code == 0x08 || code == 0x09 || code == 0x0a || code == 0x0c || code == 0x0d)
                return false;
            m_pos += 6;
        }
        return false;
    }

    // Past printable ASCII other than '"' and '\\', which the writer keeps as it is: most of a record's text.
    void skipPlainAscii()
    {
        const char* const begin = m_text.data();
        const char* p = begin + m_pos;
        const char* const end = begin + m_text.size();
        while (p < end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                break;
            ++p;
        }
        m_pos = p - begin;
    }

    // Whole numbers of up to 18 digits are written as they are; any other number only when it is already
    // the shortest form of its double.
    bool canonicalNumber()
    {
        const qsizetype begin = m_pos;
        bool fraction = false;
        while (!atEnd()) {
            const char c = peek();
            if (c == '.' || c == 'e' || c == 'E' || c == '+')
                fraction = true;
            else if (c != '-' && (c < '0' || c > '9'))
                break;
            ++m_pos;
        }
        QByteArrayView token = slice(begin);
        if (token.isEmpty())
            return false;
        if (!fraction) {
            const QByteArrayView digits = token.startsWith('-') ? token.sliced(1) : token;
            if (digits.isEmpty() || digits.size() > 18 || digits.contains('-'))
                return false;
            if (digits.startsWith('0'))
                return digits.size() == 1 && token.size() == 1; // "0"; "-0" is written as 0
            return true;
        }
        bool ok = false;
        const QByteArray text = token.toByteArray();
        const double value = text.toDouble(&ok);
        return ok && QByteArray::number(value, 'g', QLocale::FloatingPointShortest) == text;
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

// One element of "records": its "data" text when it can be kept as sent, else an empty view. False when
// the element could not be walked.
bool elementData(Scanner& in, QByteArrayView& data)
{
    data = {};
    in.skipSpace();
    if (in.peek() != '{')
        return in.skipValue();
    in.take('{');
    if (in.take('}'))
        return true;
    QByteArrayView found;
    int dataKeys = 0;
    bool doubtful = false;
    do {
        bool escaped = false;
        const auto key = in.string(escaped);
        if (!key || !in.take(':'))
            return false;
        in.skipSpace();
        const qsizetype begin = in.pos();
        bool kept = false;
        if (escaped) {
            doubtful = true; // the key might spell "data" through an escape
        } else if (*key == "data") {
            ++dataKeys;
            kept = in.peek() == '{' && in.canonicalValue();
            if (kept) {
                found = in.slice(begin);
            } else {
                doubtful = true;
                in.seek(begin);
            }
        }
        if (!kept && !in.skipValue())
            return false;
    } while (in.take(','));
    if (!in.take('}'))
        return false;
    if (dataKeys == 1 && !doubtful)
        data = found;
    return true;
}

} // namespace

bool skipWrittenJsonValue(QByteArrayView text, qsizetype& pos)
{
    Scanner in(text);
    in.seek(pos);
    if (!in.canonicalValue())
        return false;
    pos = in.pos();
    return true;
}

QList<QByteArrayView> pushedDataTexts(QByteArrayView body)
{
    Scanner in(body);
    if (!in.take('{') || in.take('}'))
        return {};
    QList<QByteArrayView> texts;
    int recordsKeys = 0;
    do {
        bool escaped = false;
        const auto key = in.string(escaped);
        if (!key || escaped || !in.take(':'))
            return {}; // an escaped key might spell "records"
        if (*key != "records") {
            if (!in.skipValue())
                return {};
            continue;
        }
        if (++recordsKeys > 1 || !in.take('['))
            return {};
        if (in.take(']'))
            continue;
        do {
            QByteArrayView data;
            if (!elementData(in, data))
                return {};
            texts.append(data);
        } while (in.take(','));
        if (!in.take(']'))
            return {};
    } while (in.take(','));
    if (!in.take('}'))
        return {};
    return texts;
}
