#pragma once

#include "models/enum_names.h"
#include "models/plan_draft.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How the service is asked to re-plan a running plan, sent by value name.
enum class PlanAdjustMode { replan, extend, more, smaller };

template <> struct EnumNames<PlanAdjustMode> {
    static constexpr std::array names{u"replan", u"extend", u"more", u"smaller"};
};

// The replies of the wish-plan service, read leniently: a missing or odd field takes its default, and a
// question or draft that cannot be used is left out rather than failing the call.

struct PlanAiStatus {
    bool enabled = false; // only the JSON value true
    QString provider;     // the model service that will see the wish; empty when absent or not a text

    static PlanAiStatus fromJson(const QJsonObject& reply);
};

struct PlanQuestion {
    QString id; // a number 3 reads as "3"; empty when absent
    QString text;
    QStringList options; // the non-empty text elements, at least two

    // None unless the value is an object with a non-empty "text" and at least two non-empty text options.
    static std::optional<PlanQuestion> fromJson(const QJsonValue& value);
};

struct PlanQuestions {
    QList<PlanQuestion> questions;
    bool fallback = false;

    static PlanQuestions fromJson(const QJsonObject& reply);
};

struct PlanGenerateResult {
    PlanDraft draft;
};

// Where the reply carries no usable target date or budget, the plan's own.
struct PlanAdjustResult {
    PlanDraft draft;
    QDate targetDate;
    int weeklyBudgetMinutes = 0;
};
