#pragma once

#include "utils/date_time.h"

#include <QMetaType>

// Data-driven rows of several test files carry DateTime; declared once, since those files may share a
// translation unit.
Q_DECLARE_METATYPE(DateTime)
