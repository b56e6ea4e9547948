#pragma once

#include <QLoggingCategory>

// The runner's diagnostic lines: single instance, link hand-over, scheme registration.
Q_DECLARE_LOGGING_CATEGORY(lcRunner)
