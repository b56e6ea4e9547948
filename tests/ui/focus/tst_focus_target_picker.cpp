/*
 * Checks which rows a focus target picker builds from a current target, goals and items, and what
 * a tap or a dismissal hands back. The widget tests build the picker through PickerView and
 * compare its captions and its rows, flattened to strings by rowTexts. sheetResults goes through
 * the real sheet on a FocusUiRig and waits for the coroutine's result. Rows are addressed by
 * index, so the order in which the picker lays them out is part of what is tested.
 */
#include "focus/focus_target_picker.h"
#include "focus/focusable_goals.h"
#include "focus_ui_rig.h"
#include "items/quadrant_tag.h"
#include "kit/controls/goal_badge.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/sheet_list_row.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

namespace {

// Both timestamps are the same fixed moment, so two items differ only in what the test passes in.
Item item(const QString& id, const QString& title, Quadrant quadrant = Quadrant::unsorted,
          ItemStatus status = ItemStatus::todo)
{
    Item out(id, title, FakeClock::at(2025, 3, 10), FakeClock::at(2025, 3, 10));
    out.quadrant = quadrant;
    out.status = status;
    return out;
}

// The defaults give a goal that is due today and unchecked, the group focusableGoals puts first.
// The status stays at CheckinGoal's own default, which counts as active there.
CheckinGoal goal(const QString& id, const QString& title, bool scheduled = true, bool checked = false)
{
    CheckinGoal out;
    out.id = id;
    out.title = title;
    out.scheduledToday = scheduled;
    out.checkedToday = checked;
    return out;
}

FocusTarget itemTarget(const QString& id, const QString& title = QStringLiteral("Write"))
{
    return FocusTarget(FocusTargetKind::item, id, title);
}

// Each row as "title|subtitle" with a trailing "✓" when it carries the check mark.
QStringList rowTexts(const FocusTargetPicker& picker)
{
    QStringList out;
    // The rows come in display order, so an index in this list is also the index to use with
    // rows().at().
    for (SheetListRow* row : picker.rows()) {
        QString text = row->title() + u'|' + row->subtitle();
        // Only the presence of a trailing widget is tested, not its kind.
        if (row->trailing())
            text += QStringLiteral("✓");
        out << text;
    }
    return out;
}

// The callback captures this, so a PickerView has to stay where it was built. chosen is declared
// before picker, so it exists before the callback can run and outlives the picker.
struct PickerView {
    std::optional<int> chosen;
    FocusTargetPicker picker;
    PickerView(const std::optional<FocusTarget>& current, const QList<CheckinGoal>& goals, const QList<Item>& items,
               const FocusTargetPickerTexts& texts = {})
        : picker(current, goals, items, texts, [this](int index) { chosen = index; })
    {
    }
};

} // namespace

class FocusTargetPickerTest final : public QObject {
    Q_OBJECT

private slots:
    // No current target, no goals, two items: the title, the subtitle and the items, without any heading.
    void itemsOnly()
    {
        PickerView v(std::nullopt, {},
                     {item(QStringLiteral("a"), QStringLiteral("Write"), Quadrant::importantUrgent),
                      item(QStringLiteral("b"), QStringLiteral("Plan"), Quadrant::unsorted, ItemStatus::done)});
        // Without a current target there is nothing to clear, so the "不指定目标" row is absent and the
        // first item is row 0. A done item is still offered and says so in its subtitle.
        QCOMPARE(rowTexts(v.picker), (QStringList{"Write|", "Plan|已完成"}));
        QVERIFY(v.picker.captions().isEmpty());
        auto* tag = qobject_cast<QuadrantTag*>(v.picker.rows().first()->leading());
        QVERIFY(tag);
        QCOMPARE(tag->quadrant(), Quadrant::importantUrgent);
        // findChildren searches the whole widget tree, so the list can hold other labels too; that
        // is why the checks below use contains and not equality.
        const QStringList labels = [&] {
            QStringList out;
            for (QLabel* label : v.picker.findChildren<QLabel*>())
                out << label->text();
            return out;
        }();
        QVERIFY(labels.contains(QStringLiteral("选一件事来专注")));
        QVERIFY(labels.contains(QStringLiteral("计时器会记着它，统计里看得出时间花在了哪；不选也能计时。")));
    }

    // The current item is listed: "不指定目标", no "当前对象", and the check mark at that item.
    void currentItemListed()
    {
        PickerView v(itemTarget(QStringLiteral("b")), {},
                     {item(QStringLiteral("a"), QStringLiteral("Plan")), item(QStringLiteral("b"), QStringLiteral("Write"))});
        QCOMPARE(rowTexts(v.picker), (QStringList{"不指定目标|", "Plan|", "Write|✓"}));
    }

    void currentUnlisted_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::addRow("removed item") << int(FocusTargetKind::item) << "Write" << "Write";
        // The placeholder is for display only: the choice checked at the end of the test is still
        // built from the target with its empty title.
        QTest::addRow("goal gone, no title") << int(FocusTargetKind::checkin) << "" << "（无标题）";
    }
    // A current target not among the entries gets its own row, with the items heading before the items.
    void currentUnlisted()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, shown);
        const FocusTarget current(FocusTargetKind(kind), QStringLiteral("gone"), title);
        PickerView v(current, {}, {item(QStringLiteral("a"), QStringLiteral("Plan"))});
        QCOMPARE(rowTexts(v.picker), (QStringList{"不指定目标|", shown + "|当前对象✓", "Plan|"}));
        QCOMPARE(v.picker.captions(), QStringList{"今天的事项"});
        // The current target sits at index 1 in choices(), the same index as its row above, right
        // after the row that clears the target.
        QCOMPARE(FocusTargetPicker::choices(current, {}, {item(QStringLiteral("a"), QStringLiteral("Plan"))}).at(1),
                 FocusTargetChoice{current});
    }

    // No items and one goal: the items heading, the empty hint and the goal section; the caller's own texts
    // stand in for the defaults.
    void goalsWithoutItems()
    {
        // Only two texts are replaced; the goal heading "打卡习惯" expected below is the default one.
        FocusTargetPickerTexts texts;
        texts.itemsHeader = QStringLiteral("这些事项");
        texts.emptyItemsHint = QStringLiteral("没有事项");
        PickerView v(FocusTarget(FocusTargetKind::checkin, QStringLiteral("g1"), QStringLiteral("Read")),
                     {goal(QStringLiteral("g1"), QStringLiteral("Read"), true, true),
                      goal(QStringLiteral("g2"), QStringLiteral("Run"), true, false),
                      goal(QStringLiteral("g3"), QStringLiteral("Swim"), false)},
                     {}, texts);
        // The empty hint is reported as a caption as well, between the two headings, so it never
        // shifts the row indices.
        QCOMPARE(v.picker.captions(), (QStringList{"这些事项", "没有事项", "打卡习惯"}));
        // The three subtitles cover checked today, due but unchecked, and not due today. The
        // current goal is listed, so it gets the check mark in place and no extra "当前对象" row.
        QCOMPARE(rowTexts(v.picker),
                 (QStringList{"不指定目标|", "Read|今天已打卡✓", "Run|今天还没打卡", "Swim|今天不用打卡"}));
        QVERIFY(qobject_cast<GoalBadge*>(v.picker.rows().at(1)->leading()));
    }

    // The goals offered: active ones only, due-and-unchecked first, then checked, then not due today.
    void focusableGoalsOrder()
    {
        // Apart from its status this goal is due and unchecked, so it would land in the leading
        // group if archived goals were let through.
        CheckinGoal archived = goal(QStringLiteral("x"), QStringLiteral("Old"));
        archived.status = QStringLiteral("archived");
        const QList<CheckinGoal> offered =
            focusableGoals({goal(QStringLiteral("a"), QStringLiteral("A"), false),
                            goal(QStringLiteral("b"), QStringLiteral("B"), true, true), archived,
                            goal(QStringLiteral("c"), QStringLiteral("C"), true, false),
                            goal(QStringLiteral("d"), QStringLiteral("D"), false)});
        QStringList titles;
        for (const CheckinGoal& g : offered)
            titles << g.title;
        // A and D are both not due and keep their input order, so the grouping must not reshuffle
        // goals within a group.
        QCOMPARE(titles, (QStringList{"C", "B", "A", "D"}));
    }

    // A goal's badge: its emoji, else the flag; colour 0 is the theme's primary.
    void goalBadge()
    {
        CheckinGoal g = goal(QStringLiteral("g"), QStringLiteral("Read"));
        g.icon = QStringLiteral("📚");
        // The value is ARGB with the alpha byte first: FF is opaque, then 33, 66 and CC are the
        // red, green and blue compared below.
        g.colorValue = 0xFF3366CC;
        const GoalBadge withIcon(g);
        QCOMPARE(withIcon.iconText(), QStringLiteral("📚"));
        QCOMPARE(withIcon.color(), QColor(0x33, 0x66, 0xCC));
        g.icon.reset();
        g.colorValue = 0;
        const GoalBadge plain(g);
        QVERIFY(plain.iconText().isEmpty());
        QCOMPARE(plain.color(), currentTheme().scheme.primary);
    }

    // Through the sheet: dismissal gives nothing, "不指定目标" a choice without a target, an item row its
    // target with the title it has now, the current row the same target back.
    void sheetResults()
    {
        FocusUiRig r;
        const std::optional<FocusTarget> current = itemTarget(QStringLiteral("gone"), QStringLiteral("Old title"));
        const QList<Item> items{item(QStringLiteral("a"), QStringLiteral("Plan"))};
        const QList<CheckinGoal> goals{goal(QStringLiteral("g"), QStringLiteral("Read"))};
        // Kept outside the lambda because a sheet that failed to open and a dismissed sheet both
        // give nullopt; this flag tells them apart.
        bool opened = false;
        // Each call opens a fresh sheet, acts on it and returns its result. A negative row means
        // dismissal, any other value is the index of the row to click.
        const auto pick = [&](int row) -> std::optional<FocusTargetChoice> {
            auto task = showFocusTargetPicker(r.root.get(), current, goals, items);
            settle();
            AppSheet* sheet = r.overlay<AppSheet>();
            opened = sheet && qobject_cast<FocusTargetPicker*>(sheet->content());
            // Returning here avoids waiting for a task that nothing would complete.
            if (!opened)
                return std::nullopt;
            if (row < 0)
                sheet->dismiss();
            else
                qobject_cast<FocusTargetPicker*>(sheet->content())->rows().at(row)->click();
            // The click or dismissal has already happened, so this wait only collects the result;
            // waiting earlier would block with the sheet still open.
            return QCoro::waitFor(std::move(task));
        };
        QCOMPARE(pick(-1), std::nullopt);
        // One check is enough: in the later calls a sheet that failed to open gives nullopt, which
        // fails their comparison anyway.
        QVERIFY(opened);
        QCOMPARE(pick(0), FocusTargetChoice{});
        QCOMPARE(pick(1), FocusTargetChoice{current});
        // The rows are 0 no target, 1 the unlisted current target, 2 the item and 3 the goal, so
        // items come before goals.
        QCOMPARE(pick(2), FocusTargetChoice{itemTarget(QStringLiteral("a"), QStringLiteral("Plan"))});
        const FocusTarget read(FocusTargetKind::checkin, QStringLiteral("g"), QStringLiteral("Read"));
        QCOMPARE(pick(3), FocusTargetChoice{read});
    }
};

// The test class has Q_OBJECT inside a .cpp file, so the .moc include that follows is needed to
// bring in its meta-object code.
PLINDO_TEST(FocusTargetPickerTest)
#include "tst_focus_target_picker.moc"
