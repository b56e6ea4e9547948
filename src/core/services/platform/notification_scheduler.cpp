/*
 * Holds pending notifications in a hash by id and finds the next due one through a heap of time
 * and id entries beside it. Changes to the hash are announced and then followed by rearm(), which
 * sets the single-shot timer whose timeout runs checkDue(). The heap may hold entries the hash no
 * longer backs, so dropStaleTops() has to run before its top is trusted. An implicitly shared copy
 * of the hash remembers what was last stored, which makes the usual comparison with it cheap.
 */
#include "notification_scheduler.h"

#include "utils/clock.h"

#include <algorithm>

namespace {
bool schedulerDueBefore(const PendingNotification& a, const PendingNotification& b)
{
    return a.at != b.at ? a.at < b.at : a.id < b.id;
}

// The heap's order: the first due on top.
template <typename Entry> bool dueAfterInHeap(const Entry& a, const Entry& b)
{
    // The standard heap functions keep the greatest element on top, so "less" has to mean "due
    // later" here: of 9:00 and 10:00, 9:00 counts as the greater and comes out first.
    return a.at != b.at ? a.at > b.at : a.id > b.id;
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
    // Armed after the signal, so that the wait fits the set as a directly connected listener left
    // it.
    rearm();
}

void NotificationScheduler::add(const QList<PendingNotification>& notifications)
{
    if (notifications.isEmpty())
        return;
    m_pending.reserve(m_pending.size() + notifications.size());
    m_due.reserve(m_due.size() + notifications.size());
    for (const PendingNotification& notification : notifications)
        insert(notification);
    emit changed();
    rearm();
}

void NotificationScheduler::insert(const PendingNotification& notification)
{
    m_pending.insert(notification.id, PackedNotification(notification, &m_shapes));
    // Replacing an id leaves its earlier entry in the heap. Added again at the same time, both
    // entries pass current(); the second goes stale once checkDue() has taken the id out of the
    // hash, so nothing is handed out twice.
    m_due.append(DueEntry{notification.at, notification.id});
    std::push_heap(m_due.begin(), m_due.end(), dueAfterInHeap<DueEntry>);
}

bool NotificationScheduler::current(const DueEntry& entry) const
{
    const auto held = m_pending.constFind(entry.id);
    return held != m_pending.cend() && held->at() == entry.at;
}

void NotificationScheduler::dropStaleTops()
{
    // Many stale entries (a rebuild cancels all and asks for each again, a sync moves many): made anew.
    if (m_due.size() > 2 * m_pending.size() + 64) {
        // With 10 pending notifications this happens from 85 entries on (2 * 10 + 64 = 84 are
        // still tolerated). The constant keeps small sets from being rebuilt over and over.
        m_due.clear();
        m_due.reserve(m_pending.size());
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
            m_due.append(DueEntry{it->at(), it.key()});
        std::make_heap(m_due.begin(), m_due.end(), dueAfterInHeap<DueEntry>);
    }
    // Afterwards the heap is empty or its top stands for a pending notification; checkDue() and
    // rearm() rely on that. Stale entries deeper down may remain.
    while (!m_due.isEmpty() && !current(m_due.constFirst())) {
        std::pop_heap(m_due.begin(), m_due.end(), dueAfterInHeap<DueEntry>);
        m_due.removeLast();
    }
}

bool NotificationScheduler::remove(int id)
{
    // Looked up first: removing copies a shared set even when the id is not in it.
    if (!m_pending.contains(id))
        return false;
    m_pending.remove(id);
    emit changed();
    rearm();
    return true;
}

void NotificationScheduler::clear()
{
    m_due.clear();
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    emit changed();
    rearm();
}

QList<PendingNotification> NotificationScheduler::pending() const
{
    return inDueOrder(m_pending);
}

QList<const PackedNotification*> NotificationScheduler::dueOrderOf(const Set& set)
{
    // The pointers lead into the hash itself, so they are valid only while that set lives and is
    // not modified.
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
    // Read once, so the loop has a fixed limit; whatever falls due during it is left to the check
    // that rearm() sets.
    const DateTime now = clockNow();
    QList<PendingNotification> dueNow;
    // Taken from the top of the due order, in due order; a check with nothing due leaves a shared set shared.
    for (dropStaleTops(); !m_due.isEmpty() && m_due.constFirst().at <= now; dropStaleTops()) {
        const int id = m_due.constFirst().id;
        std::pop_heap(m_due.begin(), m_due.end(), dueAfterInHeap<DueEntry>);
        m_due.removeLast();
        // The id is certain to be in the hash, because dropStaleTops() has just vouched for the
        // top. It must be unpacked before the removal below.
        dueNow.append(m_pending.value(id).unpacked());
        m_pending.remove(id);
    }
    // Taken out before anyone hears of them, so a listener may schedule or cancel freely.
    if (!dueNow.isEmpty()) {
        emit handedOut();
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
    // Copies no entries: both hashes share their data until one is changed.
    m_stored = m_pending;
}

bool NotificationScheduler::markStoredIfPendingIs(const QList<PendingNotification>& stored)
{
    // The old mark goes first, so that each early return below leaves nothing marked as stored.
    m_stored.reset();
    // With equal sizes and differing ids, finding each listed entry in the hash also proves that
    // the hash holds no further ones.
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
    // The equal sets share data again from here, so the next call ends at the sharing test without
    // comparing entries.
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
    dropStaleTops();
    if (m_due.isEmpty()) {
        m_timer.stop();
        return;
    }
    // A notification 100 seconds away is approached in waits of 30, 30, 30 and 10 seconds. A time
    // already past gives a negative difference, raised to 0, so the timer fires on the next turn
    // of the event loop. The upper limit also makes the cast to int lossless.
    const qint64 wait = std::clamp<qint64>(clockNow().msecsTo(m_due.constFirst().at), 0, kMaxWaitMs);
    m_timer.start(static_cast<int>(wait));
}
