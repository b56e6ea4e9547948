/*
 * Defines the shared log category, whose debug lines stay off by default.
 */
#include "runner_log.h"

Q_LOGGING_CATEGORY(lcRunner, "plindo.runner", QtInfoMsg)
