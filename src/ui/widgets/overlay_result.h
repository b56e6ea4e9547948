#pragma once

#include "modal_overlay.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QPointer>
#include <optional>

// Waits until the overlay closes; its result when it was accepted, none when dismissed.
inline QCoro::Task<std::optional<QVariant>> overlayResult(ModalOverlay* overlay)
{
    QPointer<ModalOverlay> guard(overlay);
    if (!guard || guard->isFinished())
        co_return std::nullopt;
    const auto [accepted, result] = co_await qCoro(overlay, &ModalOverlay::finished);
    if (!accepted)
        co_return std::nullopt;
    co_return result;
}
