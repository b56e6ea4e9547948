#pragma once

#include <QLoggingCategory>

// The account client's debug log. Lines name paths and statuses only: never a token, code or password.
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
