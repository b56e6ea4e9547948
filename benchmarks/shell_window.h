#pragma once

// The home shell in a shown window at the program's default size, as the benchmarks over its tabs drive it:
// switching a tab and waiting for the paint of the screen it shows.
#include "app/app_navigator.h"
#include "shell/home_shell.h"
#include "shell/tab_fade.h"

#include <functional>
#include "bench_probes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <memory>

// Runs the event loop for a while.
inline void spin(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Notes the first paint of any widget inside a watched screen, and ends the loop waiting for it.
class PaintWatch final : public QObject {
public:
    QWidget* screen = nullptr;
    QEventLoop* waiting = nullptr;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted && screen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == screen || screen->isAncestorOf(widget)) {
                painted = true;
                if (waiting)
                    waiting->quit(); // once the paint under way is done
            }
        }
        return false;
    }
};

// A shown window holding the shell over `state` on its opening tab, settled.
struct ShellWindow {
    HomeShell* shell;
    std::unique_ptr<AppNavigator> navigator;

    explicit ShellWindow(AppState* state)
    {
        shell = new HomeShell(state);
        navigator = std::make_unique<AppNavigator>(shell);
        navigator->resize(1200, 800);
        navigator->show();
        QElapsedTimer waited;
        waited.start();
        while (!(navigator->windowHandle() && navigator->windowHandle()->isExposed()) && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        settle();
    }
    void settle() const
    {
        QElapsedTimer waited;
        waited.start();
        while (shell->tabFade()->isAnimating() && waited.elapsed() < 2000)
            spin(5);
        spin(30);
    }
    // Switches and waits for the paint: the wall time to it, and the CPU spent until the fade is done.
    // Both waits block in an event loop, as the program's own loop does between frames: the thread's CPU
    // time then counts the work, not the waiting.
    std::pair<double, double> visit(int tab) const
    {
        return timedUntilPainted([&] {
            shell->switchTab(tab);
            return shell->shownScreen();
        });
    }
    // Opens a page over the shell as the rail does (made by `make`) and waits for its paint, as visit() does.
    std::pair<double, double> open(const std::function<QWidget*()>& make) const
    {
        return timedUntilPainted([&] {
            QWidget* page = make();
            navigator->push(page);
            return page;
        });
    }

private:
    // Runs `show`, which returns the screen it brought up, and waits for that screen's first paint and for the
    // tab fade to end: the wall time to the paint, and the CPU spent until the window is idle again.
    std::pair<double, double> timedUntilPainted(const std::function<QWidget*()>& show) const
    {
        PaintWatch watch;
        QEventLoop untilPainted;
        watch.waiting = &untilPainted;
        qApp->installEventFilter(&watch);
        QElapsedTimer wall;
        const double cpu0 = threadCpuMs();
        wall.start();
        watch.screen = show();
        QTimer::singleShot(5000, &untilPainted, &QEventLoop::quit);
        if (!watch.painted)
            untilPainted.exec();
        const double painted = double(wall.nsecsElapsed()) / 1e6;
        qApp->removeEventFilter(&watch);
        if (shell->tabFade()->isAnimating()) {
            QEventLoop untilSettled;
            QObject::connect(shell->tabFade(), &TabFade::fadeEnded, &untilSettled, &QEventLoop::quit);
            QTimer::singleShot(5000, &untilSettled, &QEventLoop::quit);
            untilSettled.exec();
        }
        // The screen's own paint once the fade is over.
        QCoreApplication::processEvents();
        return {painted, threadCpuMs() - cpu0};
    }
};
