#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QStackedLayout;

// Route events of the root navigator, for anyone who wants to know when pages come and go.
class RouteObserver final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouteObserver)
public:
    using QObject::QObject;

signals:
    void didPush(QWidget* route, QWidget* previous);
    void didPop(QWidget* route, QWidget* previous);
};

// The window's stack of full pages. The first page is the root of the screen tree and is never popped;
// pushed pages are owned by the navigator and deleted when popped. A page that has a backRequested()
// signal is popped when it emits it.
class AppNavigator final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppNavigator)
public:
    explicit AppNavigator(QWidget* firstPage, QWidget* parent = nullptr);
    ~AppNavigator() override;

    void setObserver(RouteObserver* observer) { m_observer = observer; }

    void push(QWidget* page);
    // False when only the first page is left.
    Q_INVOKABLE bool pop();
    // Back to the first page: pushed pages go, and so do the sheets and dialogs open over the window.
    void popToFirst();

    int depth() const { return int(m_pages.size()); }
    QWidget* first() const { return m_pages.isEmpty() ? nullptr : m_pages.first().data(); }
    QWidget* top() const { return m_pages.isEmpty() ? nullptr : m_pages.last().data(); }

signals:
    void stackChanged();

private:
    void popTop();

    QStackedLayout* m_stack;
    QList<QPointer<QWidget>> m_pages;
    QPointer<RouteObserver> m_observer;
};

// How code outside the screens reaches the root navigator: its pages (to push and pop) and a widget of
// its window (to show bars and sheets). Both are absent until the root is built; users then do nothing.
class NavigatorKey final {
public:
    AppNavigator* navigator() const { return m_navigator; }
    QWidget* context() const { return m_navigator; }
    void attach(AppNavigator* navigator) { m_navigator = navigator; }

private:
    QPointer<AppNavigator> m_navigator;
};

NavigatorKey& appNavigatorKey();
RouteObserver& appRouteObserver();
