/*
 * Builds a signed-in focus and check-in program around an in-process service, so that a test can
 * move time by hand and read what the root window shows. The constructor installs process-wide
 * hooks, loads the timer, binds the check-ins to the account and only then creates the window; the
 * destructor takes this down window first. Tests advance time through the rig, which keeps the
 * clock, the timers and the service in step, then look up feedback bars and overlays under the
 * root.
 */
#pragma once

#include "../moments/life/overlay_find.h"
#include "app/my_app.h"
#include "fake_clock.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/manual_timer_source.h"
#include "fakes/memory_prefs_store.h"
#include "fakes/task_result.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "services/checkin_api.h"
#include "services/platform/window_service.h"
#include "services/storage/storage_service.h"
#include "state/checkin_state.h"
#include "state/focus_timer_state.h"
#include "theme/motion.h"
#include "utils/error_text.h"
#include "utils/logical_day.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <memory>

// Handling an event can post further events or deferred deletes, so the two steps repeat for six
// rounds. Deletes are sent explicitly because processEvents() leaves those posted outside a
// running event loop pending.
inline void settle()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The focus timer and the check-ins of a signed-in phone account as the root of the program holds them: the
// timer on hand-moved timers and a clock standing at Monday 10 March 2025, 09:00 that the in-process service
// follows, the check-in state against that service, the window service, and the root window showing them.
struct FocusUiRig {
    // Members are built in this order and destroyed in reverse, so the clock outlives the fixture
    // whose callback reads it.
    FakeClock clock{FakeClock::at(2025, 3, 10, 9, 0)};
    FakeNotificationService notifications;
    MemoryPrefsStore prefs;
    FakeSecureStore secure;
    StorageService checkinStorage{prefs, secure};
    StorageService focusStorage{prefs, secure};
    LocalServiceFixture fixture;
    LocalServiceFixture::Account me = fixture.registerPhoneAccount();
    // The API asks for this value through its callback, so a test can change or clear it after
    // construction. createGoal() uses me.token and is unaffected.
    std::optional<QString> token = me.token;
    CheckinApi api{fixture.baseUrl(), [this] { return token; }};
    CheckinState checkins{api, checkinStorage};
    ManualTimerSource timers;
    FocusTimerState timer{focusStorage, &timers};
    QList<FocusSessionReport> sessions;
    // Kept apart from prefs, so window settings don't mix with the stored timer and check-in data.
    MemoryPrefsStore windowPrefs;
    WindowService window{windowPrefs};
    std::unique_ptr<MyApp> root;

    FocusUiRig()
    {
        motion::setReduceMotion(true);
        LogicalDay::setDayStartMinute(0);
        setErrorTextProvider([](const std::exception_ptr& error) { return friendlyError(error); });
        // Read afresh on each call, so advancing the clock also moves the service's time.
        fixture.setClock([this] { return clock.now().toQDateTime().toUTC(); });
        // Retries wait in real time, not on the manual timers, so the wait is cut to 1 ms.
        api.setRetryWait([](int) { return std::chrono::milliseconds(1); });
        api.setAttemptTimeout(std::chrono::milliseconds(3000));
        timer.onSessionFinished = [this](FocusSessionReport report) -> QCoro::Task<void> {
            sessions.append(report);
            co_return;
        };
        (void)runTask(timer.load(QStringLiteral("local")));
        QCoro::waitFor(checkins.bindOwner(me.userId));
        WindowService::setInstance(&window);
        AppObjects objects;
        objects.focusTimer = &timer;
        objects.checkinState = &checkins;
        root = std::make_unique<MyApp>(objects, new QLabel(QStringLiteral("首页")));
        root->resize(900, 700);
        root->show();
        settle();
    }
    ~FocusUiRig()
    {
        // The window holds raw pointers to the timer and the check-in state, so it goes first, and
        // settle() flushes its pending deletes while both still exist.
        root.reset();
        settle();
        WindowService::setInstance(nullptr);
        timer.dispose();
        setErrorTextProvider({});
        LogicalDay::setDayStartMinute(0);
    }
    FocusUiRig(const FocusUiRig&) = delete;
    FocusUiRig& operator=(const FocusUiRig&) = delete;

    // Time passes second by second, the timer ticking on the way.
    void run(qint64 secs)
    {
        for (qint64 i = 0; i < secs; ++i) {
            // The clock moves before the timers fire, so a tick handler reads the new time:
            // run(90) from 09:00:00 gives 90 ticks, the last at 09:01:30.
            clock.advanceSecs(1);
            timers.advance(std::chrono::seconds(1));
        }
        settle();
    }

    // A daily goal of the account made on the service, with an optional time window; the state then holds it.
    QString createGoal(const QString& title, std::optional<int> startMinute = std::nullopt,
                       std::optional<int> endMinute = std::nullopt)
    {
        const auto reply = fixture.post(
            QStringLiteral("/checkin/create"),
            QJsonObject{{QStringLiteral("title"), title},
                        {QStringLiteral("icon"), QString()},
                        {QStringLiteral("colorValue"), 0},
                        {QStringLiteral("freqType"), QStringLiteral("daily")},
                        {QStringLiteral("weekdays"), QJsonArray()},
                        {QStringLiteral("startMinute"), startMinute ? QJsonValue(*startMinute) : QJsonValue()},
                        {QStringLiteral("endMinute"), endMinute ? QJsonValue(*endMinute) : QJsonValue()},
                        {QStringLiteral("remindMinute"), QJsonValue()},
                        {QStringLiteral("shared"), false}},
            me.token);
        // The post bypasses the check-in state, which learns of the goal only through this
        // refresh.
        QCoro::waitFor(checkins.refresh(true));
        return reply.json.value(QStringLiteral("goal")).toObject().value(QStringLiteral("id")).toString();
    }

    // A closed bar that the host still reports as current counts as none, so the helpers below
    // then return empty values.
    FeedbackBar* bar() const
    {
        FeedbackBar* bar = FeedbackHost::of(root.get())->currentBar();
        return bar && !bar->isClosed() ? bar : nullptr;
    }
    QString barText() const { return bar() ? bar()->messageText() : QString(); }
    QString barAction() const { return bar() && bar()->actionButton() ? bar()->actionButton()->text() : QString(); }
    std::optional<BarIconKind> barKind() const
    {
        return bar() ? std::optional(bar()->request().icon) : std::nullopt;
    }

    template <typename Overlay> Overlay* overlay() const { return openOverlay<Overlay>(root.get()); }
};
