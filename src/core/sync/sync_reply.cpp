#include "sync_reply.h"

#include "sync_exception.h"
#include "sync_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace {

// A member that must be a list when present: absent and null give an empty list.
QJsonArray optionalList(const QJsonObject& reply, const QString& name, int status)
{
    const QJsonValue value = reply.value(name);
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    if (!value.isArray()) {
        throw SyncException(syncFailedMessage(status));
    }
    return value.toArray();
}

QStringList texts(const QJsonArray& list)
{
    QStringList out;
    for (const QJsonValue& element : list) {
        if (element.isString()) {
            out.append(element.toString());
        }
    }
    return out;
}

} // namespace

QString syncFailedMessage(int status)
{
    return QStringLiteral("同步失败（%1）").arg(status);
}

QJsonObject readSyncReply(int status, const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw SyncException(syncFailedMessage(status), QString(), status);
    }
    QJsonObject reply = document.object();
    if (status < 400) {
        return reply;
    }
    const QString code = reply.value(QStringLiteral("code")).toString();
    const QJsonValue message = reply.value(QStringLiteral("error"));
    if (message.isString() && !message.toString().isEmpty()) {
        throw SyncException(message.toString(), code, status);
    }
    throw SyncException(syncFailedMessage(status), code, status);
}

std::optional<DateTime> readServerTime(const QJsonObject& reply, int status)
{
    const QJsonValue value = reply.value(QStringLiteral("serverTime"));
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw SyncException(syncFailedMessage(status));
    }
    const QString text = value.toString();
    return text.isEmpty() ? std::nullopt : DateTime::parse(text);
}

PullResult readPullReply(const QJsonObject& reply, int status)
{
    PullResult result;
    const QJsonArray records = optionalList(reply, QStringLiteral("records"), status);
    result.records.reserve(records.size());
    for (const QJsonValue& element : records) {
        QString error;
        if (!element.isObject()) {
            error = QStringLiteral("不是对象");
        } else if (auto record = SyncRecord::fromJson(element.toObject(), &error)) {
            result.records.append(std::move(*record));
            continue;
        }
        ++result.skipped;
        qCDebug(lcSync).noquote() << QStringLiteral("跳过无法解析的远端同步记录：") + error;
    }

    const QJsonValue cursor = reply.value(QStringLiteral("cursor"));
    if (cursor.isDouble()) {
        const double value = std::trunc(cursor.toDouble());
        // Beyond ±2^63 there is no integer cursor to keep.
        if (!(value >= -9.2e18 && value <= 9.2e18)) {
            throw SyncException(syncFailedMessage(status));
        }
        result.cursor = static_cast<qint64>(value);
    } else if (!cursor.isUndefined() && !cursor.isNull()) {
        throw SyncException(syncFailedMessage(status));
    }
    result.hasMore = reply.value(QStringLiteral("hasMore")) == QJsonValue(true);
    return result;
}

PushChunkReply readPushReply(const QJsonObject& reply, int status)
{
    PushChunkReply result;
    const QJsonValue accepted = reply.value(QStringLiteral("accepted"));
    result.acceptedAll = accepted.isUndefined() || accepted.isNull();
    result.accepted = texts(optionalList(reply, QStringLiteral("accepted"), status));
    result.purged = texts(optionalList(reply, QStringLiteral("purged"), status));
    for (const QJsonValue& element : optionalList(reply, QStringLiteral("rejected"), status)) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject rejection = element.toObject();
        const QJsonValue key = rejection.value(QStringLiteral("key"));
        if (key.isUndefined() || key.isNull()) {
            continue;
        }
        if (!key.isString()) {
            throw SyncException(syncFailedMessage(status));
        }
        const bool permanent = rejection.value(QStringLiteral("permanent")) == QJsonValue(true);
        if (permanent) {
            const QJsonValue reason = rejection.value(QStringLiteral("reason"));
            const QString reasonText = reason.isUndefined() ? QStringLiteral("unknown") : reason.toVariant().toString();
            qCDebug(lcSync).noquote() << QStringLiteral("同步被服务端拒绝（不再重试也无用）：") + key.toString() +
                                             QStringLiteral(" 原因=") + reasonText;
        }
        result.rejected.append(PushRejection{key.toString(), permanent});
    }
    return result;
}
