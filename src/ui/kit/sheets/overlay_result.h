#pragma once

#include "modal_overlay.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <optional>

// Waits until the overlay closes; its result when it was accepted, none when dismissed.
inline QCoro::Task<std::optional<QVariant>> overlayResult(ModalOverlay* overlay)
{
    QFuture<std::optional<QVariant>> outcome = overlay->outcome();
    co_return co_await outcome;
}
