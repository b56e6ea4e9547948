#pragma once

#include <QLoggingCategory>

// The storage service's diagnostic lines (never shown to the user).
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
