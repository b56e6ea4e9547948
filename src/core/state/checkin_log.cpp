/*
 * Defines the logging category for the check-in state's diagnostic lines.
 */
#include "checkin_log.h"

Q_LOGGING_CATEGORY(lcCheckin, "plindo.checkin")
