#pragma once

#include <functional>

enum class HapticImpact { medium, heavy };

// The haptic selection click and impacts. Desktops have no haptic engine, so they do nothing unless a
// handler is installed (tests install one to see them).
struct Haptics {
    static void selectionClick();
    static void mediumImpact();
    static void heavyImpact();
    // nullptr removes the handler.
    static void setHandler(std::function<void()> handler);
    static void setImpactHandler(std::function<void(HapticImpact)> handler);
};
