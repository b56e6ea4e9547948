/*
 * Builds a shown application window over the shared state fixture, so a UI test can push pages,
 * read the top one and work with the feedback bar. Pushing a page or pressing the bar's action
 * drains the event loop before returning, which lets a test assert right afterwards.
 */
#pragma once

#include "../../../core/state/app_state_fixture.h"
#include "app/app_navigator.h"
#include "app/my_app.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "theme/motion.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <memory>

inline void settle()
{
    // Handling one event can post others or a deferred delete, so several rounds let such chains
    // run out.
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The program as the life pages see it: the central state on the fake clock (Monday 10 March 2025, 09:00)
// and the recording notification service, under a shown root whose first page is `home`.
struct LifeRig : AppStateFixture {
    std::unique_ptr<MyApp> root;

    explicit LifeRig(QWidget* home = nullptr)
    {
        motion::setReduceMotion(true);
        loadWithoutSamples(true);
        AppObjects objects;
        objects.appState = state.get();
        root = std::make_unique<MyApp>(objects, home ? home : new QWidget);
        root->resize(1000, 760);
        root->show();
        settle();
    }
    // The window holds a plain pointer to the fixture's state, so it has to go first.
    ~LifeRig() { root.reset(); }

    AppNavigator* nav() const { return root->navigator(); }
    template <typename Page> Page* top() const { return qobject_cast<Page*>(nav()->top()); }
    void push(QWidget* page)
    {
        nav()->push(page);
        settle();
    }

    FeedbackBar* bar() const
    {
        FeedbackBar* bar = FeedbackHost::of(root.get())->currentBar();
        // A bar already closed counts as no bar.
        return bar && !bar->isClosed() ? bar : nullptr;
    }
    QString barText() const { return bar() ? bar()->messageText() : QString(); }
    void pressBarAction()
    {
        QVERIFY(bar() && bar()->actionButton());
        QCOMPARE(bar()->actionButton()->text(), QStringLiteral("撤销"));
        bar()->actionButton()->click();
        settle();
    }
};
