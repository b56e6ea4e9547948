/*
 * Checks reply JSON field by field and copies what fits into plain structs; PlanQuestions passes
 * each array element to PlanQuestion and keeps, in reply order, those that come back with a value.
 */
#include "wish_plan_replies.h"

#include "models/json_fields.h"

#include <QJsonArray>

PlanAiStatus PlanAiStatus::fromJson(const QJsonObject& reply)
{
    PlanAiStatus status;
    status.enabled = reply.value(u"enabled") == QJsonValue(true);
    const QJsonValue provider = reply.value(u"provider");
    status.provider = provider.isString() ? provider.toString() : QString();
    return status;
}

std::optional<PlanQuestion> PlanQuestion::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const QJsonValue text = json.value(u"text");
    const QJsonValue options = json.value(u"options");
    if (!text.isString() || text.toString().isEmpty() || !options.isArray())
        return std::nullopt;
    PlanQuestion question;
    question.text = text.toString();
    for (const QJsonValue& option : options.toArray()) {
        if (option.isString() && !option.toString().isEmpty())
            question.options.append(option.toString());
    }
    // Counted after the filter: ["A", "", 5] leaves one option and drops the question, while ["A",
    // "", "B"] keeps two.
    if (question.options.size() < 2)
        return std::nullopt;
    const QJsonValue id = json.value(u"id");
    // A missing id does not cost the question; null counts as missing, so it never reaches
    // jsonTextForm.
    if (!id.isNull() && !id.isUndefined())
        question.id = jsonTextForm(id);
    return question;
}

PlanQuestions PlanQuestions::fromJson(const QJsonObject& reply)
{
    PlanQuestions out;
    const QJsonValue list = reply.value(u"questions");
    if (list.isArray()) {
        for (const QJsonValue& element : list.toArray()) {
            if (auto question = PlanQuestion::fromJson(element))
                out.questions.append(std::move(*question));
        }
    }
    // JSON equality compares the type too, so 1 or "true" gives false; read even when the list is
    // empty.
    out.fallback = reply.value(u"fallback") == QJsonValue(true);
    return out;
}
