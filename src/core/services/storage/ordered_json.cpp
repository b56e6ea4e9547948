/*
 * Builds compact JSON text by letting QJsonDocument encode and escape each key and value, and
 * joins object members by hand in the order given.
 */
#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString compactJsonText(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A scalar is written as the one element of an array, without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The number 5 is encoded as [5]; dropping the first and last byte leaves 5.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QString orderedJsonObject(const QList<std::pair<QString, QJsonValue>>& members)
{
    // An empty member list gives {}, and a key given twice is written twice.
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += compactJsonText(members[i].first);
        out += QLatin1Char(':');
        out += compactJsonText(members[i].second);
    }
    out += QLatin1Char('}');
    return out;
}
