/*
 * Defines the logging category that the sync code's debug lines go through.
 */
#include "sync_log.h"

Q_LOGGING_CATEGORY(lcSync, "plindo.sync")
