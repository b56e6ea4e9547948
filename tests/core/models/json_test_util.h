/*
 * Helpers that let tests write JSON as text, print it compactly and compare only the keys they
 * care about.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;

// A JSON object from text; test inputs are always objects.
inline QJsonObject jsonObject(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Catches arrays as well as text that doesn't parse. qFatal ends the whole test program, so a
    // broken input can't pass as an empty object.
    if (!doc.isObject())
        qFatal("test JSON is not an object: %s (%s)", qPrintable(text), qPrintable(error.errorString()));
    return doc.object();
}

inline QString compactJson(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A QJsonDocument holds only an object or an array, so a plain value is wrapped first: 5
    // prints as [5].
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// Every key of expected is in actual with an equal value, and no key of absent is in actual.
inline bool jsonHolds(const QJsonObject& actual, const QJsonObject& expected, const QStringList& absent = {})
{
    // Mismatches are collected instead of returning at the first, so one run logs them all.
    bool ok = true;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!actual.contains(it.key()) || actual.value(it.key()) != it.value()) {
            qWarning("key %s: expected %s, got %s", qPrintable(it.key()), qPrintable(compactJson(it.value())),
                     actual.contains(it.key()) ? qPrintable(compactJson(actual.value(it.key()))) : "(absent)");
            ok = false;
        }
    }
    for (const QString& key : absent) {
        if (actual.contains(key)) {
            qWarning("key %s should be absent, got %s", qPrintable(key), qPrintable(compactJson(actual.value(key))));
            ok = false;
        }
    }
    return ok;
}
