#pragma once

#include "utils/app_exception.h"

// A failed check-in request: a ready message for the user, the service's code ("network" when no reply
// could be had) and the HTTP status (0 when there was no reply or none applies).
class CheckinException final : public AppException {
public:
    CheckinException(QString message, QString code, int statusCode)
        : AppException(std::move(message), std::move(code), statusCode)
    {
    }

    // No reply after the last attempt (transport failure or time-out).
    static CheckinException network()
    {
        return CheckinException(QStringLiteral("网络连接失败，请检查网络后重试"), QStringLiteral("network"), 0);
    }

    int statusCode() const noexcept { return status(); }
    // Worth trying again later: no reply at all, or a failure of the service itself.
    bool isRetryable() const { return code() == u"network" || status() >= 500; }

    const char* kindName() const noexcept override { return "CheckinException"; }
};
