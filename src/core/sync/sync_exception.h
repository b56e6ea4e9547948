#pragma once

#include "utils/app_exception.h"

// A failed sync request; `message` is a ready Chinese text for the user.
class SyncException final : public AppException {
public:
    using AppException::AppException;
    const char* kindName() const noexcept override { return "SyncException"; }
};
