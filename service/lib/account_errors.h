#pragma once

#include "http/api_reply.h"

// The account API's refusals: {"error": <text for the user>, "code": <stable code>}.
class AccountErrors final {
public:
    AccountErrors() = delete;

    static ApiReply invalidPhone()
    {
        return ApiReply::error(400, QStringLiteral("invalid_phone"), QStringLiteral("请输入正确的手机号"));
    }
    static ApiReply invalidCode()
    {
        return ApiReply::error(400, QStringLiteral("invalid_code"), QStringLiteral("请输入 6 位数字验证码"));
    }
    static ApiReply wrongCode()
    {
        return ApiReply::error(400, QStringLiteral("wrong_code"), QStringLiteral("验证码错误或已过期"));
    }
    static ApiReply invalidEmail()
    {
        return ApiReply::error(400, QStringLiteral("invalid_email"), QStringLiteral("请输入有效的邮箱地址"));
    }
    static ApiReply weakPassword()
    {
        return ApiReply::error(400, QStringLiteral("weak_password"), QStringLiteral("密码需要至少 6 位"));
    }
    static ApiReply invalidDisplayName()
    {
        return ApiReply::error(400, QStringLiteral("invalid_display_name"), QStringLiteral("昵称需为 1-20 个字符"));
    }
    // Too many wrong passwords for this account or from this address within the window.
    static ApiReply tooManyAttempts()
    {
        return ApiReply::error(429, QStringLiteral("too_many_attempts"), QStringLiteral("尝试次数过多，请稍后再试"));
    }
    static ApiReply smsTooFrequent()
    {
        return ApiReply::error(429, QStringLiteral("sms_too_frequent"), QStringLiteral("验证码发送太频繁，请稍后再试"));
    }
    // The password workers' queue is full.
    static ApiReply busy()
    {
        return ApiReply::error(503, QStringLiteral("busy"), QStringLiteral("服务繁忙，请稍后重试"));
    }
    static ApiReply accountGone()
    {
        return ApiReply::error(401, QStringLiteral("invalid_token"), QStringLiteral("登录已失效，请重新登录"));
    }
};
