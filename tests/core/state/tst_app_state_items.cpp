/*
 * Drives an AppState through its item operations, and for the size limits through other record
 * lists too, then compares the list in memory, the stored records and the planned reminders. The
 * tests make their own fixture, load it without samples and wait for an operation to finish before
 * they look at its effect. The change epoch and the changed signal tell whether a call counted as
 * a change, so both are sampled after the setup. Where a test needs a large or unusual list it
 * writes into the state's lists directly, which saves nothing until a later operation does.
 */
#include "app_state_fixture.h"
#include "models/record_limits.h"
#include "test_registry.h"

#include <QSignalSpy>

namespace {

// Titles of the visible siblings in sibling order, with their orders: "A0 B1".
QString siblingLine(AppState& state, const std::optional<QString>& parentId)
{
    // No parent means the top level. Title and number are joined without a gap, so "u10" in an
    // expected line is the item u1 with order 0.
    const QList<Item> items = parentId ? state.childrenOf(*parentId) : state.topLevelItems();
    QStringList parts;
    for (const Item& item : items)
        parts.append(item.title + QString::number(item.order));
    return parts.join(u' ');
}

} // namespace

// Qt Test runs each private slot as a test of its own; a slot ending in _data supplies the rows
// for the slot of the same name. The fixture is a local of the test, so nothing carries over from
// one test or row to the next.
class TstAppStateItems : public QObject {
    Q_OBJECT
private slots:
    void storyQuickAddWhileSignedIn()
    {
        // Given a signed-in user on a machine that has started before,
        AppStateFixture f;
        f.loadWithoutSamples();
        // Binding comes before the add because the owner decides the key the list is stored under:
        // items_v1 becomes u:u42:items_v1.
        await(f.state->bindDataOwner(QStringLiteral("u42")));
        // The spy and the epoch are taken after the load and the binding, so the counts below
        // belong to the quick-add alone.
        QSignalSpy changed(f.state.get(), &AppState::changed);
        const int epoch = f.state->localChangeEpoch();

        // when they quick-add "交电费" due at 18:00 today,
        const Item added = f.add(QStringLiteral("交电费"), {.deadline = f.at(3, 10, 18)});

        // then it is stored under their own key, its deadline reminder rings at 17:00, the background sync
        // hears of one change, and the screens are told once; it shows on Today.
        QVERIFY(f.prefs->text(QStringLiteral("u:u42:items_v1"))->contains(added.id));
        QVERIFY(!f.prefs->contains(QStringLiteral("items_v1")));
        QCOMPARE(f.notifications.reminderFor(QString(u"dl:" + added.id))->time, f.at(3, 10, 17));
        QCOMPARE(f.state->localChangeEpoch(), epoch + 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(titlesOf(f.state->todayItems()), QStringList{QStringLiteral("交电费")});
    }

    void addItemTrimsStampsAndSaves()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        QSignalSpy changed(f.state.get(), &AppState::changed);
        const int epoch = f.state->localChangeEpoch();

        NewItemFields fields;
        // A note of nothing but spaces must come back as no note at all, not as an empty one.
        fields.note = QStringLiteral("  ");
        fields.quadrant = Quadrant::importantUrgent;
        fields.tags = {QStringLiteral("工作")};
        const Item added = f.add(QStringLiteral("  写周报 "), fields);

        QCOMPARE(added.title, QStringLiteral("写周报"));
        QVERIFY(!added.note);
        QCOMPARE(added.quadrant, Quadrant::importantUrgent);
        QCOMPARE(added.tags, QStringList{QStringLiteral("工作")});
        QCOMPARE(added.status, ItemStatus::todo);
        QVERIFY(added.dirty);
        // Exact equality works because the fixture's clock stands still until a test advances it.
        QCOMPARE(added.createdAt, f.clock.now());
        QCOMPARE(added.updatedAt, f.clock.now());
        // A UUID written with hyphens and without braces has 36 characters.
        QCOMPARE(added.id.size(), 36);
        QCOMPARE(f.state->localChangeEpoch(), epoch + 1);
        QCOMPARE(changed.count(), 1);
        const QList<Item> stored = f.storedItems();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().id, added.id);

        // Starting from empty fields again leaves the note as the one thing set, this time with
        // text inside the spaces, which must survive the trimming.
        fields = {};
        fields.note = QStringLiteral("  带上资料 ");
        QCOMPARE(*f.add(QStringLiteral("开会"), fields).note, QStringLiteral("带上资料"));
    }

    // A list at its bound refuses the next record: it comes back without an id, the list stays as it was and the
    // state says which list is full and what makes room. What is in the trash counts (it is exported and synced
    // until purged), so deleting alone makes none. A plan that would put a list past its bound is refused whole.
    void aFullListRefusesTheNextRecord_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // The tail shared by the rows whose list has a trash to purge. The rows for sub-items and
        // focus sessions have their own advice, since purging the trash makes no room there.
        const QString emptyTrash = QStringLiteral("回收站里的也算在内：删除一些并在回收站彻底删除后再添加");
        QTest::addRow("items") << QStringLiteral("items") << u"待办已达上限 100000 条，" + emptyTrash;
        // Differs from the row before in that three of the records are trashed: they still count
        // towards the bound, and the message names their number.
        QTest::addRow("items, some in the trash")
            << QStringLiteral("items in the trash")
            << QStringLiteral("待办已达上限 100000 条，其中 3 条在回收站：在回收站彻底删除后才能再添加");
        QTest::addRow("routines") << QStringLiteral("routines") << u"例行已达上限 200 条，" + emptyTrash;
        QTest::addRow("special days") << QStringLiteral("special days") << u"记录的日子已达上限 200 条，" + emptyTrash;
        QTest::addRow("life goals") << QStringLiteral("life goals") << u"愿望已达上限 100 条，" + emptyTrash;
        QTest::addRow("inspirations") << QStringLiteral("inspirations") << u"灵感已达上限 10000 条，" + emptyTrash;
        QTest::addRow("focus sessions")
            << QStringLiteral("focus sessions")
            << QStringLiteral("专注记录已达上限 30000 条，删除的 30 天后才清除，在那之前也算在内");
        QTest::addRow("a plan's routines") << QStringLiteral("plan") << u"例行已达上限 200 条，" + emptyTrash;
        QTest::addRow("a plan change's routines")
            << QStringLiteral("plan change") << u"例行已达上限 200 条，" + emptyTrash;
        // Sub-items in the trash make no count; a breakdown past the bound is refused whole.
        QTest::addRow("an item's sub-items")
            << QStringLiteral("sub-items") << QStringLiteral("子事项已达上限 500 条，先清理一些再添加");
        QTest::addRow("a breakdown past an item's sub-items")
            << QStringLiteral("breakdown") << QStringLiteral("子事项已达上限 500 条，先清理一些再添加");
        QTest::addRow("levels of sub-items")
            << QStringLiteral("levels") << QStringLiteral("子事项最多 10 层，不能再往下添加");
        QTest::addRow("a plan's project")
            << QStringLiteral("plan items") << QStringLiteral("子事项已达上限 500 条，先清理一些再添加");
    }
    // The branch for the row's kind brings a list to its bound and sets two callbacks: held counts
    // the records, and addOne attempts the addition and returns an empty string if it was refused.
    // The checks at the end are then the same for all rows.
    void aFullListRefusesTheNextRecord()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        using namespace RecordLimits;
        AppStateFixture f;
        f.loadWithoutSamples();
        AppState& s = *f.state;
        const DateTime now = f.clock.now();
        const LifeGoal wish = await(s.addLifeGoal(LifeGoalCategory::learning, QStringLiteral("学吉他")));
        // Fills up to a size rather than by a number of records, so what is already there counts:
        // the wish added above takes one of the 100 places for life goals and 99 are appended. The
        // size also goes into the id, which keeps the ids distinct.
        const auto fill = [](auto& list, int bound, const auto& make) {
            while (list.size() < bound)
                list.append(make(QStringLiteral("full-%1").arg(list.size())));
        };
        std::function<qsizetype()> held;
        std::function<QString()> addOne;
        if (kind == u"items" || kind == u"items in the trash") {
            fill(AppStateTestAccess::items(s), kItems.records, [&](const QString& id) {
                Item item(id, QStringLiteral("旧事"), now, now);
                // The size is read before the record is appended, so sizes 0, 1 and 2 trash the
                // first three records, the 3 that the message names.
                if (kind == u"items in the trash" && AppStateTestAccess::itemList(s).size() < 3)
                    item.deletedAt = now;
                return item;
            });
            held = [&] { return AppStateTestAccess::itemList(s).size(); };
            addOne = [&] { return f.add(QStringLiteral("再一件")).id; };
        } else if (kind == u"routines" || kind == u"plan" || kind == u"plan change") {
            // The plan's row leaves one place free and its draft brings two routines: 199 + 2 is
            // past 200. A state that adopted the first routine and dropped the second would change
            // the count and fail the check.
            const int room = kind == u"plan" ? 1 : 0;
            fill(AppStateTestAccess::mutableRoutines(s), kRoutines.records - room, [&](const QString& id) {
                return Routine(id, QStringLiteral("旧例行"), RecurrenceType::daily, {}, 8, 0, now);
            });
            held = [&] { return AppStateTestAccess::routines(s).size(); };
            addOne = [&] {
                if (kind == u"routines") {
                    return await(s.addRoutine(Routine(QStringLiteral("new"), QStringLiteral("跑步"),
                                                      RecurrenceType::daily, {}, 7, 0, now)))
                        .id;
                }
                // A draft of one phase with a routine for each key; with the keys r1 and r2 it
                // serves both for the plan that is too large and for the change that adds a
                // routine.
                const auto draftOf = [](const QStringList& keys) {
                    PlanDraft draft;
                    draft.phases = {
                        PlanPhase{0, QStringLiteral("入门"), QString(), QDate(2025, 3, 10), QDate(2025, 4, 30)}};
                    for (const QString& key : keys) {
                        PlanDraftTask task;
                        task.key = key;
                        task.kind = PlanTaskKind::routine;
                        task.title = QStringLiteral("练琴 ") + key;
                        draft.tasks.append(task);
                    }
                    return draft;
                };
                if (kind == u"plan") {
                    // A refused adoption shows as a plan with an empty id.
                    return await(s.adoptWishPlan({}, draftOf({QStringLiteral("r1"), QStringLiteral("r2")}), {},
                                                 QDate(2025, 3, 10), QDate(2025, 4, 30), 120, wish))
                        .id;
                }
                // A plan adopted while there was room; its change adds one more routine.
                AppStateTestAccess::mutableRoutines(s).removeLast();
                // The routine r1 takes the place just freed, so the list is back at 200 and the
                // count still matches the one taken before addOne ran. The change below keeps r1
                // under the same key and adds r2, which would be the 201st.
                const WishPlan plan = await(s.adoptWishPlan({}, draftOf({QStringLiteral("r1")}), {},
                                                            QDate(2025, 3, 10), QDate(2025, 4, 30), 120, wish));
                // The answer is a list of strings; joined, an empty list gives the empty string
                // that stands for a refusal.
                return await(s.applyPlanDraft(plan.id, draftOf({QStringLiteral("r1"), QStringLiteral("r2")}),
                                              QStringLiteral("manual"), QDate(2025, 4, 30), 120))
                    .join(u',');
            };
        } else if (kind == u"sub-items" || kind == u"breakdown" || kind == u"levels") {
            QList<Item>& items = AppStateTestAccess::items(s);
            const bool levels = kind == u"levels";
            // A breakdown adds several steps at once, so its row leaves two places: 498 sub-items
            // and three steps would make 501. The levels row uses this number as a depth instead
            // of a width.
            const int below = levels ? kSubItemLevels : kSubItemsPerItem - (kind == u"breakdown" ? 2 : 0);
            items.append(Item(QStringLiteral("parent"), QStringLiteral("项目"), now, now));
            for (int i = 0; i < below; ++i) {
                Item item(QStringLiteral("sub-%1").arg(i), QStringLiteral("一步"), now, now);
                // For the levels row the items form a chain: sub-0 under the parent, sub-1 under
                // sub-0, and so on to sub-9 at level 10. Otherwise all of them hang directly under
                // the parent.
                item.parentId = levels && i > 0 ? QStringLiteral("sub-%1").arg(i - 1) : QStringLiteral("parent");
                items.append(item);
            }
            // A trashed sub-item beside the live ones: the refusal must still use the message that
            // says nothing about the trash.
            Item binned(QStringLiteral("binned"), QStringLiteral("删掉的一步"), now, now);
            binned.parentId = QStringLiteral("parent");
            binned.deletedAt = now;
            items.append(binned);
            // The place where the refused addition is tried: below the deepest item of the chain,
            // or below the full parent.
            const QString under = levels ? QStringLiteral("sub-%1").arg(below - 1) : QStringLiteral("parent");
            // Room for one below the deepest but one: the bound is the depth itself.
            if (levels) {
                NewItemFields fields;
                // With ten levels this is sub-8 at level 9, so the new item lands on level 10 and
                // is accepted; below sub-9 it would be on level 11. It is added before the count
                // and the spy are set up.
                fields.parentId = QStringLiteral("sub-%1").arg(below - 2);
                QVERIFY(!f.add(QStringLiteral("第十层"), fields).id.isEmpty());
            }
            held = [&] { return AppStateTestAccess::itemList(s).size(); };
            // The parent's id is captured by value because it is a local of this branch and is
            // gone by the time addOne runs; the captures by reference outlive the call.
            addOne = [&, under] {
                if (kind == u"breakdown") {
                    // The result of the breakdown is not looked at; success is read from the
                    // children instead. There are 498 visible ones to begin with, so a single step
                    // getting in would already return "added".
                    await(s.applyBreakdown(under, {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
                    return s.childrenOf(under).size() > kSubItemsPerItem - 2 ? QStringLiteral("added") : QString();
                }
                NewItemFields fields;
                fields.parentId = under;
                return f.add(QStringLiteral("再一步"), fields).id;
            };
        } else if (kind == u"plan items") {
            held = [&] { return AppStateTestAccess::itemList(s).size(); };
            addOne = [&] {
                PlanDraft draft;
                draft.phases = {
                    PlanPhase{0, QStringLiteral("入门"), QString(), QDate(2025, 3, 10), QDate(2025, 4, 30)}};
                // Counts up to and including the bound, which makes 501 tasks. The item list
                // itself is almost empty, so it is the bound on sub-items that refuses the plan.
                for (int i = 0; i <= kSubItemsPerItem; ++i) {
                    PlanDraftTask task;
                    task.key = QStringLiteral("k%1").arg(i);
                    task.kind = PlanTaskKind::item;
                    task.title = QStringLiteral("练习 %1").arg(i);
                    draft.tasks.append(task);
                }
                return await(s.adoptWishPlan({}, draft, {}, QDate(2025, 3, 10), QDate(2025, 4, 30), 120, wish)).id;
            };
        } else if (kind == u"special days") {
            fill(AppStateTestAccess::specialDays(s), kSpecialDays.records, [&](const QString& id) {
                return SpecialDay(id, QStringLiteral("旧日子"), SpecialDayKind::anniversary, 2020, 5, 20, true, now);
            });
            held = [&] { return AppStateTestAccess::specialDays(s).size(); };
            addOne = [&] {
                return await(s.addSpecialDay(SpecialDay(QStringLiteral("new"), QStringLiteral("生日"),
                                                        SpecialDayKind::birthday, 1990, 1, 2, true, now)))
                    .id;
            };
        } else if (kind == u"life goals") {
            fill(AppStateTestAccess::lifeGoals(s), kLifeGoals.records, [&](const QString& id) {
                return LifeGoal(id, QStringLiteral("旧愿望"), LifeGoalCategory::travel, 0, now);
            });
            held = [&] { return AppStateTestAccess::lifeGoals(s).size(); };
            addOne = [&] { return await(s.addLifeGoal(LifeGoalCategory::travel, QStringLiteral("看极光"))).id; };
        } else if (kind == u"inspirations") {
            fill(AppStateTestAccess::inspirations(s), kInspirations.records,
                 [&](const QString& id) { return Inspiration(id, QStringLiteral("旧灵感"), now); });
            held = [&] { return AppStateTestAccess::inspirations(s).size(); };
            addOne = [&] { return await(s.addInspiration(QStringLiteral("新点子"))).id; };
        } else {
            fill(AppStateTestAccess::mutableFocusSessions(s), kFocusSessions.records, [&](const QString& id) {
                FocusSessionInit init;
                init.id = id;
                init.completedAt = now;
                init.minutes = 25;
                return FocusSession(init);
            });
            held = [&] { return AppStateTestAccess::focusSessions(s).size(); };
            addOne = [&] { return await(s.addManualFocusSession(25, now.addSecs(-3600), std::nullopt)).id; };
        }
        const qsizetype before = held();
        // The spy starts after the setup but before addOne. In the plan change row the adoption
        // runs inside addOne, so a refusal there would bring the count to two and fail the test.
        QSignalSpy refused(&s, &AppState::addRefused);
        QVERIFY(addOne().isEmpty());
        QCOMPARE(held(), before);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first().first().toString(), message);
    }

    // An edit is weighed as an addition is: one that would take its list past its bytes is refused, the record
    // stays as it was and the state says so; an edit that does not make the record larger goes through.
    void anEditThatTakesAFullListPastItsBytesIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString emptyTrash = QStringLiteral("回收站里的也算在内：删除一些并在回收站彻底删除后再保存");
        QTest::addRow("a wish") << QStringLiteral("wish") << u"愿望已达上限 0.25 MB，" + emptyTrash;
        QTest::addRow("a special day") << QStringLiteral("day") << u"记录的日子已达上限 0.5 MB，" + emptyTrash;
        QTest::addRow("an inspiration") << QStringLiteral("note") << u"灵感已达上限 2.5 MB，" + emptyTrash;
    }
    // The same pattern as for additions: the row's branch fills its list and sets edit, which
    // attempts the change, and text, which reads the edited field back from the state.
    void anEditThatTakesAFullListPastItsBytesIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        AppStateFixture f;
        f.loadWithoutSamples();
        AppState& s = *f.state;
        const DateTime now = f.clock.now();
        // The three texts have the greatest length allowed for their field. Their characters take
        // three bytes each in UTF-8, so the records weigh about three times what their length
        // suggests.
        const QString longTitle(RecordLimits::kTitleChars, u'长');
        const QString longNote(RecordLimits::kNoteChars, u'记');
        const QString longText(RecordLimits::kInspirationChars, u'想');
        // Filled with long records while one more and the short one to edit still fit; the edit makes the short
        // one larger than any of them, by more than the short one takes.
        const auto fill = [](auto& list, qsizetype bytes, const auto& make) {
            // Measures a record as compact JSON in bytes, the unit the bound is given in.
            const auto sizeOf = [](const auto& record) {
                return QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact).size();
            };
            // The short record is counted first and appended last, so its place is kept while the
            // long ones fill the rest.
            const auto shortOne = make(QStringLiteral("short"), false);
            qsizetype held = sizeOf(shortOne);
            for (int i = 0;; ++i) {
                const auto record = make(QStringLiteral("full-%1").arg(i), true);
                // Stops at the first long record that no longer fits, so the room left is smaller
                // than one long record. The edit makes the short one grow by more than a long
                // record takes, and so cannot fit whatever the remainder is.
                if (held + sizeOf(record) > bytes)
                    break;
                held += sizeOf(record);
                list.append(record);
            }
            list.append(shortOne);
        };
        std::function<void()> edit;
        std::function<QString()> text;
        if (kind == u"wish") {
            fill(AppStateTestAccess::lifeGoals(s), RecordLimits::kLifeGoals.bytes, [&](const QString& id, bool full) {
                LifeGoal goal(id, QStringLiteral("看极光"), LifeGoalCategory::travel, 0, now);
                goal.note = full ? longNote : QStringLiteral("短");
                return goal;
            });
            // Changes a copy, so the state sees the new values only through the update call and
            // can refuse them together.
            edit = [&] {
                LifeGoal goal = *s.lifeGoalById(QStringLiteral("short"));
                goal.title = longTitle;
                goal.note = longNote;
                await(s.updateLifeGoal(goal));
            };
            // A missing note reads as an empty string, so a lost note fails the comparison as
            // surely as a changed one.
            text = [&] { return s.lifeGoalById(QStringLiteral("short"))->note.value_or(QString()); };
        } else if (kind == u"day") {
            fill(AppStateTestAccess::specialDays(s), RecordLimits::kSpecialDays.bytes, [&](const QString& id, bool full) {
                SpecialDay day(id, QStringLiteral("纪念日"), SpecialDayKind::anniversary, 2020, 5, 20, true, now);
                day.note = full ? longNote : QStringLiteral("短");
                return day;
            });
            edit = [&] {
                SpecialDay day = *s.specialDayById(QStringLiteral("short"));
                day.title = longTitle;
                day.note = longNote;
                await(s.updateSpecialDay(day));
            };
            text = [&] { return s.specialDayById(QStringLiteral("short"))->note.value_or(QString()); };
        } else {
            fill(AppStateTestAccess::inspirations(s), RecordLimits::kInspirations.bytes, [&](const QString& id, bool full) {
                // An inspiration's text is a single field, with no second one to lengthen in the
                // edit. The filling records therefore take half the greatest length, and the edit
                // uses all of it.
                return Inspiration(id, full ? longText.left(longText.size() / 2) : QStringLiteral("短"), now);
            });
            edit = [&] { await(s.updateInspiration(QStringLiteral("short"), longText)); };
            text = [&] { return s.inspirationById(QStringLiteral("short"))->title; };
        }
        // Made after the filling, so the one refusal counted below comes from the edit.
        QSignalSpy refused(&s, &AppState::addRefused);
        edit();
        QCOMPARE(text(), QStringLiteral("短"));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first().first().toString(), message);
    }

    void addItemTakesNextOrderAmongSiblings()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const Item parent = f.add(QStringLiteral("项目"));
        NewItemFields child;
        child.parentId = parent.id;
        // Orders are counted separately below each parent: the first child gets 0 although the
        // parent itself already holds 0 at the top level.
        QCOMPARE(f.add(QStringLiteral("a"), child).order, 0);
        QCOMPARE(f.add(QStringLiteral("b"), child).order, 1);
        Item c = f.add(QStringLiteral("c"), child);
        c.order = 5;
        await(f.state->updateItem(c));
        // The next order is the highest one among the siblings plus one, not their number: three
        // children with 5 as the highest give 6, where counting would give 3.
        QCOMPARE(f.add(QStringLiteral("d"), child).order, 6);
        // A trashed sibling with a high order no longer counts.
        await(f.state->deleteItem(f.add(QStringLiteral("e"), child).id));
        // The trashed item had taken 7. Among the live children 6 is the highest, so 7 is given
        // out a second time.
        QCOMPARE(f.add(QStringLiteral("f"), child).order, 7);
        // At the top level stands just the project with order 0; the orders of its children, up to
        // 7, play no part.
        QCOMPARE(f.add(QStringLiteral("顶层")).order, 1);
    }

    void statusChanges()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const QString id = f.add(QStringLiteral("x")).id;

        await(f.state->setStatus(id, ItemStatus::doing));
        QCOMPARE(f.item(id).status, ItemStatus::doing);
        QVERIFY(!f.item(id).completedAt);

        // Moves the clock so that the completion time can be told from the time the item was
        // created.
        f.clock.advanceMinutes(5);
        await(f.state->toggleDone(id));
        QCOMPARE(f.item(id).status, ItemStatus::done);
        QCOMPARE(*f.item(id).completedAt, f.clock.now());
        QCOMPARE(f.item(id).updatedAt, f.clock.now());

        await(f.state->toggleDone(id));
        QCOMPARE(f.item(id).status, ItemStatus::todo); // not back to doing
        // Reopening removes the completion time, so the next completion sets a fresh one.
        QVERIFY(!f.item(id).completedAt);

        // Setting done again keeps an earlier completion time.
        await(f.state->setStatus(id, ItemStatus::done));
        // Kept as a copy before the day passes. Setting done again stamps the item as updated a
        // day later, yet the completion time must stay at this value.
        const DateTime completed = *f.item(id).completedAt;
        f.clock.advanceDays(1);
        await(f.state->setStatus(id, ItemStatus::done));
        QCOMPARE(*f.item(id).completedAt, completed);
        QCOMPARE(f.item(id).updatedAt, f.clock.now());

        // Unknown and trashed ids change nothing.
        const int epoch = f.state->localChangeEpoch();
        await(f.state->toggleDone(QStringLiteral("nope")));
        await(f.state->deleteItem(id));
        const int afterDelete = f.state->localChangeEpoch();
        // The item is in the trash by now, and all three kinds of edit must leave it alone.
        await(f.state->toggleDone(id));
        await(f.state->setStatus(id, ItemStatus::doing));
        await(f.state->setQuadrant(id, Quadrant::importantUrgent));
        // The one step is the deletion; the toggle of an unknown id before it added nothing.
        QCOMPARE(afterDelete, epoch + 1);
        QCOMPARE(f.state->localChangeEpoch(), afterDelete);
    }

    void setQuadrantKeepsPlaceAndReminders()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        NewItemFields fields;
        // The item has a reminder so that planning it anew would leave a trace in the notification
        // log.
        fields.remindAt = f.at(3, 10, 15, 0);
        const Item a = f.add(QStringLiteral("A"), fields);
        f.add(QStringLiteral("B"));
        // Drops the entries made by the adds, so the empty log at the end speaks for the quadrant
        // change alone.
        f.notifications.clearLog();
        await(f.state->setQuadrant(a.id, Quadrant::notImportantUrgent));
        QCOMPARE(f.item(a.id).quadrant, Quadrant::notImportantUrgent);
        QCOMPARE(f.item(a.id).order, 0);
        QVERIFY(f.item(a.id).dirty);
        QVERIFY(f.notifications.log().isEmpty());
    }

    void moveItemWithinSiblings()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const QString a = f.add(QStringLiteral("A")).id;
        f.add(QStringLiteral("B"));
        const QString c = f.add(QStringLiteral("C")).id;
        const QString d = f.add(QStringLiteral("D")).id;
        // Siblings are listed open before done. D is last already, so completing it changes
        // neither its place nor its number.
        await(f.state->toggleDone(d));
        QCOMPARE(siblingLine(*f.state, std::nullopt), QStringLiteral("A0 B1 C2 D3"));

        f.clock.advanceMinutes(1);
        // The offset counts places in the sibling list: C goes from index 2 to 0 and pushes A and
        // B down by one. D keeps order 3 and must therefore keep its old stamp.
        await(f.state->moveItem(c, -2));
        QCOMPARE(siblingLine(*f.state, std::nullopt), QStringLiteral("C0 A1 B2 D3"));
        // Only the items whose order moved are stamped.
        QCOMPARE(f.item(c).updatedAt, f.clock.now());
        QVERIFY(f.item(d).updatedAt < f.clock.now());

        const int epoch = f.state->localChangeEpoch();
        await(f.state->moveItem(c, -1));
        // A stands at index 1, and 1 + 3 is past the last index 3. A move beyond either end is
        // ignored as a whole, whereas reorderItem pulls such an index back into the range.
        await(f.state->moveItem(a, 3));
        QCOMPARE(f.state->localChangeEpoch(), epoch);
        QCOMPARE(siblingLine(*f.state, std::nullopt), QStringLiteral("C0 A1 B2 D3"));
    }

    void reorderClampsTheIndex()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const QString a = f.add(QStringLiteral("A")).id;
        f.add(QStringLiteral("B"));
        f.add(QStringLiteral("C"));
        const QString d = f.add(QStringLiteral("D")).id;
        await(f.state->toggleDone(d));

        // An index past the end means the last place: of four items A gets order 3 and the others
        // close up, which gives the done D order 2.
        await(f.state->reorderItem(a, 99));
        // Open before done stays the sibling order; the numbers put A behind the done item.
        QCOMPARE(f.item(a).order, 3);
        QCOMPARE(f.item(d).order, 2);
        QCOMPARE(siblingLine(*f.state, std::nullopt), QStringLiteral("B0 C1 A3 D2"));

        const int epoch = f.state->localChangeEpoch();
        // The index counts places in the shown order B, C, A, D, where A is third. Its own order
        // number is 3, so comparing that number with the index would wrongly see a move.
        await(f.state->reorderItem(a, 2)); // already there
        const QString lone = f.add(QStringLiteral("子"), {.parentId = a}).id;
        const int afterAdd = f.state->localChangeEpoch();
        await(f.state->reorderItem(lone, 0)); // a single sibling
        // One step for the added sub-item; neither of the two reorder calls counted as a change.
        QCOMPARE(afterAdd, epoch + 1);
        QCOMPARE(f.state->localChangeEpoch(), afterAdd);
    }

    void placeInQuadrant()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // The adds happen in the order x, u1, y, n, which gives them the orders 0 to 3. All are
        // top-level siblings, whatever quadrant they are in.
        auto add = [&](const QString& title, Quadrant q) { return f.add(title, {.quadrant = q}).id; };
        const QString x = add(QStringLiteral("x"), Quadrant::unsorted);
        const QString u1 = add(QStringLiteral("u1"), Quadrant::importantUrgent);
        const QString y = add(QStringLiteral("y"), Quadrant::importantUrgent);
        const QString n = add(QStringLiteral("n"), Quadrant::notImportantUrgent);

        // Behind the anchor, all siblings renumbered.
        await(f.state->placeInQuadrant(x, Quadrant::importantUrgent, true, y));
        QCOMPARE(f.item(x).quadrant, Quadrant::importantUrgent);
        // The flag true means behind the anchor. The numbering runs over all top-level items and
        // not just those in the target quadrant, so n takes part in it.
        QCOMPARE(siblingLine(*f.state, std::nullopt), QStringLiteral("u10 y1 x2 n3"));

        // Before the anchor.
        await(f.state->placeInQuadrant(n, Quadrant::importantUrgent, false, u1));
        // The flag false means before the anchor: n goes in front of u1, and the three behind it
        // move up by one.
        QCOMPARE(siblingLine(*f.state, std::nullopt), QStringLiteral("n0 u11 y2 x3"));

        // No anchor and no open item in the target quadrant: the place stays, only the quadrant changes.
        await(f.state->placeInQuadrant(y, Quadrant::notImportantNotUrgent, false, std::nullopt));
        QCOMPARE(f.item(y).quadrant, Quadrant::notImportantNotUrgent);
        QCOMPARE(siblingLine(*f.state, std::nullopt), QStringLiteral("n0 u11 y2 x3"));

        // No anchor: behind the last open item of the target quadrant; dropping onto itself does the same.
        await(f.state->placeInQuadrant(n, Quadrant::importantUrgent, true, n));
        // The quadrant holds u1, x and n at this point, with y moved out of it. Behind x, the last
        // of the others, n comes to stand at the end.
        QCOMPARE(siblingLine(*f.state, std::nullopt), QStringLiteral("u10 y1 x2 n3"));
        // An anchor that names no item counts as none, and the wish to stand before it falls away:
        // u1 goes behind n, now the last open item of the quadrant.
        await(f.state->placeInQuadrant(u1, Quadrant::importantUrgent, false, QStringLiteral("unknown")));
        QCOMPARE(siblingLine(*f.state, std::nullopt), QStringLiteral("y0 x1 n2 u13"));
    }

    void scheduleOnDayKeepsTimeOfDay()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const QString timed = f.add(QStringLiteral("t"), {.scheduledAt = f.at(3, 10, 14, 30)}).id;
        const QString loose = f.add(QStringLiteral("l")).id;

        // The call returns the schedule the item had before, which the caller keeps for its undo.
        const OptDateTime old = await(f.state->scheduleOnDay(timed, QDate(2025, 3, 12)));
        QCOMPARE(*old, f.at(3, 10, 14, 30));
        QCOMPARE(*f.item(timed).scheduledAt, f.at(3, 12, 14, 30));

        QVERIFY(!await(f.state->scheduleOnDay(loose, QDate(2025, 3, 12))));
        // An item without a schedule has no time of day to keep, so it gets 09:00.
        QCOMPARE(*f.item(loose).scheduledAt, f.at(3, 12, 9, 0));
        // An unknown id also gives an empty result, the same as an item that had no schedule, so
        // the answer alone does not tell the two apart.
        QVERIFY(!await(f.state->scheduleOnDay(QStringLiteral("nope"), QDate(2025, 3, 12))));

        // The undo of the screens: put the old value back, or clear when there was none.
        await(f.state->scheduleItem(timed, old));
        QCOMPARE(*f.item(timed).scheduledAt, f.at(3, 10, 14, 30));
        // Taking a schedule away needs this call of its own, because scheduleItem without a time
        // leaves the schedule as it is.
        await(f.state->clearSchedule(loose));
        QVERIFY(!f.item(loose).scheduledAt);

        // No time keeps the schedule but still stamps the item.
        f.clock.advanceMinutes(3);
        await(f.state->scheduleItem(timed, std::nullopt));
        QCOMPARE(*f.item(timed).scheduledAt, f.at(3, 10, 14, 30));
        QCOMPARE(f.item(timed).updatedAt, f.clock.now());
    }

    void bulkScheduleAndItsUndo()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const QString a = f.add(QStringLiteral("a"), {.scheduledAt = f.at(3, 10, 20, 15)}).id;
        const QString b = f.add(QStringLiteral("b")).id;
        // Sampled after both adds, so the steps counted below come from the bulk calls.
        const int epoch = f.state->localChangeEpoch();

        const auto none =
            await(f.state->scheduleItemsOn({QStringLiteral("x"), QStringLiteral("y")}, QDate(2025, 3, 11)));
        QVERIFY(none.isEmpty());
        QCOMPARE(f.state->localChangeEpoch(), epoch);

        // A repeated id must not lose the original schedule for the undo.
        const auto previous = await(f.state->scheduleItemsOn({a, QStringLiteral("x"), b, a}, QDate(2025, 3, 11)));
        // The unknown x is left out, and b is in the map with an empty value, which tells the undo
        // to clear its schedule.
        QCOMPARE(previous.size(), 2);
        // A second visit to a that overwrote the entry would record 20:15 on the 11th, the value
        // the first visit had just set, and the undo would restore the wrong day.
        QCOMPARE(*previous.value(a), f.at(3, 10, 20, 15));
        QVERIFY(!previous.value(b));
        QCOMPARE(*f.item(a).scheduledAt, f.at(3, 11, 20, 15));
        QCOMPARE(*f.item(b).scheduledAt, f.at(3, 11, 9, 0));
        // Both items changed in one call, and that counts as one change.
        QCOMPARE(f.state->localChangeEpoch(), epoch + 1);
        QVERIFY(f.notifications.reminderFor(QString(u"sc:" + a)));

        await(f.state->restoreSchedules(previous));
        QCOMPARE(*f.item(a).scheduledAt, f.at(3, 10, 20, 15));
        QVERIFY(!f.item(b).scheduledAt);
        QVERIFY(!f.notifications.reminderFor(QString(u"sc:" + b)));
        QCOMPARE(f.state->localChangeEpoch(), epoch + 2);

        // An empty map, or one that names only an unknown id, must not count as a change.
        await(f.state->restoreSchedules({}));
        await(f.state->restoreSchedules({{QStringLiteral("gone"), std::nullopt}}));
        QCOMPARE(f.state->localChangeEpoch(), epoch + 2);
    }

    void deleteWithDescendantsAndRestore()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // The tree used below: P has the children C1 and C2, and G hangs under C1. P carries a
        // deadline and G a schedule, so there is a reminder at the top and one two levels down.
        const QString parent = f.add(QStringLiteral("P"), {.deadline = f.at(3, 20, 18)}).id;
        const QString c1 = f.add(QStringLiteral("C1"), {.parentId = parent}).id;
        f.add(QStringLiteral("C2"), {.parentId = parent});
        const QString g = f.add(QStringLiteral("G"), {.parentId = c1, .scheduledAt = f.at(3, 12, 10)}).id;
        const QString other = f.add(QStringLiteral("其他")).id;
        QVERIFY(f.notifications.reminderFor(QString(u"dl:" + parent)));
        QVERIFY(f.notifications.reminderFor(QString(u"sc:" + g)));
        // Emptied once both reminders are known to exist, so the log below holds the deletion's
        // entries.
        f.notifications.clearLog();
        f.clock.advanceMinutes(1);

        const QList<Item> deleted = await(f.state->deleteItem(parent));
        // The deleted records come back level by level: both children of P before the grandchild
        // G.
        QCOMPARE(titlesOf(deleted),
                 (QStringList{QStringLiteral("P"), QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("G")}));
        for (const Item& item : deleted) {
            QCOMPARE(*item.deletedAt, f.clock.now());
            QCOMPARE(item.updatedAt, f.clock.now());
            QVERIFY(item.dirty);
        }
        // Twelve entries are three for each of the four records, matching the three reminder keys
        // an item may have: the bare id, sc: and dl:.
        QCOMPARE(f.notifications.log().size(), 12);
        QVERIFY(f.remindersOf(parent).isEmpty());
        QVERIFY(f.remindersOf(g).isEmpty());
        QCOMPARE(titlesOf(f.state->items()), QStringList{QStringLiteral("其他")});
        QCOMPARE(f.storedItems().size(), 5); // trashed records stay stored

        f.clock.advanceMinutes(1);
        // The undo passes back the records the deletion returned; their number, their links and
        // their reminders must all be as before.
        await(f.state->restoreItems(deleted));
        QCOMPARE(f.state->items().size(), 5);
        QVERIFY(!f.item(g).deletedAt);
        // The clock was moved between the deletion and this call, so the stamp shows the time of
        // restoring and not that of deleting.
        QCOMPARE(f.item(g).updatedAt, f.clock.now());
        QCOMPARE(f.item(c1).parentId, parent);
        QVERIFY(f.notifications.reminderFor(QString(u"dl:" + parent)));
        QVERIFY(f.notifications.reminderFor(QString(u"sc:" + g)));

        // An id naming no visible item still takes the visible children with it.
        const QList<Item> orphans = await(f.state->deleteItem(c1 + QStringLiteral("-gone")));
        QVERIFY(orphans.isEmpty());
        await(f.state->deleteItem(parent));
        const QList<Item> children = await(f.state->deleteItem(parent));
        QVERIFY(children.isEmpty()); // all of them already in the trash
        QCOMPARE(f.state->items().size(), 1);
        QCOMPARE(f.item(other).title, QStringLiteral("其他"));
    }

    void restoreOfARecordNoLongerStored()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Item lost(QStringLiteral("lost-1"), QStringLiteral("找回来的"), f.at(3, 1), f.at(3, 2));
        lost.deletedAt = f.at(3, 2);
        // The link names a plan this state does not hold; a restored record must not keep it.
        lost.planLink = PlanLink(QStringLiteral("plan-gone"), QStringLiteral("wish"), 0, QStringLiteral("t1"));
        await(f.state->restoreItems({lost}));
        const Item back = f.item(QStringLiteral("lost-1"));
        // The record is taken in even though the list no longer has its id, and is marked for
        // upload.
        QVERIFY(back.dirty);
        QCOMPARE(back.updatedAt, f.at(3, 2)); // kept: the record comes back as it was
        QVERIFY(!back.planLink);              // its plan no longer owns it
    }

    void breakdownSpreadsDeadlines()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // Thirty days divide evenly among three steps, which puts them 10, 20 and 30 days from
        // now.
        const DateTime due = f.clock.now().addDays(30);
        const QString parent =
            f.add(QStringLiteral("大项目"), {.deadline = due, .quadrant = Quadrant::importantNotUrgent}).id;
        await(f.state->applyBreakdown(parent, {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}));
        const QList<Item> children = f.state->childrenOf(parent);
        QCOMPARE(titlesOf(children), (QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}));
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(children.at(k).order, k);
            // The steps take over the quadrant of the item they break down.
            QCOMPARE(children.at(k).quadrant, Quadrant::importantNotUrgent);
        }
        QCOMPARE(*children.at(0).deadline, f.clock.now().addDays(10));
        QCOMPARE(*children.at(1).deadline, f.clock.now().addDays(20));
        // The last step may end up to two microseconds before the parent's deadline, as much as
        // dividing by three can lose in whole microseconds, but never after it.
        const qint64 gap = children.at(2).deadline->microsTo(due);
        QVERIFY2(gap >= 0 && gap < 3, qPrintable(QString::number(gap)));

        // A parent already overdue, or no parent at all: no deadlines; without a parent, unsorted and at the top
        // level.
        const QString late = f.add(QStringLiteral("过期"), {.deadline = f.clock.now().addSecs(-1)}).id;
        await(f.state->applyBreakdown(late, {QStringLiteral("a")}));
        // One second overdue is enough: no time is left to spread the steps over.
        QVERIFY(!f.state->childrenOf(late).first().deadline);
        await(f.state->applyBreakdown(QStringLiteral("missing"), {QStringLiteral("b"), QStringLiteral("c")}));
        // The unknown id must not be kept as a parent, so nothing is found below it and the steps
        // appear at the top level instead.
        QVERIFY(f.state->childrenOf(QStringLiteral("missing")).isEmpty());
        const QList<Item> loose = f.state->topLevelItems();
        QCOMPARE(titlesOf(loose.mid(loose.size() - 2)), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(loose.last().quadrant, Quadrant::unsorted);
        QVERIFY(!loose.last().deadline);

        const int epoch = f.state->localChangeEpoch();
        // A breakdown into no steps must not count as a change.
        await(f.state->applyBreakdown(parent, {}));
        QCOMPARE(f.state->localChangeEpoch(), epoch);
    }

    void reminderProximity_data()
    {
        QTest::addColumn<DateTime>("remindAt");
        QTest::addColumn<DateTime>("scheduledAt");
        QTest::addColumn<DateTime>("deadline");
        QTest::addColumn<QStringList>("planned");
        // An invalid time stands for "not set"; the test copies a time into the item's fields only
        // if it is valid.
        const DateTime none;
        auto t = [](int h, int m, int s = 0) { return AppStateFixture::at(3, 10, h, m, s); };
        // Reminders that would ring within about a minute of each other are merged: with one
        // minute between them only the item's own reminder remains, with two minutes both ring.
        QTest::addRow("schedule 1 min after remind") << t(10, 0) << t(10, 1) << none << QStringList{"id"};
        QTest::addRow("schedule 2 min after remind") << t(10, 0) << t(10, 2) << none << QStringList{"id", "sc"};
        // The deadline reminder rings 60 minutes ahead, here at 10:00. That is 30 seconds after
        // the item's reminder at 9:59:30, so it is dropped; in the next row the distance from 9:58
        // is two minutes and it stays.
        QTest::addRow("deadline lead 30 s from remind") << t(9, 59, 30) << none << t(11, 0) << QStringList{"id"};
        QTest::addRow("deadline lead 2 min from remind") << t(9, 58) << none << t(11, 0) << QStringList{"id", "dl"};
        // Both would ring at 10:00. The schedule's reminder is the one that stays, the deadline's
        // gives way.
        QTest::addRow("deadline lead at schedule") << none << t(10, 0) << t(11, 0) << QStringList{"sc"};
        // 9:30 less 60 minutes is 8:30, which has passed on the fixture's clock, so nothing is
        // planned.
        QTest::addRow("deadline lead passed") << none << none << t(9, 30) << QStringList{};
        QTest::addRow("all three apart") << t(10, 0) << t(12, 0) << t(15, 0) << QStringList{"id", "sc", "dl"};
    }
    void reminderProximity()
    {
        QFETCH(DateTime, remindAt);
        QFETCH(DateTime, scheduledAt);
        QFETCH(DateTime, deadline);
        QFETCH(QStringList, planned);
        AppStateFixture f;
        f.loadWithoutSamples();
        NewItemFields fields;
        if (remindAt.isValid())
            fields.remindAt = remindAt;
        if (scheduledAt.isValid())
            fields.scheduledAt = scheduledAt;
        if (deadline.isValid())
            fields.deadline = deadline;
        // The daily digest would be in the plan as well and upset the comparison of sizes below.
        f.state->setDigestEnabled(false);
        const Item item = f.add(QStringLiteral("交材料"), fields);
        QCOMPARE(f.remindersOf(item.id), planned);
        // The whole plan is as large as the expected list, so nothing was planned under a key that
        // the fixture's lookup does not know.
        QCOMPARE(f.notifications.plan().size(), planned.size());
        for (const auto& reminder : f.notifications.plan()) {
            QCOMPARE(reminder.payload, QString(u"item:" + item.id));
            QCOMPARE(reminder.actions, NotificationService::itemActions());
        }
    }

    void reminderTexts()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // The three times are hours apart (12:00, 14:00 and 17:00 for the deadline at 18:00), so
        // none of the reminders is merged into another.
        const Item item =
            f.add(QStringLiteral("交材料"),
                  {.deadline = f.at(3, 10, 18), .remindAt = f.at(3, 10, 12), .scheduledAt = f.at(3, 10, 14)});
        const auto remind = *f.notifications.reminderFor(item.id);
        QCOMPARE(remind.title, QStringLiteral("日程提醒"));
        QCOMPARE(remind.body, QStringLiteral("交材料"));
        QCOMPARE(remind.time, f.at(3, 10, 12));
        const auto scheduled = *f.notifications.reminderFor(QString(u"sc:" + item.id));
        QCOMPARE(scheduled.title, QStringLiteral("排期到了"));
        QCOMPARE(scheduled.body, QStringLiteral("「交材料」排在现在"));
        const auto due = *f.notifications.reminderFor(QString(u"dl:" + item.id));
        QCOMPARE(due.title, QStringLiteral("临近截止"));
        QCOMPARE(due.body, QStringLiteral("「交材料」将在 60 分钟后截止"));
        QCOMPARE(due.time, f.at(3, 10, 17));

        // Done items keep no reminders; reopening plans them again.
        await(f.state->toggleDone(item.id));
        QVERIFY(f.remindersOf(item.id).isEmpty());
        await(f.state->toggleDone(item.id));
        // All three times are still ahead on the clock, so reopening brings back the full set.
        QCOMPARE(f.remindersOf(item.id), (QStringList{"id", "sc", "dl"}));
    }

    void planItemsAndTheirPlan()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        LifeGoal goal(QStringLiteral("wish-1"), QStringLiteral("学会游泳"), LifeGoalCategory::health, 0xFF00AA00,
                      f.clock.now());
        // The goal and the plan are put straight into the state's lists, so no adoption runs and
        // no other items or routines come with them.
        AppStateTestAccess::lifeGoals(*f.state).append(goal);
        WishPlan plan(QStringLiteral("plan-1"), goal.id, f.at(3, 1));
        PlanTask task;
        task.key = QStringLiteral("t1");
        task.title = QStringLiteral("办游泳卡");
        plan.tasks.append(task);
        AppStateTestAccess::wishPlans(*f.state).append(plan);

        Item item = f.add(QStringLiteral("办游泳卡"), {.remindAt = f.at(3, 10, 12)});
        // The link names the plan, the goal, the phase index and the key of the task; through that
        // key a new title of the item finds the task to rename.
        item.planLink = PlanLink(plan.id, goal.id, 0, task.key);
        await(f.state->updateItem(item));
        QCOMPARE(f.notifications.reminderFor(item.id)->title, QStringLiteral("心愿 · 学会游泳"));
        // Attaching the link while nothing else changes is not an edit by the user, so the mark
        // stays off.
        QVERIFY(!f.item(item.id).planLink->edited);

        // A new schedule marks the link as edited; a new title renames the plan's task and saves the plans.
        Item changed = f.item(item.id);
        changed.scheduledAt = f.at(3, 11, 19);
        changed.title = QStringLiteral("办一张游泳卡");
        await(f.state->updateItem(changed));
        QVERIFY(f.item(item.id).planLink->edited);
        // A reference into the state's list, read after the update has finished.
        const WishPlan& stored = AppStateTestAccess::wishPlans(*f.state).first();
        QCOMPARE(stored.tasks.first().title, QStringLiteral("办一张游泳卡"));
        QVERIFY(stored.dirty);
        QCOMPARE(stored.updatedAt, f.clock.now());
        QCOMPARE(await(f.storage->loadWishPlans()).first().tasks.first().title, QStringLiteral("办一张游泳卡"));

        // Without its goal the title falls back to the plan's own.
        AppStateTestAccess::lifeGoals(*f.state).clear();
        // Emptying the goals by hand plans nothing anew; rescheduling does, and so makes the
        // reminder's text be built again without the goal.
        await(f.state->scheduleItem(item.id, f.at(3, 12, 19)));
        QCOMPARE(f.notifications.reminderFor(item.id)->title, QStringLiteral("心愿计划"));
    }

    void updateItemReachesTrashedRecordsButNotUnknownOnes()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Item item = f.add(QStringLiteral("旧"));
        await(f.state->deleteItem(item.id));
        const int epoch = f.state->localChangeEpoch();
        Item ghost(QStringLiteral("ghost"), QStringLiteral("g"), f.clock.now(), f.clock.now());
        // A record whose id the list does not hold is ignored rather than added.
        await(f.state->updateItem(ghost));
        QCOMPARE(f.state->localChangeEpoch(), epoch);

        // The stored copy carries the deletion time, which the copy taken before the deletion
        // lacks. An edit through it must leave the record in the trash.
        item = f.storedItems().first();
        item.title = QStringLiteral("新");
        await(f.state->updateItem(item));
        QCOMPARE(f.storedItems().first().title, QStringLiteral("新"));
        QVERIFY(f.storedItems().first().deletedAt); // still in the trash
        QCOMPARE(f.state->localChangeEpoch(), epoch + 1);
    }
    void failedSaveReachesTheCallerBeforeTheNotification()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        const Item kept = f.add(QStringLiteral("已保存"));
        QSignalSpy changed(f.state.get(), &AppState::changed);
        const int epoch = f.state->localChangeEpoch();
        // From here on a write under this key fails, while the operation itself goes ahead in
        // memory.
        f.failing.failingKeys.insert(QStringLiteral("items_v1"));

        // runTask hands the outcome back as a value, so the test can look at the failure and go
        // on.
        const auto result = runTask(f.state->toggleDone(kept.id));
        QVERIFY(!result.ok());
        QCOMPARE(f.item(kept.id).status, ItemStatus::done); // the change stays in memory
        // The epoch moves although the save failed, but the changed signal waits for a save that
        // succeeds. Someone reordering these steps would tell the screens about a change that is
        // not stored.
        QCOMPARE(f.state->localChangeEpoch(), epoch + 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.storedItems().first().status, ItemStatus::todo);

        // The next save of the list lands again.
        f.failing.failingKeys.clear();
        await(f.state->setQuadrant(kept.id, Quadrant::importantUrgent));
        // The status that could not be saved goes out together with the quadrant. The signal count
        // of one below belongs to this second call.
        QCOMPARE(f.storedItems().first().status, ItemStatus::done);
        QCOMPARE(changed.count(), 1);
    }

    // Every kind of edit, one item or the whole list, reaches the store as the list in memory; ticking one
    // item of many writes that item alone.
    void editsReachTheStoreOneItemAtATime()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // These records are in memory only; the first edit after them has to bring all 2000 into
        // the store, or the restart would lose them.
        for (int i = 0; i < 2000; ++i)
            AppStateTestAccess::items(*f.state).append(
                Item(QStringLiteral("i%1").arg(i), QStringLiteral("事项 %1").arg(i), f.clock.now(), f.clock.now()));
        await(f.state->setQuadrant(QStringLiteral("i0"), Quadrant::importantUrgent));
        f.restart();

        // Reset after the restart, so the count covers the single tick and not the saving of the
        // long list.
        f.failing.bytesWritten = 0;
        await(f.state->toggleDone(QStringLiteral("i1500")));
        // Under 1024 bytes is out of reach for a write of 2000 items, so the bound shows that the
        // list was not written as a whole.
        QVERIFY2(f.failing.bytesWritten < 1024, qPrintable(QString::number(f.failing.bytesWritten)));

        // A failed save's item goes with the next one, after a read of the store in between.
        f.failing.failingKeys.insert(QStringLiteral("items_v1"));
        QVERIFY(!runTask(f.state->toggleDone(QStringLiteral("i7"))).ok());
        f.failing.failingKeys.clear();
        // The read shows that i7 did not get through, and reading must not make the state take it
        // for saved: it has to go out with i8.
        QCOMPARE(f.storedItems().at(7).status, ItemStatus::todo);
        await(f.state->toggleDone(QStringLiteral("i8")));

        const QString added = f.add(QStringLiteral("新的")).id;
        await(f.state->deleteItem(QStringLiteral("i3")));
        // Purging removes i3 for good, where deleting alone would leave its record in the list.
        await(f.state->purgeFromTrash(f.state->trashEntries()));
        // A copy, taken before the restart replaces the state with one read from the store.
        const QList<Item> inMemory = AppStateTestAccess::itemList(*f.state);
        f.restart();
        const QList<Item> stored = AppStateTestAccess::itemList(*f.state);
        // 2000 items with one added and one purged make 2000 again.
        QCOMPARE(stored.size(), 2000);
        QCOMPARE(titlesOf(stored), titlesOf(inMemory));
        QCOMPARE(f.item(QStringLiteral("i1500")).status, ItemStatus::done);
        QCOMPARE(f.item(QStringLiteral("i7")).status, ItemStatus::done);
        QCOMPARE(f.item(QStringLiteral("i8")).status, ItemStatus::done);
        QCOMPARE(f.item(added).title, QStringLiteral("新的"));
        QVERIFY(!f.state->itemById(QStringLiteral("i3")));
    }

    // A long list finds the item an edit names through the query index: the right one while items come,
    // go and change their ids, a deleted copy of an id never, and the list order among two live copies.
    void editsOfALongListFindTheirItem()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        QList<Item>& items = AppStateTestAccess::items(*f.state);
        for (int i = 0; i < 3000; ++i)
            items.append(Item(QStringLiteral("i%1").arg(i), QStringLiteral("事项 %1").arg(i), f.clock.now(), f.clock.now()));
        // A deleted copy before the live one, and two live copies of another id.
        Item gone = items.at(2500);
        gone.deletedAt = f.clock.now();
        // Everything from index 10 on moves back by one: the live i2500 is now at 2501, the first
        // i20 at 21 and i99 at 100. The checks below use these positions.
        items.insert(10, gone);
        items.append(Item(QStringLiteral("i20"), QStringLiteral("后来的 i20"), f.clock.now(), f.clock.now()));
        f.state->unscheduledItems(); // the index is built, as any screen's first look builds it

        await(f.state->toggleDone(QStringLiteral("i2500")));
        await(f.state->toggleDone(QStringLiteral("i20")));
        // Read through the list itself, since a lookup by id could not show which of two records
        // with the same id was changed.
        const QList<Item>& now = AppStateTestAccess::itemList(*f.state);
        QCOMPARE(now.at(10).status, ItemStatus::todo); // the deleted copy
        QCOMPARE(now.at(2501).status, ItemStatus::done);
        QCOMPARE(now.at(21).status, ItemStatus::done);
        QCOMPARE(now.last().status, ItemStatus::todo); // the later live copy of i20

        // An id written in place and an item gone from the front: the lookups still land.
        AppStateTestAccess::items(*f.state)[100].id = QStringLiteral("renamed");
        // The name was changed behind the state's back after the index was built, so an index that
        // is not brought up to date would still know the item as i99.
        await(f.state->setQuadrant(QStringLiteral("renamed"), Quadrant::importantUrgent));
        QCOMPARE(f.item(QStringLiteral("renamed")).quadrant, Quadrant::importantUrgent);
        QCOMPARE(f.item(QStringLiteral("renamed")).title, QStringLiteral("事项 99")); // after the deleted copy at 10
        QVERIFY(!f.state->itemById(QStringLiteral("i99")));
        // Taking an item from the front shifts the positions behind it, so a remembered position
        // would point at some other item.
        await(f.state->deleteItem(QStringLiteral("i0")));
        await(f.state->purgeFromTrash(f.state->trashEntries()));
        await(f.state->toggleDone(QStringLiteral("i2999")));
        QCOMPARE(f.item(QStringLiteral("i2999")).status, ItemStatus::done);
        // The neighbour is checked too, to catch a lookup that lands beside its target.
        QCOMPARE(f.item(QStringLiteral("i2998")).status, ItemStatus::todo);
        QVERIFY(!f.state->itemById(QStringLiteral("i0")));
    }
};

PLINDO_TEST(TstAppStateItems)
#include "tst_app_state_items.moc"
