/*
 * Reads the account settings from the status reply, keeping a missing trash setting apart from one
 * sent as null.
 */
#include "account_status.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <limits>

AccountStatus AccountStatus::fromJson(const QJsonObject& json)
{
    AccountStatus status;
    const QString trashKey = QStringLiteral("trashAutoCleanDays");
    status.hasTrashSetting = json.contains(trashKey);
    const QJsonValue days = json.value(trashKey);
    // Null or text leaves the days empty although hasTrashSetting is true. Examples: 30.9 gives
    // 30, 1e12 gives 2147483647.
    if (days.isDouble()) {
        // Cut to a whole number; out-of-range values are held at the ends rather than overflowing.
        const double whole = std::trunc(days.toDouble());
        status.trashAutoCleanDays = static_cast<int>(
            std::clamp<double>(whole, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    const QJsonValue wishPlan = json.value(QStringLiteral("wishPlan"));
    // Only a JSON true enables it; 1 or "true" does not.
    status.wishPlanEnabled = wishPlan.isObject() && wishPlan.toObject().value(QStringLiteral("enabled")) == true;
    return status;
}
