/*
 * Talks to a server's wish-plan endpoints: an AI status, questions about a wish, and generated or
 * adjusted plans. The public coroutines write a JSON body, sharing _wish and _busy for its common
 * parts, and pass it to _request with a time limit taken from m_limits. _request sends it and
 * either hands back the reply's JSON object or throws WishPlanApiException. The callers then turn
 * that object into typed results, and _draft refuses a reply without a usable plan.
 */
#include "wish_plan_api.h"

#include "models/json_fields.h"
#include "models/life_goal.h"
#include "models/wish_plan.h"
#include "service_attempt.h"
#include "services/storage/ordered_json.h"
#include "utils/json_text_writer.h"
#include "utils/wire_limits.h"
#include "wish_plan_api_exception.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

namespace {

const QString kTooSlow = QStringLiteral("等的时间太长了，稍后再试一次");
const QString kNetworkFailedWishPlanApi = QStringLiteral("网络连接失败，请检查网络后重试");
const QString kNoDraft = QStringLiteral("暂时没排好，稍后再试一次");

// Null until setSharedWishPlanApi is called. The pointer is stored without taking ownership, so
// the caller still decides how long the object lives.
WishPlanApi* g_shared = nullptr;

// The status is 0 when the local time limit ran out, and 504 when the server's own reply reported
// the timeout.
WishPlanApiException timeoutFailure(int status)
{
    return WishPlanApiException(kTooSlow, QStringLiteral("timeout"), status);
}

WishPlanApiException networkFailureWishPlanApi()
{
    return WishPlanApiException(kNetworkFailedWishPlanApi, QStringLiteral("network"), 0);
}

// The body as a JSON object; none when it is not UTF-8, not JSON or not an object.
std::optional<QJsonObject> objectOf(const QByteArray& body)
{
    // The decoded text itself goes unused; it is made so that hasError() can answer, and the
    // parser below reads the original bytes.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(body); // decoding is lazy: it runs here
    if (utf8.hasError())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Missing, non-string and whitespace-only values all give an empty string, so the caller tests one
// case. Other text comes back untrimmed.
QString nonBlankText(const QJsonValue& value)
{
    return value.isString() && !value.toString().trimmed().isEmpty() ? value.toString() : QString();
}

void writeJson(JsonTextWriter& out, QStringView key, const QJsonValue& value)
{
    out.key(key).raw(compactJsonText(value));
}

QJsonArray textArray(const QStringList& texts)
{
    QJsonArray out;
    for (const QString& text : texts)
        out.append(text);
    return out;
}

} // namespace

WishPlanApi* sharedWishPlanApi()
{
    return g_shared;
}

void setSharedWishPlanApi(WishPlanApi* api)
{
    g_shared = api;
}

// The network manager is a child of this object and is deleted with it. Both callbacks may be
// empty: requests then carry no token, and a 401 is reported without a retry.
WishPlanApi::WishPlanApi(QString baseUrl, TokenGetter tokenGetter, RefreshCallback refresh, QObject* parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_tokenGetter(std::move(tokenGetter)),
      m_refresh(std::move(refresh)), m_network(new QNetworkAccessManager(this))
{
}

WishPlanApi::~WishPlanApi() = default;

QCoro::Task<PlanAiStatus> WishPlanApi::status()
{
    const QJsonObject reply = co_await _request("GET", QStringLiteral("/ai/wish-plan/status"), m_limits.status);
    co_return PlanAiStatus::fromJson(reply);
}

QCoro::Task<PlanQuestions> WishPlanApi::questions(QString timeLeft, LifeGoal wish)
{
    JsonTextWriter out;
    out.beginObject();
    out.key(u"wish").raw(_wish(wish));
    out.key(u"timeLeft").text(timeLeft);
    out.endObject();
    const QJsonObject reply =
        co_await _request("POST", QStringLiteral("/ai/wish-plan/questions"), m_limits.questions, out.take());
    co_return PlanQuestions::fromJson(reply);
}

QCoro::Task<PlanGenerateResult> WishPlanApi::generate(LifeGoal wish, PlanGenerateRequest request)
{
    // Written by a separate writer, so the finished array can go into the body below as raw JSON.
    JsonTextWriter answers;
    answers.beginArray();
    for (const PlanAnswer& answer : std::as_const(request.answers)) {
        answers.beginObject();
        answers.key(u"question").text(answer.question);
        answers.key(u"answer").text(answer.answer);
        answers.endObject();
    }
    answers.endArray();
    JsonTextWriter out;
    out.beginObject();
    out.key(u"wish").raw(_wish(wish));
    out.key(u"today").text(dateKey(request.today));
    out.key(u"startDate").text(dateKey(request.startDate));
    out.key(u"targetDate").text(dateKey(request.targetDate));
    out.key(u"weeklyBudgetMinutes").number(request.weeklyBudgetMinutes);
    writeJson(out, u"preferredSlots", textArray(request.preferredSlots));
    out.key(u"answers").raw(answers.take());
    writeJson(out, u"busy", _busy(request.busy));
    out.endObject();
    const QJsonObject reply =
        co_await _request("POST", QStringLiteral("/ai/wish-plan/generate"), m_limits.generate, out.take());
    co_return PlanGenerateResult{_draft(reply.value(u"plan"))};
}

QCoro::Task<PlanAdjustResult> WishPlanApi::adjust(LifeGoal wish, WishPlan plan, PlanAdjustRequest request)
{
    // Summary and phases come from the plan, but the tasks come from the request.
    JsonTextWriter planBody;
    planBody.beginObject();
    planBody.key(u"summary").text(plan.summary);
    writeJson(planBody, u"phases", planListJson(plan.phases));
    writeJson(planBody, u"tasks", request.tasks);
    planBody.endObject();

    JsonTextWriter out;
    out.beginObject();
    out.key(u"wish").raw(_wish(wish));
    out.key(u"today").text(dateKey(request.today));
    out.key(u"targetDate").text(dateKey(plan.targetDate));
    out.key(u"weeklyBudgetMinutes").number(plan.weeklyBudgetMinutes);
    writeJson(out, u"preferredSlots", textArray(plan.preferredSlots));
    out.key(u"mode").text(enumName(request.mode));
    if (request.newTargetDate)
        out.key(u"newTargetDate").text(dateKey(*request.newTargetDate));
    if (request.newWeeklyBudgetMinutes)
        out.key(u"newWeeklyBudgetMinutes").number(*request.newWeeklyBudgetMinutes);
    out.key(u"plan").raw(planBody.take());
    writeJson(out, u"stats", request.stats);
    writeJson(out, u"milestonesOverdue", request.milestonesOverdue);
    writeJson(out, u"feedback", request.feedback);
    writeJson(out, u"reasons", textArray(request.reasons));
    out.key(u"note").text(QString());
    writeJson(out, u"busy", _busy(request.busy));
    out.endObject();

    const QJsonObject reply =
        co_await _request("POST", QStringLiteral("/ai/wish-plan/adjust"), m_limits.adjust, out.take());
    PlanAdjustResult result;
    result.draft = _draft(reply.value(u"plan"));
    const QJsonValue target = reply.value(u"targetDate");
    // A missing, non-string or unparsable date keeps the plan's own target date.
    result.targetDate = (target.isString() ? parsePlanDay(target) : std::nullopt).value_or(plan.targetDate);
    const QJsonValue budget = reply.value(u"weeklyBudgetMinutes");
    // A budget sent as the string "90" is not a JSON number, so the plan's budget stays.
    result.weeklyBudgetMinutes = budget.isDouble() ? truncatedInt(budget.toDouble()) : plan.weeklyBudgetMinutes;
    co_return result;
}

QString WishPlanApi::_wish(const LifeGoal& wish)
{
    JsonTextWriter out;
    out.beginObject();
    out.key(u"title").text(wish.title);
    out.key(u"category").text(enumName(wish.category));
    out.key(u"note").text(wish.note.value_or(QString()));
    out.endObject();
    return out.take();
}

// JSON keys must be text, so day 3 with 60 under slot "a" becomes {"3":{"a":60}}. A day without
// slots still gets an empty object.
QJsonObject WishPlanApi::_busy(const PlanBusyTable& busy)
{
    QJsonObject out;
    for (auto day = busy.cbegin(); day != busy.cend(); ++day) {
        QJsonObject minutes;
        for (auto slot = day->cbegin(); slot != day->cend(); ++slot)
            minutes.insert(slot.key(), slot.value());
        out.insert(QString::number(day.key()), minutes);
    }
    return out;
}

// Throws with status 0 when the value is absent, not an object or refused by PlanDraft::fromJson,
// even though the HTTP exchange itself succeeded.
PlanDraft WishPlanApi::_draft(const QJsonValue& value)
{
    std::optional<PlanDraft> draft = value.isObject() ? PlanDraft::fromJson(value.toObject()) : std::nullopt;
    if (!draft)
        throw WishPlanApiException(kNoDraft, QStringLiteral("bad_response"), 0);
    return std::move(*draft);
}

// Makes at most two attempts: a 401 leads to a token refresh and one more call with retried set.
// The parameters are taken by value because they must outlive each suspension.
QCoro::Task<QJsonObject> WishPlanApi::_request(QByteArray method, QString path, std::chrono::milliseconds limit,
                                               std::optional<QString> body, bool retried)
{
    // This object may be destroyed while the coroutine is suspended, so the pointer is tested
    // after an await before any member is used again.
    QPointer<WishPlanApi> self(this);
    ServiceAttemptRequest request;
    request.verb = method == "GET" ? QByteArrayLiteral("GET") : QByteArrayLiteral("POST");
    request.url = QUrl(m_baseUrl + path);
    // A POST without a body sends an empty object; a GET ignores any body given.
    if (request.verb == "POST")
        request.body = body ? body->toUtf8() : QByteArrayLiteral("{}");
    // Read anew on each attempt, which lets the retry pick up a token the refresh has just
    // replaced.
    request.token = m_tokenGetter ? m_tokenGetter() : std::nullopt;
    request.timeout = limit;
    // An oversized reply is cut off and then read as what it is: not a JSON object.
    request.replyLimit = WireLimits::kAccountReplyBytes;
    const ServiceAttemptOutcome outcome = co_await sendServiceAttemptOutcome(*m_network, std::move(request));
    if (!self)
        throw networkFailureWishPlanApi();
    // Tested before the missing reply, otherwise a timeout could be reported as a network failure.
    if (outcome.timedOut)
        throw timeoutFailure(0);
    if (!outcome.reply)
        throw networkFailureWishPlanApi();
    const int status = outcome.reply->status;

    if (status == 401 && !retried && m_refresh) {
        // The copy keeps the callable alive in this frame if the object, and m_refresh with it,
        // goes away during the refresh.
        const RefreshCallback refresh = m_refresh;
        const bool refreshed = co_await refresh();
        if (!self)
            throw networkFailureWishPlanApi();
        // When the refresh fails, control falls through and the 401 is reported like other error
        // replies. Moving the arguments is fine here because the first request was built from
        // copies.
        if (refreshed)
            co_return co_await _request(std::move(method), std::move(path), limit, std::move(body), true);
    }

    const std::optional<QJsonObject> object = objectOf(outcome.reply->body);
    if (!object) {
        // Applies to a 504 whose body is not a JSON object; one with an object body is reported
        // through its own error and code fields below.
        if (status == 504)
            throw timeoutFailure(504);
        throw WishPlanApiException(QStringLiteral("服务器无响应（%1）").arg(status), QStringLiteral("bad_response"),
                                   status);
    }
    if (status < 400)
        co_return *object;
    // For example, status 500 with a blank error and no code gives the fallback message containing
    // 500 and an empty code.
    const QString message = nonBlankText(object->value(u"error"));
    const QJsonValue code = object->value(u"code");
    throw WishPlanApiException(message.isEmpty() ? QStringLiteral("请求失败（%1）").arg(status) : message,
                               code.isString() ? code.toString() : QString(), status);
}
