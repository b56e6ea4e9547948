#pragma once

#include "utils/date_time.h"

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string_view>

class TextBlocks;

// Reads compact JSON straight from UTF-8 text, one token at a time, for record lists too large to go through
// QJsonDocument first: the mirror of JsonUtf8. Each read takes only forms it can give exactly as
// QJsonDocument would (valid UTF-8, the standard escapes, plain integers) and fails on anything else, so the
// caller can hand the element to QJsonDocument instead. After a failed read the position is unspecified.
class JsonUtf8Reader final {
public:
    // With blocks, the texts string() and optString() read are cut from them (see TextBlocks).
    JsonUtf8Reader(const char* pos, const char* end, TextBlocks* blocks = nullptr)
        : m_pos(pos), m_end(end), m_blocks(blocks)
    {
    }

    // Where a text goes when the reader has blocks: `own` for one that may well be dropped at once, or that
    // is kept apart from the records read with it (a cache), where it would hold a whole block.
    enum class Place { block, own };

    const char* pos() const { return m_pos; }

    // Exactly these bytes (punctuation and keys: `,"title":`).
    bool literal(std::string_view bytes);
    bool null() { return literal("null"); }
    bool boolean(bool& out);
    // -?(0|[1-9][0-9]{0,14}), then kept inside int as record readers keep numbers.
    bool integer(int& out);
    bool string(QString& out, Place place = Place::block);
    // A string spelled exactly as JsonUtf8::appendString writes its value (no other escapes, no raw control
    // characters), so that writing the value back gives the same bytes.
    bool writtenString(QString& out);
    // The raw UTF-8 between the quotes of a string without escapes.
    bool plainString(QByteArrayView& out);
    // A text or null.
    bool optString(std::optional<QString>& out, Place place = Place::block);
    // A date-time text (none when unreadable, as the record readers take it) or null.
    bool dateTime(OptDateTime& out);

private:
    struct Scanned {
        const char* begin = nullptr; // after the opening quote
        const char* end = nullptr;   // at the closing quote
        bool escaped = false;
    };
    bool scanString(Scanned& out);
    static QString decode(const Scanned& scanned, TextBlocks* blocks = nullptr);

    const char* m_pos;
    const char* m_end;
    TextBlocks* m_blocks;
};
