/*
 * Defines the two storage log categories, with debug lines off by default.
 */
#include "storage_log.h"

Q_LOGGING_CATEGORY(lcStorage, "plindo.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorageRecovery, "plindo.storage.recovery", QtInfoMsg)
