#pragma once

#include "notification_presenter.h"
#include "notification_types.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

// The reminders one process keeps on the desktop, by id. No desktop shows thousands at once: while
// kMaxShown - 1 are there, a reminder falling due is counted in one summary instead (「另有 N 条提醒到时间」,
// which opens Today, where every one of them is listed), shown once and then brought up to date quietly at
// the end of each turn of the event loop. So what a reminder costs to show, to write down and to withdraw
// does not grow with how many fell due together.
class DesktopReminders final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopReminders)
public:
    static constexpr qsizetype kMaxShown = 100;
    static constexpr int kSummaryId = 970003;

    explicit DesktopReminders(NotificationPresenter& presenter, QObject* parent = nullptr);

    // A reminder that fell due: shown on its own when there is room or one is shown under its id (replaced),
    // else counted in the summary.
    void show(const PendingNotification& notification);
    // One shown by another process and withdrawn (the user has met it): shown again quietly, as it was.
    void showAgain(const PendingNotification& notification);
    // New texts for one shown: replaced quietly. False when none is shown under its id.
    bool replace(const PendingNotification& notification);
    // Closed on the desktop (by the user, or the server): forgotten; the summary's count starts again.
    bool forget(int id);
    // Taken off the desktop.
    bool withdraw(int id);
    // Every one taken off the desktop, also those still on their way to it, before this returns.
    void withdrawAll();

    bool contains(int id) const { return m_shown.contains(id); }
    const PendingNotification* find(int id) const;
    bool isEmpty() const { return m_shown.isEmpty(); }
    QList<int> ids() const { return m_shown.keys(); }
    // What is shown, in due order (time, then id), the summary with its count brought up to date.
    QList<PendingNotification> inDueOrder();
    // Shows the summary's count now rather than at the end of this turn.
    void flush();

signals:
    // What is shown changed.
    void changed();

private:
    void showSummary();

    NotificationPresenter& m_presenter;
    QHash<int, PendingNotification> m_shown;
    // Reminders counted in the summary since it was last closed, and how many of them it shows.
    qsizetype m_counted = 0;
    qsizetype m_summaryCount = 0;
    QTimer m_summaryTimer;
};
