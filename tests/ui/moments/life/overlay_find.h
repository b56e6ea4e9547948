#pragma once

#include "kit/sheets/modal_overlay.h"

#include <QWidget>

// The newest overlay of the type still open over the window.
template <typename Overlay> Overlay* openOverlay(QWidget* window)
{
    Overlay* found = nullptr;
    for (Overlay* overlay : window->findChildren<Overlay*>()) {
        if (!overlay->isFinished())
            found = overlay;
    }
    return found;
}
