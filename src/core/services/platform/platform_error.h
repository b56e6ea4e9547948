#pragma once

#include <QString>
#include <optional>

// What a platform facility call reports: the failure's text, or none when the call succeeded. The
// platform services never throw to their callers, so their facilities do not either.
using PlatformError = std::optional<QString>;
