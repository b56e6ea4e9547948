/*
 * Writes JSON string literals straight into a byte buffer and reads a request body as one JSON
 * object. UTF-16 text is converted first, so both writers share one escaping loop.
 */
#include "json_text.h"

#include <QJsonDocument>
#include <QJsonParseError>

void appendJsonString(QByteArray& out, QStringView text)
{
    appendJsonUtf8String(out, text.toUtf8());
}

void appendJsonUtf8String(QByteArray& out, QByteArrayView utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    // Runs of bytes that need no escape go in whole.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned, so the bytes of multi-byte UTF-8 characters are above 0x20 and go
        // in unescaped.
        if (c != '"' && c != '\\' && byte >= 0x20) {
            continue;
        }
        out.append(utf8.sliced(plain, i - plain));
        plain = i + 1;
        if (byte < 0x20) {
            out.append("\\u00").append(hex[byte >> 4]).append(hex[byte & 0xf]);
        } else {
            out.append('\\').append(c);
        }
    }
    out.append(utf8.sliced(plain));
    out.append('"');
}

std::optional<QJsonObject> parseJsonObjectBody(const QByteArray& body)
{
    if (body.trimmed().isEmpty()) {
        return QJsonObject();
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A top-level array parses without error, so the object test is needed as well.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}
