#pragma once

// The clients of the service's feature APIs (check-ins, shared lists, wish plans), the AI breakdown and
// calendar sync. The local store is in storage/, the desktop's own layers in platform/.

#include "models/plan_busy_table.h"
#include "wish_plan_replies.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class LifeGoal;
class QNetworkAccessManager;
class WishPlan;

// What the wizard sends with a generation request besides the wish.
struct PlanGenerateRequest {
    QDate today;
    QDate startDate;
    QDate targetDate;
    int weeklyBudgetMinutes = 120;
    QStringList preferredSlots; // "morning", "noon", "evening", "weekend"
    QList<PlanAnswer> answers;
    PlanBusyTable busy; // all of the user's items and routines
};

// What the adjust sheet sends with an adjustment request besides the wish and the plan.
struct PlanAdjustRequest {
    QDate today;
    PlanAdjustMode mode = PlanAdjustMode::replan;
    std::optional<QDate> newTargetDate;        // extend only
    std::optional<int> newWeeklyBudgetMinutes; // more only
    QJsonArray tasks;                          // the plan's task specs
    QJsonArray stats;                          // per task of the review's snapshot
    QJsonArray milestonesOverdue;
    QJsonArray feedback; // the newest per task key of the last 14 days
    QStringList reasons;
    PlanBusyTable busy; // without the plan's own entries
};

// The client of the service's wish-plan endpoints (/ai/wish-plan/*): status, clarifying questions, plan
// generation and adjustment. Each call is tried once within its whole-request time limit; only a 401 is
// repeated, once, after the shared token refresh worked. Every failure is a WishPlanApiException with a
// ready message. It holds only its configuration, so calls may run side by side.
class WishPlanApi final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishPlanApi)

public:
    using TokenGetter = std::function<std::optional<QString>()>;
    using RefreshCallback = std::function<QCoro::Task<bool>()>;

    // Generation and adjustment run long on the service.
    struct TimeLimits {
        std::chrono::milliseconds status{15'000};
        std::chrono::milliseconds questions{45'000};
        std::chrono::milliseconds generate{110'000};
        std::chrono::milliseconds adjust{110'000};
    };

    // `baseUrl` must be https, or http on a loopback address (the local service).
    WishPlanApi(QString baseUrl, TokenGetter tokenGetter, RefreshCallback refresh, QObject* parent = nullptr);
    ~WishPlanApi() override;

    QCoro::Task<PlanAiStatus> status();
    // `timeLeft`: the wizard's words for the time until the target date ("3 个月").
    QCoro::Task<PlanQuestions> questions(QString timeLeft, LifeGoal wish);
    QCoro::Task<PlanGenerateResult> generate(LifeGoal wish, PlanGenerateRequest request);
    QCoro::Task<PlanAdjustResult> adjust(LifeGoal wish, WishPlan plan, PlanAdjustRequest request);

    const QString& baseUrl() const { return m_baseUrl; }
    const TimeLimits& timeLimits() const { return m_limits; }
    // Tests shorten them.
    void setTimeLimits(TimeLimits limits) { m_limits = limits; }

    // The wish as every request carries it: "title", "category", "note" (empty when none), as JSON text.
    static QString _wish(const LifeGoal& wish);
    // Weekday numbers as decimal keys ("1" .. "7"), each with its slot minutes.
    static QJsonObject _busy(const PlanBusyTable& busy);
    // A usable draft, else the "暂时没排好" failure.
    static PlanDraft _draft(const QJsonValue& value);

    // One request: the reply's JSON object, or a WishPlanApiException. `body` is JSON text (POST only).
    QCoro::Task<QJsonObject> _request(QByteArray method, QString path, std::chrono::milliseconds limit,
                                      std::optional<QString> body = std::nullopt, bool retried = false);

private:
    QString m_baseUrl;
    TokenGetter m_tokenGetter;
    RefreshCallback m_refresh;
    QNetworkAccessManager* m_network;
    TimeLimits m_limits;
};

// The process's one wish-plan client, set by start-up before the first screen; null until then, and the
// planning screens then treat planning as unavailable.
WishPlanApi* sharedWishPlanApi();
void setSharedWishPlanApi(WishPlanApi* api);
