#include "http/api_areas.h"
#include "http/api_router.h"
#include "service_context.h"

#include <QFile>

namespace {

// The manifest is served as the file holds it; a service without one has no builds to offer.
ApiReply versionManifest(const ServiceContext& context)
{
    QFile file(context.manifestFile());
    if (!file.open(QIODevice::ReadOnly))
        return ApiReply::file(QByteArrayLiteral("{\"platforms\": {}}"), QByteArrayLiteral("application/json"));
    return ApiReply::file(file.read(1024 * 1024), QByteArrayLiteral("application/json"));
}

} // namespace

void registerUpdateApi(ApiRouter& router, ServiceContext& context)
{
    router.add(QHttpServerRequest::Method::Get, QStringLiteral("/app/version"), RouteAccess::Public,
               [&context](const ApiRequest&) { return versionManifest(context); });
}
