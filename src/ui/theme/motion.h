#pragma once

// The process-wide request to keep animations off. Linux gives no platform hint, so it comes from the
// environment (PLINDO_REDUCE_MOTION=1) or from a setting of ours.
namespace motion {
bool reduceMotion();
void setReduceMotion(bool reduce);
} // namespace motion
