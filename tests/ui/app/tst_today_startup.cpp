#include "../moments/life/overlay_find.h"
#include "account/auth_gate.h"
#include "app/my_app.h"
#include "checkins/checkin_celebration.h"
#include "checkins/checkin_check_button.h"
#include "checkins/tab/checkin_screen.h"
#include "checkins/tab/checkin_tab_compact_row.h"
#include "checkins/tab/checkin_tab_goal_card.h"
#include "fakes/task_result.h"
#include "shell/home_shell.h"
#include "shell/home_shell_nav.h"
#include "startup_machine.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "state/shared_list_state.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "today/today_cards.h"
#include "today/today_checkins.h"
#include "today/today_header.h"
#include "today/today_screen.h"
#include "today/today_sections.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void settleTodayStartup()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A daily goal of the account, made on the service before the program starts; its id.
QString createTodayGoal(StartupMachine& m, const QString& title)
{
    const auto reply = m.service.post(u"/checkin/create"_s,
                                      QJsonObject{{u"title"_s, title},
                                                  {u"colorValue"_s, 0},
                                                  {u"freqType"_s, u"daily"_s},
                                                  {u"weekdays"_s, QJsonArray()},
                                                  {u"shared"_s, false}},
                                      m.first.token);
    return reply.json.value(u"goal"_s).toObject().value(u"id"_s).toString();
}

// The main column's parts as the user sees them, top to bottom: each shown child by its name (a banner by
// its class), checked not to overlap the one above.
QStringList drawnTodayColumn(TodayScreen* today)
{
    QList<QWidget*> shown;
    for (QWidget* child : today->mainColumn()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && child->height() > 0)
            shown.append(child);
    }
    std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    QStringList out;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QWidget* part = shown.at(i);
        out << (part->objectName().isEmpty() ? QString::fromLatin1(part->metaObject()->className())
                                             : part->objectName());
        if (i > 0 && shown.at(i - 1)->geometry().bottom() >= part->y())
            out << u"(overlaps the one above)"_s;
    }
    return out;
}

} // namespace

// The Today tab of the started program, with what start-up hands it: the check-in state, the focus timer and
// the shared lists.
class TstTodayStartup : public QObject {
    Q_OBJECT
private slots:
    void init() { motion::setReduceMotion(true); }
    void cleanup() { motion::setReduceMotion(false); }

    // A goal due today is counted and offered on the Today tab; checked in where the strip leads, it reaches
    // the check-in state and the Today tab turns to the all-done card, drawn under the banners and above the
    // focus timer and the shared lists' strip.
    void checkinsReachTodayThroughStartUp()
    {
        StartupMachine m;
        m.notifications.ready = false; // the reminder banner has something to say
        const QString water = createTodayGoal(m, u"喝水"_s);
        m.storeSession(m.first);
        AppStartup startup(m.options());
        startup.start();
        QSignalSpy ended(startup.gate().driver(), &AuthGateDriver::passEnded);
        QVERIFY(ended.wait(15'000));
        MyApp& root = startup.root();
        root.resize(1280, 720);
        root.show();
        auto* shell = qobject_cast<HomeShell*>(startup.gate().currentScreen());
        QVERIFY(shell);
        const SharedList home = *runTask(startup.sharedLists().createList(u"家里"_s)).value;
        QVERIFY(runTask(startup.sharedLists().addTask(home.id, u"倒垃圾"_s, u"2025-03-10"_s)).ok());
        settleTodayStartup();

        QCOMPARE(shell->currentTab(), int(HomeShell::todayTab));
        auto* today = qobject_cast<TodayScreen*>(shell->tabScreen(HomeShell::todayTab));
        QVERIFY(today);
        QTRY_COMPARE(today->header()->countText(), u"完成 0/1"_s);
        QVERIFY(!today->allDoneCard());
        QVERIFY(today->checkinStrip());
        QCOMPARE(today->checkinStrip()->text(), u"今天还有 1 个卡没打"_s);
        QCOMPARE(drawnTodayColumn(today), (QStringList{u"ReminderHealthBanner"_s, u"focusTimerCard"_s,
                                                       u"sharedTodayStrip"_s, u"todayTasks"_s, u"todayQuote"_s}));

        // The strip leads to the check-in tab, where the goal is checked in.
        QTest::mouseClick(today->checkinStrip(), Qt::LeftButton);
        settleTodayStartup();
        QCOMPARE(shell->currentTab(), int(HomeShell::checkinTab));
        auto* tab = qobject_cast<CheckinScreen*>(shell->tabScreen(HomeShell::checkinTab));
        QVERIFY(tab);
        QTRY_VERIFY(tab->card(water));
        tab->card(water)->compactRow()->checkButton()->click();
        QTRY_VERIFY(startup.checkins().goalById(water) && startup.checkins().goalById(water)->checkedToday);
        QTRY_VERIFY_WITH_TIMEOUT(openOverlay<CelebrationDialog>(&root), 5'000);
        openOverlay<CelebrationDialog>(&root)->dismiss();
        settleTodayStartup();

        shell->rail()->buttonFor(HomeShell::todayTab)->click();
        settleTodayStartup();
        QCOMPARE(shell->currentTab(), int(HomeShell::todayTab));
        QTRY_COMPARE(today->header()->countText(), u"完成 1/1"_s);
        QVERIFY(today->allDoneCard());
        QCOMPARE(today->allDoneCard()->headline(), u"今天全部完成，1 件事都做到了"_s);
        QVERIFY(!today->checkinStrip());
        QCOMPARE(today->doneHeader()->title(), u"今天已完成 1 项"_s);
        QTest::mouseClick(today->doneHeader(), Qt::LeftButton, {}, QPoint(8, 8));
        settleTodayStartup();
        auto* done = qobject_cast<TodayDoneCheckinTile*>(today->doneTiles().value(0));
        QVERIFY(done);
        QCOMPARE(done->goal().id, water);
        QCOMPARE(drawnTodayColumn(today),
                 (QStringList{u"ReminderHealthBanner"_s, u"todayAllDone"_s, u"focusTimerCard"_s,
                              u"sharedTodayStrip"_s, u"todayTasks"_s, u"todayDone"_s}));
    }
};

PLINDO_TEST(TstTodayStartup)
#include "tst_today_startup.moc"
