/*
 * Stores each reported state before announcing it, so listeners reading state() see the new one.
 */
#include "app_lifecycle.h"

AppLifecycle& AppLifecycle::instance()
{
    static AppLifecycle lifecycle;
    return lifecycle;
}

void AppLifecycle::report(AppLifecycleState state)
{
    m_state = state;
    emit stateChanged(state);
}
