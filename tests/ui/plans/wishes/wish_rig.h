/*
 * Runs the life pages against a service on loopback, so a wish-planning test can check both the
 * screens and the requests they cause. A test adds a wish, start() opens planning from the home
 * page, waitFor() lets answers arrive, and press() or answer() act on what is open. lastBody() and
 * requestCount() then read what the service received. The rig's client is the shared one for as
 * long as the rig lives, so two rigs must not overlap.
 */
#pragma once

#include "../../moments/life/life_rig.h"
#include "../../moments/life/overlay_find.h"
#include "fakes/local_service_fixture.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/choice_dialog.h"
#include "plans/wish_plan_wizard_preview.h"
#include "plans/wish_plan_wizard_screen.h"
#include "plans/wish_plan_wizard_start.h"
#include "plans/wish_plan_wizard_views.h"
#include "services/wish_plan_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// The life pages over the in-process local service: the central state on the fake clock (Monday 10 March
// 2025, 09:00), a phone account, and the wish-plan client start-up would share.
struct WishRig : LifeRig {
    LocalServiceFixture fixture;
    LocalServiceFixture::Account account = fixture.registerPhoneAccount();
    // Member order matters here: the client needs the service's address, and its token callback
    // reads account at the time of the call.
    WishPlanApi api{fixture.baseUrl(), [this] { return std::optional<QString>(account.token); },
                    []() -> QCoro::Task<bool> { co_return false; }};

    WishRig()
    {
        setSharedWishPlanApi(&api);
        // The account's switch, as the status fetch after sign-in sets it.
        state->setWishPlanEnabled(true);
    }
    // The body runs before the members are destroyed, so the shared pointer is cleared while api
    // still exists.
    ~WishRig() { setSharedWishPlanApi(nullptr); }

    LifeGoal addWish(const QString& title, LifeGoalCategory category = LifeGoalCategory::learning,
                     std::optional<int> targetAge = std::nullopt)
    {
        NewLifeGoalFields fields;
        fields.targetAge = targetAge;
        return await(state->addLifeGoal(category, title, fields));
    }

    QWidget* home() const { return nav()->first(); }

    void start(const LifeGoal& wish)
    {
        (void)startWishPlanning(home(), *state, wish);
        settle();
    }

    // Null when another page is on top.
    WishPlanWizardScreen* wizard() const { return qobject_cast<WishPlanWizardScreen*>(nav()->top()); }

    // Waits (in real time: the service answers over loopback) until the predicate holds.
    template <typename Pred> bool waitFor(Pred pred, int ms = 8000)
    {
        const bool ok = QTest::qWaitFor([&] { return pred(); }, ms);
        settle();
        return ok;
    }

    ChoiceDialog* dialog() const { return openOverlay<ChoiceDialog>(root.get()); }
    AppSheet* sheet() const { return openOverlay<AppSheet>(root.get()); }
    void press(QAbstractButton* button)
    {
        // A failed check leaves only this helper; the calling test goes on.
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        button->click();
        settle();
    }
    void answer(const QString& label)
    {
        QVERIFY(dialog());
        press(dialog()->button(label));
    }
    std::optional<BarIconKind> barKind() const
    {
        return bar() ? std::optional<BarIconKind>(bar()->request().icon) : std::nullopt;
    }

    QJsonObject lastBody(const QString& path)
    {
        const auto sent = fixture.service().requests(path);
        // Nothing sent gives an empty object, and so does a body that is no JSON object;
        // requestCount() tells the two apart.
        return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.last().body).object();
    }
    int requestCount(const QString& path) { return int(fixture.service().requests(path).size()); }
};
