/*
 * Creates the shared request at first use and never deletes it, so it outlives static teardown.
 */
#include "home_tabs.h"

Observable<int>& HomeTabs::tabRequest()
{
    static auto* const request = new Observable<int>(-1);
    return *request;
}
