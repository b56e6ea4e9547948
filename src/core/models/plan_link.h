#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Marks an item or a routine that a wish plan created.
class PlanLink final {
public:
    // The task key of a plan's container item, which groups the plan's items; never a task's key.
    static inline const QString projectTaskKey = QStringLiteral("_project");

    PlanLink(QString planId, QString wishId, int phase, QString taskKey, bool edited = false);

    // None unless the value is an object whose planId, wishId and taskKey are texts and whose phase is a
    // number or null; never fails beyond that.
    static std::optional<PlanLink> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    PlanLink copyWith(std::optional<int> phase = std::nullopt, std::optional<bool> edited = std::nullopt) const;

    friend bool operator==(const PlanLink&, const PlanLink&) = default;

    QString planId;
    QString wishId;
    int phase = 0;
    QString taskKey;
    bool edited = false;
};

size_t qHash(const PlanLink& link, size_t seed = 0);
