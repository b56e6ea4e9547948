#pragma once

// The home shell in a shown window at the program's default size, as the benchmarks over its tabs drive it:
// clicking a tab's entry on the rail and waiting for the paint of the screen it shows.
#include "app/app_navigator.h"
#include "shell/home_shell.h"
#include "shell/home_shell_nav.h"
#include "shell/tab_fade.h"

#include <functional>
#include "bench_probes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

// Notes the first paint of any widget inside the watched screen (looked for at each paint: a click may bring
// it up and paint it before the click returns), and ends the loop waiting for it.
class PaintWatch final : public QObject {
public:
    std::function<QWidget*()> screen;
    QEventLoop* waiting = nullptr;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted && screen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            QWidget* shown = screen();
            if (shown && (widget == shown || shown->isAncestorOf(widget))) {
                painted = true;
                if (waiting)
                    waiting->quit(); // once the paint under way is done
            }
        }
        return false;
    }
};

// What one visit cost: the wall time from the click until the screen was first drawn, the main thread's CPU
// from the click until the window was idle again, and whether what the click opened is what was asked.
struct VisitCost {
    double paintedMs = 0;
    double cpuMs = 0;
    bool opened = false;
};

// A shown window holding the shell over `state` on its opening tab, settled.
struct ShellWindow {
    HomeShell* shell = nullptr;
    std::unique_ptr<AppNavigator> navigator;

    // What opening the window cost: made and shown on its opening tab (today), until idle.
    VisitCost opening;

    explicit ShellWindow(AppState* state)
    {
        opening = timedUntilPainted(
            [&] {
                shell = new HomeShell(state);
                navigator = std::make_unique<AppNavigator>(shell);
                navigator->resize(1200, 800);
                navigator->show();
            },
            [this] { return shell ? shell->shownScreen() : nullptr; });
        opening.opened = shell->currentTab() == HomeShell::todayTab && shell->shownScreen() != nullptr;
    }
    // Until the window is idle again (after a change made elsewhere, say).
    void settle() const { untilIdle(); }
    // A click of the left button at the middle of a widget, through the window as the mouse gives it.
    void click(QWidget* widget) const
    {
        const QPoint at = widget->mapTo(navigator.get(), widget->rect().center());
        QTest::mouseClick(navigator->windowHandle(), Qt::LeftButton, {}, at);
    }
    // Clicks the tab's entry on the rail as the user does, and waits for the tab's screen to be drawn and for
    // the window to be idle again.
    VisitCost visit(int tab) const
    {
        RailButton* button = shell->rail()->buttonFor(tab);
        if (!button)
            return {};
        VisitCost cost = timedUntilPainted([&] { click(button); },
                                           [this, tab] { return shell->currentTab() == tab ? shell->shownScreen() : nullptr; });
        cost.opened = shell->currentTab() == tab && shell->shownScreen() == shell->tabScreen(tab);
        return cost;
    }
    // Clicks the rail's inspiration entry and waits as visit() does; opened when the page on top is the one
    // `isPage` expects.
    VisitCost openInspirations(const std::function<bool(QWidget*)>& isPage) const
    {
        const auto page = [this, isPage]() -> QWidget* {
            QWidget* top = navigator->top();
            return top && isPage(top) ? top : nullptr;
        };
        VisitCost cost = timedUntilPainted([&] { click(shell->rail()->inspirationButton()); }, page);
        cost.opened = page() != nullptr;
        return cost;
    }

private:
    // Runs `act` and waits for the first paint of what `shown` gives, and then until the window is idle (the
    // fade, the rebuilds it set off and the screen's own paint done).
    VisitCost timedUntilPainted(const std::function<void()>& act, std::function<QWidget*()> shown) const
    {
        PaintWatch watch;
        QEventLoop untilPainted;
        watch.waiting = &untilPainted;
        watch.screen = std::move(shown);
        qApp->installEventFilter(&watch);
        QElapsedTimer wall;
        const double cpu0 = threadCpuMs();
        wall.start();
        act();
        QTimer::singleShot(5000, &untilPainted, &QEventLoop::quit);
        if (!watch.painted)
            untilPainted.exec();
        VisitCost cost;
        cost.paintedMs = double(wall.nsecsElapsed()) / 1e6;
        qApp->removeEventFilter(&watch);
        untilIdle();
        cost.cpuMs = threadCpuMs() - cpu0;
        return cost;
    }
};
