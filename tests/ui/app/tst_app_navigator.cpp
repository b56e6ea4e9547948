/*
 * Checks the page stack of AppNavigator: pages are pushed over a first page that cannot be popped,
 * the observer hears of each change, and a page destroyed from outside drops off the stack.
 */
#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "kit/controls/back_button.h"
#include "shell/placeholder_page.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

class TstAppNavigator : public QObject {
    Q_OBJECT
private slots:
    void pushPopAndTheFirstPage()
    {
        auto* first = new QWidget;
        AppNavigator navigator(first);
        RouteObserver observer;
        navigator.setObserver(&observer);
        QSignalSpy pushed(&observer, &RouteObserver::didPush);
        QSignalSpy popped(&observer, &RouteObserver::didPop);
        navigator.resize(600, 400);
        navigator.show();

        QVERIFY(!navigator.pop()); // the first page stays
        QCOMPARE(navigator.depth(), 1);

        // The QPointer turns null when the page is destroyed, which is how the test sees that
        // popping also deletes it.
        QPointer<QWidget> settings = AppPages::settings();
        navigator.push(settings);
        QCOMPARE(navigator.top(), settings.data());
        QVERIFY(settings->isVisible() && !first->isVisible());
        QCOMPARE(pushed.count(), 1);
        // The second signal argument is the page that was on top before the push.
        QCOMPARE(pushed[0][1].value<QWidget*>(), first);

        // The page's own back arrow pops it.
        auto* back = settings->findChild<BackButton*>();
        QVERIFY(back && back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY(!settings);
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(first->isVisible());
        QCOMPARE(popped.count(), 1);

        navigator.push(new QWidget);
        navigator.push(new QWidget);
        navigator.popToFirst();
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.top(), first);
        // popToFirst() reports its pages one by one: one pop from the back arrow plus two here
        // make three.
        QCOMPARE(popped.count(), 3);
        navigator.popToFirst(); // nothing left to pop
        QCOMPARE(popped.count(), 3);
    }

    void pageDeletedElsewhereIsSkipped()
    {
        AppNavigator navigator(new QWidget);
        auto* page = new QWidget;
        navigator.push(page);
        // With the deleted page gone from the stack, the first page is on top again, so pop()
        // refuses.
        delete page;
        QVERIFY(!navigator.pop());
        QCOMPARE(navigator.depth(), 1);
    }
};

PLINDO_TEST(TstAppNavigator)
#include "tst_app_navigator.moc"
