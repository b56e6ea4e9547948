// Reads arbitrary bytes as a wish-plan message: through the client's reply readers, and through the local
// planner as a generate and an adjust request. Whatever the planner accepts, its draft must read back on
// the client and no phase may ask for more than the budget.
#include "models/plan_draft.h"
#include "services/wish_plan_replies.h"
#include "wish_plan_inputs.h"
#include "wish_planner.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

// Phases that end before `from` are not checked against the budget: an adjustment sends them back as they were.
void checkDraft(const wish_plan_service::Draft& draft, int budget, std::optional<QDate> from)
{
    const std::optional<PlanDraft> read = PlanDraft::fromJson(wish_plan_service::draftJson(draft));
    if (!read || read->phases.size() != draft.phases.size() || read->tasks.size() != draft.tasks.size())
        std::abort();
    for (const wish_plan_service::Phase& phase : draft.phases) {
        if (from && phase.end < *from)
            continue;
        int load = 0;
        for (const wish_plan_service::Task& task : draft.tasks) {
            if (task.phase == phase.index)
                load += task.weeklyMinutes();
        }
        if (load > budget)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject json = document.object();
    (void)PlanAiStatus::fromJson(json);
    (void)PlanQuestions::fromJson(json);
    (void)PlanDraft::fromJson(json.value(QStringLiteral("plan")).toObject());

    wish_plan_service::GenerateInput generate;
    if (!wish_plan_service::readGenerate(json, generate))
        checkDraft(wish_plan_service::generatePlan(generate), generate.budget, std::nullopt);

    wish_plan_service::AdjustInput adjust;
    if (!wish_plan_service::readAdjust(json, adjust)) {
        const wish_plan_service::AdjustOutput output = wish_plan_service::adjustPlan(adjust);
        // Edited routines are the user's and may pass the budget on their own; so may a phase that held
        // routines of another phase index before.
        const bool userLoad = std::any_of(adjust.tasks.cbegin(), adjust.tasks.cend(),
                                          [](const wish_plan_service::Task& task) { return task.edited || task.done; });
        checkDraft(output.draft, userLoad ? std::numeric_limits<int>::max() : output.budget, adjust.today);
    }
    return 0;
}
