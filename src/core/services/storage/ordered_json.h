#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <utility>

// Compact JSON text of an object whose members keep the given order (QJsonObject sorts its keys).
QString orderedJsonObject(const QList<std::pair<QString, QJsonValue>>& members);

// Compact JSON text of any value.
QString compactJsonText(const QJsonValue& value);
