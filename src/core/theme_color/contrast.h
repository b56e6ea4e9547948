#pragma once

// Contrast ratios (WCAG formula) expressed on tones, as the scheme generator needs them.
namespace contrast {
double ratioOfTones(double toneA, double toneB);
// The lightest/darkest tone reaching the ratio against the given tone, or -1 when none does.
double lighter(double tone, double ratio);
double darker(double tone, double ratio);
// As above, but 100 (lighter) or 0 (darker) when the ratio cannot be reached.
double lighterUnsafe(double tone, double ratio);
double darkerUnsafe(double tone, double ratio);
} // namespace contrast
