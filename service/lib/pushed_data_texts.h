#pragma once

#include <QByteArrayView>
#include <QList>

// The "data" text of each element of a push body's "records" array, exactly as the client sent it, so the
// service stores what it received instead of writing every record again. An element gets an empty view
// where its text cannot be taken as it stands (spaces between tokens, "data" named twice or through an
// escape); the whole list is empty when the body does not have the expected shape. `body` must already
// have parsed as JSON.
QList<QByteArrayView> pushedDataTexts(QByteArrayView body);

// Steps over the JSON value at `pos` when it stands exactly as QJsonDocument writes it in compact form, and
// tells whether it did. Checks all it takes (UTF-8 included), so `text` need not have been parsed.
bool skipWrittenJsonValue(QByteArrayView text, qsizetype& pos);
