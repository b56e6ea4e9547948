/*
 * Answers the four wish-plan routes by putting checks in front of the planner functions. The three
 * POST handlers run the same sequence: the feature switch, then the reading of the body, then the
 * refusal check on the wish, and only then the planner. The first step that yields a reply ends
 * the request, so the planner works only on input that passed them all. Nothing is kept between
 * requests.
 */
#include "http/api_areas.h"
#include "http/api_router.h"
#include "service_context.h"
#include "wish_plan_inputs.h"

// The wish-plan area: the feature switch and the local planner behind the four signed routes.
namespace wish_plan_service {
namespace {

const QString kProvider = QStringLiteral("本地规划服务");

// Holds the 403 reply while the feature is switched off and is empty while it is on. Handlers call
// it first, so a closed feature gives the same answer whatever the body holds.
std::optional<ApiReply> closed(const ServiceContext& context)
{
    if (context.settings().wishPlanEnabled)
        return std::nullopt;
    return ApiReply::error(403, QStringLiteral("wish_plan_disabled"), QStringLiteral("心愿计划暂未开放，敬请期待"));
}

// Turns a refusal reason into a 422, which keeps a well-formed but declined wish apart from the
// 400 replies for unreadable input.
std::optional<ApiReply> refused(const Wish& wish)
{
    if (const std::optional<QString> reason = refusalFor(wish))
        return ApiReply::error(422, QStringLiteral("refused"), *reason);
    return std::nullopt;
}

// Skips the switch check on purpose of its result: while the feature is off, the caller gets
// enabled as false rather than a 403.
ApiReply status(const ServiceContext& context)
{
    return ApiReply::ok(QJsonObject{{QStringLiteral("enabled"), context.settings().wishPlanEnabled},
                                    {QStringLiteral("provider"), kProvider}});
}

ApiReply questions(const ServiceContext& context, const ApiRequest& request)
{
    if (auto refusal = closed(context))
        return *refusal;
    Wish wish;
    if (auto refusal = readWish(request.body, wish))
        return *refusal;
    // Only the type is checked here; the questions depend on the category alone. A number, for
    // example, gives a 400 even when the wish itself would be refused with a 422.
    const QJsonValue timeLeft = request.body.value(u"timeLeft");
    if (!timeLeft.isUndefined() && !timeLeft.isNull() && !timeLeft.isString())
        return ApiReply::badRequest();
    if (auto refusal = refused(wish))
        return *refusal;
    return ApiReply::ok(
        QJsonObject{{QStringLiteral("questions"), questionsFor(wish.category)}, {QStringLiteral("fallback"), false}});
}

ApiReply generate(const ServiceContext& context, const ApiRequest& request)
{
    if (auto refusal = closed(context))
        return *refusal;
    GenerateInput input;
    if (auto refusal = readGenerate(request.body, input))
        return *refusal;
    if (auto refusal = refused(input.wish))
        return *refusal;
    return ApiReply::ok(QJsonObject{{QStringLiteral("plan"), draftJson(generatePlan(input))}});
}

ApiReply adjust(const ServiceContext& context, const ApiRequest& request)
{
    if (auto refusal = closed(context))
        return *refusal;
    AdjustInput input;
    if (auto refusal = readAdjust(request.body, input))
        return *refusal;
    if (auto refusal = refused(input.wish))
        return *refusal;
    const AdjustOutput output = adjustPlan(input);
    // The target date and budget are taken from the planner's output, not echoed from the request,
    // so they belong to the returned draft.
    return ApiReply::ok(QJsonObject{{QStringLiteral("plan"), draftJson(output.draft)},
                                    {QStringLiteral("targetDate"), output.target.toString(Qt::ISODate)},
                                    {QStringLiteral("weeklyBudgetMinutes"), output.budget}});
}

} // namespace
} // namespace wish_plan_service

void registerWishPlanApi(ApiRouter& router, ServiceContext& context)
{
    using Method = QHttpServerRequest::Method;
    namespace area = wish_plan_service;
    // Only generate and adjust get this body limit; the other two routes keep the router's default
    // options. The handlers hold the context by reference, so it must outlive the router's use of
    // them.
    RouteOptions planBody;
    planBody.maxBodyBytes = ServiceLimits::kMaxWishPlanBodyBytes;
    // Planning is for accounts with a bound phone, like the data routes.
    router.add(Method::Get, QStringLiteral("/ai/wish-plan/status"), RouteAccess::Active,
               [&context](const ApiRequest&) { return area::status(context); });
    router.add(Method::Post, QStringLiteral("/ai/wish-plan/questions"), RouteAccess::Active,
               [&context](const ApiRequest& request) { return area::questions(context, request); });
    router.add(
        Method::Post, QStringLiteral("/ai/wish-plan/generate"), RouteAccess::Active,
        [&context](const ApiRequest& request) { return area::generate(context, request); }, planBody);
    router.add(
        Method::Post, QStringLiteral("/ai/wish-plan/adjust"), RouteAccess::Active,
        [&context](const ApiRequest& request) { return area::adjust(context, request); }, planBody);
}
