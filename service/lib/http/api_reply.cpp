/*
 * Builds replies in two shapes: a JSON object left for the router to finish, or ready bytes in
 * `raw` with status 200. Only file replies name a content type, since an empty one means JSON.
 */
#include "api_reply.h"

ApiReply ApiReply::ok(QJsonObject json)
{
    return ApiReply{200, std::move(json), {}, {}};
}

ApiReply ApiReply::encoded(QByteArray raw)
{
    return ApiReply{200, {}, std::move(raw), {}};
}

ApiReply ApiReply::file(QByteArray bytes, QByteArray contentType)
{
    return ApiReply{200, {}, std::move(bytes), std::move(contentType)};
}

ApiReply ApiReply::error(int status, const QString& code, const QString& message)
{
    return ApiReply{status, QJsonObject{{QStringLiteral("error"), message}, {QStringLiteral("code"), code}}, {}, {}};
}

ApiReply ApiReply::badRequest(const QString& message)
{
    return error(400, QStringLiteral("bad_request"), message);
}
