/*
 * Finds the navigator for a widget by climbing its parents, and lets a coroutine wait for a pushed
 * page's destruction through a shared promise.
 */
#include "page_route.h"

#include "app_navigator.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <memory>

AppNavigator* navigatorOf(QWidget* context)
{
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<AppNavigator*>(w))
            return navigator;
    }
    return appNavigatorKey().navigator();
}

QCoro::Task<> pushPageAndWait(QWidget* context, QWidget* page)
{
    AppNavigator* navigator = navigatorOf(context);
    if (!navigator) {
        delete page;
        co_return;
    }
    auto gone = std::make_shared<QPromise<void>>();
    QFuture<void> closed = gone->future();
    gone->start();
    // Connected before the push, so a page destroyed during it still completes the future.
    QObject::connect(page, &QObject::destroyed, [gone] { gone->finish(); });
    navigator->push(page);
    co_await closed;
}
