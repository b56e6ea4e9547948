#pragma once

#include "../items/items_fixture.h"
#include "kit/pages/haptics.h"

#include <QMouseEvent>

// Sends one mouse event at a point of the widget, as a pointer held down (or let go) there would.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint local)
{
    const QPoint global = widget->mapToGlobal(local);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Presses on `from`, moves in steps to the global point and lets go there; all events go to `from`, which
// holds the pointer from its press on.
inline void dragTo(QWidget* from, QPoint fromLocal, QPoint toGlobal, int steps = 4)
{
    sendMouse(from, QEvent::MouseButtonPress, fromLocal);
    const QPoint start = from->mapToGlobal(fromLocal);
    for (int i = 1; i <= steps; ++i)
        sendMouse(from, QEvent::MouseMove, from->mapFromGlobal(start + (toGlobal - start) * i / steps));
    sendMouse(from, QEvent::MouseButtonRelease, from->mapFromGlobal(toGlobal));
}

// Counts the haptic ticks and impacts while it lives.
struct HapticCounter {
    int ticks = 0;
    int impacts = 0;
    HapticCounter()
    {
        Haptics::setHandler([this] { ++ticks; });
        Haptics::setImpactHandler([this](HapticImpact) { ++impacts; });
    }
    ~HapticCounter()
    {
        Haptics::setHandler(nullptr);
        Haptics::setImpactHandler(nullptr);
    }
};

// The fixture's window holding one screen that fills it.
template <class Screen> Screen* showScreen(ItemsFixture& f, Screen* screen)
{
    screen->setParent(f.window.get());
    screen->setGeometry(f.window->rect());
    screen->show();
    ItemsFixture::settle();
    return screen;
}
