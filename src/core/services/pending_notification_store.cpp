/*
 * Turns pending notifications into compact JSON text and back, and keeps that text in the
 * preferences under one key. save writes the whole list over the previous text, and load decodes
 * it. decode goes entry by entry through fromJson, which checks id and time, so one bad entry does
 * not cost the others.
 */
#include "pending_notification_store.h"

#include "storage_error.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject toJson(const PendingNotification& n)
{
    QJsonArray buttons;
    for (const ToastButton& b : n.buttons)
        buttons.append(QJsonObject{{QStringLiteral("label"), b.label}, {QStringLiteral("arg"), b.argument}});
    // The time is written in UTC, so the text names the same moment if the device's time zone
    // changes.
    return {{QStringLiteral("id"), n.id},
            {QStringLiteral("title"), n.title},
            {QStringLiteral("body"), n.body},
            {QStringLiteral("at"), n.at.toUtcIsoString()},
            {QStringLiteral("arg"), n.launchArgument},
            {QStringLiteral("buttons"), buttons}};
}

std::optional<PendingNotification> fromJson(const QJsonObject& o)
{
    const QJsonValue id = o.value(QStringLiteral("id"));
    const double idNumber = id.toDouble(-1);
    // JSON numbers are doubles, so the id must be a whole number from 0 to 2147483647: 2.5 becomes
    // 2 in the cast and fails the comparison. The range is tested first because casting a double
    // that does not fit an int is undefined.
    if (!id.isDouble() || idNumber < 0 || idNumber > 0x7FFFFFFF || idNumber != static_cast<int>(idNumber))
        return std::nullopt;
    const DateTime at = DateTime::parseOrNull(o.value(QStringLiteral("at")).toString());
    if (at.isNull())
        return std::nullopt;

    PendingNotification n;
    n.id = static_cast<int>(idNumber);
    n.title = o.value(QStringLiteral("title")).toString();
    n.body = o.value(QStringLiteral("body")).toString();
    n.at = at;
    n.launchArgument = o.value(QStringLiteral("arg")).toString();
    for (const QJsonValue& b : o.value(QStringLiteral("buttons")).toArray()) {
        const QJsonObject button = b.toObject();
        const QString argument = button.value(QStringLiteral("arg")).toString();
        // A button without an argument is left out; a missing label becomes an empty string.
        if (!argument.isEmpty())
            n.buttons.append({button.value(QStringLiteral("label")).toString(), argument});
    }
    return n;
}

} // namespace

PendingNotificationStore::PendingNotificationStore(PrefsStore& prefs) : m_prefs(prefs) {}

QList<PendingNotification> PendingNotificationStore::load() const
{
    const auto text = m_prefs.text(QString::fromLatin1(kKey));
    return text ? decode(*text) : QList<PendingNotification>{};
}

bool PendingNotificationStore::save(const QList<PendingNotification>& notifications)
{
    const QString key = QString::fromLatin1(kKey);
    try {
        // An empty list removes the key, which load reads back as an empty list.
        if (notifications.isEmpty())
            m_prefs.remove(key);
        else
            m_prefs.setText(key, encode(notifications));
        return true;
    } catch (const StorageError& error) {
        qWarning().noquote() << QStringLiteral("保存待发提醒失败：") + error.message();
        return false;
    }
}

QString PendingNotificationStore::encode(const QList<PendingNotification>& notifications)
{
    QJsonArray array;
    for (const PendingNotification& n : notifications)
        array.append(toJson(n));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<PendingNotification> PendingNotificationStore::decode(const QString& text)
{
    QList<PendingNotification> result;
    if (text.trimmed().isEmpty())
        return result;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!doc.isArray()) {
        qWarning().noquote() << QStringLiteral("读取待发提醒失败，按空处理：") + error.errorString();
        return result;
    }
    for (const QJsonValue& value : doc.array()) {
        // An element that is not an object becomes an empty one here, has no numeric id and is
        // skipped.
        if (const auto n = fromJson(value.toObject()))
            result.append(*n);
    }
    return result;
}
