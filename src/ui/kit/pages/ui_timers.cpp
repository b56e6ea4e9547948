/*
 * Hands out one-shot timers by number, from Qt timers or from the set passed to install. A pending
 * Qt timer sits in a hash under its id and leaves it on firing or on cancel, so a late cancel
 * finds nothing and does nothing.
 */
#include "ui_timers.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace {

class QtUiTimers final : public UiTimers {
public:
    ~QtUiTimers() override { qDeleteAll(m_timers); }
    int start(int ms, std::function<void()> fn) override
    {
        const int id = ++m_lastId;
        auto* timer = new QTimer();
        timer->setSingleShot(true);
        m_timers.insert(id, timer);
        QObject::connect(timer, &QTimer::timeout, [this, id, fn = std::move(fn)] {
            // Taken out before fn runs, so fn may start or cancel timers; deleteLater keeps the
            // lambda that holds fn alive meanwhile.
            if (QTimer* t = m_timers.take(id))
                t->deleteLater();
            fn();
        });
        timer->start(ms);
        return id;
    }
    void cancel(int id) override
    {
        if (QTimer* t = m_timers.take(id)) {
            t->stop();
            t->deleteLater();
        }
    }

private:
    int m_lastId = 0;
    QHash<int, QTimer*> m_timers;
};

UiTimers*& installedUiTimers()
{
    static UiTimers* timers = nullptr;
    return timers;
}

} // namespace

UiTimers& UiTimers::current()
{
    static QtUiTimers qtTimers;
    return installedUiTimers() ? *installedUiTimers() : qtTimers;
}

void UiTimers::install(UiTimers* timers)
{
    installedUiTimers() = timers;
}
