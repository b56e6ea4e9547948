#pragma once

#include "utils/date_time.h"

#include <QByteArray>
#include <QStringView>
#include <optional>

// Pieces of compact JSON written straight into UTF-8 bytes, exactly as QJsonDocument writes them (the same
// escapes, raw UTF-8 for other characters, \u escapes for lone surrogates), for record lists too large to
// build as QJsonObjects first.
namespace JsonUtf8 {
void appendString(QByteArray& out, QStringView value);
// A date-time as its ISO text, null for none.
void appendDateTime(QByteArray& out, const OptDateTime& value);
void appendOptString(QByteArray& out, const std::optional<QString>& value);
void appendInt(QByteArray& out, qint64 value);
void appendBool(QByteArray& out, bool value);
// "key": with the quotes; keys are plain ASCII names.
void appendKey(QByteArray& out, const char* key);
} // namespace JsonUtf8
