/*
 * Pushes one page per data row into a window 420 or 1000 wide and asks renderShot what on that
 * page lies under the pin handle's rectangle; an empty answer passes. Routes travel as strings
 * from the data slot to the chain of comparisons in the test, so the two must agree: a name
 * without a branch opens the trash page.
 */
#include "app/app_pages.h"
#include "life_rig.h"
#include "models/routine.h"
#include "render_shot.h"
#include "shell/window_pin_handle.h"
#include "test_registry.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The window's pin handle lies over every page at the right edge: pushed pages keep their content out of
// its way at any width, also when their lists scroll under it.
class TstPinHandleClearance : public QObject {
    Q_OBJECT
private slots:
    void pushedPagesKeepClear_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("width");
        // Two widths times seven routes give 14 rows.
        for (const int width : {420, 1000}) {
            for (const char* route : {"inspiration", "inspiration_note", "routines", "day_timeline", "review",
                                      "focus_stats", "trash"})
                QTest::addRow("%s at %d", route, width) << QString::fromLatin1(route) << width;
        }
    }
    void pushedPagesKeepClear()
    {
        QFETCH(QString, route);
        QFETCH(int, width);
        LifeRig rig;
        rig.root->resize(width, 760);
        // Six long entries put text into the inspiration list, and the note page needs at least
        // one of them, since it opens the first.
        for (int i = 0; i < 6; ++i)
            await(rig.state->addInspiration(u"周末带孩子去科技馆，顺路取干洗的衣服，再买一束花"_s));
        Routine water(u"r-water"_s, u"喝一杯温水，顺便拉伸五分钟"_s, RecurrenceType::daily, {}, 7, 30,
                      rig.clock.now());
        await(rig.state->addRoutine(water));
        QWidget* page = nullptr;
        if (route == u"inspiration")
            page = AppPages::inspirationList();
        else if (route == u"inspiration_note")
            page = AppPages::inspirationNote(rig.state->inspirations().first().id);
        else if (route == u"routines")
            page = AppPages::routines();
        else if (route == u"day_timeline")
            page = AppPages::dayTimeline();
        else if (route == u"review")
            page = AppPages::review();
        else if (route == u"focus_stats")
            page = AppPages::focusStats();
        else
            page = AppPages::trash();
        rig.push(page);
        settle();
        WindowPinHandle* pin = rig.root->pinHandle();
        // A hidden handle would cover nothing, and the check below would then prove nothing.
        QVERIFY(pin->isVisible());
        // The geometry is read after settle(), when the page and the handle have their places for
        // this width.
        const QStringList covered = renderShot::coveredBy(page, pin->geometry());
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u" | "_s)));
    }
};

PLINDO_TEST(TstPinHandleClearance)
#include "tst_pin_handle_clearance.moc"
