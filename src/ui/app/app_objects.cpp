/*
 * Keeps one process-wide copy of the lent pointers; each lend overwrites it whole.
 */
#include "app_objects.h"

namespace {

AppObjects& lentObjects()
{
    static AppObjects objects;
    return objects;
}

} // namespace

const AppObjects& appObjects()
{
    return lentObjects();
}

void lendAppObjects(const AppObjects& objects)
{
    lentObjects() = objects;
}
