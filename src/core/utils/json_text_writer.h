#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Writes compact JSON text with members in the order they are added (QJsonObject sorts its keys). The
// caller keeps the nesting right; the writer only places commas.
class JsonTextWriter final {
public:
    JsonTextWriter& beginObject();
    JsonTextWriter& endObject();
    JsonTextWriter& beginArray();
    JsonTextWriter& endArray();
    JsonTextWriter& key(QStringView name);

    JsonTextWriter& text(QStringView value);
    JsonTextWriter& optText(const std::optional<QString>& value); // null when none
    JsonTextWriter& number(qint64 value);
    JsonTextWriter& boolean(bool value);
    JsonTextWriter& null();
    // Already encoded JSON (an object written by another writer).
    JsonTextWriter& raw(QStringView json);

    const QString& result() const { return m_out; }
    QString take() { return std::move(m_out); }

    // `value` as a JSON string literal, quotes included.
    static void appendQuoted(QString& out, QStringView value);

private:
    void beforeValue();

    QString m_out;
    bool m_needComma = false;
};
