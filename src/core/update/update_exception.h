#pragma once

#include "utils/app_exception.h"

// Every failure of the self-update, as a complete sentence the screens show unchanged.
class UpdateException final : public AppException {
public:
    explicit UpdateException(QString message, bool retryable = false)
        : AppException(std::move(message)), m_retryable(retryable)
    {
    }
    bool retryable() const noexcept { return m_retryable; }
    const char* kindName() const noexcept override { return "UpdateException"; }

private:
    bool m_retryable = false;
};
