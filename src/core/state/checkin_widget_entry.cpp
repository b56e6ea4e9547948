/*
 * Turns the goals of a check-in state into widget rows and, for a widget's background link, builds
 * such a state from stored data first. The background run restores the sign-in, binds the owner,
 * which loads the cached goals and sets the logical day start, then refreshes and pushes. That
 * order matters, because the push reads the goals from the state but the day start from
 * LogicalDay. Of the link just the host is looked at.
 */
#include "checkin_widget_entry.h"

#include "auth/api_auth_service.h"
#include "checkin_state.h"
#include "services/checkin_api.h"
#include "services/platform/home_widget_service.h"
#include "services/platform/notification_service.h"
#include "services/storage/storage_service.h"
#include "utils/logical_day.h"

#include <QLoggingCategory>
#include <exception>
#include <memory>

void HomeWidgetService::pushCheckinSnapshotOf(const CheckinState& state)
{
    StorageService storage;
    const std::optional<CheckinDaysStyle> style = storage.loadCheckinDaysStyle();
    QList<WidgetCheckinGoal> rows;
    for (const CheckinGoal& goal : state.goals()) {
        WidgetCheckinGoal row;
        row.id = goal.id;
        row.title = goal.title;
        row.icon = goal.icon.value_or(QString());
        row.colorValue = goal.colorValue;
        row.streak = goal.streak;
        row.totalDays = goal.totalDays;
        row.freqText = goal.freqText();
        row.startMinute = goal.startMinute;
        row.endMinute = goal.endMinute;
        row.scheduledToday = goal.scheduledToday;
        row.checkedToday = goal.checkedToday;
        row.checkedAt = goal.checkedAt;
        rows.append(row);
    }
    const std::optional<QString> styleName = style ? std::optional<QString>(enumName(*style)) : std::nullopt;
    pushCheckinSnapshot(rows, state.todayDoneCount(), state.todayTotalCount(), styleName, LogicalDay::dayStartMinute());
}

QCoro::Task<void> homeWidgetBackgroundCallback(std::optional<QUrl> link, QString baseUrl)
{
    if (!link || link->host() != u"checkin-action")
        co_return;
    // Declared outside the try block so the push below can still use them. They are destroyed in
    // reverse order, the state before the storage and client it was built on.
    std::unique_ptr<ApiAuthService> auth;
    std::unique_ptr<CheckinApi> api;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<CheckinState> state;
    try {
        NotificationService::instance()->init();
        auth = std::make_unique<ApiAuthService>(baseUrl);
        co_await auth->restore();
        // No refresh callback: a background run never rotates the tokens the app holds.
        api = std::make_unique<CheckinApi>(baseUrl, auth->tokenGetter());
        storage = std::make_unique<StorageService>();
        state = std::make_unique<CheckinState>(*api, *storage);
        std::optional<QString> userId;
        if (const auto& user = auth->currentUser())
            userId = user->id;
        co_await state->bindOwner(userId);
        co_await state->refresh(true);
    } catch (const std::exception& failure) {
        qWarning().noquote() << QStringLiteral("小部件后台动作处理失败：") + QString::fromUtf8(failure.what());
    }
    // Also reached after a failure: when binding or refreshing threw, the goals loaded so far are
    // pushed; when restoring the sign-in threw, there is no state and nothing is pushed.
    if (state)
        HomeWidgetService::pushCheckinSnapshotOf(*state);
}
