/*
 * Defines the log category that the account client's debug lines go through.
 */
#include "auth_log.h"

Q_LOGGING_CATEGORY(lcAuth, "plindo.auth")
