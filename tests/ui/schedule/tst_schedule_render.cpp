/*
 * Renders the schedule tab and the trash page inside the full app shell and saves a picture of
 * each state, after checking the texts for missing glyphs and for running past the right edge. For
 * each theme row, shots() goes through a wide and a narrow window, the three calendar formats and
 * a picked waiting item, then the trash in both widths. fillMonth() and fillTrash() supply the
 * content through the same state the shell shows. The theme controller and the detail controller
 * are shared by the whole process, so cleanup() resets them after each row.
 */
#include "app/app_navigator.h"
#include "app/my_app.h"
#include "fakes/memory_prefs_store.h"
#include "render_shot.h"
#include "schedule/trash_screen.h"
#include "schedule_fixture.h"
#include "services/platform/window_service.h"
#include "shell/home_shell.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QPushButton>

namespace {

// Every visible text has its glyphs, and none pokes out past the window's right edge.
void checkShot(QWidget* top, const QString& shot)
{
    const QStringList missing = renderShot::missingGlyphs(top);
    // A failure returns from this helper alone, so the caller still saves the picture that shows
    // the problem.
    QVERIFY2(missing.isEmpty(), qPrintable(shot + u": " + missing.join(u'|')));
    const QStringList past = renderShot::pastRightEdge(top);
    QVERIFY2(past.isEmpty(), qPrintable(shot + u": " + past.join(u'|')));
}

// A busy March: today's plan, a crowded Wednesday, deadlines, done items and things still waiting.
void fillMonth(ScheduleFixture& f)
{
    const auto on = [](int day, int hour, int minute) { return DateTime::local(QDate(2025, 3, day), QTime(hour, minute)); };
    f.scheduled(QStringLiteral("站会"), on(10, 9, 30), Quadrant::importantNotUrgent);
    f.scheduled(QStringLiteral("写季度总结报告"), on(10, 14, 30), Quadrant::importantUrgent);
    const Item done = f.scheduled(QStringLiteral("回复客户邮件"), on(10, 11, 0));
    await(f.state->toggleDone(done.id));
    // Five reviews from 9:00 to 13:00, with quadrant values 0 to 4. Five are more than the three
    // dots a day can show, so this day also gets the plus.
    for (int i = 0; i < 5; ++i)
        f.scheduled(QStringLiteral("评审第 %1 轮").arg(i + 1), on(12, 9 + i, 0), Quadrant(i % 5));
    f.scheduled(QStringLiteral("体检"), on(14, 8, 0), Quadrant::importantNotUrgent);
    // One set of fields is reused, and what is set stays set: the first item keeps the default
    // quadrant and the later two replace it. The deadlines fall today, a week ahead and three days
    // ago, so the last one is overdue.
    NewItemFields due;
    due.deadline = on(10, 18, 0);
    f.add(QStringLiteral("交房租"), due);
    due.deadline = on(17, 23, 59);
    due.quadrant = Quadrant::importantUrgent;
    f.add(QStringLiteral("报名马拉松"), due);
    due.deadline = on(7, 18, 0);
    due.quadrant = Quadrant::notImportantUrgent;
    f.add(QStringLiteral("还图书馆的书"), due);
    // Neither a time nor a deadline is set, which leaves this item and the next without a day.
    NewItemFields plain;
    plain.quadrant = Quadrant::importantNotUrgent;
    f.add(QStringLiteral("整理照片"), plain);
    f.add(QStringLiteral("学做红烧肉"));
}

void fillTrash(ItemsFixture& f)
{
    const Item parent = f.add(QStringLiteral("搬家"));
    NewItemFields child;
    child.parentId = parent.id;
    f.add(QStringLiteral("打包书"), child);
    f.add(QStringLiteral("叫搬家车"), child);
    const Item keep = f.add(QStringLiteral("装修"));
    // From here the fields point at the second parent, which itself stays out of the trash.
    child.parentId = keep.id;
    const Item paint = f.add(QStringLiteral("买油漆"), child);
    // The deletions are made with the clock turned back 12 days, one day and one hour, so the
    // trash rows show different ages.
    const DateTime now = f.clock.now();
    f.clock.set(now.addDays(-12));
    // The two children go with their parent and get no rows of their own. With the routine, the
    // note and the single child deleted below, that makes the four rows shots() expects.
    await(f.state->deleteItem(parent.id));
    await(f.state->addRoutine(Routine(QStringLiteral("r1"), QStringLiteral("每天背单词"), RecurrenceType::daily, {}, 7,
                                      0, f.clock.now())));
    await(f.state->deleteRoutine(QStringLiteral("r1")));
    f.clock.set(now.addDays(-1));
    const Inspiration note = await(f.state->addInspiration(QStringLiteral("周末去海边看日出")));
    await(f.state->deleteInspiration(note.id));
    f.clock.set(now.addSecs(-3600));
    await(f.state->deleteItem(paint.id));
    // The clock is back at the present before automatic cleaning is set. The oldest entry is 12
    // days old, well within the 30 days, so it stays.
    f.clock.set(now);
    await(f.state->setTrashAutoCleanDays(30));
}

} // namespace

class ScheduleRenderTest final : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        ThemeController::instance().setDark(false);
        ThemeController::instance().setThemePackId(QStringLiteral("indigo"));
        ItemDetailController::close();
    }

    // Two rows cover both packs and both brightnesses without drawing all four combinations.
    void shots_data() { renderShot::addThemeRows({{QStringLiteral("indigo"), false}, {QStringLiteral("candy"), true}}); }
    void shots()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        const QString suffix = renderShot::Theme{pack, dark}.suffix();
        MemoryPrefsStore prefs;
        WindowService windowService(prefs);
        WindowService::setInstance(&windowService);

        for (const QSize size : {QSize(1280, 800), QSize(420, 900)}) {
            const bool wide = size.width() >= HomeShell::kWideFrom;
            // Built anew for each size, so the selection and format of one pass do not reach the
            // next. The fixture has its own ScheduleScreen, but the pictures show the one inside
            // the shell; the two share just the state.
            ScheduleFixture f;
            fillMonth(f);
            f.state->setThemePack(pack);
            f.state->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
            AppObjects objects;
            objects.appState = f.state.get();
            auto* shell = new HomeShell(f.state.get());
            // Declared after the fixture, so it is destroyed before the state it displays.
            MyApp root(objects, shell);
            root.resize(size);
            root.show();
            shell->switchTab(HomeShell::scheduleTab);
            ItemsFixture::settle();
            auto* schedule = qobject_cast<ScheduleScreen*>(shell->tabScreen(HomeShell::scheduleTab));
            QVERIFY(schedule);
            QCOMPARE(schedule->isWideLayout(), wide);
            const QString width = wide ? QStringLiteral("wide") : QStringLiteral("narrow");
            for (const CalendarFormat format : {CalendarFormat::month, CalendarFormat::twoWeeks, CalendarFormat::week}) {
                // The screen opens in the month format, and one call moves one step, so the list
                // above must keep the order of the cycle: month, two weeks, week.
                if (schedule->format() != format)
                    schedule->calendar()->cycleFormat();
                ItemsFixture::settle();
                const QString formatName = format == CalendarFormat::month      ? QStringLiteral("month")
                                           : format == CalendarFormat::twoWeeks ? QStringLiteral("2weeks")
                                                                                : QStringLiteral("week");
                const QString name = QStringLiteral("schedule_") + formatName + u'_' + width + u'_' + suffix;
                QCOMPARE(schedule->calendar()->formatButton()->text(), CalendarView::formatLabel(format));
                checkShot(&root, name);
                renderShot::save(&root, name);
            }
            // The crowded day with a waiting item picked.
            schedule->calendar()->cycleFormat();
            // The step above went from week back to month. The click is sent by hand because the
            // fixture's tapDay() would hit its own calendar, not the one in the shell.
            QTest::mouseClick(schedule->calendar(), Qt::LeftButton, {},
                              schedule->calendar()->cellRect(QDate(2025, 3, 12)).center().toPoint());
            ItemsFixture::settle();
            QCOMPARE(schedule->selectedDay(), QDate(2025, 3, 12));
            const QList<ScheduleRow*> waiting = schedule->rows(ScheduleRow::Kind::waiting);
            QVERIFY(!waiting.isEmpty());
            // tapRow() works on the row it is given, so it can be used for the shell's screen too.
            f.tapRow(waiting.first());
            QVERIFY(schedule->pickBanner()->isVisible());
            checkShot(&root, QStringLiteral("pick"));
            renderShot::save(&root, QStringLiteral("schedule_pick_") + width + u'_' + suffix);
            // Closed before the next size, so that nothing opened by the pick stays for the
            // following window.
            ItemDetailController::close();
            ItemsFixture::settle();
        }

        for (const QSize size : {QSize(1000, 760), QSize(420, 860)}) {
            ItemsFixture f(size);
            fillTrash(f);
            f.state->setThemePack(pack);
            f.state->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
            AppObjects objects;
            objects.appState = f.state.get();
            auto* shell = new HomeShell(f.state.get());
            MyApp root(objects, shell);
            root.resize(size);
            root.show();
            auto* navigator = root.findChild<AppNavigator*>();
            QVERIFY(navigator);
            navigator->push(new TrashScreen(*f.state));
            ItemsFixture::settle();
            // Searched for under the root rather than kept from the push, which also proves that
            // the page was placed in the window.
            auto* trash = root.findChild<TrashScreen*>();
            QVERIFY(trash && trash->isVisible());
            QCOMPARE(trash->rows().size(), 4);
            // The width of 840 only chooses the picture's name here; the layout of the trash page
            // is not checked against it.
            const QString name = QStringLiteral("trash_") + (size.width() >= 840 ? QStringLiteral("wide_")
                                                                                 : QStringLiteral("narrow_")) +
                                 suffix;
            checkShot(&root, name);
            renderShot::save(&root, name);
        }
        WindowService::setInstance(nullptr);
    }
};

PLINDO_TEST(ScheduleRenderTest)
#include "tst_schedule_render.moc"
