#pragma once

#include "enums.h"
#include "focus_config.h"
#include "focus_target.h"
#include "utils/date_time.h"

#include <QJsonObject>
#include <QStringView>
#include <array>
#include <optional>

// What a new session is made of. Without startedAt the start is completedAt minus minutes; without
// updatedAt it is editedAt, else completedAt; without a target the legacy itemId/itemTitle make one.
struct FocusSessionInit {
    QString id;
    OptDateTime startedAt;
    DateTime completedAt;
    int minutes = 0;
    FocusMode mode = FocusMode::pomodoro;
    std::optional<FocusTarget> target;
    std::optional<QString> itemId;
    std::optional<QString> itemTitle;
    std::optional<Quadrant> quadrant;
    OptDateTime editedAt;
    OptDateTime deletedAt;
    bool dirty = false;
    OptDateTime updatedAt;
    QJsonObject extra;
};

struct FocusSessionChanges {
    std::optional<Quadrant> quadrant; // a copy cannot clear the quadrant
    OptDateTime deletedAt;
    bool clearDeleted = false;
    std::optional<bool> dirty;
    OptDateTime updatedAt;
};

// One recorded focus period: a syncable personal record without createdAt.
class FocusSession final {
public:
    static constexpr int maxMinutes = 720;
    static constexpr std::array<QStringView, 15> knownKeys{
        u"id",     u"startedAt", u"completedAt", u"minutes",  u"mode",      u"targetType", u"targetId", u"targetTitle",
        u"itemId", u"itemTitle", u"quadrant",    u"editedAt", u"deletedAt", u"dirty",      u"updatedAt"};

    explicit FocusSession(const FocusSessionInit& init);

    static std::optional<FocusSession> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    FocusSession copyWith(const FocusSessionChanges& changes = {}) const;

    QString id; // may be empty in a damaged stored record
    DateTime startedAt;
    DateTime completedAt;
    int minutes;
    FocusMode mode;
    std::optional<FocusTarget> target;
    std::optional<Quadrant> quadrant; // the target item's quadrant when recorded or last edited
    OptDateTime editedAt;
    OptDateTime deletedAt;
    bool dirty;
    DateTime updatedAt;
    QJsonObject extra;
};
