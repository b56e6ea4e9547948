#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// One reply of the service API. Handlers fill `json`; the router adds "serverTime" and encodes it.
// Replies too large to build as a QJsonObject cheaply (a pull page) come pre-encoded in `raw`, which must
// already carry "serverTime".
struct ApiReply {
    int status = 200;
    QJsonObject json;
    QByteArray raw;
    QByteArray contentType; // of `raw`; empty: JSON

    static ApiReply ok(QJsonObject json = {});
    static ApiReply encoded(QByteArray raw);
    // Bytes that are not JSON (an image), sent with their own content type.
    static ApiReply file(QByteArray bytes, QByteArray contentType);
    // The service's one error form: {"error": <Chinese text for the user>, "code": <stable machine code>}.
    static ApiReply error(int status, const QString& code, const QString& message);
    static ApiReply badRequest(const QString& message = QStringLiteral("请求格式错误"));
};
