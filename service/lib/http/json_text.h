#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QStringView>
#include <optional>

// Appends `text` as a JSON string literal (quotes included) to `out`. Used where replies are written as
// text for speed rather than built as QJsonObjects.
void appendJsonString(QByteArray& out, QStringView text);
// The same for text already in UTF-8 (as SQLite gives it back).
void appendJsonUtf8String(QByteArray& out, QByteArrayView utf8);

// A request body as the JSON routes take it: {} when blank, nothing when it is not one JSON object.
std::optional<QJsonObject> parseJsonObjectBody(const QByteArray& body);
