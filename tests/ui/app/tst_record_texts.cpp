/*
 * Checks long texts from two sides. One test pastes ten characters too many into each listed field
 * and compares what stays with the bound expected there; the other writes over-long records
 * straight into the state and times how long each place takes to open and paint. Both gather their
 * failures in a list and verify it at the end, so one run names the failing fields or places
 * together. Widgets and pages are made by functions, called when their turn comes.
 */
#include "../items/items_fixture.h"
#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "app/my_app.h"
#include "items/item_detail_children.h"
#include "items/item_detail_controller.h"
#include "items/item_detail_panel.h"
#include "items/item_editor_sheet.h"
#include "items/item_form_controls.h"
#include "items/quick_add_bar.h"
#include "items/quick_add_sheet.h"
#include "items/tag_editor.h"
#include "kit/controls/length_limit.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/modal_overlay.h"
#include "models/record_limits.h"
#include "moments/special_day_editor.h"
#include "plans/routine_editor.h"
#include "plans/wish_editor_sheet.h"
#include "plans/wish_plan_wizard_rules.h"
#include "render_shot.h"
#include "shell/home_shell.h"
#include "startup_rig.h"
#include "test_registry.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <vector>

namespace {

// Pastes `chars` characters over what the field holds, as a user does; gives how many it then holds.
qsizetype pasteInto(QWidget* field, int chars)
{
    // The character takes one UTF-16 unit, so the sizes returned below count characters.
    const QString text(chars, u'字');
    field->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // Selecting first makes the insertion replace the old content, so a title already in the
        // field takes up none of the bound.
        line->selectAll();
        line->insert(text);
        return line->text().size();
    }
    // Whatever is not a QLineEdit is taken for a QPlainTextEdit; a row with another kind of field
    // needs its own branch here.
    auto* area = qobject_cast<QPlainTextEdit*>(field);
    area->selectAll();
    area->insertPlainText(text);
    return area->toPlainText().size();
}

} // namespace

// Record texts against the table of what the program holds: the editors where a person types one stop at it, and
// every place that shows one shows a text held from before the limits as quickly as a short one.
class TstRecordTexts : public QObject {
    Q_OBJECT
    // Opening a tab or a page and drawing the window, under the sanitizers on a loaded machine: several times what
    // it takes with short texts, a fraction of what measuring one long text whole takes.
    static constexpr qint64 kSlowPlaceMs = 3000;

private slots:
    // Each field stops at the table's bound (an editor with a smaller bound of its own keeps it) and says so
    // under the field.
    void fieldsStopAtTheBound()
    {
        using namespace RecordLimits;
        ItemsFixture f;
        const Item item = f.add(QStringLiteral("整理书架"));
        // The tasks are kept so that the end of the test can wait for them once the sheet is
        // dismissed.
        std::vector<QCoro::Task<void>> sheets;
        ItemEditor* editor = nullptr;
        // Builds the editor at the first request and hands the same one to the later rows, so its
        // title, note and tag fields are tried in a single sheet. The three functions below work
        // the same way for their forms.
        const auto itemEditor = [&] {
            if (!editor) {
                sheets.push_back(showItemEditor(f.screen, *f.state, item));
                editor = f.window->findChild<ItemEditor*>();
            }
            return editor;
        };
        ItemDetailPanel* panel = nullptr;
        const auto detailPanel = [&] {
            if (!panel)
                panel = new ItemDetailPanel(*f.state, item.id, f.screen);
            return panel;
        };
        SpecialDayEditorForm* day = nullptr;
        const auto dayEditor = [&] {
            if (!day)
                day = new SpecialDayEditorForm(*f.state, std::nullopt, std::nullopt, nullptr, f.screen);
            return day;
        };
        WishEditorForm* wish = nullptr;
        const auto wishEditor = [&] {
            if (!wish)
                wish = new WishEditorForm(*f.state, std::nullopt, nullptr, f.screen, f.screen);
            return wish;
        };
        struct Row {
            QString name;
            // A function and not a widget, so the field is created when the loop reaches its row.
            std::function<QWidget*()> field;
            int bound;
        };
        const QList<Row> rows{
            {QStringLiteral("quick add bar"), [&] { return (new QuickAddBar(*f.state, f.screen))->field(); },
             kTitleChars},
            {QStringLiteral("quick add sheet"),
             [&] {
                 return (new QuickAddSheet(*f.state, QDate(2025, 3, 10), QStringLiteral("添加到今天"), f.screen))
                     ->field();
             },
             kTitleChars},
            {QStringLiteral("item editor title"), [&] { return itemEditor()->titleField(); }, kTitleChars},
            {QStringLiteral("item editor note"), [&] { return itemEditor()->noteField(); }, kNoteChars},
            {QStringLiteral("item editor tag"), [&] { return itemEditor()->tagEditor()->input(); }, kTagChars},
            {QStringLiteral("detail panel title"), [&] { return detailPanel()->titleField(); }, kTitleChars},
            {QStringLiteral("detail panel note"), [&] { return detailPanel()->noteField(); }, kNoteChars},
            {QStringLiteral("detail panel tag"), [&] { return detailPanel()->tagEditor()->input(); }, kTagChars},
            {QStringLiteral("detail panel child"), [&] { return detailPanel()->children()->input(); }, kTitleChars},
            {QStringLiteral("routine title"),
             [&] { return (new RoutineEditor(*f.state, std::nullopt, nullptr, f.screen))->titleEdit(); }, kTitleChars},
            {QStringLiteral("special day title"), [&] { return dayEditor()->titleEdit(); }, kTitleChars},
            {QStringLiteral("special day note"), [&] { return dayEditor()->noteEdit(); }, kNoteChars},
            {QStringLiteral("wish title"), [&] { return wishEditor()->titleEdit(); },
             WishPlanWizardRules::kMaxWishTitleLength},
            {QStringLiteral("wish note"), [&] { return wishEditor()->noteEdit(); }, kNoteChars},
        };
        QStringList faults;
        for (const Row& row : rows) {
            QWidget* field = row.field();
            ItemsFixture::settle();
            // Any other count is a fault: more than the bound means the field let the excess in,
            // fewer means it stopped too early or refused the paste.
            const qsizetype held = pasteInto(field, row.bound + 10);
            if (held != row.bound)
                faults << QStringLiteral("%1 holds %2 of %3").arg(row.name).arg(held).arg(row.bound);
            else if ((!lengthLimitLine(field) || lengthLimitLine(field)->isHidden()) &&
                     f.barText() != QStringLiteral("最多 %1 个字").arg(row.bound))
                faults << row.name + QStringLiteral(" does not say its limit");
        }
        // Dismissed before the wait below, since the editor's task is expected to end with its
        // sheet.
        if (AppSheet* sheet = f.overlay<AppSheet>())
            sheet->dismiss();
        for (QCoro::Task<void>& sheet : sheets)
            QVERIFY(!waitOutcome(std::move(sheet)).failed());
        // Verified last, so that a fault in a field does not skip closing the sheet and waiting
        // for its task.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Records of every kind the window lists, holding titles, notes, tags and a focus target's title of 300,000
    // characters from before the limits: each tab, the detail panel, each pushed page and the records' own
    // pages open and draw quickly.
    void everyPlaceShowsLongTextsQuickly()
    {
        startup_rig::StartupFixture f;
        f.storeSession();
        AppStartup startup(f.options());
        startup_rig::startSignedIn(startup);
        AppState& s = startup.appState();
        MyApp& root = startup.root();
        root.resize(1280, 720);
        const QString text = renderShot::heldLongText();
        const DateTime now = clockNow();
        // A reference to the state's own list: what is appended here bypasses addItem(), and the
        // views hear of it through the signal emitted once the records are in place.
        QList<Item>& items = AppStateTestAccess::items(s);
        // Gives an item the long text as title, note and first tag, then lets shape set what sorts
        // it into one place. shape has to run before append(), which stores a copy.
        const auto hold = [&](const QString& id, const std::function<void(Item&)>& shape) {
            Item item(id, text, now, now);
            item.note = text;
            item.tags = QStringList{text, QStringLiteral("工作")};
            shape(item);
            items.append(item);
        };
        hold(QStringLiteral("long-scheduled"), [&](Item& item) { item.scheduledAt = now.addSecs(3600); });
        hold(QStringLiteral("long-due"), [&](Item& item) { item.deadline = now.addSecs(7200); });
        hold(QStringLiteral("long-urgent"), [](Item& item) { item.quadrant = Quadrant::importantUrgent; });
        // Names the item held just above as its parent; that same item is later opened in the
        // panel and the editor, and is the target of the focus session.
        hold(QStringLiteral("long-child"), [](Item& item) { item.parentId = QStringLiteral("long-urgent"); });
        hold(QStringLiteral("long-doing"), [](Item& item) { item.status = ItemStatus::doing; });
        hold(QStringLiteral("long-trashed"), [&](Item& item) { item.deletedAt = now; });
        AppStateTestAccess::mutableRoutines(s).append(
            Routine(QStringLiteral("long-routine"), text, RecurrenceType::daily, {}, 20, 0, now));
        SpecialDay day(QStringLiteral("long-day"), text, SpecialDayKind::anniversary, 2019, 5, 20, true, now);
        day.note = text;
        AppStateTestAccess::specialDays(s).append(day);
        LifeGoal goal(QStringLiteral("long-wish"), text, LifeGoalCategory::travel, 0, now);
        goal.note = text;
        AppStateTestAccess::lifeGoals(s).append(goal);
        AppStateTestAccess::inspirations(s).append(Inspiration(QStringLiteral("long-note"), text, now));
        FocusSessionInit session;
        session.id = QStringLiteral("long-focus");
        session.startedAt = now.addSecs(-3600);
        // Agrees with the minutes below: from 3600 to 2100 seconds ago is 1500 seconds, which is
        // 25 minutes.
        session.completedAt = now.addSecs(-2100);
        session.minutes = 25;
        session.target = FocusTarget(FocusTargetKind::item, QStringLiteral("long-urgent"), text);
        AppStateTestAccess::mutableFocusSessions(s).append(FocusSession(session));
        // Emitted by hand because the lists were written directly; the views take in the long
        // records here, before any timing starts.
        emit s.changed();
        startup_rig::settle();

        QStringList slow;
        // Times opening, settling and painting together: grab() renders the whole window, so slow
        // text layout counts even if it happens first at paint time. A place is slow above
        // kSlowPlaceMs; exactly 3000 ms still passes.
        const auto timed = [&](const QString& place, const std::function<void()>& open) {
            QElapsedTimer clock;
            clock.start();
            open();
            startup_rig::settle();
            (void)root.grab();
            const qint64 ms = clock.elapsed();
            if (ms > kSlowPlaceMs)
                slow << QStringLiteral("%1: %2 ms").arg(place).arg(ms);
        };
        HomeShell* shell = startup_rig::shellOf(startup);
        for (int tab = 0; tab < HomeShell::kTabCount; ++tab)
            timed(QStringLiteral("tab %1").arg(tab), [&] { shell->switchTab(tab); });
        shell->switchTab(HomeShell::todoTab);
        timed(QStringLiteral("detail panel"), [] { ItemDetailController::open(QStringLiteral("long-urgent")); });
        timed(QStringLiteral("detail panel of the child"),
              [] { ItemDetailController::open(QStringLiteral("long-child")); });
        // Closed and settled outside the timing, so the panel's long texts do not weigh on the
        // item editor's figure.
        ItemDetailController::close();
        startup_rig::settle();
        timed(QStringLiteral("item editor"),
              [&] { AppPages::itemEditor()(shell, *s.itemById(QStringLiteral("long-urgent"))); });
        // The editor's overlay must be gone before the pages are timed, or each grab would paint
        // it again. findChildren() returns a list of its own, so dismissing does not disturb the
        // loop.
        for (ModalOverlay* overlay : root.findChildren<ModalOverlay*>())
            overlay->dismiss();
        startup_rig::settle();
        // Pages that show one record are given the id it was stored under above, so the ids in
        // both places have to match.
        const QList<std::pair<QString, std::function<QWidget*()>>> pages{
            {QStringLiteral("routines"), [] { return AppPages::routines(); }},
            {QStringLiteral("inspiration"), [] { return AppPages::inspirationList(); }},
            {QStringLiteral("inspiration note"), [] { return AppPages::inspirationNote(QStringLiteral("long-note")); }},
            {QStringLiteral("special day"), [] { return AppPages::specialDayDetail(QStringLiteral("long-day")); }},
            {QStringLiteral("day timeline"), [] { return AppPages::dayTimeline(); }},
            {QStringLiteral("review"), [] { return AppPages::review(); }},
            {QStringLiteral("focus stats"), [] { return AppPages::focusStats(); }},
            {QStringLiteral("trash"), [] { return AppPages::trash(); }},
        };
        for (const auto& [name, make] : pages) {
            // make() is called inside the timed function, so building the page counts as well as
            // pushing and painting it. The pop comes after the measurement, and each page starts
            // from the same shell.
            timed(name, [&] { root.navigator()->push(make()); });
            root.navigator()->pop();
            startup_rig::settle();
        }
        QVERIFY2(slow.isEmpty(), qPrintable(slow.join(u'\n')));
    }
};

PLINDO_TEST(TstRecordTexts)
#include "tst_record_texts.moc"
