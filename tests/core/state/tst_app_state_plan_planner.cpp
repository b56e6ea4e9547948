/*
 * Takes a plan from a generated draft to an adjusted second version against a local service, then
 * checks that the undo data of the last revision leads back to the earlier state. The draft from
 * WishPlanApi enters AppState through adoptWishPlan; the items and routines made from it become
 * the task specs of the adjust request, and the answer goes in through applyPlanDraft. shapeOf
 * captures the plan's data before and after that call, and undone replays the revision on copies
 * so the two can be compared.
 */
#include "app_state_fixture.h"
#include "fakes/local_service_fixture.h"
#include "fakes/wait_outcome.h"
#include "models/wish_plan_undo.h"
#include "plans/wish_plan_engine.h"
#include "services/wish_plan_api.h"
#include "test_registry.h"

#include <algorithm>

namespace {

// The plan's entries as JSON by id, deleted ones included: what an undo has to put back.
struct PlanShape {
    // Keyed by id, so a different order of the state's lists doesn't make two shapes unequal.
    QMap<QString, QJsonObject> items;
    QMap<QString, QJsonObject> routines;
    QJsonArray phases;
    QJsonArray tasks;
    QString summary;
    QDate targetDate;
    int weeklyBudgetMinutes = 0;
    // The default comparison covers each field, so a field added here takes part at once, but has
    // to be filled in shapeOf to mean anything.
    friend bool operator==(const PlanShape&, const PlanShape&) = default;
};

// Picks entries by the plan id in their link and doesn't look at deletedAt. For deleted entries to
// count, callers must pass the state's full lists, as the test does through AppStateTestAccess.
PlanShape shapeOf(const QList<Item>& items, const QList<Routine>& routines, const WishPlan& plan)
{
    PlanShape shape;
    for (const Item& item : items) {
        if (item.planLink && item.planLink->planId == plan.id)
            shape.items.insert(item.id, item.toJson());
    }
    for (const Routine& routine : routines) {
        if (routine.planLink && routine.planLink->planId == plan.id)
            shape.routines.insert(routine.id, routine.toJson());
    }
    shape.phases = planListJson(plan.phases);
    shape.tasks = planListJson(plan.tasks);
    shape.summary = plan.summary;
    shape.targetDate = plan.targetDate;
    shape.weeklyBudgetMinutes = plan.weeklyBudgetMinutes;
    return shape;
}

// Replays a revision's undo entries on copies of the lists, the way undoing it is meant to.
PlanShape undone(QList<Item> items, QList<Routine> routines, WishPlan plan, const PlanRevision& revision)
{
    // Works on the parameters, which are taken by value, so the state under test stays as it is.
    // The entries are applied in their stored order.
    for (const QJsonObject& json : revision.undo) {
        // Stops the whole run on an entry that can't be read, because skipping it would show up
        // later as a difference in shapes with no hint of its cause.
        const std::optional<PlanUndoEntry> entry = PlanUndoEntry::read(json);
        if (!entry)
            qFatal("unreadable undo entry");
        if (entry->plan) {
            // Phases and tasks are replaced outright, while the summary, target date and budget
            // are optional in the entry. If the entry holds no budget, for example, the plan keeps
            // its current one.
            plan.phases = entry->plan->phases;
            plan.tasks = entry->plan->tasks;
            plan.summary = entry->plan->summary.value_or(plan.summary);
            plan.targetDate = entry->plan->targetDate.value_or(plan.targetDate);
            plan.weeklyBudgetMinutes = entry->plan->weeklyBudgetMinutes.value_or(plan.weeklyBudgetMinutes);
        } else if (entry->created) {
            // An entry for something the revision created holds an id but doesn't say whether it
            // was an item or a routine, so both lists are searched. Removing it is right because
            // it didn't exist before the revision.
            items.removeIf([&](const Item& item) { return item.id == entry->id; });
            routines.removeIf([&](const Routine& routine) { return routine.id == entry->id; });
        } else if (entry->item) {
            // Swaps in the whole earlier item at the same place in the list. An id that isn't in
            // the list changes nothing here and shows up when the shapes are compared.
            std::replace_if(
                items.begin(), items.end(), [&](const Item& item) { return item.id == entry->item->id; }, *entry->item);
        } else if (entry->routine) {
            std::replace_if(
                routines.begin(), routines.end(),
                [&](const Routine& routine) { return routine.id == entry->routine->id; }, *entry->routine);
        }
    }
    return shapeOf(items, routines, plan);
}

} // namespace

class TstAppStatePlanPlanner : public QObject {
    Q_OBJECT
private slots:
    // The wizard's and the adjust sheet's path through the local planner, without their screens.
    void adoptAGeneratedDraftThenApplyAnAdjustedOne()
    {
        AppStateFixture f; // Monday 10 March 2025, 09:00
        f.loadWithoutSamples();
        LocalServiceFixture service;
        const LocalServiceFixture::Account account = service.registerPhoneAccount();
        // The token callback holds a reference to account, so account must outlive the api object.
        WishPlanApi api(
            service.baseUrl(), [&account] { return std::optional<QString>(account.token); },
            []() -> QCoro::Task<bool> { co_return false; });
        const LifeGoal wish = await(f.state->addLifeGoal(LifeGoalCategory::learning, QStringLiteral("学会日语")));

        PlanGenerateRequest request;
        request.today = QDate(2025, 3, 10);
        request.startDate = request.today;
        request.targetDate = QDate(2025, 6, 30);
        request.weeklyBudgetMinutes = 150;
        request.preferredSlots = {QStringLiteral("morning"), QStringLiteral("weekend")};
        const auto generated = waitOutcome(api.generate(wish, request));
        QVERIFY2(generated.value, qPrintable(generated.error));
        const PlanDraft draft = generated.value->draft;
        QCOMPARE(draft.phases.size(), 3);

        const WishPlan plan =
            await(f.state->adoptWishPlan({}, draft, request.preferredSlots, draft.phases.first().start,
                                         request.targetDate, request.weeklyBudgetMinutes, wish));
        const QList<Item> items = f.state->planItems(plan.id);
        // planItems returns items of this plan, so planLink is set on each of them and can be read
        // without a check. The container is found by its key, not by its title or place.
        const auto project = std::find_if(items.cbegin(), items.cend(), [](const Item& item) {
            return item.planLink->taskKey == PlanLink::projectTaskKey;
        });
        QVERIFY(project != items.cend());
        QCOMPARE(project->title, QStringLiteral("学会日语"));
        QCOMPARE(items.size(), 1 + 3); // the container and one milestone per phase
        for (const Item& item : items) {
            // Compares addresses, which works because project points into this same const list and
            // the loop doesn't copy its items.
            if (&item == &*project)
                continue;
            QCOMPARE(item.parentId, project->id);
            // A phase's milestone is due at the last minute of its day, and the deadline reminder
            // "dl" is the one reminder it has.
            QCOMPARE(item.deadline->time(), QTime(23, 59));
            QCOMPARE(f.remindersOf(item.id), QStringList{"dl"});
        }
        const QList<Routine> routines = f.state->planRoutines(plan.id);
        QVERIFY(routines.size() >= 3);
        for (const Routine& routine : routines) {
            // Routines for later phases already exist after adoption but stay switched off; just
            // those of phase 0 run. The next check ties reminders to the same flag, so a routine
            // that is off must have none scheduled.
            QCOMPARE(routine.enabled, routine.planLink->phase == 0);
            QCOMPARE(bool(f.notifications.reminderFor(QString(u"rt:" + routine.id + u":o0"))), routine.enabled);
        }

        // The adjust sheet's request: more minutes a week.
        PlanAdjustRequest adjust;
        adjust.today = QDate(2025, 3, 10);
        adjust.mode = PlanAdjustMode::more;
        adjust.newWeeklyBudgetMinutes = 300;
        // Built from what the state holds now and not from the draft, so the service gets the
        // tasks as they were really stored.
        adjust.tasks = WishPlanEngine::taskSpecs(f.state->planItems(plan.id), plan, f.state->planRoutines(plan.id));
        const auto adjusted = waitOutcome(api.adjust(wish, plan, adjust));
        QVERIFY2(adjusted.value, qPrintable(adjusted.error));
        QCOMPARE(adjusted.value->weeklyBudgetMinutes, 300);

        // Has to be taken before applyPlanDraft, as this is the shape the undo must reach.
        const PlanShape before = shapeOf(AppStateTestAccess::items(*f.state), AppStateTestAccess::routines(*f.state),
                                         *f.state->wishPlanById(plan.id));
        // Lets time pass so that a time written while applying differs from one written at
        // adoption.
        f.clock.advanceMinutes(5);
        const QStringList lines =
            await(f.state->applyPlanDraft(plan.id, adjusted.value->draft, QStringLiteral("manual"),
                                          adjusted.value->targetDate, adjusted.value->weeklyBudgetMinutes));
        QVERIFY(!lines.isEmpty());
        const WishPlan applied = *f.state->wishPlanById(plan.id);
        QCOMPARE(applied.version, 2);
        QCOMPARE(applied.history.size(), 2);
        QCOMPARE(applied.weeklyBudgetMinutes, 300);
        QCOMPARE(applied.tasks.size(), plan.tasks.size()); // the same keys, more minutes
        // A task that keeps its key must keep its refId too, meaning that the existing item or
        // routine was changed in place and not replaced by a new one.
        for (const PlanTask& task : applied.tasks)
            QCOMPARE(task.refId, plan.taskByKey(task.key)->refId);
        const PlanShape after =
            shapeOf(AppStateTestAccess::items(*f.state), AppStateTestAccess::routines(*f.state), applied);
        // Gives the next check its weight: if applying had changed nothing, an empty undo list
        // would pass as well.
        QVERIFY(after != before);
        QCOMPARE(undone(AppStateTestAccess::items(*f.state), AppStateTestAccess::routines(*f.state), applied,
                        applied.history.last()),
                 before);
    }
};

PLINDO_TEST(TstAppStatePlanPlanner)
#include "tst_app_state_plan_planner.moc"
