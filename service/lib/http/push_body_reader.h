#pragma once

#include "pushed_record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

class QJsonValue;

// A /sync/push body as read: its elements in order, or a refusal of the whole body (400).
struct PushBody {
    bool malformed = false;
    QList<PushElement> elements;
};

// Reads a push body: the form the program sends straight from the text, anything else as JSON. Both come
// to the same elements, refusals and record texts.
PushBody readPushBody(const QByteArray& body);

// The program's form only: {"records":[...]} whose elements name a valid record each with plain ASCII
// names, "data" already in QJsonDocument's compact form and nothing else; blanks between tokens allowed.
// Nothing when the body is anything else, so the general reader decides.
std::optional<QList<PushElement>> readPlainPushBody(QByteArrayView body);

// The general reader: the body parsed as a JSON object, each element judged.
PushBody readPushBodyAsJson(const QByteArray& body);

// A record name as pushes and purges take it: a non-empty JSON string.
bool isRecordName(const QJsonValue& value);
// A name must come back from SQLite as it went in: a leading byte-order mark may be dropped on the way and a
// lone surrogate cannot survive the trip to UTF-8, so such names are refused.
bool isStorableRecordName(const QString& name);
