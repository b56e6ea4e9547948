/*
 * Checks the wishes section and its tiles against a state whose clock starts on 10 March 2025.
 * Tests add wishes and plans through the rig, then either compare the status line computed
 * straight from the state or show the section and press its controls. Expected dates, ages and day
 * counts all follow from that start date and from how far a test advances the clock. Helpers adopt
 * a small plan, find a tile by wish id and choose a row of a tile's action sheet.
 */
#include "kit/controls/elided_label.h"
#include "kit/sheets/sheet_list_row.h"
#include "moments/moments_screen.h"
#include "plans/wish_editor_sheet.h"
#include "plans/wish_template_sheet.h"
#include "plans/wishes_section.h"
#include "plans/wishes_section_tile.h"
#include "test_registry.h"
#include "wish_rig.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// A plan of one routine on Tuesdays and Thursdays, from start to end.
PlanDraft planDraft(QDate start, QDate end)
{
    PlanDraft draft;
    // One phase with index 0 covers the whole range, so a running plan is in this phase from start
    // to end.
    draft.phases = {PlanPhase{0, QStringLiteral("起步"), QString(), start, end}};
    PlanDraftTask task;
    task.key = QStringLiteral("p0");
    task.kind = PlanTaskKind::routine;
    task.title = QStringLiteral("练习 30 分钟");
    task.minutes = 30;
    // Days count from Monday as 1, so 2 and 4 are Tuesday and Thursday.
    task.weekdays = {2, 4};
    draft.tasks = {task};
    return draft;
}

} // namespace

class TstWishesSection : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<WishRig> rig;
    // Set by showSection() and null until then; tests that only read status lines never need it.
    // The widget is created with rig->home() as its parent, so the pointer must not be used once
    // the rig is gone.
    WishesSection* section = nullptr;

    void showSection()
    {
        section = new WishesSection(*rig->state, rig->home());
        section->resize(420, 600);
        section->show();
        settle();
    }

    // Searches only the tiles on show, so a wish folded under the achieved header gives null. Look
    // the tile up again after a change of state instead of keeping the pointer.
    WishTile* tile(const QString& id) const
    {
        for (WishTile* candidate : section->tiles()) {
            if (candidate->goal().id == id)
                return candidate;
        }
        return nullptr;
    }

    // Waits for the adoption to finish and returns the stored plan, whose id is needed to pause it
    // later. The plan runs from today if start is the clock's date, and lies ahead if start is
    // later.
    WishPlan adopt(const LifeGoal& wish, QDate start, QDate end)
    {
        return await(rig->state->adoptWishPlan({}, planDraft(start, end), {QStringLiteral("evening")}, start, end, 120,
                                               wish));
    }

    // Opens the action sheet of a tile, which must not be null, and presses the row with the
    // matching object name: "toggle" finds "action_toggle". A failed check leaves only this
    // helper, not the test that called it.
    void chooseAction(WishTile* on, const QString& answer)
    {
        (void)on->_showActions();
        settle();
        QVERIFY(rig->sheet());
        auto* row = rig->sheet()->findChild<SheetListRow*>(QStringLiteral("action_") + answer);
        QVERIFY(row);
        rig->press(row);
    }

private slots:
    // Each test gets its own state and clock, so advanced days and added wishes don't carry over.
    void init() { rig = std::make_unique<WishRig>(); }
    void cleanup()
    {
        // Cleared before the rig goes, so no pointer to a destroyed section is left for the next
        // test.
        section = nullptr;
        rig.reset();
        settle();
        motion::setReduceMotion(false);
    }

    void theMomentsTabHoldsTheSection()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("看一次极光"), LifeGoalCategory::travel);
        rig->push(new MomentsScreen(rig->state.get(), nullptr));
        auto* found = rig->nav()->top()->findChild<WishesSection*>();
        QVERIFY(found);
        QCOMPARE(found->tiles().size(), 1);
        QCOMPARE(found->tiles().at(0)->goal().id, wish.id);
    }

    void withoutWishesOffersTheEditorAndTemplates()
    {
        showSection();
        QVERIFY(section->countLabel()->fullText().isEmpty());
        QCOMPARE(section->templateButton()->toolTip(), QStringLiteral("愿望模板库"));
        QVERIFY(section->emptyBox());
        QCOMPARE(section->emptyTemplateButton()->text(), QStringLiteral("想不出来？从模板库挑几条"));
        QVERIFY(section->tiles().isEmpty());
        rig->press(section->emptyBox());
        QVERIFY(rig->sheet() && rig->sheet()->findChild<WishEditorForm*>());
        // Each sheet is dismissed before the next press, so the following check can't be met by
        // the one already open.
        rig->sheet()->dismiss();
        settle();
        rig->press(section->emptyTemplateButton());
        QVERIFY(rig->sheet() && rig->sheet()->findChild<WishTemplateSheet*>());
        rig->sheet()->dismiss();
        settle();
        rig->press(section->wishButton());
        QVERIFY(rig->sheet() && rig->sheet()->findChild<WishEditorForm*>());
    }

    void statusLinesOfOpenAndAchievedWishes()
    {
        // No birth date: the age alone.
        const LifeGoal ageOnly = rig->addWish(QStringLiteral("学会冲浪"), LifeGoalCategory::experience, 35);
        // Without a birth date the age can't be turned into a day, so no count of days left
        // appears.
        QCOMPARE(WishTile::statusLine(*rig->state, ageOnly).text, QStringLiteral("体验 · 35 岁前"));
        const LifeGoal lifelong = rig->addWish(QStringLiteral("写一本书"), LifeGoalCategory::career);
        QCOMPARE(WishTile::statusLine(*rig->state, lifelong).text, QStringLiteral("事业 · 此生完成"));
        // Achieved without a known age: the date alone.
        await(rig->state->toggleLifeGoalAchieved(lifelong.id));
        // `lifelong` is a copy made before the toggle, so the wish is read again from the state to
        // get its achieved date.
        QCOMPARE(WishTile::statusLine(*rig->state, *rig->state->lifeGoalById(lifelong.id)).text,
                 QStringLiteral("已圆梦 · 2025年3月10日"));

        // Born 10 March 1995: the 30th birthday is today, the 29th was a year ago.
        rig->state->setLifeSettings(QDate(1995, 3, 10), 78);
        // 10 March 1995 plus 30 years is 10 March 2025, the clock's own date, so 0 days are left.
        const LifeGoal today = rig->addWish(QStringLiteral("三十而立"), LifeGoalCategory::learning, 30);
        QCOMPARE(WishTile::statusLine(*rig->state, today).text, QStringLiteral("学习 · 30 岁前 · 剩 0 天"));
        // Now it is 11 March 2025, one day past the birthday; the same wish turns overdue and its
        // line drops the category.
        rig->clock.advanceDays(1);
        const WishStatusLine overdue = WishTile::statusLine(*rig->state, today);
        QCOMPARE(overdue.text, QStringLiteral("已过 30 岁 · 超期 1 天"));
        QVERIFY(overdue.tone == WishStatusLine::Tone::error);
        // The target is 31 but the wish is achieved at 30 years and one day, so the line shows the
        // age reached and not the target.
        const LifeGoal later = rig->addWish(QStringLiteral("学法语"), LifeGoalCategory::learning, 31);
        await(rig->state->toggleLifeGoalAchieved(later.id));
        QCOMPARE(WishTile::statusLine(*rig->state, *rig->state->lifeGoalById(later.id)).text,
                 QStringLiteral("30 岁圆梦 · 2025年3月11日"));
    }

    void planLinesFollowThePlan()
    {
        const LifeGoal coming = rig->addWish(QStringLiteral("学画画"));
        // Starts ten days after the clock's date, so the line names the start day instead of a
        // phase.
        const WishPlan future = adopt(coming, QDate(2025, 3, 20), QDate(2025, 5, 20));
        QCOMPARE(WishTile::statusLine(*rig->state, coming).text, QStringLiteral("计划 3月20日 开始"));

        const LifeGoal running = rig->addWish(QStringLiteral("学吉他"));
        adopt(running, QDate(2025, 3, 10), QDate(2025, 5, 10));
        const WishStatusLine line = WishTile::statusLine(*rig->state, running);
        // The expected count of tasks due comes from the snapshot, so the text is checked against
        // the state's own figure. The plan starts on Monday 10 March, with a Tuesday and a
        // Thursday still ahead in that week, hence a count above 0. Phase index 0 is shown as
        // phase 1.
        const std::optional<PlanSnapshot> snapshot =
            rig->state->planSnapshot(rig->state->openPlanForWish(running.id)->id);
        QCOMPARE(line.text, QStringLiteral("第 1 阶段 · 本周 0/%1").arg(snapshot->weekDue));
        QVERIFY(snapshot->weekDue > 0);
        QVERIFY(line.tone == WishStatusLine::Tone::primary);

        await(rig->state->pauseWishPlan(future.id));
        // This plan's start is still ahead, yet the pause takes precedence over the start date in
        // the line.
        QCOMPARE(WishTile::statusLine(*rig->state, coming).text, QStringLiteral("计划暂停中"));

        // Seventy days after 10 March is 19 May, past the running plan's end on 10 May.
        rig->clock.advanceDays(70);
        QCOMPARE(WishTile::statusLine(*rig->state, running).text, QStringLiteral("计划的日子已走完"));
    }

    void achievedWishesFoldUnderTheirHeader()
    {
        const LifeGoal first = rig->addWish(QStringLiteral("看一次日出"));
        const LifeGoal second = rig->addWish(QStringLiteral("去一次西藏"));
        await(rig->state->toggleLifeGoalAchieved(first.id));
        await(rig->state->toggleLifeGoalAchieved(second.id));
        showSection();
        // The label counts achieved wishes against all of them, while the header below shows the
        // achieved count alone.
        QCOMPARE(section->countLabel()->fullText(), QStringLiteral("已圆梦 2/2"));
        // Achieved wishes start out folded, and tiles() leaves folded ones out.
        QVERIFY(section->tiles().isEmpty());
        QVERIFY(section->_achievedHeader());
        QCOMPARE(section->_achievedHeader()->findChild<QLabel*>(QStringLiteral("achievedCount"))->text(),
                 QStringLiteral("已圆梦 2"));
        rig->press(section->_achievedHeader());
        QCOMPARE(section->tiles().size(), 2);
        // An achieved wish offers no planning, even with a plan record still open.
        QVERIFY(!section->tiles().at(0)->planButton());
        QCOMPARE(section->tiles().at(0)->achieveButton()->toolTip(), QStringLiteral("撤销圆梦"));
        // A second press folds the group again and takes both tiles out of the list.
        rig->press(section->_achievedHeader());
        QVERIFY(section->tiles().isEmpty());
    }

    void achievingFromTheTileOrTheSheet()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("学会滑雪"), LifeGoalCategory::experience);
        const LifeGoal other = rig->addWish(QStringLiteral("学会游泳"), LifeGoalCategory::health);
        showSection();
        QCOMPARE(section->tiles().size(), 2);
        QCOMPARE(tile(wish.id)->planButton()->toolTip(), QStringLiteral("帮我规划"));

        // The tile's button: achieved without a bar.
        rig->press(tile(wish.id)->achieveButton());
        QVERIFY(rig->waitFor([&] { return rig->state->lifeGoalById(wish.id)->achievedAt.has_value(); }));
        QVERIFY(rig->barText().isEmpty());
        // The achieved wish moves under the folded header, which leaves only the tile of `other`.
        QCOMPARE(section->tiles().size(), 1);

        // The sheet's "圆梦打卡": achieved with the bar.
        chooseAction(tile(other.id), QStringLiteral("toggle"));
        QVERIFY(rig->waitFor([&] { return rig->state->lifeGoalById(other.id)->achievedAt.has_value(); }));
        QCOMPARE(rig->barText(), QStringLiteral("恭喜圆梦！「学会游泳」已移入已圆梦"));

        // With a running plan the confirmation comes first; "还没有" leaves the wish open.
        rig->press(section->_achievedHeader());
        // Both wishes are achieved by now, so the header had to be unfolded first or tile() would
        // return null. The same "toggle" row takes the achievement back here.
        chooseAction(tile(other.id), QStringLiteral("toggle"));
        QVERIFY(rig->waitFor([&] { return !rig->state->lifeGoalById(other.id)->achievedAt.has_value(); }));
        // Starts on the clock's date, so the plan is already running when the button is pressed.
        adopt(*rig->state->lifeGoalById(other.id), QDate(2025, 3, 10), QDate(2025, 5, 10));
        settle();
        QCOMPARE(tile(other.id)->planButton()->toolTip(), QStringLiteral("查看计划"));
        rig->press(tile(other.id)->achieveButton());
        QVERIFY(rig->dialog());
        rig->answer(QStringLiteral("还没有"));
        // Opening the dialog must not change the wish; the answer decides.
        QVERIFY(!rig->state->lifeGoalById(other.id)->achievedAt);
    }

    void planEntryOnlyWhilePlanningIsOffered()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("学钢琴"));
        // Switched off before the section is built and on again while it shows, so both the first
        // build and the update are covered. The tile is looked up afresh after the switch.
        rig->state->setWishPlanEnabled(false);
        showSection();
        QVERIFY(!tile(wish.id)->planButton());
        rig->state->setWishPlanEnabled(true);
        settle();
        QVERIFY(tile(wish.id)->planButton());
        // The tile's plan button starts planning; the sheet's edit opens the editor on the wish.
        rig->press(tile(wish.id)->planButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard() != nullptr; }));
        rig->press(rig->wizard()->closeButton());
        chooseAction(tile(wish.id), QStringLiteral("edit"));
        // Waits for the form itself, since any sheet, even the action sheet just used, would
        // satisfy a check for a sheet alone.
        QVERIFY(rig->waitFor([&] { return rig->sheet() && rig->sheet()->findChild<WishEditorForm*>(); }));
        QCOMPARE(rig->sheet()->findChild<WishEditorForm*>()->heading()->text(), QStringLiteral("编辑愿望"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output is included below, after the class
// it refers to.
PLINDO_TEST(TstWishesSection)
#include "tst_wishes_section.moc"
