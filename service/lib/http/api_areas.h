/*
 * Declares the functions through which API areas put their routes into a shared router, with one
 * call that runs them all. Both classes are passed by reference, so forward declarations are
 * enough and including this header pulls in neither.
 */
#pragma once

class ApiRouter;
class ServiceContext;

// Each API area registers its routes from its own file; registerApiAreas lists the areas.
void registerAuthApi(ApiRouter& router, ServiceContext& context);
void registerSyncApi(ApiRouter& router, ServiceContext& context);
void registerMeApi(ApiRouter& router, ServiceContext& context);
void registerSmsApi(ApiRouter& router, ServiceContext& context);
void registerAccountApi(ApiRouter& router, ServiceContext& context);
void registerProfileApi(ApiRouter& router, ServiceContext& context);
void registerCheckinApi(ApiRouter& router, ServiceContext& context);
void registerSharedApi(ApiRouter& router, ServiceContext& context);
void registerWishPlanApi(ApiRouter& router, ServiceContext& context);
void registerUpdateApi(ApiRouter& router, ServiceContext& context);

void registerApiAreas(ApiRouter& router, ServiceContext& context);
