#pragma once

#include "../../moments/life/overlay_find.h"
#include "../pages/pages_rig.h"
#include "checkins/detail/checkin_detail_screen.h"
#include "kit/sheets/item_actions_menu.h"
#include "state/focus_timer_state.h"

#include <QJsonArray>
#include <QTest>
#include <chrono>

// Three named phone accounts on the in-process service ("小明" is the signed-in one), a focus timer, and
// the goal detail page put into the rig's window.
struct DetailRig : PagesRig {
    LocalServiceFixture::Account third = registerThird();
    FocusTimerState focus{storage};

    DetailRig()
    {
        // The accounts' own requests come from the same zone as the app's.
        fixture.setHeader("X-TZ-Offset", "480");
        name(me, QStringLiteral("小明"));
        name(other, QStringLiteral("阿花"));
        name(third, QStringLiteral("老王"));
    }

    LocalServiceFixture::Account registerThird()
    {
        // Issued on the fake clock: it must outlast the days the tests move over.
        fixture.service().settings().accessTokenLifetime = std::chrono::hours(24 * 365 * 10);
        return fixture.registerPhoneAccount();
    }
    void name(const LocalServiceFixture::Account& account, const QString& displayName)
    {
        fixture.post(QStringLiteral("/me/profile"), QJsonObject{{QStringLiteral("displayName"), displayName}},
                     account.token);
    }

    CheckinDetailDeps deps(const LocalServiceFixture::Account& viewer)
    {
        CheckinDetailDeps d;
        d.checkins = &state;
        d.focusTimer = &focus;
        const QString id = viewer.userId;
        d.myUserId = [id] { return id; };
        return d;
    }

    CheckinDetailScreen* open(const QString& goalId)
    {
        auto* screen = new CheckinDetailScreen(goalId, deps(me), window.window.get());
        screen->resize(900, 760);
        screen->show();
        return screen;
    }
    // Opened and loaded.
    CheckinDetailScreen* shown(const QString& goalId)
    {
        CheckinDetailScreen* screen = open(goalId);
        if (!QTest::qWaitFor([screen] { return !screen->loading(); }, 5000))
            qWarning("the detail did not load");
        settle();
        return screen;
    }

    QString inviteCode(const QString& goalId, const LocalServiceFixture::Account& member)
    {
        const auto list = fixture.get(QStringLiteral("/checkin/list"), member.token);
        for (const QJsonValue& g : list.json.value(QStringLiteral("goals")).toArray()) {
            if (g.toObject().value(QStringLiteral("id")).toString() == goalId)
                return g.toObject().value(QStringLiteral("inviteCode")).toString();
        }
        return {};
    }
    // A circle of `owner` made on 1 March that the others join.
    QString circle(const LocalServiceFixture::Account& owner, const QList<LocalServiceFixture::Account>& joiners,
                   const QString& title = QStringLiteral("一起早睡"))
    {
        const QString id = goalOn(owner, QDate(2025, 3, 1), title, QStringLiteral("🌙"), 0, {}, true);
        const QString code = inviteCode(id, owner);
        const DateTime was = clock.now();
        // A minute apart, so the joining order is the listed one.
        for (const auto& joiner : joiners) {
            clock.advanceMinutes(-1 - int(joiners.size()) + int(&joiner - joiners.data()));
            fixture.post(QStringLiteral("/checkin/join"), QJsonObject{{QStringLiteral("inviteCode"), code}},
                         joiner.token);
            clock.set(was);
        }
        return id;
    }

    // Runs the entry of the page's bar menu with that label; false when there is none.
    static bool chooseMenu(CheckinDetailScreen* screen, const QString& label)
    {
        ItemActionsPopup* popup = screen->menu()->openPopup();
        for (int i = 0; i < popup->count(); ++i) {
            if (popup->labelAt(i) == label) {
                popup->choose(i);
                settle();
                return true;
            }
        }
        popup->close();
        return false;
    }
    static QStringList menuLabels(CheckinDetailScreen* screen)
    {
        QStringList out;
        for (const ItemAction& action : screen->menu()->actions())
            out << action.label;
        return out;
    }
    template <typename Overlay> Overlay* overlay() const { return openOverlay<Overlay>(window.window.get()); }
};
