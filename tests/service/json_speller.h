/*
 * Builds random JSON text by mutual recursion: an object asks for keys and values, and a value may
 * be another object or an array until a depth limit allows scalars only. Text is glued together as
 * bytes and never parsed here, so unusual spellings reach the reader unchanged, among them a raw
 * control byte and a lone surrogate escape that a strict parser may refuse. One seeded generator
 * makes the choices, so a seed repeats its texts within one build; the operands of + have no fixed
 * order of evaluation, so another compiler may give other texts.
 */
#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QString> // the QByteArray operators of QStringBuilder
#include <iterator>

// Random JSON objects in many spellings: spaces, key order, repeated keys, number forms, escapes.
class JsonSpeller final {
public:
    explicit JsonSpeller(quint32 seed) : m_random(seed) {}

    // depth is the nesting level of this object; its values are made one level deeper.
    QByteArray object(int depth)
    {
        QByteArray out = space() + '{';
        // pick excludes its limit, so there are 0 to 4 members, and nothing stops two of them from
        // having the same key.
        const int count = pick(5);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out += space() + ',';
            out += space() + key() + space() + ':' + value(depth + 1);
        }
        return out + space() + '}';
    }

private:
    // Gives 0 to below - 1; below must be positive.
    int pick(int below) { return static_cast<int>(m_random.bounded(below)); }
    // About one call in twelve gives white space; the others give nothing.
    QByteArray space() { return pick(12) == 0 ? QByteArray(pick(2) ? " " : "\n ") : QByteArray(); }
    // The spelling goes between the quotes as it stands, so a key written with an escape keeps it
    // in the text.
    QByteArray key()
    {
        static const char* keys[] = {"a",        "b",    "aa", "B", "_x", "id", "title", "\xc3\xa9", "\xf0\x9f\x98\x80",
                                     "a\\u0062", "data", "Z9"};
        return "\"" + QByteArray(keys[pick(std::size(keys))]) + "\"";
    }
    QByteArray value(int depth)
    {
        // Holds different spellings of equal numbers, such as 1.5 and 1.50, and integers with more
        // digits than a double can keep exactly.
        static const char* numbers[] = {"0",
                                        "-0",
                                        "12",
                                        "-7",
                                        "1.5",
                                        "1.50",
                                        "1e2",
                                        "1E+2",
                                        "0.1",
                                        "1e-7",
                                        "1e-07",
                                        "123456789012345678",
                                        "1234567890123456789",
                                        "12345678901234567890",
                                        "2.5e+30",
                                        "-0.0",
                                        "1.0",
                                        "0.30000000000000004"};
        static const char* literals[] = {"true", "false", "null"};
        // Cases 0 and 1 nest. Past depth 3 the pick is 2, 3 or 4, a scalar, which ends the
        // recursion: from object(0) the deepest values are made at depth 4.
        switch (depth > 3 ? 2 + pick(3) : pick(5)) {
        case 0:
            return object(depth);
        case 1: {
            QByteArray out = space() + '[';
            const int count = pick(4);
            for (int i = 0; i < count; ++i)
                out += (i > 0 ? space() + ',' : QByteArray()) + value(depth + 1);
            return out + space() + ']';
        }
        case 2:
            return space() + numbers[pick(std::size(numbers))];
        case 3:
            return space() + literals[pick(std::size(literals))];
        default:
            return space() + string();
        }
    }
    QByteArray string()
    {
        // A piece is added whole, so an escape is never cut in half.
        static const char* pieces[] = {"a",
                                       "Z",
                                       " ",
                                       "\\\"",
                                       "\\\\",
                                       "\\/",
                                       "\\n",
                                       "\\t",
                                       "\\b",
                                       "\\u0001",
                                       "\\u001F",
                                       "\\u001f",
                                       "\\u0000",
                                       "\xc3\xa9",
                                       "\xf0\x9f\x98\x80",
                                       "\\u00e9",
                                       "\\ud83d\\ude00",
                                       "\\ud800",
                                       "\x7f",
                                       "\xef\xbb\xbf",
                                       "\x01",
                                       "\\u0008",
                                       "\xe2\x80\xa8",
                                       "\xef\xbf\xbf"};
        QByteArray out = "\"";
        const int count = pick(5);
        for (int i = 0; i < count; ++i)
            out += pieces[pick(std::size(pieces))];
        return out + "\"";
    }

    // Shared by all choices: one more or one fewer pick changes the text that follows.
    QRandomGenerator m_random;
};
