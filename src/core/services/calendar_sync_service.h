#pragma once

#include <QObject>

// Putting routines into the system calendar. The desktop build has no system calendar to write to: the
// service exists so that callers can obtain it, and offers nothing else.
class CalendarSyncService final : public QObject {
    Q_OBJECT
public:
    static CalendarSyncService* instance();

private:
    CalendarSyncService() = default;
};
