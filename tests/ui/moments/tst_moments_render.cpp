/*
 * Walks the Moments tab and the routines page inside the full home shell, taking a picture at each
 * stage and checking that no text is clipped. ShellRig builds the window over a test state,
 * navigates by real mouse clicks and fills in sample data. Each test moves one rig through
 * successive states, so a stage builds on what earlier ones left behind. Assertions between the
 * pictures confirm that the intended state was really reached.
 */
#include "life/life_rig.h"
#include "moments/life_timeline.h"
#include "moments/moments_days_column.h"
#include "moments/moments_life_card.h"
#include "moments/moments_screen.h"
#include "plans/routines_plan_group.h"
#include "plans/routines_screen.h"
#include "render_shot.h"
#include "routines_fixture.h"
#include "shell/home_shell.h"
#include "shell/home_shell_nav.h"
#include "test_registry.h"
#include "today/today_screen.h"
#include "today/today_sections.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The home shell over the central state, as the signed-in program shows it.
struct ShellRig : AppStateFixture {
    // The rig never deletes the shell. It is handed to MyApp in the constructor, and the pointer
    // is for use only while root exists.
    HomeShell* shell = nullptr;
    std::unique_ptr<MyApp> root;

    explicit ShellRig(int width)
    {
        motion::setReduceMotion(true);
        // The tab request is reached through a static function and so is not tied to one shell.
        // Resetting it before the shell is built keeps a request from an earlier test from
        // choosing the starting tab.
        HomeShell::tabRequest().set(-1);
        loadWithoutSamples(true);
        shell = new HomeShell(state.get());
        AppObjects objects;
        objects.appState = state.get();
        root = std::make_unique<MyApp>(objects, shell);
        root->resize(width, 860);
        root->show();
        settle();
    }
    // Takes the window down while the base fixture's state, on which the shell was built, still
    // exists.
    ~ShellRig() { root.reset(); }

    // Yields null when the tab's screen is missing or of another type, so callers check the result
    // before using it.
    MomentsScreen* moments() const { return qobject_cast<MomentsScreen*>(shell->tabScreen(HomeShell::momentsTab)); }

    // Through the shell's own navigation: the side rail when wide, the bottom bar when narrow.
    void openMomentsTab()
    {
        if (shell->isWide())
            QTest::mouseClick(shell->rail()->buttonFor(HomeShell::momentsTab), Qt::LeftButton);
        else
            QTest::mouseClick(shell->bottomBar(), Qt::LeftButton, {},
                              shell->bottomBar()->entryRect(HomeShell::momentsTab).center());
        settle();
    }

    // Saved when PLINDO_SCREENSHOT_DIR names a folder (scripts/moments-screenshots.sh sets it).
    void shot(const QString& name)
    {
        // Settling first lets callers change the state and take a picture at once. If a text is
        // clipped, the check lists the texts and returns before anything is saved. It leaves only
        // this helper, so the calling test goes on although it is already marked as failed.
        settle();
        QVERIFY2(renderShot::clippedTexts(root.get()).isEmpty(), qPrintable(renderShot::clippedTexts(root.get()).join(u'|')));
        // Names starting with "routines" are kept, others get a prefix: "indigo_800_empty" becomes
        // "moments_indigo_800_empty".
        renderShot::checkAndSave(root.get(), name.startsWith(u"routines"_s) ? name : u"moments_"_s + name);
    }

    void seed()
    {
        // The samples cover birthday, anniversary and countdown, both yearly and one-off, plus one
        // pinned day, one with a relation and one with its own colour.
        SpecialDay mum(u"sd-mum"_s, u"妈妈"_s, SpecialDayKind::birthday, 1968, 3, 20, true, clock.now());
        mum.relation = u"家人"_s;
        await(state->addSpecialDay(mum));
        await(state->togglePinSpecialDay(u"sd-mum"_s));
        SpecialDay us(u"sd-us"_s, u"在一起"_s, SpecialDayKind::anniversary, 2019, 5, 20, true, clock.now());
        us.colorValue = 0xFF00A2C7;
        await(state->addSpecialDay(us));
        await(state->addSpecialDay(
            SpecialDay(u"sd-exam"_s, u"考研"_s, SpecialDayKind::countdown, 2025, 12, 20, false, clock.now())));
        await(state->addSpecialDay(
            SpecialDay(u"sd-trip"_s, u"大理旅行"_s, SpecialDayKind::countdown, 2025, 3, 1, false, clock.now())));
        // With the 80-year lifespan set later, ages 35 and 36 are 1/80 of the track apart. That is
        // under the 16 px merging distance on any track shorter than 1280 px, so the two goals
        // share a pin there.
        await(state->addLifeGoal(LifeGoalCategory::travel, u"看一次极光"_s, {std::nullopt, std::nullopt, 35}));
        await(state->addLifeGoal(LifeGoalCategory::family, u"带爸妈旅行"_s, {std::nullopt, std::nullopt, 36}));
        await(state->addLifeGoal(LifeGoalCategory::learning, u"写一本书"_s, {std::nullopt, std::nullopt, 50}));
        const LifeGoal run =
            await(state->addLifeGoal(LifeGoalCategory::health, u"跑完半马"_s, {std::nullopt, std::nullopt, 30}));
        await(state->toggleLifeGoalAchieved(run.id));
    }
};

} // namespace

class MomentsRenderTest final : public QObject {
    Q_OBJECT
private slots:
    void tabInTwoPacksAndTwoWidths_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<int>("width");
        // Two packs times two widths give four rows, each with a rig of its own, named for example
        // "indigo 800".
        for (const char* pack : {"indigo", "journal"}) {
            for (int width : {800, 1400})
                QTest::addRow("%s %d", pack, width) << QString::fromLatin1(pack) << width;
        }
    }
    void tabInTwoPacksAndTwoWidths()
    {
        QFETCH(QString, pack);
        QFETCH(int, width);
        ShellRig rig(width);
        rig.state->setThemePack(pack);
        rig.openMomentsTab();
        QCOMPARE(rig.shell->currentTab(), int(HomeShell::momentsTab));
        MomentsScreen* screen = rig.moments();
        QVERIFY(screen && screen->isVisible());
        const QString stem = pack + u'_' + QString::number(width) + u'_';
        // This picture must come before seed(), since the same rig is filled and configured step
        // by step from here on.
        rig.shot(stem + u"empty"_s);

        rig.seed();
        rig.shot(stem + u"no_birth_date"_s);
        // Life goals alone do not configure the card; that takes the life settings made next.
        QVERIFY(!screen->lifeCard()->isConfigured());

        rig.state->setLifeSettings(QDate(1995, 8, 18), 80);
        settle();
        QVERIFY(screen->lifeCard()->isConfigured());
        QVERIFY(screen->lifeCard()->timeline()->isVisible());
        rig.shot(stem + u"birth_date"_s);

        rig.state->setLifeDiscCollapsed(true);
        rig.shot(stem + u"collapsed"_s);
        // No settle is needed after collapsing, because shot() settles before it takes the
        // picture. This check therefore has to stay behind it.
        QVERIFY(!screen->lifeCard()->disc());
    }

    // The routines page through the Today tab's "管理", with own routines and a plan's folded and unfolded.
    void routinesPageFromToday_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addRow("indigo") << u"indigo"_s;
        QTest::addRow("journal") << u"journal"_s;
    }
    void routinesPageFromToday()
    {
        QFETCH(QString, pack);
        ShellRig rig(1000);
        rig.state->setThemePack(pack);
        Routine gym = routine(u"gym"_s, u"健身"_s);
        gym.advanceMinutes = 15;
        await(rig.state->addRoutine(gym));
        // Weekday 7 is Sunday, counting from Monday as 1. This routine is also disabled, so the
        // page shows one that is switched off.
        Routine call(u"call"_s, u"给家里打个电话"_s, RecurrenceType::weekly, {7}, 20, 0, rig.clock.now());
        call.quadrant = Quadrant::importantUrgent;
        call.enabled = false;
        await(rig.state->addRoutine(call));
        Routine rent(u"rent"_s, u"交房租"_s, RecurrenceType::monthly, {}, 10, 0, rig.clock.now());
        rent.monthDay = 5;
        // 1440 minutes are 24 hours, so the notice for 10:00 on the 5th falls at 10:00 on the 4th.
        rent.advanceMinutes = 1440;
        rent.quadrant = Quadrant::notImportantUrgent;
        await(rig.state->addRoutine(rent));
        // The order matters: the plan needs the id of the stored wish, and the linked routines
        // need the ids of both.
        const LifeGoal wish = await(rig.state->addLifeGoal(LifeGoalCategory::health, u"学会游泳"_s));
        const WishPlan swim = plan(u"p-swim"_s, wish.id);
        AppStateTestAccess::wishPlans(*rig.state).append(swim);
        // Takes the routine by value, so the link can be added to the copy before it is stored.
        const auto linked = [&](Routine r) {
            r.planLink = PlanLink(swim.id, wish.id, 0, u"t-"_s + r.id);
            await(rig.state->addRoutine(r));
        };
        // The dates follow the plan's phases: the first routine covers just March, the second
        // starts with the next phase on 1 April, and the third starts a month into it.
        linked(routine(u"s1"_s, u"蛙泳 30 分钟"_s, QDate(2025, 3, 1), QDate(2025, 3, 31)));
        linked(routine(u"s2"_s, u"自由泳换气"_s, QDate(2025, 4, 1)));
        linked(routine(u"s3"_s, u"计时 400 米"_s, QDate(2025, 5, 1)));
        settle();

        // No tab is chosen beforehand, so the cast also confirms that the shell opens on Today.
        auto* today = qobject_cast<TodayScreen*>(rig.shell->shownScreen());
        QVERIFY(today && today->routinesHeader());
        today->routinesHeader()->manageButton()->click();
        settle();
        auto* page = qobject_cast<RoutinesScreen*>(rig.root->navigator()->top());
        QVERIFY(page);
        // The three linked routines belong to one plan and form one group. The three own routines
        // add none.
        QCOMPARE(page->planGroups().size(), 1);
        rig.shot(u"routines_"_s + pack);
        QTest::mouseClick(page->planGroups().first()->foldRow(), Qt::LeftButton);
        settle();
        QCOMPARE(page->planGroups().first()->cards().size(), 3);
        rig.shot(u"routines_unfolded_"_s + pack);
    }
};

PLINDO_TEST(MomentsRenderTest)
#include "tst_moments_render.moc"
