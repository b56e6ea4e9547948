/*
 * Decides whether animations stay off: a value set in the process wins, even false; otherwise the
 * environment is read on each call.
 */
#include "motion.h"

#include <QtGlobal>
#include <optional>

namespace {
std::optional<bool>& overrideValue()
{
    static std::optional<bool> value;
    return value;
}
} // namespace

namespace motion {

bool reduceMotion()
{
    if (overrideValue())
        return *overrideValue();
    return qEnvironmentVariableIntValue("PLINDO_REDUCE_MOTION") == 1;
}

void setReduceMotion(bool reduce)
{
    overrideValue() = reduce;
}

} // namespace motion
