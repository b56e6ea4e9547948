/*
 * Drives the sheet that writes or edits one wish, and the sheet of ready-made wishes, by pressing
 * their controls on a WishRig. Each test opens a sheet over the rig's home, acts on it, then
 * checks both the widgets and the wishes held by the rig's state. A successful save, achieve, plan
 * or delete takes the sheet away, so an editor pointer is good for one opening and the tests fetch
 * a new one each time. The expected dates count from 10 March 2025, the day the rig's clock starts
 * on.
 */
#include "accessible_names.h"
#include "config/life_goal_templates.h"
#include "kit/controls/app_switch.h"
#include "kit/controls/length_limit.h"
#include "models/record_limits.h"
#include "plans/wish_editor_sheet.h"
#include "plans/wish_template_sheet.h"
#include "render_shot.h"
#include "sheet_fit.h"
#include "test_registry.h"
#include "wish_rig.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

class TstWishEditor : public QObject {
    Q_OBJECT
private:
    // Built anew in init() and dropped in cleanup(), so no wish or setting carries over between
    // tests. Every widget pointer taken from it dies with it at the latest.
    std::unique_ptr<WishRig> rig;

    // Opens the editor the way the app does and digs the form out of the sheet. Without an
    // argument it is a form for a new wish, with one it edits that record. The result is null when
    // no sheet is up or the sheet holds no such form, so a test that dereferences it at once
    // relies on the opening having worked.
    WishEditorForm* openEditor(std::optional<LifeGoal> existing = {})
    {
        (void)showLifeGoalEditor(rig->home(), *rig->state, std::move(existing));
        // The lookup comes after settling; asked sooner, the rig might not yet have the new sheet
        // to search.
        settle();
        return rig->sheet() ? rig->sheet()->findChild<WishEditorForm*>() : nullptr;
    }

    // The same route for the template sheet: show, settle, then search the sheet's children, with
    // null for a sheet that did not open.
    WishTemplateSheet* openTemplates()
    {
        (void)showLifeGoalTemplateSheet(rig->home(), *rig->state);
        settle();
        return rig->sheet() ? rig->sheet()->findChild<WishTemplateSheet*>() : nullptr;
    }

private slots:
    void init() { rig = std::make_unique<WishRig>(); }
    void cleanup()
    {
        // The rig goes first and events are settled afterwards, so deletions still queued by its
        // widgets run before the next test builds a rig. Reduced motion is a global setting that
        // outlives the rig and has to be put back by hand.
        rig.reset();
        settle();
        motion::setReduceMotion(false);
    }

    // Covers a new wish from its untouched defaults to the stored record, in a state with no birth
    // date. That is why the age falls back to a fixed 30 and no count of days can be shown.
    void newWishWithoutBirthDate()
    {
        WishEditorForm* editor = openEditor();
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), QStringLiteral("许下一个愿望"));
        QCOMPARE(editor->saveButton()->text(), QStringLiteral("钉进人生清单"));
        // These buttons are absent, not merely hidden: a wish that is not stored yet has nothing
        // to achieve, delete or plan. Code using them must check for null.
        QVERIFY(!editor->achieveButton() && !editor->deleteButton() && !editor->planButton());
        QVERIFY(editor->categoryChip(LifeGoalCategory::experience)->isChecked());
        QCOMPARE(editor->targetAge(), 30);
        // The form holds an age of 30 although the switch is off. targetAge() alone therefore does
        // not tell whether a saved wish will have a target; the switch does.
        QVERIFY(!editor->ageRow()->isOn());
        QCOMPARE(editor->ageRow()->subtitle(), QStringLiteral("不设期限，此生完成即可"));
        QVERIFY(!editor->ageSlider()->isVisibleTo(editor));
        QCOMPARE(editor->colorValue(), AppState::lifeGoalPalette().at(0));
        QVERIFY(editor->colorDot(0)->isChecked());

        editor->setTargetAgeOn(true);
        QCOMPARE(editor->targetAge(), 30);
        QCOMPARE(editor->ageRow()->subtitle(), QStringLiteral("在这个岁数前实现它"));
        QVERIFY(editor->ageSlider()->isVisibleTo(editor));
        // The slider appears but the preview stays hidden, since counting days to a birthday needs
        // a birth date.
        QVERIFY(!editor->agePreviewLabel()->isVisibleTo(editor));
        QCOMPARE(editor->ageValue()->text(), QStringLiteral("30 岁前"));

        // A title of spaces is refused until typed over.
        editor->titleEdit()->setText(QStringLiteral("   "));
        rig->press(editor->saveButton());
        QVERIFY(rig->sheet());
        QVERIFY(editor->titleError()->isVisibleTo(editor));
        QCOMPARE(editor->titleError()->text(), QStringLiteral("写下你的愿望"));
        // Setting other text is enough to take the error away, without another press of save. The
        // spaces around the title are there to be trimmed: the stored title below has none.
        editor->titleEdit()->setText(QStringLiteral(" 带爸妈去看海 "));
        QVERIFY(!editor->titleError()->isVisibleTo(editor));

        // Category, age, colour and note are each moved off their defaults, so a field that was
        // not carried into the record would show up in the comparisons below.
        rig->press(editor->categoryChip(LifeGoalCategory::family));
        editor->ageSlider()->setValue(45);
        QCOMPARE(editor->ageValue()->text(), QStringLiteral("45 岁前"));
        rig->press(editor->colorDot(2));
        editor->noteEdit()->setPlainText(QStringLiteral("  夏天去  "));
        rig->press(editor->saveButton());
        // The sheet closing is the sign that the save went through; from here only the state is
        // read and the editor pointer is left alone.
        QVERIFY(!rig->sheet());
        const QList<LifeGoal> goals = rig->state->lifeGoals();
        QCOMPARE(goals.size(), 1);
        QCOMPARE(goals.at(0).title, QStringLiteral("带爸妈去看海"));
        QCOMPARE(goals.at(0).category, LifeGoalCategory::family);
        // The target age is optional in the record and is set here because the switch was on when
        // saving.
        QCOMPARE(goals.at(0).targetAge, std::optional<int>(45));
        QCOMPARE(goals.at(0).colorValue, AppState::lifeGoalPalette().at(2));
        QCOMPARE(goals.at(0).note, std::optional<QString>(QStringLiteral("夏天去")));
    }

    // A wish its list refuses (the state says why) leaves the sheet open with what was typed; once there is room
    // the same press saves it.
    void aRefusedWishKeepsTheSheetAndWhatWasTyped()
    {
        // A reference to the state's own list, not a copy: what is appended or removed here
        // changes what the editor's save meets, and the later size checks see what the save did.
        QList<LifeGoal>& wishes = AppStateTestAccess::lifeGoals(*rig->state);
        // Fills the list to exactly its limit, so the one wish typed below is the first too many.
        // Appending directly goes round the state's own adding and its refusals.
        for (int i = 0; i < RecordLimits::kLifeGoals.records; ++i)
            wishes.append(LifeGoal(QStringLiteral("w%1").arg(i), QStringLiteral("旧愿望"), LifeGoalCategory::travel, 0,
                                   rig->clock.now()));
        // The spy has to exist before the press, as it counts only signals emitted after it was
        // connected.
        QSignalSpy refused(rig->state.get(), &AppState::addRefused);
        WishEditorForm* editor = openEditor();
        editor->titleEdit()->setText(QStringLiteral("看极光"));
        editor->noteEdit()->setPlainText(QStringLiteral("冬天去"));
        rig->press(editor->saveButton());
        QCOMPARE(refused.count(), 1);
        QVERIFY(rig->sheet());
        QCOMPARE(editor->titleEdit()->text(), QStringLiteral("看极光"));
        QCOMPARE(editor->noteEdit()->toPlainText(), QStringLiteral("冬天去"));
        // The size is still the limit: the refused wish was not added, nor was an older one pushed
        // out to make room.
        QCOMPARE(wishes.size(), RecordLimits::kLifeGoals.records);

        // Frees exactly one place. The same form is saved again with nothing retyped, which proves
        // that the refusal left it usable.
        wishes.removeLast();
        rig->press(editor->saveButton());
        QVERIFY(!rig->sheet());
        // A new wish goes to the end of the list, in the place just freed.
        QCOMPARE(wishes.constLast().title, QStringLiteral("看极光"));
    }

    void targetAgeFollowsTheBirthDate()
    {
        // Aged 118: the new wish's age is clamped to 120.
        rig->state->setLifeSettings(QDate(1907, 1, 1), 120);
        WishEditorForm* editor = openEditor();
        // Both defaults in this test fit the current age plus five: 29 gives 34, while 118 would
        // give 123 and stops at 120.
        QCOMPARE(editor->targetAge(), 120);
        // The first sheet is taken away before the birth date changes, so the next openEditor()
        // finds a form built with the new settings and not this one.
        rig->sheet()->dismiss();
        settle();

        // Aged 29 (born 1 June 1995): 34 by default; the preview counts to the birthday of that age.
        rig->state->setLifeSettings(QDate(1995, 6, 1), 78);
        editor = openEditor();
        QCOMPARE(editor->targetAge(), 34);
        editor->setTargetAgeOn(true);
        // The 31st birthday is 1 June 2026. From 10 March 2025 that is 365 days to the next 10
        // March and 83 more, so the label must say 448.
        editor->ageSlider()->setValue(31);
        QCOMPARE(editor->agePreviewLabel()->text(),
                 QStringLiteral("距 31 岁还有 %1 天").arg(QDate(2025, 3, 10).daysTo(QDate(2026, 6, 1))));
        // Turning the switch on raises an age below the current one.
        editor->setTargetAgeOn(false);
        // With the switch off the slider can be left at an age already behind, here 20 for someone
        // aged 29. The correction comes when the switch is turned on again.
        editor->ageSlider()->setValue(20);
        editor->setTargetAgeOn(true);
        // The age is raised to the current one and no further. The 29th birthday was 1 June 2024,
        // so it lies 282 days back and the preview advises another age instead of counting down.
        QCOMPARE(editor->targetAge(), 29);
        QCOMPARE(editor->agePreviewLabel()->text(),
                 QStringLiteral("该年龄已过去 %1 天，建议调整").arg(QDate(2024, 6, 1).daysTo(QDate(2025, 3, 10))));
    }

    void editingKeepsTheRecordAndClearsWhatWasEmptied()
    {
        // The wish gets its age when added and its note through an update. copyWith() returns the
        // changed record, so its result has to be assigned before it is passed on.
        LifeGoal wish = rig->addWish(QStringLiteral("学潜水"), LifeGoalCategory::experience, 40);
        LifeGoalChanges withNote;
        withNote.note = QStringLiteral("去三亚");
        wish = wish.copyWith(withNote);
        await(rig->state->updateLifeGoal(wish));
        // Read back from the state, so that later comparisons such as createdAt are made with what
        // is really stored.
        wish = *rig->state->lifeGoalById(wish.id);
        WishEditorForm* editor = openEditor(wish);
        QCOMPARE(editor->heading()->text(), QStringLiteral("编辑愿望"));
        QCOMPARE(editor->saveButton()->text(), QStringLiteral("保存修改"));
        QCOMPARE(editor->achieveButton()->toolTip(), QStringLiteral("圆梦打卡"));
        QCOMPARE(editor->deleteButton()->toolTip(), QStringLiteral("删除愿望"));
        QVERIFY(editor->ageRow()->isOn());
        QCOMPARE(editor->targetAge(), 40);
        QCOMPARE(editor->noteEdit()->toPlainText(), QStringLiteral("去三亚"));
        // A note of nothing but spaces counts as emptied. After saving, the record has no note at
        // all, as opposed to one holding an empty string.
        editor->noteEdit()->setPlainText(QStringLiteral("   "));
        editor->setTargetAgeOn(false);
        rig->press(editor->saveButton());
        const LifeGoal saved = *rig->state->lifeGoalById(wish.id);
        QVERIFY(!saved.note);
        QVERIFY(!saved.targetAge);
        // The creation time and the untouched title survive: an edit changes the record in place
        // under its id and does not replace it with a new wish.
        QCOMPARE(saved.createdAt, wish.createdAt);
        QCOMPARE(saved.title, QStringLiteral("学潜水"));

        // Without a target age the hidden age is a new wish's default; saving keeps it unset.
        editor = openEditor(saved);
        QVERIFY(!editor->ageRow()->isOn());
        QCOMPARE(editor->targetAge(), 30);
        rig->press(editor->saveButton());
        // The form held 30 while the switch was off, and pressing save must not write that number
        // into the record.
        QVERIFY(!rig->state->lifeGoalById(wish.id)->targetAge);
    }

    // Takes one wish through each action the editor hands on: achieving, undoing that, planning,
    // opening a plan and deleting. After every action the wish is read again by id, because the
    // editor works on the record it was given and an older copy would still show the previous
    // state.
    void achieveDeleteAndPlanCloseTheEditorFirst()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("跑一次全马"), LifeGoalCategory::health);
        WishEditorForm* editor = openEditor(wish);
        QVERIFY(editor->planButton());
        QCOMPARE(editor->planButton()->text(), QStringLiteral("帮我规划"));
        // Achieving closes the sheet, sets achievedAt and tells it in the bar, all without a save.
        rig->press(editor->achieveButton());
        QVERIFY(!rig->sheet());
        QVERIFY(rig->state->lifeGoalById(wish.id)->achievedAt);
        QCOMPARE(rig->barText(), QStringLiteral("恭喜圆梦！「跑一次全马」已移入已圆梦"));

        // An achieved wish offers no planning and reopens without a bar.
        editor = openEditor(*rig->state->lifeGoalById(wish.id));
        QVERIFY(!editor->planButton());
        QCOMPARE(editor->achieveButton()->toolTip(), QStringLiteral("撤销圆梦"));
        // The same button takes the achievement back. It is cleared here so that planning is
        // offered again for the next part.
        rig->press(editor->achieveButton());
        QVERIFY(!rig->state->lifeGoalById(wish.id)->achievedAt);

        // "帮我规划" leads into the wizard.
        editor = openEditor(*rig->state->lifeGoalById(wish.id));
        rig->press(editor->planButton());
        QVERIFY(!rig->sheet());
        // The wizard does not appear at once, as planning first asks the service for its status,
        // so the test waits for it.
        QVERIFY(rig->waitFor([&] { return rig->wizard() != nullptr; }));
        rig->press(rig->wizard()->closeButton());
        QVERIFY(!rig->wizard());

        // With an open plan it reads "查看计划" and opens the plan.
        PlanDraft draft;
        // A hand-made draft with one phase and one routine on days 2 and 4, Tuesday and Thursday
        // in Qt's numbering. Adopting it straight through the state gives the wish an open plan
        // without going through the wizard.
        draft.phases = {PlanPhase{0, QStringLiteral("起步"), QString(), QDate(2025, 3, 10), QDate(2025, 5, 10)}};
        PlanDraftTask task;
        task.key = QStringLiteral("p0");
        task.kind = PlanTaskKind::routine;
        task.title = QStringLiteral("慢跑 30 分钟");
        task.minutes = 30;
        task.weekdays = {2, 4};
        draft.tasks = {task};
        const WishPlan plan = await(rig->state->adoptWishPlan({}, draft, {QStringLiteral("evening")}, QDate(2025, 3, 10),
                                                              QDate(2025, 5, 10), 120, *rig->state->lifeGoalById(wish.id)));
        editor = openEditor(*rig->state->lifeGoalById(wish.id));
        QCOMPARE(editor->planButton()->text(), QStringLiteral("查看计划"));
        rig->press(editor->planButton());
        // The plan page on top of the navigation is recognised by its object name, which ends in
        // the plan's id; a page for another plan would not match.
        QCOMPARE(rig->nav()->top()->objectName(), QStringLiteral("wish_plan:") + plan.id);
        // Back to the home page, over which openEditor() shows its sheet.
        rig->nav()->pop();
        settle();

        // Delete goes through the plan-aware flow: asked about the plan, then deleted.
        editor = openEditor(*rig->state->lifeGoalById(wish.id));
        rig->press(editor->deleteButton());
        // The sheet is gone before the question appears, so the dialog never lies over an editor
        // for a wish about to vanish.
        QVERIFY(!rig->sheet());
        QVERIFY(rig->dialog());
        // The wish has a plan, hence a choice. This answer deletes both, and the wish disappears
        // only once that has finished, which is why the next line waits.
        rig->answer(QStringLiteral("一起删除"));
        QVERIFY(rig->waitFor([&] { return !rig->state->lifeGoalById(wish.id); }));
        QVERIFY(rig->barText().contains(QStringLiteral("已删除愿望「跑一次全马」")));
    }

    // An edited wish with a target age and a plan entry outgrows a low window: the form scrolls while both of
    // its buttons stay in view under it.
    void buttonsStayInViewOnALowWindow_data()
    {
        QTest::addColumn<int>("height");
        QTest::addRow("720 px") << 720;
        QTest::addRow("560 px") << 560;
    }
    void buttonsStayInViewOnALowWindow()
    {
        QFETCH(int, height);
        // Only the height varies between the rows, 720 and 560; the width stays at 1000.
        rig->root->resize(1000, height);
        const LifeGoal wish = rig->addWish(QStringLiteral("跑一次全马"), LifeGoalCategory::health, 40);
        WishEditorForm* editor = openEditor(wish);
        QVERIFY(editor && editor->planButton());
        AppSheet* sheet = rig->sheet();
        // The panel has to reach the window's bottom edge first, so the check is retried until it
        // does. QRect::bottom() is the last row inside the rectangle, so a window 720 high ends at
        // 719.
        QTRY_COMPARE(sheet->panel()->geometry().bottom(), height - 1);
        auto* scroll = sheet->findChild<QScrollArea*>();
        // Proves that the form really is too tall for the window. Without this the checks on the
        // buttons could pass simply because everything fits.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        for (QPushButton* button : {editor->saveButton(), editor->planButton()}) {
            QVERIFY(button->isVisible());
            // A button inside the scroll area could be moved out of sight, so both must live
            // outside it.
            QVERIFY(!scroll->isAncestorOf(button));
            // The button is mapped into the root's coordinates, while the panel's geometry is
            // relative to its own parent. The two can be compared as long as that parent starts at
            // the root's top left corner.
            const QRect shown(button->mapTo(rig->root.get(), QPoint(0, 0)), button->size());
            QVERIFY2(sheet->panel()->geometry().contains(shown), qPrintable(button->text()));
        }
        // Ends with a real save, so the visible button is also shown to work at this height.
        editor->titleEdit()->setText(QStringLiteral("跑一次半马"));
        rig->press(editor->saveButton());
        QVERIFY(!rig->sheet());
        QCOMPARE(rig->state->lifeGoalById(wish.id)->title, QStringLiteral("跑一次半马"));
    }

    void templateSheetAddsTickedWishesInLibraryOrder()
    {
        // The first wish of the first theme is put on the list beforehand, so the sheet has one
        // entry that it must recognise as already there.
        const QString listed = kLifeGoalTemplates.at(0).items.at(0).title;
        rig->addWish(listed, LifeGoalCategory::travel);
        WishTemplateSheet* sheet = openTemplates();
        QVERIFY(sheet);
        QCOMPARE(sheet->summary()->text(), QStringLiteral("7 大主题 · %1 条精选愿望，勾选后一键加入；愿望仅自己可见")
                                               .arg(kLifeGoalTemplateCount));
        QVERIFY(sheet->themeOpen(0));
        for (int theme = 1; theme < 7; ++theme)
            QVERIFY(!sheet->themeOpen(theme));
        // Chips are found by theme id and position, as in "travel:0". The listed one looks ticked
        // but is disabled, and it counts neither for the button, which stays at 0, nor for the
        // theme's subtitle.
        QPushButton* listedChip = sheet->_itemChip(QStringLiteral("travel:0"));
        QVERIFY(listedChip->isChecked());
        QVERIFY(!listedChip->isEnabled());
        QCOMPARE(listedChip->toolTip(), QStringLiteral("已在人生清单里"));
        QVERIFY(!sheet->addButton()->isEnabled());
        QCOMPARE(sheet->addButton()->text(), QStringLiteral("加入人生清单（0）"));
        QCOMPARE(sheet->themeSubtitle(0)->text(), QStringLiteral("%1 条").arg(kLifeGoalTemplates.at(0).items.size()));

        // Ticked out of order and across two themes.
        rig->press(sheet->themeHeader(1));
        QVERIFY(sheet->themeOpen(1));
        const QString challenge = kLifeGoalTemplates.at(1).id;
        // _keyOf() builds the same kind of key from the theme's id, so the test need not spell out
        // the second theme's name.
        rig->press(sheet->_itemChip(WishTemplateSheet::_keyOf(challenge, 0)));
        rig->press(sheet->_itemChip(QStringLiteral("travel:3")));
        rig->press(sheet->_itemChip(QStringLiteral("travel:1")));
        // Pressed twice, ticked and unticked again. The first theme is left with items 1 and 3,
        // hence "已选 2", and with the one from the second theme the button says 3.
        rig->press(sheet->_itemChip(QStringLiteral("travel:2")));
        rig->press(sheet->_itemChip(QStringLiteral("travel:2")));
        QCOMPARE(sheet->themeSubtitle(0)->text(),
                 QStringLiteral("%1 条 · 已选 2").arg(kLifeGoalTemplates.at(0).items.size()));
        QCOMPARE(sheet->themeSubtitle(1)->text(),
                 QStringLiteral("%1 条 · 已选 1").arg(kLifeGoalTemplates.at(1).items.size()));
        QCOMPARE(sheet->addButton()->text(), QStringLiteral("加入人生清单（3）"));

        // Sorted by theme and then by position: items 1 and 3 of the first theme, then item 0 of
        // the second, though that last one was ticked first.
        const QStringList expected{kLifeGoalTemplates.at(0).items.at(1).title, kLifeGoalTemplates.at(0).items.at(3).title,
                                   kLifeGoalTemplates.at(1).items.at(0).title};
        rig->press(sheet->addButton());
        // The wishes are stored one after another before the sheet goes, so its closing is waited
        // for.
        QVERIFY(rig->waitFor([&] { return !rig->sheet(); }));
        QCOMPARE(rig->barText(), QStringLiteral("已把 3 个愿望钉进人生清单"));
        // Added one after another in the library's order, whatever the order of ticking.
        QStringList added;
        for (const LifeGoal& goal : AppStateTestAccess::lifeGoals(*rig->state)) {
            // Leaves out the wish that was there before, so only what the sheet added is compared.
            if (goal.title != listed)
                added.append(goal.title);
        }
        QCOMPARE(added, expected);
        // An added wish takes its category from the template item itself, not from the theme it
        // was listed under.
        QCOMPARE(AppStateTestAccess::lifeGoals(*rig->state).last().category,
                 kLifeGoalTemplates.at(1).items.at(0).category);
    }

    // All seven themes open in a low window: the sheet stays inside the window, "加入人生清单" shows whole
    // without scrolling past the themes, and adds the ticked wish.
    void templateAddShowsInASmallWindow_data()
    {
        // The rows come from a shared helper and fill the "size" column fetched by the test.
        addWindowSizeRows();
    }
    void templateAddShowsInASmallWindow()
    {
        QFETCH(QSize, size);
        rig->root->resize(size);
        settle();
        WishTemplateSheet* sheet = openTemplates();
        QVERIFY(sheet);
        // Theme 0 is open from the start, so the presses begin at 1 and leave every theme open,
        // which makes the content as tall as it can get.
        for (int theme = 1; theme < kLifeGoalTemplates.size(); ++theme)
            rig->press(sheet->themeHeader(theme));
        // An item of the last theme, the farthest one from the top of the list.
        rig->press(sheet->_itemChip(WishTemplateSheet::_keyOf(kLifeGoalTemplates.last().id, 0)));
        QVERIFY(sheet->addButton()->isEnabled());

        // The helper returns a description of what is wrong, or an empty string when the button is
        // fully in view. The text becomes the failure message, as does the list of covered
        // controls below.
        const QString fault = sheetActionFault(rig->root.get(), rig->sheet(), sheet->addButton());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QStringList covered = renderShot::coveredControls(rig->sheet()->panel());
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u", ")));
        renderShot::save(rig->root.get(), QStringLiteral("wish-templates-%1x%2").arg(size.width()).arg(size.height()));

        // A plain mouse click on the button, with no settling after it; the wait on the next line
        // covers both the saving and the closing.
        QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
        QVERIFY(rig->waitFor([&] { return !rig->sheet(); }));
        QCOMPARE(rig->barText(), QStringLiteral("已把 1 个愿望钉进人生清单"));
        QCOMPARE(AppStateTestAccess::lifeGoals(*rig->state).last().title, kLifeGoalTemplates.last().items.at(0).title);
    }

    // New titles stop at what planning takes, saying so; a longer title kept from before shows whole (as far as
    // a title goes, saying so past that), is flagged at once and cannot be saved until shortened; planning such a
    // wish says so before asking the service anything.
    void titleLimitIsToldAtTheField()
    {
        WishEditorForm* editor = openEditor();
        QLineEdit* title = editor->titleEdit();
        // Exactly 100 characters, still allowed. The cursor is put at the end so that the key
        // typed next would make the 101st.
        title->setText(QString(100, u'海'));
        title->setCursorPosition(100);
        QTest::keyClicks(title, QStringLiteral("x"));
        QCOMPARE(title->text(), QString(100, u'海'));
        QCOMPARE(lengthLimitLine(title)->text(), QStringLiteral("最多 100 个字"));
        QVERIFY(lengthLimitLine(title)->isVisibleTo(editor));
        // The limit is told under the field only; the bar at the bottom of the window stays out of
        // it.
        QVERIFY(rig->barText().isEmpty());
        rig->sheet()->dismiss();
        settle();

        // Held from before the limits: the editor would not take it.
        const LifeGoal longOne(QStringLiteral("long"), QString(2000, u'远'), LifeGoalCategory::learning, 0,
                               rig->clock.now());
        AppStateTestAccess::lifeGoals(*rig->state).append(longOne);
        editor = openEditor(longOne);
        // 2000 characters are more than the field itself takes, so it shows the first kTitleChars
        // of them and a line says that the text was cut.
        QCOMPARE(editor->titleEdit()->text(), longOne.title.left(RecordLimits::kTitleChars));
        QVERIFY(cutTextLine(editor->titleEdit())->isVisibleTo(editor));
        // Flagged as soon as the editor opens, before any press of save.
        QVERIFY(editor->titleError()->isVisibleTo(editor));
        QCOMPARE(editor->titleError()->text(), QStringLiteral("心愿标题最多 100 个字"));
        rig->press(editor->saveButton());
        QVERIFY(rig->sheet());
        // The stored title is still whole. Showing it shortened must not shorten the record until
        // the user saves a title of their own.
        QCOMPARE(rig->state->lifeGoalById(longOne.id)->title, longOne.title);
        editor->titleEdit()->setText(QStringLiteral("去远方"));
        rig->press(editor->saveButton());
        QVERIFY(!rig->sheet());
        QCOMPARE(rig->state->lifeGoalById(longOne.id)->title, QStringLiteral("去远方"));

        // One character over the planning limit. The refusal comes in the bar, with no wizard and
        // not even a status request.
        const LifeGoal tooLong = rig->addWish(QString(101, u'山'));
        rig->start(tooLong);
        QCOMPARE(rig->barText(), QStringLiteral("心愿标题最多 100 个字，改短一些再来规划"));
        QVERIFY(!rig->wizard());
        QCOMPARE(rig->requestCount(QStringLiteral("/ai/wish-plan/status")), 0);
    }

    // Every control of the editor tells a screen reader what it is: the target-age switch, its slider,
    // the note, the colour dots, the achieve and delete buttons.
    void everyControlIsNamed()
    {
        const LifeGoal wish = rig->addWish(QStringLiteral("学吉他"));
        WishEditorForm* editor = openEditor(wish);
        // Turned on so that the slider is on show when the names are collected.
        editor->setTargetAgeOn(true);
        settle();
        QCOMPARE(editor->ageRow()->toggle()->accessibleName(), QStringLiteral("设定目标年龄"));
        QCOMPARE(editor->noteEdit()->accessibleName(), QStringLiteral("备注（可选）"));
        // The helper lists the controls that have no name, so an empty list is a pass and the
        // joined list explains a failure.
        const QStringList unnamed = accessibleNames::unnamedControls(rig->sheet());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        // Names must also differ from each other, which matters most for rows of similar controls
        // such as the colour dots.
        const QStringList repeated = accessibleNames::repeatedNames(rig->sheet());
        QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(u'\n')));
    }
};

// Registers the class with the shared test runner. The moc include after it is needed because a
// class with Q_OBJECT is defined in this .cpp and not in a header.
PLINDO_TEST(TstWishEditor)
#include "tst_wish_editor.moc"
