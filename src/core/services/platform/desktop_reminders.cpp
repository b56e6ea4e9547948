/*
 * Records which reminders are on the desktop and passes them to the presenter, folding the
 * overflow into one summary. show either presents a reminder or adds to m_counted and starts a
 * zero-interval timer, whose time-out calls showSummary once for the whole turn. forget and
 * withdraw take entries out again, and changed tells listeners that the record moved.
 */
#include "desktop_reminders.h"

#include "utils/clock.h"

#include <algorithm>
#include <utility>

DesktopReminders::DesktopReminders(NotificationPresenter& presenter, QObject* parent)
    : QObject(parent), m_presenter(presenter)
{
    m_summaryTimer.setSingleShot(true);
    m_summaryTimer.setInterval(0);
    connect(&m_summaryTimer, &QTimer::timeout, this, &DesktopReminders::showSummary);
}

void DesktopReminders::show(const PendingNotification& notification)
{
    // The summary is not counted among the reminders: with kMaxShown at 100, 99 of them may stand
    // beside it, and the next new id is counted instead. An id already shown passes, since it
    // takes no extra place.
    const qsizetype own = m_shown.size() - (m_shown.contains(kSummaryId) ? 1 : 0);
    if (!m_shown.contains(notification.id) && own >= kMaxShown - 1) {
        ++m_counted;
        m_summaryTimer.start();
        return;
    }
    m_shown.insert(notification.id, notification);
    m_presenter.show(notification);
    emit changed();
}

void DesktopReminders::showAgain(const PendingNotification& notification)
{
    m_shown.insert(notification.id, notification);
    m_presenter.showAgain(notification);
    emit changed();
}

bool DesktopReminders::replace(const PendingNotification& notification)
{
    const auto it = m_shown.find(notification.id);
    if (it == m_shown.end())
        return false;
    if (*it == notification)
        return true;
    *it = notification;
    m_presenter.showAgain(notification);
    emit changed();
    return true;
}

bool DesktopReminders::forget(int id)
{
    if (id == kSummaryId) {
        // Those counted since it was last shown make the next one.
        m_counted -= std::exchange(m_summaryCount, 0);
        // With 7 counted and 5 of them shown in the closed summary, 2 remain and a new summary is
        // due.
        if (m_counted > 0)
            m_summaryTimer.start();
    }
    if (!m_shown.remove(id))
        return false;
    emit changed();
    return true;
}

bool DesktopReminders::withdraw(int id)
{
    if (!forget(id))
        return false;
    m_presenter.close(id);
    return true;
}

void DesktopReminders::withdrawAll()
{
    m_shown.clear();
    m_counted = 0;
    m_summaryCount = 0;
    m_summaryTimer.stop();
    m_presenter.withdrawAll();
    emit changed();
}

const PendingNotification* DesktopReminders::find(int id) const
{
    const auto it = m_shown.constFind(id);
    // The pointer leads into m_shown and may go stale once that changes.
    return it == m_shown.cend() ? nullptr : &*it;
}

QList<PendingNotification> DesktopReminders::inDueOrder()
{
    flush();
    QList<PendingNotification> shown = m_shown.values();
    std::sort(shown.begin(), shown.end(), [](const PendingNotification& a, const PendingNotification& b) {
        return a.at != b.at ? a.at < b.at : a.id < b.id;
    });
    return shown;
}

void DesktopReminders::flush()
{
    if (m_summaryTimer.isActive())
        showSummary();
}

void DesktopReminders::showSummary()
{
    // Stopped before changed is emitted, so a listener that calls inDueOrder finds no active timer
    // and flush does not come back here.
    m_summaryTimer.stop();
    if (m_counted == 0)
        return;
    PendingNotification summary;
    summary.id = kSummaryId;
    m_summaryCount = m_counted;
    summary.title = QStringLiteral("另有 %1 条提醒到时间").arg(m_counted);
    summary.body = QStringLiteral("同时到时间的提醒较多，其余的没有逐条显示，点此在今日查看");
    summary.at = clockNow().toUtc();
    summary.launchArgument = QStringLiteral("today");
    // Heard once; a later count replaces it quietly.
    const bool shown = m_shown.contains(kSummaryId);
    m_shown.insert(kSummaryId, summary);
    if (shown)
        m_presenter.showAgain(summary);
    else
        m_presenter.show(summary);
    emit changed();
}
