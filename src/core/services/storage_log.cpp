/*
 * Defines the storage log category, which drops debug messages by default.
 */
#include "storage_log.h"

Q_LOGGING_CATEGORY(lcStorage, "plindo.storage", QtInfoMsg)
