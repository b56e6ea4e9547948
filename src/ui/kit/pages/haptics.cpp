/*
 * Forwards selection clicks and impacts to two independently installed handlers, held in
 * function-local statics. While a handler is empty its calls do nothing, so callers need no check;
 * both impact strengths share one handler.
 */
#include "haptics.h"

namespace {
std::function<void()>& handler()
{
    static std::function<void()> h;
    return h;
}

std::function<void(HapticImpact)>& impactHandler()
{
    static std::function<void(HapticImpact)> h;
    return h;
}

void impact(HapticImpact strength)
{
    if (impactHandler())
        impactHandler()(strength);
}
} // namespace

void Haptics::selectionClick()
{
    if (handler())
        handler()();
}

void Haptics::mediumImpact()
{
    impact(HapticImpact::medium);
}

void Haptics::heavyImpact()
{
    impact(HapticImpact::heavy);
}

void Haptics::setHandler(std::function<void()> h)
{
    handler() = std::move(h);
}

void Haptics::setImpactHandler(std::function<void(HapticImpact)> h)
{
    impactHandler() = std::move(h);
}
