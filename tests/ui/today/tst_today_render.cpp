/*
 * Draws the Today tab as part of the whole app window and checks its geometry, layout and
 * readability. A rig supplies state and clock, a fill function puts the day's items into that
 * state, and the shell is then built over it, so the tab under examination in the shots is the
 * shell's own and not the rig's. The theme lives in a process-wide controller shared by the tests,
 * which is why it is put back after each of them.
 */
#include "app/my_app.h"
#include "fakes/memory_prefs_store.h"
#include "render_shot.h"
#include "services/platform/window_service.h"
#include "shell/home_shell.h"
#include "test_registry.h"
#include "theme/theme_controller.h"
#include "theme/theme_pack.h"
#include "today/today_cards.h"
#include "today/today_header.h"
#include "today/today_sections.h"
#include "today_rig.h"

namespace {

// No row of the Today tab runs past the right edge of its column.
void checkRowsFit(TodayScreen* today, const QString& shot)
{
    // The side column is hidden in the narrow layout and is then skipped. Only direct children are
    // measured, because geometry() is relative to the parent and deeper widgets would be in other
    // coordinates. A row that starts at 0 and fills a 400 px column has right() 399. A failed
    // check returns from this helper alone, so the caller still goes on to the picture.
    for (QWidget* column : {today->mainColumn(), today->sideColumn()}) {
        if (!column->isVisibleTo(today))
            continue;
        for (QWidget* row : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (row->isVisibleTo(column))
                QVERIFY2(row->geometry().right() <= column->width(), qPrintable(shot + u": " + row->objectName()));
        }
    }
}

// The contrast ratio of two opaque colours, as the accessibility guidelines define it (1 to 21).
double contrast(const QColor& a, const QColor& b)
{
    // Each channel is made linear before weighting, and the three weights add up to 1, so black
    // gives 0 and white gives 1. White against black is then (1 + 0.05) / (0 + 0.05) = 21, and a
    // colour against itself is 1. Taking the larger luminance on top makes the order of the
    // arguments irrelevant.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

enum class Day { empty, busy, allDone };

// A full day: overdue things, today's tasks with a project, a wish plan's task and routine, own routines
// (one ticked) and two things done this morning.
void fillBusy(TodayRig& f)
{
    // The plan first: its container is the first item added.
    const ItemsFixture::PlanSetup plan = f.addPlan();
    // A time today brings the wish's task into the plan section, where shots() expects exactly one
    // tile.
    await(f.state->scheduleItem(plan.task.id, TodayRig::at(3, 10, 19, 0)));
    // Scheduled two days back, this is the first of the two overdue rows that shots() counts. The
    // report due on the 9th, which has no schedule at all, is the second.
    f.addScheduled(QStringLiteral("回复房东的邮件"), TodayRig::at(3, 8, 20, 0));
    NewItemFields due;
    due.deadline = TodayRig::at(3, 9, 18, 0);
    due.quadrant = Quadrant::importantUrgent;
    f.add(QStringLiteral("交季度报销单"), due);
    NewItemFields report;
    report.scheduledAt = TodayRig::at(3, 10, 14, 30);
    report.deadline = TodayRig::at(3, 11, 18, 0);
    report.quadrant = Quadrant::importantUrgent;
    f.add(QStringLiteral("写季度总结报告"), report);
    const Item move = f.addScheduled(QStringLiteral("周末搬家"), TodayRig::at(3, 10, 10, 0));
    // The same fields serve both sub-tasks of the move. One stays open and one is done, so the
    // project is shown half way.
    NewItemFields child;
    child.parentId = move.id;
    f.add(QStringLiteral("打包书和衣服"), child);
    await(f.state->setStatus(f.add(QStringLiteral("约搬家公司"), child).id, ItemStatus::done));
    f.addScheduled(QStringLiteral("给妈妈打电话"), TodayRig::at(3, 10, 19, 0), Quadrant::notImportantNotUrgent);
    Routine reading(QStringLiteral("r-read"), QStringLiteral("睡前读书 30 分钟"), RecurrenceType::daily, {}, 22, 0,
                    clockNow());
    reading.advanceMinutes = 10;
    await(f.state->addRoutine(reading));
    await(f.state->addRoutine(
        Routine(QStringLiteral("r-water"), QStringLiteral("喝够八杯水"), RecurrenceType::daily, {}, 8, 0, clockNow())));
    await(f.state->toggleRoutineCheckin(QStringLiteral("r-water")));
    // Completions are stamped from the fixture's clock. It goes to 08:10 for the run and then to
    // 09:00, the hour at which the tab is drawn.
    f.clock.set(TodayRig::at(3, 10, 8, 10));
    await(f.state->setStatus(f.add(QStringLiteral("晨跑 3 公里")).id, ItemStatus::done));
    f.clock.set(TodayRig::at(3, 10, 9, 0));
}

// Leaves nothing open: two finished items and one routine already ticked, which is what brings up
// the all-done card.
void fillAllDone(TodayRig& f)
{
    for (const QString& title : {QStringLiteral("晨跑 3 公里"), QStringLiteral("整理上周的会议纪要")})
        await(f.state->setStatus(f.add(title).id, ItemStatus::done));
    await(f.state->addRoutine(
        Routine(QStringLiteral("r-water"), QStringLiteral("喝够八杯水"), RecurrenceType::daily, {}, 8, 0, clockNow())));
    await(f.state->toggleRoutineCheckin(QStringLiteral("r-water")));
}

} // namespace

// The Today tab inside the shell, narrow and wide, on an empty, a busy and an all-done day, in two packs.
// Saves the pictures when PLINDO_SCREENSHOT_DIR names a folder (scripts/today-screenshots.sh sets it).
class TodayRenderTest final : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this after each test function and each data row, so no row starts in the pack or
    // brightness that an earlier one left behind.
    void cleanup()
    {
        ThemeController::instance().setDark(false);
        ThemeController::instance().setThemePackId(QStringLiteral("indigo"));
    }

    // The date line under the greeting stays readable (4.5:1 at least against the page) in every pack and
    // brightness the user switches to while the tab is up.
    void dateLineReadsInEveryTheme()
    {
        // One rig serves all the packs, so what is tested is a tab that follows a switch while it
        // is up, not one freshly built in the right colours.
        TodayRig f;
        for (const ThemePack& pack : ThemePack::all()) {
            for (const bool dark : {false, true}) {
                ThemeController::instance().setThemePackId(pack.id);
                ThemeController::instance().setDark(dark);
                ItemsFixture::settle();
                const AppThemeData& theme = currentTheme();
                const QColor shown = f.today->header()->dateColor();
                // Comparing with the current scheme first catches a header that kept the previous
                // theme's colour, which might still pass the contrast check by chance.
                QCOMPARE(shown, theme.scheme.onSurfaceVariant);
                const double ratio = contrast(shown, theme.pageBackground);
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 %2: %3").arg(pack.id).arg(dark).arg(ratio)));
            }
        }
    }

    void shots_data() { renderShot::addThemeRows(); }
    void shots()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        MemoryPrefsStore prefs;
        WindowService windowService(prefs);
        WindowService::setInstance(&windowService);
        const QString suffix = renderShot::Theme{pack, dark}.suffix();
        for (const Day day : {Day::empty, Day::busy, Day::allDone}) {
            for (const QSize size : {QSize(420, 860), QSize(1280, 800)}) {
                // Each picture gets a fresh rig, so one day's items never show up in the next.
                // Three days in two sizes make six pictures per theme row.
                TodayRig f;
                if (day == Day::busy)
                    fillBusy(f);
                else if (day == Day::allDone)
                    fillAllDone(f);
                f.state->setThemePack(pack);
                f.state->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
                AppObjects objects;
                objects.appState = f.state.get();
                auto* shell = new HomeShell(f.state.get());
                // Declared after the rig, root is destroyed before it, so the state is still alive
                // while the window built on it comes down.
                MyApp root(objects, shell);
                root.resize(size);
                root.show();
                ItemsFixture::settle();
                auto* today = qobject_cast<TodayScreen*>(shell->shownScreen());
                QVERIFY(today);
                QCOMPARE(today->isWideLayout(), size.width() >= 840);
                if (day == Day::allDone) {
                    QVERIFY(today->allDoneCard());
                    // The done rows are folded at first. Emitting the header's signal opens them
                    // so that the picture shows them.
                    emit today->doneHeader()->toggled();
                    ItemsFixture::settle();
                }
                if (day == Day::busy) {
                    QCOMPARE(today->overdueTiles().size(), 2);
                    QCOMPARE(today->planTiles().size(), 1);
                }
                const QString name = QStringLiteral("today_%1_%2_%3")
                                         .arg(day == Day::empty  ? u"empty"
                                              : day == Day::busy ? u"busy"
                                                                 : u"alldone")
                                         .arg(size.width() >= 840 ? u"wide" : u"narrow")
                                         .arg(suffix);
                checkRowsFit(today, name);
                renderShot::checkAndSave(&root, name);
            }
        }
        // The service is a local, so the static pointer is cleared before it goes out of scope.
        WindowService::setInstance(nullptr);
    }
};

PLINDO_TEST(TodayRenderTest)
#include "tst_today_render.moc"
