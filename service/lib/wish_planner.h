#pragma once

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QTime>
#include <optional>

// The local service's planner: a deterministic, rule-based stand-in for the model service behind
// /ai/wish-plan/*. The same request always gives the same answer. Its own names, apart from the client's.
namespace wish_plan_service {

enum class Slot { morning, noon, evening, weekend };

struct Wish {
    QString title;
    QString category; // travel, experience, career, family, health, learning, wealth, other
    QString note;
};

struct Phase {
    int index = 0;
    QString title;
    QString goal;
    QDate start;
    QDate end;
};

struct Task {
    QString key;
    bool routine = false;
    int phase = 0;
    QString title;
    int minutes = 0;
    QString recurrence = QStringLiteral("weekly"); // daily, weekly, monthly
    QList<int> weekdays;
    int monthDay = 1;
    QTime time{20, 0};
    std::optional<QDate> date;
    bool milestone = false;
    bool edited = false;
    bool done = false;

    // Minutes a week: a daily routine seven times, a weekly one per weekday, a monthly one a quarter.
    int weeklyMinutes() const;
};

struct Draft {
    QString summary;
    QList<Phase> phases;
    QList<Task> tasks;
};

// Minutes already taken: weekday (1 = Monday) to slot name ("morning", "noon", "evening") to minutes.
using Busy = QMap<int, QMap<QString, int>>;

struct GenerateInput {
    Wish wish;
    QDate today;
    QDate start;
    QDate target;
    int budget = 0; // minutes a week
    QList<Slot> timeSlots;
    Busy busy;
};

struct TaskStat {
    int due14 = 0;
    int done14 = 0;
    int missStreak = 0;
};

enum class AdjustMode { replan, extend, more, smaller };

struct AdjustInput {
    Wish wish;
    QDate today;
    QDate target;
    int budget = 0;
    QList<Slot> timeSlots;
    AdjustMode mode = AdjustMode::replan;
    std::optional<QDate> newTarget;
    std::optional<int> newBudget;
    QString summary;
    QList<Phase> phases;
    QList<Task> tasks;
    QHash<QString, TaskStat> stats;
    QHash<QString, QString> feedback; // task key to "hard", "busy" or "easy"
    Busy busy;
};

struct AdjustOutput {
    Draft draft;
    QDate target;
    int budget = 0;
};

// Slots in their fixed order: "morning", "noon", "evening", "weekend".
QString slotName(Slot slot);
std::optional<Slot> slotFromName(const QString& name);

Draft generatePlan(const GenerateInput& input);
AdjustOutput adjustPlan(const AdjustInput& input);
// The "plan" object of a reply, in the draft form the client reads.
QJsonObject draftJson(const Draft& draft);

// Two or three clarifying questions for the wish's category.
QJsonArray questionsFor(const QString& category);
// Why the planner will not plan this wish; none for the wishes it plans.
std::optional<QString> refusalFor(const Wish& wish);

} // namespace wish_plan_service
