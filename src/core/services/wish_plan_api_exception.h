#pragma once

#include "utils/app_exception.h"

// A failed wish-plan request: a ready Chinese message that the planning screens show as it stands, the
// code ("timeout", "network", "bad_response" or the service's own, "refused" among them) and the status
// (0 when no reply came or the failure is the client's own). General error texts do not pass its message
// through: only the planning screens know what it means.
class WishPlanApiException final : public AppException {
public:
    WishPlanApiException(QString message, QString code, int statusCode)
        : AppException(std::move(message), std::move(code), statusCode)
    {
    }

    int statusCode() const noexcept { return status(); }
    bool isRefused() const { return code() == QStringLiteral("refused"); }

    const char* kindName() const noexcept override { return "WishPlanApiException"; }
    bool showsOwnMessage() const noexcept override { return false; }
};
