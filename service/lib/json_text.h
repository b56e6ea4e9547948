#pragma once

#include <QByteArray>
#include <QStringView>

// Appends `text` as a JSON string literal (quotes included) to `out`. Used where replies are written as
// text for speed rather than built as QJsonObjects.
void appendJsonString(QByteArray& out, QStringView text);
