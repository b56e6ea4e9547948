#include "app_state.h"
#include "plans/wish_plan_engine.h"
#include "services/platform/notification_service.h"
#include "utils/clock.h"

namespace {

constexpr qint64 kAutoNoticeWindowSecs = 120;
constexpr qint64 kAutoNoticeDelaySecs = 5;

} // namespace

void AppState::_syncPlanReviewReminders()
{
    NotificationService* notifications = NotificationService::instance();
    const DateTime now = clockNow().toLocal();
    for (const WishPlan& plan : std::as_const(m_wishPlans)) {
        const int reviewId = NotificationService::idFor(QString(u"planreview:" + plan.id));
        notifications->cancel(reviewId);
        if (!plan.isActive() || WishPlanEngine::reviewsStopped(plan, now))
            continue;

        const std::optional<LifeGoal> wish = wishOfPlan(plan);
        const QString wishTitle = wish ? wish->title : QStringLiteral("心愿计划");
        const QString payload = u"plan:" + plan.id;

        // A review weekday outside 1..7 can only be set in memory, never read: such a plan has no review.
        // The first review after now: a week after the latest one not after now.
        if (plan.reviewWeekday >= 1 && plan.reviewWeekday <= 7)
            notifications->scheduleWeekly(reviewId, u"计划体检 · " + wishTitle,
                                          QStringLiteral("这周的进度出来了，点开看看要不要调整"),
                                          WishPlanEngine::nextReviewMoment(plan, now), payload);

        if (!plan.autoNoticeAt || plan.history.isEmpty() || plan.history.last().reason != u"auto" ||
            plan.autoNoticeAt->secsTo(now) > kAutoNoticeWindowSecs)
            continue;
        // The moment chosen by the first rebuild after the lightening; later rebuilds plan the same one.
        const QString noticeKey = plan.id + u"@" + plan.autoNoticeAt->toIsoString();
        auto fireAt = m_planAutoNoticeTimes.constFind(noticeKey);
        if (fireAt == m_planAutoNoticeTimes.cend())
            fireAt = m_planAutoNoticeTimes.insert(noticeKey, now.addSecs(kAutoNoticeDelaySecs));
        if (!(now < *fireAt))
            continue;
        notifications->schedule(NotificationService::idFor(QString(u"planauto:" + plan.id)),
                                wishTitle + u" · 计划自己调轻了一点",
                                plan.history.last().summary + u"。不合适可以在计划里撤销。", *fireAt, payload);
    }
}
