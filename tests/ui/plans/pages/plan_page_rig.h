#pragma once

#include "../../moments/life/life_rig.h"
#include "../../moments/life/overlay_find.h"
#include "fakes/local_service_fixture.h"
#include "fakes/wait_outcome.h"
#include "kit/sheets/sheet_list_row.h"
#include "services/wish_plan_api.h"

#include <QAbstractButton>
#include <QLabel>
#include <memory>

// The life pages' program with the local planning service: a phone account, the shared wish-plan client
// pointing at it, and plans adopted from drafts the service generated.
struct PlanPageRig : LifeRig {
    LocalServiceFixture service;
    LocalServiceFixture::Account account = service.registerPhoneAccount();
    QString token = account.token;
    std::unique_ptr<WishPlanApi> api = std::make_unique<WishPlanApi>(
        service.baseUrl(), [this] { return std::optional<QString>(token); },
        []() -> QCoro::Task<bool> { co_return false; });

    PlanPageRig() { setSharedWishPlanApi(api.get()); }
    ~PlanPageRig() { setSharedWishPlanApi(nullptr); }

    // A wish and the plan adopted from the service's draft for it, starting today (Monday 10 March 2025).
    WishPlan adoptGenerated(const QString& wishTitle, QDate target = QDate(2025, 6, 30), int budget = 150)
    {
        const LifeGoal wish = await(state->addLifeGoal(LifeGoalCategory::learning, wishTitle));
        PlanGenerateRequest request;
        request.today = QDate(2025, 3, 10);
        request.startDate = request.today;
        request.targetDate = target;
        request.weeklyBudgetMinutes = budget;
        request.preferredSlots = {QStringLiteral("evening")};
        const auto generated = waitOutcome(api->generate(wish, request));
        if (!generated.value)
            qFatal("generation failed: %s", qPrintable(generated.error));
        return await(state->adoptWishPlan({}, generated.value->draft, request.preferredSlots,
                                          generated.value->draft.phases.first().start, target, budget, wish));
    }

    WishPlan plan(const QString& id) const { return *state->wishPlanById(id); }
};

// The visible buttons and labels with that text below a widget.
template <typename W> QList<W*> withText(QWidget* root, const QString& text)
{
    QList<W*> out;
    for (W* w : root->findChildren<W*>()) {
        if (w->text() == text && w->isVisibleTo(root))
            out.append(w);
    }
    return out;
}

inline QAbstractButton* buttonText(QWidget* root, const QString& text)
{
    const QList<QAbstractButton*> found = withText<QAbstractButton>(root, text);
    return found.isEmpty() ? nullptr : found.last();
}

inline bool showsText(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && label->text().contains(text))
            return true;
    }
    return false;
}

// The visible list row with that title (option dialogs, the adjust sheet's AI options).
inline SheetListRow* listRow(QWidget* root, const QString& title)
{
    for (SheetListRow* row : root->findChildren<SheetListRow*>()) {
        if (row->title() == title && row->isVisibleTo(root))
            return row;
    }
    return nullptr;
}
