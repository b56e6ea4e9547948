#pragma once

#include <QLoggingCategory>

// The check-in state's diagnostic lines (never shown to the user).
Q_DECLARE_LOGGING_CATEGORY(lcCheckin)
