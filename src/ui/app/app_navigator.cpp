/*
 * Shows one page at a time above a first page that pop() does not remove. m_pages keeps the order
 * and m_stack does the showing, so push() and popTop() change both together. A page deleted
 * elsewhere leaves a null entry, which pop() and popToFirst() clear before counting. The observer,
 * if there is one, hears of a page change before stackChanged goes out.
 */
#include "app_navigator.h"

#include "kit/sheets/modal_overlay.h"

#include <QMetaMethod>
#include <QStackedLayout>

namespace {

// Sheets and dialogs are overlays of the window: the ones still open when going back to the first page.
void dismissOverlays(QWidget* window)
{
    if (!window)
        return;
    for (ModalOverlay* overlay : window->findChildren<ModalOverlay*>()) {
        if (!overlay->isFinished())
            overlay->dismiss();
    }
}

} // namespace

AppNavigator::AppNavigator(QWidget* firstPage, QWidget* parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    if (firstPage) {
        m_stack->addWidget(firstPage);
        m_pages.append(firstPage);
    }
}

AppNavigator::~AppNavigator() = default;

void AppNavigator::push(QWidget* page)
{
    if (!page)
        return;
    QWidget* previous = top();
    m_stack->addWidget(page);
    m_pages.append(page);
    const int backSignal = page->metaObject()->indexOfSignal("backRequested()");
    if (backSignal >= 0) {
        const QMetaMethod back = page->metaObject()->method(backSignal);
        const QMetaMethod popSlot = metaObject()->method(metaObject()->indexOfMethod("pop()"));
        // The signal is found by name, so pages need no common base class for it. The connection
        // is queued, so the code that emitted the signal has returned before pop() removes the
        // page.
        connect(page, back, this, popSlot, Qt::QueuedConnection);
    }
    m_stack->setCurrentWidget(page);
    page->setFocus();
    if (m_observer)
        emit m_observer->didPush(page, previous);
    emit stackChanged();
}

bool AppNavigator::pop()
{
    // Pages deleted from outside leave empty slots behind; they do not count.
    m_pages.removeIf([](const QPointer<QWidget>& page) { return page.isNull(); });
    if (m_pages.size() <= 1)
        return false;
    popTop();
    emit stackChanged();
    return true;
}

void AppNavigator::popTop()
{
    // Callers make sure that more than one entry is left, since takeLast() needs a non-empty list.
    QPointer<QWidget> page = m_pages.takeLast();
    QWidget* previous = top();
    if (previous) {
        m_stack->setCurrentWidget(previous);
        // Keyboard shortcuts of the page below work again without a click.
        previous->setFocus();
    }
    if (page) {
        m_stack->removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    if (m_observer)
        emit m_observer->didPop(page, previous);
}

void AppNavigator::popToFirst()
{
    dismissOverlays(window());
    m_pages.removeIf([](const QPointer<QWidget>& page) { return page.isNull(); });
    if (m_pages.size() <= 1)
        return;
    // Going back from four pages gives the observer three didPop signals but sends a single
    // stackChanged.
    while (m_pages.size() > 1)
        popTop();
    emit stackChanged();
}

NavigatorKey& appNavigatorKey()
{
    static NavigatorKey key;
    return key;
}

RouteObserver& appRouteObserver()
{
    // Never deleted, so the reference stays valid during static destruction at exit.
    static auto* const observer = new RouteObserver;
    return *observer;
}
