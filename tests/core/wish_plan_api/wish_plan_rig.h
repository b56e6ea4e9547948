/*
 * Runs wish-plan client calls against an in-process service and turns their endings into plain
 * values a test can compare. The rig's client reads its token and refreshes it through callbacks
 * on the rig's own fields, so a test steers authentication by setting those fields, and waitPlan
 * blocks until the call has ended.
 */
#pragma once

#include "fake_clock.h"
#include "fakes/local_service_fixture.h"
#include "models/life_goal.h"
#include "services/wish_plan_api.h"
#include "services/wish_plan_api_exception.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <optional>

// How a client call ended: its value, the wish-plan failure, or another failure's what().
template <typename T> struct PlanOutcome {
    std::optional<T> value;
    std::optional<WishPlanApiException> error;
    QString otherError;
};

template <typename T> PlanOutcome<T> waitPlan(QCoro::Task<T>&& task)
{
    // The task comes in as a parameter, not a capture, so it lives in the coroutine's own frame
    // across suspensions.
    auto capture = [](QCoro::Task<T> inner) -> QCoro::Task<PlanOutcome<T>> {
        PlanOutcome<T> out;
        try {
            out.value = co_await inner;
        } catch (const WishPlanApiException& error) {
            out.error = error;
        } catch (const std::exception& error) {
            out.otherError = QString::fromUtf8(error.what());
        }
        co_return out;
    };
    return QCoro::waitFor(capture(std::move(task)));
}

inline LifeGoal testWish(const QString& title = QStringLiteral("跑一次半程马拉松"),
                         LifeGoalCategory category = LifeGoalCategory::health)
{
    return LifeGoal(QStringLiteral("wish-1"), title, category, LifeGoal::defaultColor, FakeClock::at(2025, 1, 1, 8, 0));
}

// A wish-plan client of one phone account against the in-process service; the refresh hands out
// `nextToken` when there is one.
struct WishPlanRig {
    LocalServiceFixture fixture;
    LocalServiceFixture::Account account = fixture.registerPhoneAccount();
    std::optional<QString> token = account.token;
    std::optional<QString> nextToken;
    int refreshCalls = 0;
    // Both callbacks hold this, so a rig must stay where it was built; the client is declared last
    // because it needs the fixture's address and is destroyed first.
    WishPlanApi api{fixture.baseUrl(), [this] { return token; },
                    [this]() -> QCoro::Task<bool> {
                        // Refused refreshes count too, and nextToken stays set, so further
                        // refreshes succeed with the same token.
                        ++refreshCalls;
                        if (!nextToken)
                            co_return false;
                        token = nextToken;
                        co_return true;
                    }};

    QList<RecordedRequest> requests(const QString& path) { return fixture.service().requests(path); }
    void inject(const QString& path, int count, const InjectedFault& fault)
    {
        fixture.service().injectFaults(path, count, fault);
    }
    QJsonObject lastBody(const QString& path)
    {
        const auto sent = requests(path);
        // An empty object can also mean that nothing was sent, so check requests() where that
        // matters.
        return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.last().body).object();
    }
};
