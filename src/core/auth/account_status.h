#pragma once

#include <QJsonObject>
#include <optional>

// The account settings the service holds, as the status fetch returns them.
struct AccountStatus {
    // The reply had "trashAutoCleanDays", even as null: only then may it overwrite the local setting.
    bool hasTrashSetting = false;
    std::optional<int> trashAutoCleanDays;
    bool wishPlanEnabled = false;

    static AccountStatus fromJson(const QJsonObject& json);

    friend bool operator==(const AccountStatus&, const AccountStatus&) = default;
};
