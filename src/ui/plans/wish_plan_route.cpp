/*
 * Walks up the parent chain, the context itself included, to the nearest navigator; with neither
 * that nor a root one, nothing is pushed.
 */
#include "wish_plan_route.h"

#include "app/app_navigator.h"
#include "app/app_pages.h"

void openWishPlan(QWidget* context, const QString& planId)
{
    AppNavigator* navigator = nullptr;
    for (QWidget* w = context; w && !navigator; w = w->parentWidget())
        navigator = qobject_cast<AppNavigator*>(w);
    if (!navigator)
        navigator = appNavigatorKey().navigator();
    if (navigator)
        navigator->push(AppPages::wishPlan(planId));
}
