/*
 * Fills one router with the routes of the ten areas, handing each the same context; routes sharing
 * a path and method overwrite earlier ones.
 */
#include "api_areas.h"

void registerApiAreas(ApiRouter& router, ServiceContext& context)
{
    registerAuthApi(router, context);
    registerSyncApi(router, context);
    registerMeApi(router, context);
    registerSmsApi(router, context);
    registerAccountApi(router, context);
    registerProfileApi(router, context);
    registerCheckinApi(router, context);
    registerSharedApi(router, context);
    registerWishPlanApi(router, context);
    registerUpdateApi(router, context);
}
