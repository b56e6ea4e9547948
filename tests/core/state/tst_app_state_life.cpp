/*
 * Drives an AppState through the life features (special days, life goals with their linked wish
 * plans, age and life-span figures, and life quotes) and checks what it returns, stores, schedules
 * and signals. Each test builds its own fixture, loads it without samples, and then moves a fake
 * clock by hand, so the dates and timestamps in the expectations are exact. Changes that return a
 * pending result are passed through await before the state is read again. Some tests go behind the
 * public interface through AppStateTestAccess, either to plant wish plans directly or to see goals
 * that are in the trash. Others restart the fixture to prove that a setting was stored and not
 * just held in memory.
 */
#include "app_state_fixture.h"
#include "config/life_quotes.h"
#include "test_registry.h"
#include "utils/ids.h"

#include <QSignalSpy>

namespace {

// Builds an unsaved day with a fresh id on every call. The new id matters to the update test,
// which passes such a day to stand for a record the state has never seen.
SpecialDay makeDay(const QString& title, SpecialDayKind kind, std::optional<int> year, int month, int day, bool yearly)
{
    return SpecialDay(newUuidV4(), title, kind, year, month, day, yearly, clockNow());
}

// Order checks compare titles because the ids are generated anew on each run and could not be
// written down as expected values.
QStringList titlesOf(const QList<SpecialDay>& days)
{
    QStringList out;
    for (const SpecialDay& day : days)
        out.append(day.title);
    return out;
}

QStringList titlesOf(const QList<LifeGoal>& goals)
{
    QStringList out;
    for (const LifeGoal& goal : goals)
        out.append(goal.title);
    return out;
}

// Sets just the position and the two dates; every other field of the phase keeps its default. The
// phases built here end on the last of a month and the next starts on the first, so no day belongs
// to two phases.
PlanPhase phase(int index, QDate start, QDate end)
{
    PlanPhase p;
    p.index = index;
    p.start = start;
    p.end = end;
    return p;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data
// supplies the rows for the slot it is named after. QVERIFY and QCOMPARE return from the slot on
// failure, so the lines after them may rely on what was checked.
class TstAppStateLife : public QObject {
    Q_OBJECT
private slots:
    void specialDaysSortAndFeature()
    {
        // Monday 10 March 2025.
        AppStateFixture f;
        f.loadWithoutSamples();
        // With no days at all there is nothing to feature, so the result is empty and must be
        // tested before it is dereferenced.
        QVERIFY(!f.state->featuredSpecialDay());
        // The days are added out of display order on purpose. Counted from 10 March the birthday
        // is 10 days off, the anniversary 2, the exam -9 and the trip 205, which gives the order
        // expected below. The yearly ones count to this year's date, not to 1960 or 2015.
        const SpecialDay birthday =
            await(f.state->addSpecialDay(makeDay(QStringLiteral("妈妈"), SpecialDayKind::birthday, 1960, 3, 20, true)));
        const SpecialDay anniversary = await(
            f.state->addSpecialDay(makeDay(QStringLiteral("相识"), SpecialDayKind::anniversary, 2015, 3, 12, true)));
        const SpecialDay passed = await(
            f.state->addSpecialDay(makeDay(QStringLiteral("考试"), SpecialDayKind::countdown, 2025, 3, 1, false)));
        const SpecialDay later = await(
            f.state->addSpecialDay(makeDay(QStringLiteral("旅行"), SpecialDayKind::countdown, 2025, 10, 1, false)));

        // A passed one-off countdown has a negative count and comes first; with nothing pinned it is featured.
        QCOMPARE(titlesOf(f.state->specialDays()), (QStringList{"考试", "相识", "妈妈", "旅行"}));
        QCOMPARE(f.state->featuredSpecialDay()->id, passed.id);

        // With two pinned, the one that comes first by days until it is featured.
        await(f.state->togglePinSpecialDay(later.id));
        // The trip was pinned first but is 205 days away against 10 for the birthday, so the order
        // of pinning does not decide. The exam still sorts first overall, yet it loses its place
        // because it is not pinned.
        await(f.state->togglePinSpecialDay(birthday.id));
        QCOMPARE(f.state->featuredSpecialDay()->id, birthday.id);
        // The unpinned anniversary must still be found by id: pinning affects what is featured,
        // not what is visible.
        QVERIFY(f.state->specialDayById(anniversary.id));

        await(f.state->deleteSpecialDay(passed.id));
        QVERIFY(!f.state->specialDayById(passed.id));
        QCOMPARE(f.state->specialDays().size(), 3);
    }

    void specialDayOperations()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // The spy is attached after loading, so signals from the load are not counted and one add
        // must give exactly one.
        QSignalSpy changed(f.state.get(), &AppState::changed);
        f.clock.advanceMinutes(1);
        const SpecialDay added = await(
            f.state->addSpecialDay(makeDay(QStringLiteral("结婚"), SpecialDayKind::anniversary, 2018, 5, 1, true)));
        QCOMPARE(added.updatedAt, f.clock.now());
        QVERIFY(added.dirty);
        // Reads the storage itself, which shows that the add was written by the time its result
        // was ready.
        QCOMPARE(await(f.storage->loadSpecialDays()).size(), 1);
        QCOMPARE(changed.count(), 1);

        // Pinning changes the record only, never the reminders.
        f.notifications.clearLog();
        // The clock moves before each change so that a timestamp left over from the previous step
        // would differ from now and fail the comparison.
        f.clock.advanceMinutes(1);
        await(f.state->togglePinSpecialDay(added.id));
        QVERIFY(f.state->specialDayById(added.id)->pinned);
        QCOMPARE(f.state->specialDayById(added.id)->updatedAt, f.clock.now());
        QVERIFY(f.notifications.log().isEmpty());

        SpecialDay edited = *f.state->specialDayById(added.id);
        edited.title = QStringLiteral("结婚纪念日");
        await(f.state->updateSpecialDay(edited));
        QCOMPARE(f.state->specialDayById(added.id)->title, QStringLiteral("结婚纪念日"));

        f.clock.advanceMinutes(1);
        // The returned copy carries the deletion time and is kept, since restoring takes the whole
        // record and not an id.
        const auto deleted = await(f.state->deleteSpecialDay(added.id));
        // Has to come before the dereferences below, because deleting a day that is not visible
        // yields an empty result, as the second delete shows.
        QVERIFY(deleted);
        QCOMPARE(deleted->deletedAt, OptDateTime(f.clock.now()));
        QCOMPARE(deleted->updatedAt, f.clock.now());
        QVERIFY(f.state->specialDays().isEmpty());
        // A second delete of the same day finds nothing visible and returns empty.
        QVERIFY(!await(f.state->deleteSpecialDay(added.id)));
        await(f.state->togglePinSpecialDay(added.id)); // not visible: ignored

        f.clock.advanceMinutes(1);
        await(f.state->restoreSpecialDay(*deleted));
        QCOMPARE(f.state->specialDayById(added.id)->updatedAt, f.clock.now());
        // The day was pinned before it was deleted. Had the toggle on the trashed record taken
        // effect, the pin could have come back as false.
        QVERIFY(f.state->specialDayById(added.id)->pinned); // the pin was not flipped while in the trash

        // The epoch counts local changes, so an equal value afterwards shows that neither call was
        // treated as one. Restoring a day that is already visible does nothing, and updating an
        // unknown id does not insert it, which leaves the size at 1.
        const int epoch = f.state->localChangeEpoch();
        await(f.state->restoreSpecialDay(*deleted));
        await(f.state->updateSpecialDay(makeDay(QStringLiteral("陌生"), SpecialDayKind::countdown, 2025, 6, 1, false)));
        QCOMPARE(f.state->localChangeEpoch(), epoch);
        QCOMPARE(f.state->specialDays().size(), 1);
    }

    void nextLifeGoalColor_data()
    {
        QTest::addColumn<QList<qint64>>("used");
        QTest::addColumn<qint64>("next");
        // The columns are qint64 because a colour with a full alpha byte, such as 0xFFF5B502, does
        // not fit in a signed 32-bit int.
        QTest::addRow("none used") << QList<qint64>{} << qint64(0xFFF5B502);
        QTest::addRow("first three used") << QList<qint64>{0xFFF5B502, 0xFF4DABF7, 0xFFFF8787} << qint64(0xFF69DB7C);
        // The second palette colour is free although the third is taken, so the choice looks for
        // the first unused entry and does not go by the number of goals.
        QTest::addRow("a gap is filled first") << QList<qint64>{0xFFF5B502, 0xFFFF8787} << qint64(0xFF4DABF7);
        // Copied from the palette itself, so that these two rows use up exactly the colours the
        // state chooses from.
        QList<qint64> all(AppState::lifeGoalPalette().cbegin(), AppState::lifeGoalPalette().cend());
        QTest::addRow("all eight by eight goals") << all << qint64(0xFFF5B502);
        // Once no colour is free, the choice wraps round by the number of goals: eight goals give
        // 8 % 8 = 0, the first colour, and nine give 9 % 8 = 1, the second. The ninth goal's
        // colour is not in the palette, yet the goal still counts.
        QTest::addRow("all eight by nine goals") << (all + QList<qint64>{0xFF123456}) << qint64(0xFF4DABF7);
    }
    void nextLifeGoalColor()
    {
        QFETCH(QList<qint64>, used);
        QFETCH(qint64, next);
        AppStateFixture f;
        f.loadWithoutSamples();
        for (qint64 color : used)
            await(f.state->addLifeGoal(LifeGoalCategory::other, QStringLiteral("愿望"), {.colorValue = color}));
        // Deleted goals free their colour.
        const LifeGoal gone =
            await(f.state->addLifeGoal(LifeGoalCategory::other, QStringLiteral("删掉"), {.colorValue = next}));
        // The deleted goal had the very colour that is expected next, so it must not mark that
        // colour as used. It must not add to the count either: in the row with eight goals a ninth
        // would move the answer on to the second colour.
        await(f.state->deleteLifeGoal(gone.id));
        QCOMPARE(f.state->nextLifeGoalColor(), next);
        // Adding a goal without a colour must pick the same one that nextLifeGoalColor has just
        // announced.
        const LifeGoal added = await(f.state->addLifeGoal(LifeGoalCategory::travel, QStringLiteral("新的")));
        QCOMPARE(added.colorValue, next);
    }

    void addLifeGoalAndDisplayOrder()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        QSignalSpy changed(f.state.get(), &AppState::changed);
        const LifeGoal noAge = await(f.state->addLifeGoal(LifeGoalCategory::travel, QStringLiteral("  看极光 "),
                                                          {.note = QStringLiteral(" 冬天去 ")}));
        // The title is trimmed but the note is kept as typed, with its outer spaces.
        QCOMPARE(noAge.title, QStringLiteral("看极光"));
        QCOMPARE(noAge.note, std::optional<QString>(QStringLiteral(" 冬天去 ")));
        QCOMPARE(noAge.category, LifeGoalCategory::travel);
        QVERIFY(noAge.dirty);
        QCOMPARE(noAge.createdAt, f.clock.now());
        QCOMPARE(noAge.updatedAt, f.clock.now());
        QVERIFY(!noAge.achievedAt);
        // 36 characters is the length of a UUID written with hyphens and without braces.
        QCOMPARE(noAge.id.size(), 36);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(await(f.storage->loadLifeGoals()).size(), 1);

        // Each goal gets its own minute, so creation and achievement times never tie and the
        // display order is fully determined.
        f.clock.advanceMinutes(1);
        await(f.state->addLifeGoal(LifeGoalCategory::career, QStringLiteral("四十岁"), {.targetAge = 40}));
        f.clock.advanceMinutes(1);
        const LifeGoal first =
            await(f.state->addLifeGoal(LifeGoalCategory::health, QStringLiteral("三十岁甲"), {.targetAge = 30}));
        f.clock.advanceMinutes(1);
        await(f.state->addLifeGoal(LifeGoalCategory::health, QStringLiteral("三十岁乙"), {.targetAge = 30}));
        f.clock.advanceMinutes(1);
        const LifeGoal done = await(f.state->addLifeGoal(LifeGoalCategory::family, QStringLiteral("先完成")));
        await(f.state->toggleLifeGoalAchieved(done.id));
        f.clock.advanceMinutes(1);
        // Achieved after the family goal although it was created before it, which separates the
        // order of achievement from the order of creation.
        await(f.state->toggleLifeGoalAchieved(first.id));

        // Open goals come first by rising target age (30, 40), then the one with no age. Achieved
        // goals follow, the latest achieved first, whatever their target age: the other goal for
        // 30 is therefore fourth. The parentheses keep the commas in the braces from splitting the
        // macro's arguments.
        QCOMPARE(titlesOf(f.state->lifeGoals()), (QStringList{"三十岁乙", "四十岁", "看极光", "三十岁甲", "先完成"}));
        QCOMPARE(f.state->lifeGoalCount(), 5);
        QCOMPARE(f.state->achievedLifeGoalCount(), 2);
    }

    void lifeGoalOperations()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const LifeGoal goal = await(f.state->addLifeGoal(LifeGoalCategory::learning, QStringLiteral("学日语")));

        f.clock.advanceMinutes(1);
        LifeGoal edited = goal;
        edited.title = QStringLiteral("学日语到 N2");
        // Cleared on purpose: the update must mark the record dirty itself and not trust the flag
        // in the copy it is given.
        edited.dirty = false;
        await(f.state->updateLifeGoal(edited));
        QCOMPARE(f.state->lifeGoalById(goal.id)->title, QStringLiteral("学日语到 N2"));
        QVERIFY(f.state->lifeGoalById(goal.id)->dirty);
        QCOMPARE(f.state->lifeGoalById(goal.id)->updatedAt, f.clock.now());

        f.clock.advanceMinutes(1);
        const auto deleted = await(f.state->deleteLifeGoal(goal.id));
        QCOMPARE(deleted->deletedAt, OptDateTime(f.clock.now()));
        QCOMPARE(deleted->updatedAt, f.clock.now());
        QVERIFY(!f.state->lifeGoalById(goal.id));
        QCOMPARE(f.state->lifeGoalCount(), 0);
        QVERIFY(!await(f.state->deleteLifeGoal(goal.id)));
        await(f.state->toggleLifeGoalAchieved(goal.id));
        // Looks at the raw list, where the deleted goal still sits, because lifeGoalById hides it.
        // Toggling a trashed goal must leave it unachieved.
        QVERIFY(!AppStateTestAccess::lifeGoals(*f.state).first().achievedAt);

        f.clock.advanceMinutes(1);
        await(f.state->restoreLifeGoal(*deleted));
        QCOMPARE(f.state->lifeGoalById(goal.id)->updatedAt, f.clock.now());
        const int epoch = f.state->localChangeEpoch();
        // The goal is visible again, so a second restore changes nothing. The update below names
        // an id that does not exist and is ignored too, and the epoch stays where it was.
        await(f.state->restoreLifeGoal(*deleted));
        await(f.state->updateLifeGoal(LifeGoal(QStringLiteral("nope"), QStringLiteral("陌生"), LifeGoalCategory::other,
                                               0xFF000000, f.clock.now())));
        QCOMPARE(f.state->localChangeEpoch(), epoch);

        // A goal that is gone altogether comes back from the trash's copy.
        AppStateTestAccess::lifeGoals(*f.state).clear();
        // Nothing is left to revive, so the passed copy is inserted. It still holds its deletion
        // time, which the restore has to clear or the goal would stay hidden.
        await(f.state->restoreLifeGoal(*deleted));
        QCOMPARE(f.state->lifeGoalById(goal.id)->title, QStringLiteral("学日语到 N2"));
        QVERIFY(!f.state->lifeGoalById(goal.id)->deletedAt);
    }

    void achievingRecordsTheAgeAndCompletesTheOpenPlan()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // The birth date must be known before the goal is achieved, since the age is worked out
        // from it at that moment.
        f.state->setLifeSettings(QDate(1990, 6, 15), 80);
        const LifeGoal goal = await(f.state->addLifeGoal(LifeGoalCategory::health, QStringLiteral("学会游泳")));
        WishPlan plan(QStringLiteral("plan-1"), goal.id, f.at(3, 1));
        plan.phases = {phase(0, QDate(2025, 3, 1), QDate(2025, 3, 31)),
                       phase(1, QDate(2025, 4, 1), QDate(2025, 4, 30))};
        // The pause has no end yet, which goes with the paused status set below. Completing the
        // plan has to close it.
        plan.pauses = {PlanPause{QDate(2025, 3, 5), std::nullopt}};
        plan.status = WishPlanStatus::paused;
        plan.autoNoticeAt = f.at(3, 9);
        // Planted straight into memory, so finding the completed plan in storage later proves that
        // achieving the goal saved it.
        AppStateTestAccess::wishPlans(*f.state).append(plan);
        Routine routine(newUuidV4(), QStringLiteral("游泳"), RecurrenceType::daily, {}, 19, 0, f.clock.now());
        // Ties the routine to phase 0, which covers 1 to 31 March and so is the current phase on
        // 10 March. The routine starts disabled to make it visible when reopening the plan
        // switches it on.
        routine.planLink = PlanLink(plan.id, goal.id, 0, QStringLiteral("swim"));
        routine.activeFrom = QDate(2025, 3, 1);
        routine.activeUntil = QDate(2025, 3, 31);
        routine.enabled = false;
        await(f.state->addRoutine(routine));

        QSignalSpy changed(f.state.get(), &AppState::changed);
        await(f.state->toggleLifeGoalAchieved(goal.id));
        // Taken as a copy, because the next toggle clears these fields on the record itself.
        const LifeGoal achieved = *f.state->lifeGoalById(goal.id);
        QCOMPARE(achieved.achievedAt, OptDateTime(f.clock.now()));
        // Born on 15 June 1990, the person has not yet had the birthday of 2025 on 10 March: 2025
        // - 1990 - 1 = 34.
        QCOMPARE(achieved.achievedAge, std::optional<int>(34));
        QVERIFY(changed.count() >= 1);
        const WishPlan completed = await(f.storage->loadWishPlans()).first();
        QCOMPARE(completed.status, WishPlanStatus::completed);
        // The pause ends on the day before the achievement, 9 March, so the day of completion does
        // not count as paused.
        QCOMPARE(completed.pauses.first().to, std::optional<QDate>(QDate(2025, 3, 9)));
        QVERIFY(!completed.autoNoticeAt);
        QVERIFY(completed.dirty);

        // Taking it back reopens the plan, which switches its current routine on and reminds it again.
        f.clock.advanceMinutes(1);
        await(f.state->toggleLifeGoalAchieved(goal.id));
        QVERIFY(!f.state->lifeGoalById(goal.id)->achievedAt);
        QVERIFY(!f.state->lifeGoalById(goal.id)->achievedAge);
        const WishPlan reopened = AppStateTestAccess::wishPlans(*f.state).first();
        // The plan was paused when it was completed but comes back active, not in its earlier
        // status.
        QCOMPARE(reopened.status, WishPlanStatus::active);
        QCOMPARE(reopened.activatedPhase, 0);
        QCOMPARE(reopened.lastReviewAt, OptDateTime(f.clock.now()));
        QVERIFY(f.state->routines().first().enabled);
        // The reminder keys are built from the ids: one belongs to the linked routine and one to
        // the plan's review.
        QVERIFY(f.notifications.reminderFor(QString(u"rt:" + routine.id + u":o0")));
        QVERIFY(f.notifications.reminderFor(QString(u"planreview:" + plan.id)));
    }

    void reopeningPausesWhenThreePlansRun()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const LifeGoal goal = await(f.state->addLifeGoal(LifeGoalCategory::health, QStringLiteral("学会游泳")));
        // Achieved while no plan exists yet, so this toggle completes none, and the toggle further
        // down is the one that takes the achievement back.
        await(f.state->toggleLifeGoalAchieved(goal.id));
        // A reference to the state's own list, so what is appended here is at once visible to the
        // state.
        QList<WishPlan>& plans = AppStateTestAccess::wishPlans(*f.state);
        for (int i = 0; i < 3; ++i) {
            // These belong to another goal and keep the status they are constructed with, which
            // counts as running. They fill the three places, so the reopened plan cannot become
            // active.
            WishPlan running(QStringLiteral("running-%1").arg(i), QStringLiteral("other"), f.at(3, 1));
            running.targetDate = QDate(2025, 6, 1);
            plans.append(running);
        }
        WishPlan done(QStringLiteral("done"), goal.id, f.at(3, 2));
        done.status = WishPlanStatus::completed;
        plans.append(done);
        // Dated 1 February against 2 March for the other completed plan, but appended after it.
        // Picking the last entry in the list instead of the latest by date would reopen the wrong
        // one.
        WishPlan older(QStringLiteral("older"), goal.id, f.at(2, 1));
        older.status = WishPlanStatus::completed;
        plans.append(older);

        await(f.state->toggleLifeGoalAchieved(goal.id));
        // Index 3 is the plan dated 2 March, after the three running ones at 0 to 2, and index 4
        // is the older one.
        const WishPlan& reopened = AppStateTestAccess::wishPlans(*f.state).at(3);
        QCOMPARE(reopened.status, WishPlanStatus::paused);
        QCOMPARE(reopened.pauses.size(), 1);
        // The new pause starts today and has no end, so the plan stays paused until something
        // resumes it.
        QCOMPARE(reopened.pauses.first().from, QDate(2025, 3, 10));
        QVERIFY(!reopened.pauses.first().to);
        QCOMPARE(AppStateTestAccess::wishPlans(*f.state).at(4).status, WishPlanStatus::completed); // not the latest
    }

    void lifeDates()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const LifeGoal at30 =
            await(f.state->addLifeGoal(LifeGoalCategory::other, QStringLiteral("三十"), {.targetAge = 30}));
        const LifeGoal noAge = await(f.state->addLifeGoal(LifeGoalCategory::other, QStringLiteral("随时")));
        // Without a birth date none of these can be worked out. They return empty instead of zero,
        // which would read as a real age or as no days left.
        QVERIFY(!f.state->lifeGoalTargetDate(at30));
        QVERIFY(!f.state->currentAgeYears());
        QVERIFY(!f.state->lifeEndDate());
        QVERIFY(!f.state->lifeProgress());
        QVERIFY(!f.state->lifeDaysLeft());

        // Born on 29 February: a target year without that day rolls over to 1 March.
        f.state->setLifeSettings(QDate(2000, 2, 29), 0);
        QCOMPARE(f.state->lifeExpectancyYears(), 78); // a span of 0 is ignored
        QCOMPARE(f.state->lifeGoalTargetDate(at30), std::optional<QDate>(QDate(2030, 3, 1)));
        QCOMPARE(f.state->lifeGoalDaysLeft(at30), std::optional<qint64>(QDate(2025, 3, 10).daysTo(QDate(2030, 3, 1))));
        // A birth date alone is not enough: a goal with no target age still has no date.
        QVERIFY(!f.state->lifeGoalTargetDate(noAge));
        // The span is still 78, and 2000 + 78 = 2078 is not a leap year, so the end of life rolls
        // over to 1 March just as the goal's date does.
        QCOMPARE(f.state->lifeEndDate(), std::optional<QDate>(QDate(2078, 3, 1)));

        // A target age from a damaged record never leaves the calendar.
        LifeGoal absurd = at30;
        // Adding this to the birth year 2000 would overflow an int, so the age has to be checked
        // before the sum is used.
        absurd.targetAge = std::numeric_limits<int>::max();
        QVERIFY(!f.state->lifeGoalTargetDate(absurd));
        // Gives the year 2000 - 5000 = -3000, which is turned down as well; the number of days
        // left is then empty too.
        absurd.targetAge = -5000;
        QVERIFY(!f.state->lifeGoalDaysLeft(absurd));
    }

    void age_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("age");
        QTest::addRow("the day before the birthday") << QDate(2024, 6, 14) << 33;
        QTest::addRow("on the birthday") << QDate(2024, 6, 15) << 34;
        QTest::addRow("an earlier month") << QDate(2024, 5, 20) << 33;
        QTest::addRow("a later month") << QDate(2024, 7, 1) << 34;
        // Ten years before the birth the plain difference would be negative, so the age is held at
        // 0.
        QTest::addRow("before being born") << QDate(1980, 1, 1) << 0;
    }
    void age()
    {
        QFETCH(QDate, today);
        QFETCH(int, age);
        AppStateFixture f;
        f.loadWithoutSamples();
        f.state->setLifeSettings(QDate(1990, 6, 15), 80);
        // Set after the birth date is stored, which shows that the age is worked out from the
        // clock on each call and not fixed when the settings are saved. Noon keeps the moment well
        // inside the day.
        f.clock.set(DateTime::local(today, QTime(12, 0)));
        QCOMPARE(f.state->currentAgeYears(), std::optional<int>(age));
    }

    void lifeProgressAndDaysLeft()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        QSignalSpy changed(f.state.get(), &AppState::changed);
        f.state->setLifeSettings(QDate(2000, 3, 10), 50);
        QCOMPARE(changed.count(), 1);
        // 25 of 50 years lived on 10 March 2025.
        const qint64 total = QDate(2000, 3, 10).daysTo(QDate(2050, 3, 10));
        // The share is counted in days, not years: 9131 of 18262 days, which is exactly 0.5.
        QCOMPARE(*f.state->lifeProgress(), double(QDate(2000, 3, 10).daysTo(QDate(2025, 3, 10))) / double(total));
        QCOMPARE(f.state->lifeDaysLeft(), std::optional<qint64>(QDate(2025, 3, 10).daysTo(QDate(2050, 3, 10))));

        // Past the end: no days left, never negative, and the whole life lived.
        f.clock.set(FakeClock::at(2060, 1, 1, 9));
        QCOMPARE(f.state->lifeDaysLeft(), std::optional<qint64>(0));
        QCOMPARE(f.state->lifeProgress(), std::optional<double>(1.0));

        // Both are kept; clearing forgets the birth date only.
        f.restart();
        QCOMPARE(f.state->lifeBirthDate(), std::optional<QDate>(QDate(2000, 3, 10)));
        QCOMPARE(f.state->lifeExpectancyYears(), 50);
        f.state->clearLifeSettings();
        QVERIFY(!f.state->lifeBirthDate());
        f.restart();
        QVERIFY(!f.state->lifeBirthDate());
        QCOMPARE(f.state->lifeExpectancyYears(), 50);

        // No birth date keeps the stored one; a span below 1 keeps the stored span.
        f.state->setLifeSettings(QDate(2000, 3, 10), 1);
        // The two arguments are judged separately, so a call in which neither is usable leaves
        // both stored values alone. The line above shows that 1 is still accepted.
        f.state->setLifeSettings(std::nullopt, -3);
        QCOMPARE(f.state->lifeExpectancyYears(), 1);
        QCOMPARE(f.state->lifeBirthDate(), std::optional<QDate>(QDate(2000, 3, 10)));
    }

    void setLifeQuotes_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("stored"); // empty: back to the built-in list
        const QString fifty(50, QChar(u'长'));
        // Trimming comes before the comparison, so " a " and "a" are one quote and the first
        // occurrence keeps its place.
        QTest::addRow("trimmed, deduplicated, blanks dropped")
            << QStringList{" a ", "a", "", "b"} << QStringList{"a", "b"};
        QTest::addRow("only blanks") << QStringList{" ", "\n"} << QStringList{};
        QTest::addRow("nothing") << QStringList{} << QStringList{};
        // Saving exactly the built-in quotes does not count as customizing.
        QTest::addRow("the built-in list") << LifeQuotes::builtIn() << QStringList{};
        QTest::addRow("the built-in list reordered")
            << (QStringList{LifeQuotes::builtIn().last()} + LifeQuotes::builtIn().mid(0, 15))
            << (QStringList{LifeQuotes::builtIn().last()} + LifeQuotes::builtIn().mid(0, 15));
        QTest::addRow("cut to 40") << QStringList{fifty} << QStringList{fifty.left(40)};
        QTest::addRow("equal after the cut")
            << QStringList{fifty, fifty.left(40) + u"尾"} << QStringList{fifty.left(40)};
    }
    void setLifeQuotes()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, stored);
        AppStateFixture f;
        f.loadWithoutSamples();
        // Starting from a custom list means that rows ending in the built-in one must really
        // remove what was stored, not merely find nothing there.
        f.state->setLifeQuotes({QStringLiteral("旧的")});
        QVERIFY(f.state->lifeQuotesCustomized());
        QSignalSpy changed(f.state.get(), &AppState::changed);

        f.state->setLifeQuotes(given);
        // One call gives one signal in every row, also where the result is the built-in list.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.state->lifeQuotesCustomized(), !stored.isEmpty());
        QCOMPARE(f.state->lifeQuotes(), stored.isEmpty() ? LifeQuotes::builtIn() : stored);
        f.restart();
        QCOMPARE(f.state->lifeQuotes(), stored.isEmpty() ? LifeQuotes::builtIn() : stored);
        QCOMPARE(f.state->lifeQuotesCustomized(), !stored.isEmpty());
    }

    void quoteOfTheDayChangesAtMidnightNotAtTheDayStart()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // 240 minutes puts the start of the logical day at 04:00, so between midnight and then the
        // calendar day and the logical day differ.
        LogicalDay::setDayStartMinute(240);
        const QStringList quotes{"一", "二", "三", "四", "五", "六", "七"};
        f.state->setLifeQuotes(quotes);

        f.clock.set(f.at(3, 10, 23, 59));
        const QString monday = f.state->lifeCardQuote();
        QCOMPARE(monday, LifeQuotes::pickForDay(quotes, f.at(3, 10)));
        // At 01:00 on 11 March the calendar says Tuesday. The quote must already be Tuesday's, and
        // at 22:00 it must still be the same one.
        f.clock.set(f.at(3, 11, 1)); // still Monday's logical day
        const QString tuesday = f.state->lifeCardQuote();
        QCOMPARE(tuesday, LifeQuotes::pickForDay(quotes, f.at(3, 11)));
        QVERIFY(tuesday != monday);
        QVERIFY(quotes.contains(tuesday));
        f.clock.set(f.at(3, 11, 22));
        QCOMPARE(f.state->lifeCardQuote(), tuesday);

        // After the reset the card draws from the built-in list. Which quote it shows is left
        // open; only membership is checked.
        f.state->resetLifeQuotes();
        QVERIFY(LifeQuotes::builtIn().contains(f.state->lifeCardQuote()));
    }
};

// The class has Q_OBJECT inside a .cpp, so the moc output has to be included below it; without
// that its meta-object code would not be compiled in.
PLINDO_TEST(TstAppStateLife)
#include "tst_app_state_life.moc"
