#pragma once

#include "enum_names.h"
#include "utils/date_time.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

enum class WishPlanStatus { active, paused, completed, abandoned };
enum class PlanTaskKind { routine, item };
enum class PlanFeedbackKind { hard, busy, easy };

template <> struct EnumNames<WishPlanStatus> {
    static constexpr std::array names{u"active", u"paused", u"completed", u"abandoned"};
};

template <> struct EnumNames<PlanTaskKind> {
    static constexpr std::array names{u"routine", u"item"};
};

template <> struct EnumNames<PlanFeedbackKind> {
    static constexpr std::array names{u"hard", u"busy", u"easy"};
};

// The parts of a wish plan. Each fromJson gives nothing when a required field is missing or a field has
// the wrong JSON type; the list holding it then drops that element and keeps the rest. A day is a local
// date written yyyy-MM-dd, a moment a date-time written as ISO-8601.

// One dated phase of the plan.
struct PlanPhase {
    int index = 0;
    QString title;
    QString goal;
    QDate start;
    QDate end; // inclusive

    static std::optional<PlanPhase> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    bool contains(QDate day) const { return start <= day && day <= end; }
    friend bool operator==(const PlanPhase&, const PlanPhase&) = default;
};

// One task of the plan and the routine or item that carries it out.
struct PlanTask {
    QString key;
    PlanTaskKind kind = PlanTaskKind::item;
    int phase = 0; // index of the task's phase
    QString title;
    std::optional<QString> refId; // id of the Routine or Item
    int minutes = 0;              // per occurrence
    bool milestone = false;

    static std::optional<PlanTask> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    friend bool operator==(const PlanTask&, const PlanTask&) = default;
};

// One week of the progress roll-up: due and done counts per task key.
struct PlanWeek {
    QDate weekStart; // a Monday
    QMap<QString, int> due;
    QMap<QString, int> done;

    static std::optional<PlanWeek> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    int dueTotal() const;
    int doneTotal() const;
    friend bool operator==(const PlanWeek&, const PlanWeek&) = default;
};

// One entry of the plan's history, with what undoing it restores.
struct PlanRevision {
    int version = 1;
    DateTime at;
    QString reason = QStringLiteral("manual");
    QString summary;
    QList<QJsonObject> undo; // built and read through PlanUndoEntry

    static std::optional<PlanRevision> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    PlanRevision withoutUndo() const { return PlanRevision{version, at, reason, summary, {}}; }
    friend bool operator==(const PlanRevision&, const PlanRevision&) = default;
};

// One pause interval; an open pause has no end.
struct PlanPause {
    QDate from;
    std::optional<QDate> to; // inclusive

    static std::optional<PlanPause> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    bool contains(QDate day) const { return from <= day && (!to || day <= *to); }
    friend bool operator==(const PlanPause&, const PlanPause&) = default;
};

// The user's feedback on one task.
struct PlanFeedback {
    QString taskKey;
    PlanFeedbackKind kind = PlanFeedbackKind::hard;
    DateTime at;

    static std::optional<PlanFeedback> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    friend bool operator==(const PlanFeedback&, const PlanFeedback&) = default;
};

// One planning-wizard question and its answer.
struct PlanAnswer {
    QString question;
    QString answer;

    static std::optional<PlanAnswer> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    friend bool operator==(const PlanAnswer&, const PlanAnswer&) = default;
};

// Lenient readers shared by the plan records: a value that is not a list gives an empty list, elements
// that are not objects or that their reader rejects are dropped.
template <typename T>
QList<T> parsePlanList(const QJsonValue& value,
                       const std::function<std::optional<T>(const QJsonObject&, QString*)>& read)
{
    QList<T> out;
    if (!value.isArray())
        return out;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            continue;
        if (auto record = read(element.toObject(), nullptr))
            out.append(std::move(*record));
    }
    return out;
}

template <typename T> QJsonArray planListJson(const QList<T>& records)
{
    QJsonArray out;
    for (const T& record : records)
        out.append(record.toJson());
    return out;
}

// A text naming a date or date-time gives its date; anything else nothing.
std::optional<QDate> parsePlanDay(const QJsonValue& value);
// A text naming a date-time gives it unchanged; anything else nothing.
OptDateTime parsePlanTime(const QJsonValue& value);
// Entries whose value is a number, truncated; a value that is not an object gives an empty map.
QMap<QString, int> parsePlanCounts(const QJsonValue& value);
QJsonObject planCountsJson(const QMap<QString, int>& counts);
// Only the text elements of a list.
QStringList planTextList(const QJsonArray& list);
