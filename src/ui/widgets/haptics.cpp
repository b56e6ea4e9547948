/*
 * Keeps one process-wide handler and calls it on selection clicks when set.
 */
#include "haptics.h"

namespace {
std::function<void()>& handler()
{
    static std::function<void()> h;
    return h;
}
} // namespace

void Haptics::selectionClick()
{
    if (handler())
        handler()();
}

void Haptics::setHandler(std::function<void()> h)
{
    handler() = std::move(h);
}
