#pragma once

#include <QLoggingCategory>

// The focus timer's diagnostic lines (never shown to the user).
Q_DECLARE_LOGGING_CATEGORY(lcFocus)
