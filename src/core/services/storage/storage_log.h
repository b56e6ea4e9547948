#pragma once

#include <QLoggingCategory>

// The storage service's diagnostic lines (never shown to the user).
Q_DECLARE_LOGGING_CATEGORY(lcStorage)

// What was kept aside because it could not be read, and where; its own category so these lines can be
// found (and turned up) apart from the routine load messages.
Q_DECLARE_LOGGING_CATEGORY(lcStorageRecovery)
