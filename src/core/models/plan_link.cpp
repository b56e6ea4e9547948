/*
 * Reads, writes, copies and hashes the link between a record and the wish plan behind it. Reading
 * is strict about the three texts, which have no default, and gives no link at all when one of
 * them is missing.
 */
#include "plan_link.h"

#include "json_fields.h"

#include <QHashFunctions>

PlanLink::PlanLink(QString planId, QString wishId, int phase, QString taskKey, bool edited)
    : planId(std::move(planId)), wishId(std::move(wishId)), phase(phase), taskKey(std::move(taskKey)), edited(edited)
{
}

std::optional<PlanLink> PlanLink::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue planId = o.value(u"planId");
    const QJsonValue wishId = o.value(u"wishId");
    const QJsonValue taskKey = o.value(u"taskKey");
    const QJsonValue phase = o.value(u"phase");
    if (!planId.isString() || !wishId.isString() || !taskKey.isString())
        return std::nullopt;
    if (!phase.isUndefined() && !phase.isNull() && !phase.isDouble())
        return std::nullopt;
    // An absent or null phase becomes 0, and a fraction is cut, so 2.9 gives 2.
    const int phaseValue = phase.isDouble() ? truncatedInt(phase.toDouble()) : 0;
    return PlanLink(planId.toString(), wishId.toString(), phaseValue, taskKey.toString(),
                    o.value(u"edited") == QJsonValue(true));
}

QJsonObject PlanLink::toJson() const
{
    QJsonObject out{
        {QStringLiteral("planId"), planId},
        {QStringLiteral("wishId"), wishId},
        {QStringLiteral("phase"), phase},
        {QStringLiteral("taskKey"), taskKey},
    };
    // Written only when true; a missing key reads back as false.
    if (edited)
        out.insert(QStringLiteral("edited"), true);
    return out;
}

PlanLink PlanLink::copyWith(std::optional<int> newPhase, std::optional<bool> newEdited) const
{
    PlanLink copy = *this;
    // An empty argument keeps the field, so an explicit 0 or false can still be set.
    if (newPhase)
        copy.phase = *newPhase;
    if (newEdited)
        copy.edited = *newEdited;
    return copy;
}

// Covers the same fields that equality compares. A field hashed but not compared would let equal
// links get different hashes and be missed in a hash table.
size_t qHash(const PlanLink& link, size_t seed)
{
    return qHashMulti(seed, link.planId, link.wishId, link.phase, link.taskKey, link.edited);
}
