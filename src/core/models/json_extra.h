#pragma once

#include <QJsonObject>
#include <QStringView>
#include <span>

// Every top-level key of a record's JSON that is not in knownKeys, with its value as decoded, so keys
// written by other builds survive a read and a write. An object without such keys gives an empty
// (shared, allocation-free) object.
QJsonObject extractExtraFields(const QJsonObject& json, std::span<const QStringView> knownKeys);
