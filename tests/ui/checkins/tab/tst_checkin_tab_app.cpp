#include "app_machine.h"
#include "checkins/checkin_celebration.h"
#include "checkins/checkin_check_button.h"
#include "checkins/tab/checkin_tab_compact_row.h"
#include "state/app_state.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

void settleCheckinTabApp()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// The tab inside the running program: reached from the side rail, refreshed quietly each time it is entered,
// leading to the statistics, the archive, the celebration's timeline and a goal's detail, and pushed as a page
// of its own by the reminder's tap while the tab is off.
class TstCheckinTabApp : public QObject {
    Q_OBJECT
private slots:
    void init() { motion::setReduceMotion(true); }
    void cleanup() { motion::setReduceMotion(false); }

    void tabInTheRunningProgram()
    {
        AppMachine m;
        const QString water = m.create(m.me, u"喝水"_s, u"💧"_s);
        QVERIFY(m.start());
        m.openTabFromRail();
        settleCheckinTabApp();
        QCOMPARE(m.shell()->currentTab(), int(HomeShell::checkinTab));
        CheckinScreen* tab = m.tab();
        QVERIFY(tab);
        QTRY_VERIFY(tab->started());
        QCOMPARE(tab->view(), u"list"_s);
        QCOMPARE(tab->pendingIds(), QStringList{water});

        // Entering the tab again refreshes without the spinner.
        m.shell()->switchTab(HomeShell::todayTab);
        const int before = m.listRequests();
        m.openTabFromRail();
        QCOMPARE(tab->view(), u"list"_s);
        QTRY_COMPARE(m.listRequests(), before + 1);
        settleCheckinTabApp();
        QCOMPARE(tab->view(), u"list"_s);

        // The bar leads to the statistics and the archive.
        tab->statsAction()->click();
        settleCheckinTabApp();
        QCOMPARE(m.topRoute(), u"checkin_stats"_s);
        m.navigator()->pop();
        (void)tab->_openArchived();
        settleCheckinTabApp();
        QCOMPARE(m.topRoute(), u"checkin_archived"_s);
        m.navigator()->pop();
        settleCheckinTabApp();

        // The day's only goal checked: the celebration, and from it the day's timeline.
        tab->card(water)->compactRow()->checkButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(openOverlay<CelebrationDialog>(&m.startup->root()), 5'000);
        auto* celebration = openOverlay<CelebrationDialog>(&m.startup->root());
        QVERIFY(celebration->card()->openTodayButton());
        celebration->card()->openTodayButton()->click();
        QTRY_COMPARE(m.topRoute(), u"day_timeline"_s);
        m.navigator()->pop();
        settleCheckinTabApp();
        QTRY_COMPARE(tab->doneIds(), QStringList{water});

        // A tap on the goal opens its detail.
        QTest::mouseClick(tab->card(water), Qt::LeftButton, {}, QPoint(24, 24));
        QTRY_VERIFY(m.topRoute().startsWith(u"checkin_detail"_s));
        m.navigator()->pop();
        settleCheckinTabApp();

        // With the tab off, the reminder's tap pushes the same screen as a page, with a way back.
        m.startup->appState().setCheckinTabEnabled(false);
        m.notifications.tap(u"checkin"_s);
        QTRY_COMPARE(m.topRoute(), u"checkin"_s);
        auto* page = qobject_cast<CheckinScreen*>(m.navigator()->top());
        QVERIFY(page);
        QVERIFY(page->showsBack());
        QTRY_VERIFY(page->started());
        QCOMPARE(page->doneIds(), QStringList{water});
        emit page->backRequested();
        settleCheckinTabApp();
        QVERIFY(m.topRoute() != u"checkin"_s);
    }
};

PLINDO_TEST(TstCheckinTabApp)
#include "tst_checkin_tab_app.moc"
