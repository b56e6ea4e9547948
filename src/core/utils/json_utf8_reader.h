#pragma once

#include "utils/date_time.h"

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string_view>

// Reads compact JSON straight from UTF-8 text, one token at a time, for record lists too large to go through
// QJsonDocument first: the mirror of JsonUtf8. Each read takes only forms it can give exactly as
// QJsonDocument would (valid UTF-8, the standard escapes, plain integers) and fails on anything else, so the
// caller can hand the element to QJsonDocument instead. After a failed read the position is unspecified.
class JsonUtf8Reader final {
public:
    JsonUtf8Reader(const char* pos, const char* end) : m_pos(pos), m_end(end) {}

    const char* pos() const { return m_pos; }

    // Exactly these bytes (punctuation and keys: `,"title":`).
    bool literal(std::string_view bytes);
    bool null() { return literal("null"); }
    bool boolean(bool& out);
    // -?(0|[1-9][0-9]{0,14}), then kept inside int as record readers keep numbers.
    bool integer(int& out);
    bool string(QString& out);
    // A string spelled exactly as JsonUtf8::appendString writes its value (no other escapes, no raw control
    // characters), so that writing the value back gives the same bytes.
    bool writtenString(QString& out);
    // The raw UTF-8 between the quotes of a string without escapes.
    bool plainString(QByteArrayView& out);
    // A text or null.
    bool optString(std::optional<QString>& out);
    // A date-time text (none when unreadable, as the record readers take it) or null.
    bool dateTime(OptDateTime& out);

private:
    struct Scanned {
        const char* begin = nullptr; // after the opening quote
        const char* end = nullptr;   // at the closing quote
        bool escaped = false;
    };
    bool scanString(Scanned& out);
    static QString decode(const Scanned& scanned);

    const char* m_pos;
    const char* m_end;
};
