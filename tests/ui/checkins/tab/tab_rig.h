#pragma once

#include "../pages/pages_rig.h"
#include "checkins/tab/checkin_screen.h"
#include "checkins/tab/checkin_tab_goal_card.h"
#include "fakes/manual_timer_source.h"
#include "state/app_state.h"

#include <QTest>

// The check-in tab of a signed-in phone account over the in-process service on Wednesday 12 March 2025, 20:00,
// with the central state's settings and timers moved by hand.
struct TabRig : PagesRig {
    AppState app{storage};
    ManualTimerSource timers;
    QPointer<CheckinScreen> screen;

    TabRig() { app.setCheckinCelebration(CheckinCelebrationLevel::none); }
    ~TabRig() { delete screen; }

    CheckinScreen* open()
    {
        CheckinScreen::Deps deps;
        deps.checkins = &state;
        deps.app = &app;
        deps.userId = [this] { return me.userId; };
        deps.timers = &timers;
        screen = new CheckinScreen(std::move(deps), window.window.get());
        screen->resize(900, 760);
        screen->show();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(screen->started(), 10'000); }();
        settle();
        return screen;
    }

    // A goal of the account made on the service now; its id. Minutes of the day for the window, a list of
    // weekdays for a weekly goal.
    QString create(const LocalServiceFixture::Account& account, const QString& title,
                   std::optional<std::pair<int, int>> window = std::nullopt, QJsonArray weekdays = {},
                   bool shared = false)
    {
        const auto reply = fixture.post(
            QStringLiteral("/checkin/create"),
            QJsonObject{{QStringLiteral("title"), title},
                        {QStringLiteral("icon"), QString()},
                        {QStringLiteral("colorValue"), 0},
                        {QStringLiteral("freqType"), weekdays.isEmpty() ? QStringLiteral("daily") : QStringLiteral("weekly")},
                        {QStringLiteral("weekdays"), weekdays},
                        {QStringLiteral("startMinute"), window ? QJsonValue(window->first) : QJsonValue()},
                        {QStringLiteral("endMinute"), window ? QJsonValue(window->second) : QJsonValue()},
                        {QStringLiteral("shared"), shared}},
            account.token);
        return reply.json.value(QStringLiteral("goal")).toObject().value(QStringLiteral("id")).toString();
    }
    QString inviteCodeOf(const QString& goalId)
    {
        refresh(true);
        return state.goalById(goalId)->inviteCode.value_or(QString());
    }
    void join(const LocalServiceFixture::Account& account, const QString& code)
    {
        fixture.post(QStringLiteral("/checkin/join"), QJsonObject{{QStringLiteral("inviteCode"), code}}, account.token);
    }
    void checkNow(const LocalServiceFixture::Account& account, const QString& goalId)
    {
        fixture.post(QStringLiteral("/checkin/check"), QJsonObject{{QStringLiteral("goalId"), goalId}}, account.token);
    }
    CheckinGoal goal(const QString& id) const { return *state.goalById(id); }
    // Waits until no check-in of the screen is in flight.
    void waitIdle()
    {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(screen->busyIds().isEmpty(), 10'000); }();
        settle();
    }
};
