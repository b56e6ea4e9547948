#pragma once

#include <functional>

// The haptic selection click. Desktops have no haptic engine, so it does nothing unless a handler is
// installed (tests install one to see the click).
struct Haptics {
    static void selectionClick();
    // nullptr removes the handler.
    static void setHandler(std::function<void()> handler);
};
