#include "notification_scheduler.h"

#include "utils/clock.h"

#include <algorithm>

namespace {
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
    emit changed();
    rearm();
}

bool NotificationScheduler::remove(int id)
{
    if (!m_pending.remove(id))
        return false;
    emit changed();
    rearm();
    return true;
}

void NotificationScheduler::clear()
{
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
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
        m_timer.stop();
        return;
    }
    const auto next = std::min_element(m_pending.cbegin(), m_pending.cend(), dueBefore);
    const qint64 wait = std::clamp<qint64>(clockNow().msecsTo(next->at), 0, kMaxWaitMs);
    m_timer.start(static_cast<int>(wait));
}
