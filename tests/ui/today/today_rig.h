#pragma once

#include "../items/items_fixture.h"
#include "app/app_navigator.h"
#include "app/my_app.h"
#include "fakes/manual_timer_source.h"
#include "today/today_screen.h"
#include "today/today_task_tile.h"

#include <QVBoxLayout>

using namespace std::chrono_literals;

// The Today tab over the central state (Monday 10 March 2025, 09:00), alone in a shown window of the
// given width, its lingers on a timer source that moves only when told.
struct TodayRig : ItemsFixture {
    ManualTimerSource lingers;
    TodayScreen* today = nullptr;

    explicit TodayRig(int width = 600, CheckinState* checkins = nullptr) : ItemsFixture(QSize(width, 900))
    {
        screen->hide();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        today = new TodayScreen(state.get(), nullptr, &lingers, window.get(), checkins);
        layout->addWidget(today);
        today->show();
        settle();
    }
    // The screen goes before the timers it holds.
    ~TodayRig() { window.reset(); }

    Item addScheduled(const QString& title, const DateTime& when, Quadrant quadrant = Quadrant::importantNotUrgent)
    {
        NewItemFields fields;
        fields.scheduledAt = when;
        fields.quadrant = quadrant;
        return add(title, fields);
    }

    static QStringList titles(const QList<TodayTaskTile*>& tiles)
    {
        QStringList out;
        for (TodayTaskTile* tile : tiles)
            out.append(tile->item().title);
        return out;
    }

    TodayTaskTile* tile(const QString& title) const
    {
        for (const QList<TodayTaskTile*>& list : {today->overdueTiles(), today->todayTiles(), today->planTiles()}) {
            for (TodayTaskTile* tile : list) {
                if (tile->item().title == title)
                    return tile;
            }
        }
        return nullptr;
    }
};

// The Today tab as a page of the program's root, which lends the central state to what the tab opens: pages
// go on the root's navigator, sheets over the root (the fixture's window is the root).
struct TodayRootRig : ItemsFixture {
    TodayScreen* today = nullptr;

    TodayRootRig() : ItemsFixture(QSize(600, 900))
    {
        AppObjects objects;
        objects.appState = state.get();
        screen = nullptr; // went with the plain window
        window = std::make_unique<MyApp>(objects, new QWidget);
        window->resize(600, 900);
        window->show();
        today = new TodayScreen(state.get());
        navigator()->push(today);
        settle();
    }
    ~TodayRootRig() { window.reset(); }

    AppNavigator* navigator() const { return static_cast<MyApp*>(window.get())->navigator(); }
    // The page on top after letting the push run.
    QWidget* topPage() const
    {
        settle();
        return navigator()->top();
    }
    // Back to the Today tab.
    void back()
    {
        navigator()->pop();
        settle();
    }
};
