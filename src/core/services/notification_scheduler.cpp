/*
 * Keeps notifications by id and runs one single-shot timer for the earliest of them. Adding,
 * removing and clearing change the set, announce it with changed and end in rearm, which aims the
 * timer at the entry m_firstId names. When the timer fires, checkDue takes out what has fallen
 * due, emits due for each in order and arms again for the rest.
 */
#include "notification_scheduler.h"

#include "utils/clock.h"

#include <algorithm>

namespace {
// Orders by time, then by id, so that entries due at the same moment have a fixed order.
bool dueBefore(const PendingNotification& a, const PendingNotification& b)
{
    return a.at != b.at ? a.at < b.at : a.id < b.id;
}
} // namespace

NotificationScheduler::NotificationScheduler(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &NotificationScheduler::checkDue);
}

void NotificationScheduler::add(const PendingNotification& notification)
{
    m_pending.insert(notification.id, notification);
    if (m_firstId == notification.id) {
        m_firstId.reset(); // the first one moved: look again
    } else if (m_pending.size() == 1) {
        m_firstId = notification.id;
    } else if (m_firstId) {
        // m_firstId, when set, names the earliest entry, so one comparison keeps it right without
        // a scan; when it is unset, rearm searches.
        const auto first = m_pending.constFind(*m_firstId);
        if (dueBefore(notification, *first))
            m_firstId = notification.id;
    }
    emit changed();
    rearm();
}

bool NotificationScheduler::remove(int id)
{
    if (!m_pending.remove(id))
        return false;
    if (m_firstId == id)
        m_firstId.reset();
    emit changed();
    rearm();
    return true;
}

void NotificationScheduler::clear()
{
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    m_firstId.reset();
    emit changed();
    rearm();
}

QList<PendingNotification> NotificationScheduler::pending() const
{
    QList<PendingNotification> list = m_pending.values();
    std::sort(list.begin(), list.end(), dueBefore);
    return list;
}

void NotificationScheduler::checkDue()
{
    const DateTime now = clockNow();
    QList<PendingNotification> dueNow;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->at <= now) {
            dueNow.append(*it);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    // Taken out before anyone hears of them, so a listener may schedule or cancel freely.
    if (!dueNow.isEmpty()) {
        m_firstId.reset();
        std::sort(dueNow.begin(), dueNow.end(), dueBefore);
        emit changed();
        for (const PendingNotification& notification : std::as_const(dueNow))
            emit due(notification);
    }
    rearm();
}

int NotificationScheduler::armedIntervalMs() const
{
    return m_timer.isActive() ? m_timer.interval() : -1;
}

void NotificationScheduler::rearm()
{
    if (m_pending.isEmpty()) {
        m_firstId.reset();
        m_timer.stop();
        return;
    }
    if (!m_firstId)
        m_firstId = std::min_element(m_pending.cbegin(), m_pending.cend(), dueBefore)->id;
    const auto next = m_pending.constFind(*m_firstId);
    // A time already past gives 0 and fires from the event loop at once. A time beyond kMaxWaitMs
    // is waited for in stages: checkDue finds it not yet due and arms again.
    const qint64 wait = std::clamp<qint64>(clockNow().msecsTo(next->at), 0, kMaxWaitMs);
    m_timer.start(static_cast<int>(wait));
}
