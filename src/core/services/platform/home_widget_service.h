#pragma once

#include "utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class CheckinState;
// What the check-in widget shows of one check-in goal.
struct WidgetCheckinGoal {
    QString id;
    QString title;
    QString icon;
    qint64 colorValue = 0;
    int streak = 0;
    std::optional<int> totalDays;
    QString freqText; // "每天", "每周" or "周一、三"
    std::optional<int> startMinute;
    std::optional<int> endMinute;
    bool scheduledToday = false;
    bool checkedToday = false;
    std::optional<QString> checkedAt;
};

// Data for home-screen widgets. The desktop has none, so pushing fails inside the bridge and is only
// logged; the snapshot rules themselves are pure.
class HomeWidgetService final {
public:
    static constexpr int kMaxPendingRows = 20;
    static constexpr int kMaxDoneRows = 20;
    static constexpr int kMaxRestRows = 8;

    HomeWidgetService() = delete;

    // Writes the check-in snapshot and patches the Today widget's counts; daysStyle "kept" when none is
    // stored.
    static void pushCheckinSnapshot(const QList<WidgetCheckinGoal>& goals, int todayDone, int todayTotal,
                                    const std::optional<QString>& daysStyle, int dayStartMinute);
    // The snapshot of a check-in state's goals and today's counts, with the style stored for "local".
    static void pushCheckinSnapshotOf(const CheckinState& state);
    static QJsonObject buildCheckinSnapshot(const QList<WidgetCheckinGoal>& goals, const DateTime& now,
                                            const QString& daysStyle, int dayStartMinute);
    // The Today widget's object with the check-in counts replaced, or none when it is of another day,
    // is not in the expected form, or already shows these counts.
    static std::optional<QJsonObject> patchTodayCheckin(const QJsonObject& today, int done, int total,
                                                        const QString& dateKey);
};
