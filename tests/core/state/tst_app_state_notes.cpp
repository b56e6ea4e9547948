/*
 * Checks how an AppState keeps notes and focus sessions: adding, editing, deleting, undoing, and
 * turning a note into an item. Tests that need existing records write them to the fixture's
 * storage and then load the state; the others load first and go through the state's own methods.
 * Results are read from what a call returned, what the state shows, and the stored or raw lists,
 * where deleted records remain as tombstones. The fixture's clock is moved by hand so that a new
 * time stamp differs from the earlier one, and an unchanged localChangeEpoch() shows that a call
 * did nothing.
 */
#include "app_state_fixture.h"
#include "test_registry.h"

#include <QSignalSpy>

namespace {

// Keeps the order of the list, so that one comparison checks both which notes are shown and how
// they are sorted.
QStringList titlesOfAppStateNotes(const QList<Inspiration>& notes)
{
    QStringList out;
    for (const Inspiration& note : notes)
        out.append(note.title);
    return out;
}

// The target carries the item's id and title but no quadrant, so the state has to look the
// quadrant up itself when it records a session.
FocusTarget itemTarget(const Item& item)
{
    return FocusTarget(FocusTargetKind::item, item.id, item.title);
}

} // namespace

// Qt Test runs the private slots by name, and a slot ending in _data supplies the rows for the
// slot it is named after. Each test builds its own fixture, so no records pass from one to the
// next.
class TstAppStateNotes : public QObject {
    Q_OBJECT
private slots:
    void inspirationOperations()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // The spy is made after the load, so that signals sent while loading do not enter the
        // count below.
        QSignalSpy changed(f.state.get(), &AppState::changed);
        // The text is trimmed before it is cut. Cutting "two spaces + 2100 characters" to 2000
        // first and trimming afterwards would leave 1998, not the 2000 expected here.
        const Inspiration added = await(f.state->addInspiration(u"  " + QString(2100, QChar(u'想')) + u"\n"));
        QCOMPARE(added.title, QString(2000, QChar(u'想')));
        QVERIFY(added.dirty);
        QCOMPARE(added.createdAt, f.clock.now());
        QCOMPARE(added.updatedAt, f.clock.now());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(await(f.storage->loadInspirations()).size(), 1);

        f.clock.advanceMinutes(1);
        await(f.state->updateInspiration(added.id, QStringLiteral("  周末去爬山 ")));
        QCOMPARE(f.state->inspirationById(added.id)->title, QStringLiteral("周末去爬山"));
        QCOMPARE(f.state->inspirationById(added.id)->updatedAt, f.clock.now());

        f.clock.advanceMinutes(1);
        const auto deleted = await(f.state->deleteInspiration(added.id));
        // deleteInspiration returns the note with its deletion stamp already set, unlike
        // deleteFocusSession, which returns the session as it was before.
        QCOMPARE(deleted->deletedAt, OptDateTime(f.clock.now()));
        QCOMPARE(deleted->updatedAt, f.clock.now());
        QCOMPARE(f.state->inspirationCount(), 0);
        QVERIFY(!f.state->inspirationById(added.id));
        QVERIFY(!await(f.state->deleteInspiration(added.id)));
        // Read after both deletes, so that the edit of a deleted note can be shown to change
        // nothing, and the two restores further down to count as one change.
        const int epoch = f.state->localChangeEpoch();
        await(f.state->updateInspiration(added.id, QStringLiteral("改不到")));
        QCOMPARE(f.state->localChangeEpoch(), epoch);

        f.clock.advanceMinutes(1);
        await(f.state->restoreInspiration(*deleted));
        // An undo is a new change: the note gets the current time, a minute later than its
        // tombstone, not the stamp it had before.
        QCOMPARE(f.state->inspirationById(added.id)->updatedAt, f.clock.now());
        QCOMPARE(f.state->inspirationCount(), 1);
        // The note is visible again, so a second restore neither adds a duplicate nor raises the
        // epoch: epoch + 1 covers both calls.
        await(f.state->restoreInspiration(*deleted));
        QCOMPARE(f.state->inspirationCount(), 1);
        QCOMPARE(f.state->localChangeEpoch(), epoch + 1);
    }

    void inspirationsNewestFirst()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // The notes are added at 9:00 on the 10th, 9:00 on the 9th and 8:59 on the 10th. Sorting
        // by time puts the 9th last; merely reversing the order of adding would put 8:59 first.
        f.clock.set(f.at(3, 10, 9));
        await(f.state->addInspiration(QStringLiteral("刚才")));
        f.clock.set(f.at(3, 9, 9)); // written yesterday, stored after
        await(f.state->addInspiration(QStringLiteral("昨天")));
        f.clock.set(f.at(3, 10, 8, 59));
        await(f.state->addInspiration(QStringLiteral("一分钟前")));
        QCOMPARE(titlesOfAppStateNotes(f.state->inspirations()), (QStringList{"刚才", "一分钟前", "昨天"}));
    }

    // The first line becomes the title and the rest the note, both trimmed. A first line that is
    // blank gives the fixed title "灵感", and the remaining text goes into the note.
    void convertToItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("note"); // empty: no note
        QTest::addRow("three lines") << QStringLiteral("A\nB\nC") << QStringLiteral("A") << QStringLiteral("B\nC");
        QTest::addRow("starts with a line feed")
            << QStringLiteral("\n  \n读完这本书") << QStringLiteral("灵感") << QStringLiteral("读完这本书");
        QTest::addRow("one line") << QStringLiteral("买花") << QStringLiteral("买花") << QString();
        // What follows the first line is only white space, which must count as no note at all.
        QTest::addRow("blank rest") << QStringLiteral(" 买花 \n  \n") << QStringLiteral("买花") << QString();
    }
    void convertToItem()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QString, note);
        AppStateFixture f;
        // Stored as a synchronised note may be: the editor would have trimmed the leading line feed away.
        Inspiration stored(QStringLiteral("note-1"), text, f.at(3, 1));
        // Saved before the load, because the state picks up the stored list there. Going through
        // addInspiration would trim the text and lose the case being tested.
        await(f.storage->saveInspirations({stored}));
        f.loadWithoutSamples();

        f.clock.advanceMinutes(1);
        const auto result = await(f.state->convertInspirationToItem(stored.id));
        QVERIFY(result);
        QCOMPARE(result->item.title, title);
        // An empty column stands for an absent note: the item must hold nullopt, and an empty
        // string would fail here.
        QCOMPARE(result->item.note, note.isEmpty() ? std::nullopt : std::optional<QString>(note));
        QCOMPARE(result->item.quadrant, Quadrant::unsorted);
        QVERIFY(!result->item.parentId);
        QCOMPARE(f.item(result->item.id).title, title);
        QCOMPARE(result->removed.id, stored.id);
        QCOMPARE(result->removed.deletedAt, OptDateTime(f.clock.now()));
        QVERIFY(!f.state->inspirationById(stored.id));
        // The converted note stays in storage as a tombstone and is not erased, although the state
        // no longer finds it by id.
        QVERIFY(await(f.storage->loadInspirations()).first().deletedAt);

        // The undo bar takes both back.
        await(f.state->deleteItem(result->item.id));
        await(f.state->restoreInspiration(result->removed));
        QVERIFY(!f.state->itemById(result->item.id));
        // The whole original text comes back, leading line feed and spaces included, so restoring
        // does not trim as adding and editing do.
        QCOMPARE(f.state->inspirationById(stored.id)->title, text);
    }

    void blankOrUnknownNoteIsNotConverted()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const Inspiration blank = await(f.state->addInspiration(QStringLiteral("   ")));
        // Taken after the add, so that just the two refused conversions are measured. The blank
        // note is itself accepted and still counted at the end.
        const int epoch = f.state->localChangeEpoch();
        QVERIFY(!await(f.state->convertInspirationToItem(blank.id)));
        QVERIFY(!await(f.state->convertInspirationToItem(QStringLiteral("nope"))));
        QCOMPARE(f.state->localChangeEpoch(), epoch);
        QVERIFY(f.state->items().isEmpty());
        QCOMPARE(f.state->inspirationCount(), 1);
    }

    void recordingASession()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // Added before the spy exists, so that the single signal expected below belongs to the
        // session alone.
        const Item item = f.add(QStringLiteral("写报告"), {.quadrant = Quadrant::importantUrgent});
        QSignalSpy changed(f.state.get(), &AppState::changed);

        const FocusSession session = await(f.state->addFocusSession({.minutes = 900, .target = itemTarget(item)}));
        QCOMPARE(session.minutes, 720);
        QCOMPARE(session.completedAt, f.clock.now());
        // The start is counted back from the end using the clamped length: 900 minutes become 720,
        // and the session starts 720 minutes before now.
        QCOMPARE(session.startedAt, f.clock.now().addMinutes(-720));
        QCOMPARE(session.mode, FocusMode::pomodoro);
        QCOMPARE(session.quadrant, std::optional<Quadrant>(Quadrant::importantUrgent));
        QVERIFY(session.dirty);
        QCOMPARE(session.updatedAt, f.clock.now());
        QCOMPARE(session.id.size(), 36);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(await(f.storage->loadFocusSessions()).size(), 1);

        // Moving the item later leaves the recorded quadrant alone.
        await(f.state->setQuadrant(item.id, Quadrant::notImportantUrgent));
        QCOMPARE(f.state->focusSessions().first().quadrant, std::optional<Quadrant>(Quadrant::importantUrgent));

        // The legacy item arguments make the target; no quadrant for a check-in or a missing item.
        const FocusSession legacy =
            await(f.state->addFocusSession({.minutes = -5, .itemId = item.id, .itemTitle = QStringLiteral("写报告")}));
        // Minutes below zero are raised to 0 when recording, while an edit raises them to at least
        // 1.
        QCOMPARE(legacy.minutes, 0);
        QCOMPARE(legacy.target, std::optional<FocusTarget>(itemTarget(item)));
        // The quadrant is taken when the session is recorded, so this one gets the place the item
        // was just moved to, while the first session keeps the old one.
        QCOMPARE(legacy.quadrant, std::optional<Quadrant>(Quadrant::notImportantUrgent));
        // The target holds the id of a real item on purpose: its kind, not a successful lookup,
        // decides that a check-in has no quadrant.
        const FocusSession checkin = await(f.state->addFocusSession(
            {.minutes = 25, .target = FocusTarget(FocusTargetKind::checkin, item.id, QStringLiteral("打卡"))}));
        QVERIFY(!checkin.quadrant);
        const FocusSession missing = await(f.state->addFocusSession(
            {.minutes = 25,
             .target = FocusTarget(FocusTargetKind::item, QStringLiteral("gone"), QStringLiteral("旧"))}));
        QVERIFY(!missing.quadrant);
        const FocusSession titleOnly =
            await(f.state->addFocusSession({.minutes = 25, .itemTitle = QStringLiteral("随便做做")}));
        // A title without an id still makes a target, one with an empty id, so there is no item to
        // take a quadrant from.
        QCOMPARE(titleOnly.target->id, QString());
        QVERIFY(!titleOnly.quadrant);
    }

    void manualSessionEndsAfterTheUnclampedMinutes()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const FocusSession manual = await(f.state->addManualFocusSession(45, f.at(3, 9, 14), std::nullopt));
        QCOMPARE(manual.mode, FocusMode::manual);
        QCOMPARE(manual.startedAt, f.at(3, 9, 14));
        QCOMPARE(manual.completedAt, f.at(3, 9, 14, 45));
        QVERIFY(!manual.target);
        // The length is clamped but the end is not: 800 minutes from 8:00 are stored as 720, yet
        // the session ends at 21:20, not at 20:00. A recorded session, by contrast, derives its
        // start from the clamped value.
        const FocusSession tooLong = await(f.state->addManualFocusSession(800, f.at(3, 9, 8), std::nullopt));
        QCOMPARE(tooLong.minutes, 720);
        QCOMPARE(tooLong.completedAt, f.at(3, 9, 8).addMinutes(800));
    }

    void editingASession()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const Item first = f.add(QStringLiteral("甲"), {.quadrant = Quadrant::importantUrgent});
        const Item second = f.add(QStringLiteral("乙"), {.quadrant = Quadrant::notImportantNotUrgent});
        const FocusSession session = await(f.state->addFocusSession({.minutes = 25, .target = itemTarget(first)}));

        // Same target: the old quadrant stays even though the item moved.
        await(f.state->setQuadrant(first.id, Quadrant::unsorted));
        f.clock.advanceMinutes(1);
        // Zero minutes are raised to 1 and the end follows from that, giving 7:01 for a start at
        // 7:00. Passing the same target again must not look the quadrant up anew, or it would now
        // be unsorted.
        await(f.state->updateFocusSession(session.id, 0, f.at(3, 10, 7), itemTarget(first)));
        FocusSession edited = f.state->focusSessions().first();
        QCOMPARE(edited.minutes, 1);
        QCOMPARE(edited.startedAt, f.at(3, 10, 7));
        QCOMPARE(edited.completedAt, f.at(3, 10, 7, 1));
        QCOMPARE(edited.quadrant, std::optional<Quadrant>(Quadrant::importantUrgent));
        QCOMPARE(edited.editedAt, OptDateTime(f.clock.now()));
        QCOMPARE(edited.updatedAt, f.clock.now());
        QCOMPARE(edited.mode, FocusMode::pomodoro);
        QCOMPARE(edited.id, session.id);

        // Another target: its quadrant now; no target: none.
        await(f.state->updateFocusSession(session.id, 30, f.at(3, 10, 7), itemTarget(second)));
        QCOMPARE(f.state->focusSessions().first().quadrant, std::optional<Quadrant>(Quadrant::notImportantNotUrgent));
        // Clearing the target clears the quadrant with it, and 999 minutes are cut to 720, the
        // same upper limit as for recording.
        await(f.state->updateFocusSession(session.id, 999, f.at(3, 10, 7), std::nullopt));
        edited = f.state->focusSessions().first();
        QVERIFY(!edited.target);
        QVERIFY(!edited.quadrant);
        QCOMPARE(edited.minutes, 720);
        // Three edits later there is still one session: an edit replaces the record under its id
        // and does not append another.
        QCOMPARE(f.state->focusSessions().size(), 1);

        const int epoch = f.state->localChangeEpoch();
        await(f.state->updateFocusSession(QStringLiteral("nope"), 30, f.at(3, 10, 7), std::nullopt));
        QCOMPARE(f.state->localChangeEpoch(), epoch);
    }

    void deleteAndUndoGiveBackTheSameSession()
    {
        AppStateFixture f;
        // A session with a key of a later version, which must survive the delete and the undo.
        FocusSessionInit init;
        init.id = QStringLiteral("session-1");
        init.completedAt = f.at(3, 9, 20);
        init.minutes = 25;
        init.target = FocusTarget(FocusTargetKind::item, QStringLiteral("item-1"), QStringLiteral("甲"));
        init.quadrant = Quadrant::importantUrgent;
        init.updatedAt = f.at(3, 9, 20);
        // A key the program has no field for is kept in extra, and toJson has to write it out
        // again after the undo.
        init.extra.insert(QStringLiteral("future"), 1);
        const FocusSession session(init);
        await(f.storage->saveFocusSessions({session}));
        f.loadWithoutSamples();

        f.clock.advanceMinutes(1);
        const auto previous = await(f.state->deleteFocusSession(session.id));
        QVERIFY(previous);
        QVERIFY(!previous->deletedAt);
        QVERIFY(f.state->focusSessions().isEmpty());
        // focusSessions() leaves deleted sessions out, so the tombstone is read from the state's
        // raw list through the test access.
        const FocusSession tombstone = AppStateTestAccess::focusSessions(*f.state).first();
        QCOMPARE(tombstone.deletedAt, OptDateTime(f.clock.now()));
        QCOMPARE(tombstone.updatedAt, f.clock.now());
        QVERIFY(!await(f.state->deleteFocusSession(session.id)));

        f.clock.advanceMinutes(1);
        await(f.state->restoreFocusSession(*previous));
        const FocusSession restored = f.state->focusSessions().first();
        QCOMPARE(restored.toJson().value(u"future"), QJsonValue(1));
        QCOMPARE(restored.minutes, session.minutes);
        QCOMPARE(restored.startedAt, session.startedAt);
        QCOMPARE(restored.completedAt, session.completedAt);
        QCOMPARE(restored.target, session.target);
        QCOMPARE(restored.quadrant, session.quadrant);
        QCOMPARE(restored.updatedAt, f.clock.now());
        QVERIFY(restored.dirty);
        // The restored session takes the place of its tombstone; a raw size of 2 would mean that
        // both were kept under one id.
        QCOMPARE(AppStateTestAccess::focusSessions(*f.state).size(), 1);

        // Restoring a visible session does nothing; one no longer stored is appended.
        const int epoch = f.state->localChangeEpoch();
        await(f.state->restoreFocusSession(*previous));
        QCOMPARE(f.state->localChangeEpoch(), epoch);
        // With an id the state does not hold, there is no tombstone to replace, so the session is
        // added at the end of the list.
        FocusSession elsewhere = *previous;
        elsewhere.id = QStringLiteral("session-2");
        await(f.state->restoreFocusSession(elsewhere));
        QCOMPARE(f.state->focusSessions().size(), 2);
        QCOMPARE(f.state->focusSessions().last().id, QStringLiteral("session-2"));
    }

    void failedSavesReachTheCaller_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addRow("notes") << QStringLiteral("inspirations_v1");
        QTest::addRow("sessions") << QStringLiteral("focus_sessions_v1");
        QTest::addRow("special days") << QStringLiteral("special_days_v1");
        QTest::addRow("life goals") << QStringLiteral("life_goals_v1");
    }
    void failedSavesReachTheCaller()
    {
        // The key selects both the write that fails and the add call that is made. A new row needs
        // its own branch below, since a prefix that is not matched falls through to the life goal.
        QFETCH(QString, key);
        AppStateFixture f;
        f.loadWithoutSamples();
        QSignalSpy changed(f.state.get(), &AppState::changed);
        // Set after the load, so that the failure hits just the write made by the add.
        f.failing.failingKeys.insert(key);
        // runTask hands back the error where a plain await would not let it be inspected. The left
        // side of each && runs first, so the count is read after the failed add.
        bool failed = false;
        if (key.startsWith(u"inspirations"))
            failed = !runTask(f.state->addInspiration(QStringLiteral("想法"))).ok() && f.state->inspirationCount() == 1;
        else if (key.startsWith(u"focus"))
            failed = !runTask(f.state->addFocusSession({.minutes = 5})).ok() && f.state->focusSessions().size() == 1;
        else if (key.startsWith(u"special"))
            failed = !runTask(f.state->addSpecialDay(SpecialDay(QStringLiteral("d"), QStringLiteral("日子"),
                                                                SpecialDayKind::countdown, 2025, 5, 1, false,
                                                                f.clock.now())))
                          .ok() &&
                     f.state->specialDays().size() == 1;
        else
            failed = !runTask(f.state->addLifeGoal(LifeGoalCategory::other, QStringLiteral("愿望"))).ok() &&
                     f.state->lifeGoalCount() == 1;
        QVERIFY(failed); // failed, with the change kept in memory
        // The record stays in memory, but changed is not sent for an add whose save failed; the
        // caller learns of it from the task's result.
        QCOMPARE(changed.count(), 0);
    }
};

// A class with Q_OBJECT in a source file needs its moc output included after it, or its
// meta-object code is missing when linking.
PLINDO_TEST(TstAppStateNotes)
#include "tst_app_state_notes.moc"
