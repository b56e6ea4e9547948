#pragma once

#include "models/shared_list.h"
#include "utils/app_exception.h"

#include <optional>

// A failed shared-list request: a ready message, the service's code ("network" when no reply came) and the
// status (0 then), and with some refusals the service's current copy of the task.
class SharedListException final : public AppException {
public:
    SharedListException(QString message, QString code, int status, std::optional<SharedTask> task = std::nullopt,
                        bool followsLostReply = false)
        : AppException(std::move(message), std::move(code), status), m_task(std::move(task)),
          m_followsLostReply(followsLostReply)
    {
    }

    int statusCode() const noexcept { return status(); }
    const std::optional<SharedTask>& task() const noexcept { return m_task; }

    // The refusal came after an attempt whose reply was lost, so the change may already be in place: a
    // refusal that says so is the lost reply's success.
    bool followsLostReply() const noexcept { return m_followsLostReply; }
    bool isConflict() const { return code() == QStringLiteral("version_conflict"); }
    bool isRetryable() const { return code() == QStringLiteral("network") || status() >= 500; }

    const char* kindName() const noexcept override { return "SharedListException"; }

private:
    std::optional<SharedTask> m_task;
    bool m_followsLostReply = false;
};
