/*
 * Defines the plindo.focus category, which is silent below info level by default.
 */
#include "focus_log.h"

Q_LOGGING_CATEGORY(lcFocus, "plindo.focus", QtInfoMsg)
