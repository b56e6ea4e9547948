#pragma once

#include <QDate>
#include <QString>
#include <optional>

// The day on which home-screen widgets stopped turning over by themselves.
struct WidgetRolloverMiss {
    QDate since;
};

// Whether home-screen widgets missed the change of day. The desktop has no such widgets, so pending()
// never finds a record there.
class WidgetHealth final {
public:
    static constexpr const char* kSnoozeKey = "widget_health_snoozed_until";
    // The bridge entry holding the widgets' turn-over record {"on": date, "since": date}.
    static constexpr const char* kRecordEntry = "widget_rollover_v1";

    WidgetHealth() = delete;

    static std::optional<WidgetRolloverMiss> pending();
    // Quiet until today's local midnight plus the given number of days.
    static void snooze(int days);

    // The rule behind pending(): a record made today whose warning is not snoozed past today.
    static std::optional<WidgetRolloverMiss> evaluate(const QString& recordJson, QDate today,
                                                      std::optional<QDate> snoozedUntil);
};
