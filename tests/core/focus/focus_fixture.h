#pragma once

#include "fake_clock.h"
#include "fakes/failing_prefs_store.h"
#include "fakes/fake_notification_service.h"
#include "fakes/manual_timer_source.h"
#include "fakes/task_result.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/focus_timer_state.h"

#include <QCoro/QCoroSignal>
#include <QTest>
#include <memory>

// Holds a recorded session's callback open until the test lets it go.
class SessionGate final : public QObject {
    Q_OBJECT
public:
    bool closed = false;
    void open()
    {
        closed = false;
        emit opened();
        QCoreApplication::processEvents();
    }

signals:
    void opened();
};

inline void awaitTask(QCoro::Task<void> task)
{
    const auto result = runTask(std::move(task));
    if (!result.ok())
        qFatal("task failed: %s", qPrintable(*result.error));
}

template <typename T> T awaitTask(QCoro::Task<T> task)
{
    auto result = runTask(std::move(task));
    if (!result.ok())
        qFatal("task failed: %s", qPrintable(*result.error));
    return std::move(*result.value);
}

// A timer over an in-memory store (whose writes can be made to fail), hand-moved timers, the recording
// notification service and a clock standing at Monday 10 March 2025, 09:00. Sessions and finish bars are
// collected as the central state and the Today screen would receive them.
struct FocusFixture {
    FakeClock clock{FakeClock::at(2025, 3, 10, 9, 0)};
    std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(QStringLiteral(":memory:"));
    FailingPrefsStore failing{*prefs};
    InMemorySecureStore secure;
    FakeNotificationService notifications;
    ManualTimerSource timers;
    std::unique_ptr<StorageService> storage = std::make_unique<StorageService>(failing, secure);
    std::unique_ptr<FocusTimerState> timer;
    QList<FocusSessionReport> sessions;
    QList<FocusFinish> finishes;
    SessionGate gate;

    explicit FocusFixture(bool loaded = true)
    {
        make();
        if (loaded)
            load();
    }

    void make()
    {
        timer = std::make_unique<FocusTimerState>(*storage, &timers);
        timer->onSessionFinished = [this](FocusSessionReport report) { return record(std::move(report)); };
        timer->onPhaseFinished = [this](const FocusFinish& finish) { finishes.append(finish); };
    }

    void load(const QString& owner = QStringLiteral("local")) { awaitTask(timer->load(owner)); }

    // The application closed and opened again over the same stores.
    void restart(const QString& owner = QStringLiteral("local"))
    {
        timer.reset();
        storage = std::make_unique<StorageService>(failing, secure);
        make();
        load(owner);
    }

    void bind(const QString& owner) { awaitTask(timer->bindOwner(owner)); }

    // Time passes second by second, the ticker firing on the way.
    void run(qint64 secs)
    {
        for (qint64 i = 0; i < secs; ++i) {
            clock.advanceSecs(1);
            timers.advance(std::chrono::seconds(1));
        }
        QCoreApplication::processEvents();
    }
    void runMinutes(qint64 minutes) { run(minutes * 60); }

    std::optional<FocusFinish> finishEarly() { return awaitTask(timer->finishEarly()); }

    QString lastMessage() const { return finishes.isEmpty() ? QString() : finishes.last().message; }

    std::optional<FakeNotificationService::Reminder> finishNotification() const
    {
        return notifications.reminderWithId(NotificationService::kFocusFinishId);
    }

    static DateTime at(int hour, int minute, int second = 0) { return FakeClock::at(2025, 3, 10, hour, minute, second); }

private:
    QCoro::Task<void> record(FocusSessionReport report)
    {
        sessions.append(report);
        if (gate.closed) {
            auto opened = qCoro(&gate, &SessionGate::opened);
            co_await opened;
        }
    }
};
