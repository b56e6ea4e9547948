/*
 * Takes one adopted plan through its screens and grabs the window at each stop, checking that the
 * text shown there has its glyphs. The stops share one rig and run in a fixed order: the plan
 * page, the adjust sheet through a re-plan, the routine editor, then the Today screen. Each group
 * of overlays is dismissed before the next opens, because later steps find the open sheet by its
 * type.
 */
#include "app/app_pages.h"
#include "kit/sheets/app_sheet.h"
#include "plan_page_rig.h"
#include "plans/plan_adjust_sheet.h"
#include "plans/routine_editor.h"
#include "plans/wish_plan_screen.h"
#include "render_shot.h"
#include "test_registry.h"
#include "theme/theme_controller.h"
#include "today/today_screen.h"

#include <QAbstractButton>
#include <QDir>
#include <QGlyphRun>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

namespace {

} // namespace

// Draws the plan page (top and scrolled), the adjust sheet and a re-plan's preview, the routine editor of a plan routine and the
// Today tab's plan card in two theme packs; with PLINDO_SCREENSHOT_DIR set (scripts/plan-screenshots.sh)
// saves each as a PNG file.
class TstPlanPagesRender : public QObject {
    Q_OBJECT
private:
    static void shot(PlanPageRig& rig, const QString& pack, const QString& name)
    {
        settle();
        // The glyph check stands before the folder test, so it also runs when no pictures are
        // saved. A failure returns from this helper, not from the test that called it.
        QVERIFY2(renderShot::missingGlyphs(rig.root.get()).isEmpty(), qPrintable(renderShot::missingGlyphs(rig.root.get()).join(u'|')));
        const QString dir = qEnvironmentVariable("PLINDO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        rig.root->grab().save(dir + QStringLiteral("/plan_") + pack + u'_' + name + QStringLiteral(".png"));
    }

private slots:
    void planPagesInTwoPacks_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QSize>("size");
        QTest::addRow("indigo") << "indigo" << QSize(1000, 860);
        QTest::addRow("journal") << "journal" << QSize(1000, 860);
        // The main window's usual widths (scripts/window-screenshots.sh keeps these as well).
        for (const QSize size : {QSize(800, 600), QSize(1280, 720), QSize(1400, 900)})
            QTest::addRow("indigo at %d", size.width()) << "indigo" << size;
    }
    void planPagesInTwoPacks()
    {
        QFETCH(QString, pack);
        QFETCH(QSize, size);
        PlanPageRig rig;
        rig.state->setThemePack(pack);
        rig.root->resize(size);
        // The default size keeps the bare pack name and other sizes add their width, so rows of
        // one pack don't overwrite each other's pictures: indigo at 800 by 600 is tagged
        // indigo_800 and saves plan_indigo_800_page.png.
        const QString tag = size == QSize(1000, 860) ? pack : pack + u'_' + QString::number(size.width());
        const WishPlan plan = rig.adoptGenerated(QStringLiteral("学会日语，能看懂日剧"));
        // Ten days of nothing done: the page advises lightening.
        rig.clock.set(FakeClock::at(2025, 3, 20, 21, 0));
        await(rig.state->toggleRoutineCheckin(rig.state->planRoutines(plan.id).first().id));

        rig.push(AppPages::wishPlan(plan.id));
        auto* page = rig.top<WishPlanScreen>();
        QVERIFY(page);
        shot(rig, tag, QStringLiteral("page"));
        // The scroll range is read after the first shot has settled the layout, so its maximum is
        // the real end of the page.
        page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
        shot(rig, tag, QStringLiteral("page_end"));

        (void)showPlanAdjustSheet(rig.root.get(), *rig.state, plan.id);
        settle();
        QVERIFY(openOverlay<AppSheet>(rig.root.get()));
        shot(rig, tag, QStringLiteral("adjust"));
        auto* sheet = openOverlay<AppSheet>(rig.root.get())->findChild<PlanAdjustSheet*>();
        sheet->optionButton(PlanAdjustMode::more)->click();
        settle();
        listRow(rig.root.get(), QStringLiteral("每周 5 小时"))->click();
        // Waiting for busy to begin comes first: a sheet that has not started yet is not busy
        // either, and the wait for the end below would pass at once.
        QVERIFY(QTest::qWaitFor([sheet] { return sheet->isBusy(); }, 2000));
        settle();
        shot(rig, tag, QStringLiteral("busy"));
        QVERIFY(QTest::qWaitFor([sheet] { return !sheet->isBusy(); }, 10000));
        settle();
        shot(rig, tag, QStringLiteral("preview"));
        // The re-plan may leave more than one overlay on the window, so the loop closes those
        // still open and skips those already finished.
        for (ModalOverlay* overlay : rig.root->findChildren<ModalOverlay*>()) {
            if (!overlay->isFinished())
                overlay->dismiss();
        }
        settle();

        (void)showRoutineEditor(rig.root.get(), *rig.state, rig.state->planRoutines(plan.id).first());
        settle();
        shot(rig, tag, QStringLiteral("routine_editor"));
        openOverlay<AppSheet>(rig.root.get())->dismiss();
        settle();

        // The clock moves to Sunday evening before the screen is built, so the Today tab opens on
        // a weekly review day.
        rig.clock.set(FakeClock::at(2025, 3, 23, 21, 0));
        rig.push(new TodayScreen(rig.state.get()));
        shot(rig, tag, QStringLiteral("today"));
    }
};

PLINDO_TEST(TstPlanPagesRender)
#include "tst_plan_pages_render.moc"
