#pragma once

#include "utils/app_exception.h"

// A failed account request; `message()` is shown to the user unchanged.
class AuthException final : public AppException {
public:
    using AppException::AppException;
    const char* kindName() const noexcept override { return "AuthException"; }
};
