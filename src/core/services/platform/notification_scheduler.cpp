#include "notification_scheduler.h"

#include "utils/clock.h"

#include <algorithm>

namespace {
bool schedulerDueBefore(const PendingNotification& a, const PendingNotification& b)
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
    insert(notification);
    emit changed();
    rearm();
}

void NotificationScheduler::add(const QList<PendingNotification>& notifications)
{
    if (notifications.isEmpty())
        return;
    m_pending.reserve(m_pending.size() + notifications.size());
    for (const PendingNotification& notification : notifications)
        insert(notification);
    emit changed();
    rearm();
}

void NotificationScheduler::insert(const PendingNotification& notification)
{
    const auto inserted = m_pending.emplace(notification.id, PackedNotification(notification, &m_shapes));
    if (m_firstId == notification.id) {
        m_firstId.reset(); // the first one moved: look again
    } else if (m_pending.size() == 1) {
        m_firstId = notification.id;
    } else if (m_firstId) {
        const auto first = m_pending.constFind(*m_firstId);
        if (PackedNotification::dueBefore(*inserted, *first))
            m_firstId = notification.id;
    }
}

bool NotificationScheduler::remove(int id)
{
    // Looked up first: removing copies a shared set even when the id is not in it.
    if (!m_pending.contains(id))
        return false;
    m_pending.remove(id);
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
    return inDueOrder(m_pending);
}

QList<const PackedNotification*> NotificationScheduler::dueOrderOf(const Set& set)
{
    QList<const PackedNotification*> order;
    order.reserve(set.size());
    for (const PackedNotification& packed : set)
        order.append(&packed);
    std::sort(order.begin(), order.end(), [](const PackedNotification* a, const PackedNotification* b) {
        return PackedNotification::dueBefore(*a, *b);
    });
    return order;
}

QList<PendingNotification> NotificationScheduler::inDueOrder(const Set& set)
{
    const QList<const PackedNotification*> order = dueOrderOf(set);
    QList<PendingNotification> list;
    list.reserve(order.size());
    for (const PackedNotification* packed : std::as_const(order))
        list.append(packed->unpacked());
    return list;
}

void NotificationScheduler::checkDue()
{
    const DateTime now = clockNow();
    QList<PendingNotification> dueNow;
    // Read first, so that a check with nothing due leaves a shared set shared.
    for (const PackedNotification& packed : std::as_const(m_pending)) {
        if (packed.at() <= now)
            dueNow.append(packed.unpacked());
    }
    for (const PendingNotification& notification : std::as_const(dueNow))
        m_pending.remove(notification.id);
    // Taken out before anyone hears of them, so a listener may schedule or cancel freely.
    if (!dueNow.isEmpty()) {
        m_firstId.reset();
        std::sort(dueNow.begin(), dueNow.end(), schedulerDueBefore);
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

void NotificationScheduler::markStored()
{
    m_stored = m_pending;
}

bool NotificationScheduler::markStoredIfPendingIs(const QList<PendingNotification>& stored)
{
    m_stored.reset();
    if (stored.size() != m_pending.size())
        return false;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const auto held = m_pending.constFind(stored.at(i).id);
        // Strictly in due order, so that the ids differ and pending() gives this order.
        if (held == m_pending.constEnd() || !held->sameAs(PackedNotification(stored.at(i), &m_shapes)) ||
            (i > 0 && !schedulerDueBefore(stored.at(i - 1), stored.at(i))))
            return false;
    }
    markStored();
    return true;
}

void NotificationScheduler::forgetStored()
{
    m_stored.reset();
}

bool NotificationScheduler::matchesStored()
{
    if (!m_stored)
        return false;
    if (m_pending.isSharedWith(*m_stored))
        return true;
    if (!matches(*m_stored))
        return false;
    markStored();
    return true;
}

bool NotificationScheduler::matches(const Set& other) const
{
    if (m_pending.isSharedWith(other))
        return true;
    if (m_pending.size() != other.size())
        return false;
    for (auto it = other.cbegin(); it != other.cend(); ++it) {
        const auto held = m_pending.constFind(it.key());
        if (held == m_pending.constEnd() || !held->sameAs(it.value()))
            return false;
    }
    return true;
}

void NotificationScheduler::rearm()
{
    if (m_pending.isEmpty()) {
        m_firstId.reset();
        m_timer.stop();
        return;
    }
    if (!m_firstId)
        m_firstId = std::min_element(m_pending.cbegin(), m_pending.cend(), PackedNotification::dueBefore)->id();
    const auto next = m_pending.constFind(*m_firstId);
    const qint64 wait = std::clamp<qint64>(clockNow().msecsTo(next->at()), 0, kMaxWaitMs);
    m_timer.start(static_cast<int>(wait));
}
