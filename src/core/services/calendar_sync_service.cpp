/*
 * Gives callers the process-wide calendar service, made on first request.
 */
#include "calendar_sync_service.h"

// The function-local static is initialised once even with concurrent first calls, and the object
// is not deleted.
CalendarSyncService* CalendarSyncService::instance()
{
    static auto* const service = new CalendarSyncService;
    return service;
}
