#pragma once

#include <QLoggingCategory>

// Debug lines of the sync client and engine ("plindo.sync").
Q_DECLARE_LOGGING_CATEGORY(lcSync)
