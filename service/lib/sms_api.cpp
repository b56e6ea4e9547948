#include "account_errors.h"
#include "account_replies.h"
#include "account_store.h"
#include "http/api_areas.h"
#include "http/api_router.h"
#include "http/attempt_limits.h"
#include "service_context.h"
#include "service_inputs.h"
#include "sms_codes.h"

namespace {

const QString kPhone = QStringLiteral("phone");
const QString kCode = QStringLiteral("code");

// Checks a code against the limits first: once a number or an address has had its share of wrong codes
// (or, while the whole service has had its share, an address its small one), every check is refused as too
// frequent, the right code included. A number without a live code answers like a wrong code but counts
// nowhere, so guesses at random numbers fill no counter. None when the code is right; otherwise the
// refusal to send, `wrong` for a wrong code.
std::optional<ApiReply> checkCode(ServiceContext& context, const ApiRequest& request, const QString& phone,
                                  const QString& code, const ApiReply& wrong)
{
    if (context.attempts().smsCheckBlocked(phone, request.clientAddress)) {
        return AccountErrors::smsTooFrequent();
    }
    switch (context.smsCodes().check(phone, code)) {
    case SmsCodeBook::CheckResult::Ok:
        return std::nullopt;
    case SmsCodeBook::CheckResult::Wrong:
        context.attempts().smsCodeWrong(phone, request.clientAddress);
        return wrong;
    case SmsCodeBook::CheckResult::NoCode:
        break;
    }
    return wrong;
}

ApiReply phoneTaken()
{
    return ApiReply::error(409, QStringLiteral("phone_taken"), QStringLiteral("该手机号已绑定其他账号"));
}

ApiReply sendCode(ServiceContext& context, const ApiRequest& request)
{
    const QString phone = ServiceInputs::text(request.body, kPhone);
    if (!ServiceInputs::isPhoneNumber(phone)) {
        return AccountErrors::invalidPhone();
    }
    if (context.attempts().smsSendBlocked(phone, request.clientAddress) ||
        context.smsCodes().issue(phone) == SmsCodeBook::IssueResult::TooFrequent) {
        return AccountErrors::smsTooFrequent();
    }
    context.attempts().smsSent(phone, request.clientAddress);
    return ApiReply::ok(QJsonObject{{QStringLiteral("sent"), true}});
}

ApiReply smsLogin(ServiceContext& context, const ApiRequest& request)
{
    const QString phone = ServiceInputs::text(request.body, kPhone);
    const QString code = ServiceInputs::text(request.body, kCode);
    if (!ServiceInputs::isPhoneNumber(phone)) {
        return AccountErrors::invalidPhone();
    }
    if (!ServiceInputs::isSmsCode(code)) {
        return AccountErrors::invalidCode();
    }
    if (auto refusal = checkCode(context, request, phone, code, AccountErrors::wrongCode())) {
        return *refusal;
    }
    AccountStore accounts(context);
    auto user = accounts.userByPhone(phone);
    if (!user) {
        user = accounts.createPhoneUser(phone);
    }
    if (!user) {
        return storageFailedReply();
    }
    context.smsCodes().consume(phone);
    return sessionReply(context.auth(), *user);
}

ApiReply bindPhone(ServiceContext& context, const ApiRequest& request)
{
    const QString phone = ServiceInputs::text(request.body, kPhone);
    const QString code = ServiceInputs::text(request.body, kCode);
    if (!ServiceInputs::isPhoneNumber(phone)) {
        return AccountErrors::invalidPhone();
    }
    if (!ServiceInputs::isSmsCode(code)) {
        return AccountErrors::invalidCode();
    }
    const auto user = context.auth().user(request.userId);
    if (!user) {
        return AccountErrors::accountGone();
    }
    if (!user->phone.isEmpty()) {
        return ApiReply::error(409, QStringLiteral("phone_already_bound"),
                               QStringLiteral("账号已绑定手机号，如需更换请使用换绑"));
    }
    // Whether the number belongs to someone else is told only to whoever has its code.
    if (auto refusal = checkCode(context, request, phone, code, AccountErrors::wrongCode())) {
        return *refusal;
    }
    AccountStore accounts(context);
    if (accounts.userByPhone(phone)) {
        return phoneTaken();
    }
    if (!accounts.setPhone(user->id, phone)) {
        return storageFailedReply();
    }
    context.smsCodes().consume(phone);
    // A new credential ends every earlier sign-in; this device gets a fresh one.
    context.auth().tokens().revokeAccountSessions(user->id);
    return sessionReply(context.auth(), *context.auth().user(user->id));
}

// Both numbers prove themselves: the code sent to the bound phone and the one sent to the new phone.
ApiReply changePhone(ServiceContext& context, const ApiRequest& request)
{
    const QString oldCode = ServiceInputs::text(request.body, QStringLiteral("oldCode"));
    const QString newPhone = ServiceInputs::text(request.body, QStringLiteral("newPhone"));
    const QString newCode = ServiceInputs::text(request.body, QStringLiteral("newCode"));
    if (!ServiceInputs::isPhoneNumber(newPhone)) {
        return AccountErrors::invalidPhone();
    }
    if (!ServiceInputs::isSmsCode(oldCode) || !ServiceInputs::isSmsCode(newCode)) {
        return AccountErrors::invalidCode();
    }
    const auto user = context.auth().user(request.userId);
    if (!user) {
        return AccountErrors::accountGone();
    }
    if (user->phone.isEmpty()) {
        return ApiReply::error(400, QStringLiteral("no_phone"), QStringLiteral("账号尚未绑定手机号"));
    }
    if (user->phone == newPhone) {
        return ApiReply::error(400, QStringLiteral("same_phone"), QStringLiteral("新手机号与当前手机号相同"));
    }
    if (auto refusal = checkCode(
            context, request, user->phone, oldCode,
            ApiReply::error(400, QStringLiteral("wrong_old_code"), QStringLiteral("原手机号验证码错误或已过期")))) {
        return *refusal;
    }
    if (auto refusal = checkCode(
            context, request, newPhone, newCode,
            ApiReply::error(400, QStringLiteral("wrong_new_code"), QStringLiteral("新手机号验证码错误或已过期")))) {
        return *refusal;
    }
    AccountStore accounts(context);
    if (accounts.userByPhone(newPhone)) {
        return phoneTaken();
    }
    if (!accounts.setPhone(user->id, newPhone)) {
        return storageFailedReply();
    }
    context.smsCodes().consume(user->phone);
    context.smsCodes().consume(newPhone);
    context.auth().tokens().revokeAccountSessions(user->id);
    return sessionReply(context.auth(), *context.auth().user(user->id));
}

} // namespace

void registerSmsApi(ApiRouter& router, ServiceContext& context)
{
    using Method = QHttpServerRequest::Method;
    router.add(Method::Post, QStringLiteral("/auth/sms/send"), RouteAccess::Public,
               [&context](const ApiRequest& request) { return sendCode(context, request); });
    router.add(Method::Post, QStringLiteral("/auth/sms/login"), RouteAccess::Public,
               [&context](const ApiRequest& request) { return smsLogin(context, request); });
    router.add(Method::Post, QStringLiteral("/auth/phone/bind"), RouteAccess::Signed,
               [&context](const ApiRequest& request) { return bindPhone(context, request); });
    router.add(Method::Post, QStringLiteral("/auth/phone/change"), RouteAccess::Signed,
               [&context](const ApiRequest& request) { return changePhone(context, request); });
}
