/*
 * Runs the whole program against a prepared service, opens the check-in tab and checks that its
 * text can be drawn and that the expected view comes up. For each row tabCases fills the service
 * or stops it before start(), and shoot then picks the theme pack, enters the tab from the rail
 * and waits until it has started. The view is compared only after that, so the wait has to end for
 * a failed load too. PLINDO_SCREENSHOT_DIR both widens the set of rows and turns on saving.
 */
#include "app_machine.h"
#include "checkins/tab/checkin_tab_banners.h"
#include "kit/pages/feedback_host.h"
#include "render_shot.h"
#include "state/app_state.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QAbstractButton>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QTest>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// A bare processEvents() outside an event loop leaves deferred deletes waiting, so they are sent
// by hand. The rounds repeat because handling one event may post others.
void settleCheckinTabRender()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Turns hours into minutes of the day, so 5.5 to 7.5 becomes 330 to 450. The casts cut fractions
// off, which loses nothing for the whole and half hours used here.
std::pair<int, int> hoursCheckinTabRender(double from, double to)
{
    return {int(from * 60), int(to * 60)};
}

} // namespace

// The check-in tab as the running program shows it, reached from the side rail: personal goals, circles, a
// day all done, no goals, and a first load without a network, in two theme packs. With PLINDO_SCREENSHOT_DIR
// set (scripts/checkin-tab-screenshots.sh) each window is saved as checkin_tab_<case>_<pack>.png.
class TstCheckinTabRender : public QObject {
    Q_OBJECT
private:
    // A check that fails in here returns from shoot alone; tabCases then goes on to its own
    // comparisons.
    void shoot(AppMachine& m, const QString& name, const QString& pack)
    {
        m.startup->appState().setThemePack(pack);
        m.openTabFromRail();
        CheckinScreen* tab = m.tab();
        QTRY_VERIFY_WITH_TIMEOUT(tab->started(), 10'000);
        // A message still on show would end up in the picture, so it is hidden before the wait.
        FeedbackHost::of(&m.startup->root())->hideCurrent();
        QTest::qWait(150);
        settleCheckinTabRender();
        // This stands before the directory test so that glyphs are checked in ordinary runs as
        // well.
        QVERIFY2(renderShot::missingGlyphs(tab).isEmpty(), qPrintable(renderShot::missingGlyphs(tab).join(u'|')));
        const QString dir = qEnvironmentVariable("PLINDO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // The root is grabbed, not the tab, so the picture holds the rail too.
        m.startup->root().grab().save(dir + u"/checkin_tab_"_s + name + u'_' + pack + u".png"_s);
    }

private slots:
    void init() { motion::setReduceMotion(true); }
    void cleanup() { motion::setReduceMotion(false); }

    void tabCases_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("name");
        // The suite checks the two fullest lists for missing glyphs; the script takes every case.
        const bool shots = qEnvironmentVariableIsSet("PLINDO_SCREENSHOT_DIR");
        // With the variable set there are 2 packs of 5 cases, 10 rows; without it, 1 pack of 2. A
        // variable that is set but empty gives the 10 rows and saves nothing, since shoot stops at
        // an empty directory.
        const QStringList packs = shots ? QStringList{u"indigo"_s, u"journal"_s} : QStringList{u"journal"_s};
        const QStringList names = shots ? QStringList{u"personal"_s, u"circles"_s, u"all_done"_s, u"empty"_s, u"error"_s}
                                        : QStringList{u"personal"_s, u"circles"_s};
        for (const QString& pack : packs) {
            for (const QString& name : names)
                QTest::addRow("%s %s", qPrintable(name), qPrintable(pack)) << pack << name;
        }
    }
    void tabCases()
    {
        QFETCH(QString, pack);
        QFETCH(QString, name);
        AppMachine m;
        if (name == u"personal") {
            // The run is checked at 6:30, inside its 6 to 8 window. At 20:00 the reading goal (19
            // to 23) is then open, the words (5:30 to 7:30) have passed and the night run (21:30)
            // is still ahead.
            m.at(6, 30);
            const QString run = m.create(m.me, u"晨跑 5 公里"_s, u"🏃"_s, 0xFF2E7D32, hoursCheckinTabRender(6, 8));
            m.check(m.me, run, u"配速 6 分"_s);
            m.at(20, 0);
            m.create(m.me, u"睡前读书 30 分钟，顺便写下今天最想记住的一句话"_s, u"📖"_s, 0xFF6A1B9A, hoursCheckinTabRender(19, 23));
            m.create(m.me, u"多喝水"_s, u"💧"_s, 0xFF0277BD);
            m.create(m.me, u"早起背单词"_s, {}, 0, hoursCheckinTabRender(5.5, 7.5));
            m.create(m.me, u"夜跑"_s, u"🌙"_s, 0xFFEF6C00, hoursCheckinTabRender(21.5, 22.5));
            m.create(m.me, u"周报"_s, u"📝"_s, 0, std::nullopt, {1});
        } else if (name == u"circles") {
            const QString circle = m.create(m.me, u"早起搭子"_s, u"🌅"_s, 0xFFFF8A65, hoursCheckinTabRender(5, 21), {}, true);
            const QString code = m.inviteCode(m.me, circle);
            m.join(m.other, code);
            m.join(m.third, code);
            m.check(m.other, circle, u"今天 6 点就起来了"_s);
            // The nudge comes from another member and names this user as its target; it is the one
            // banner counted at the end.
            m.service.post(u"/checkin/nudge"_s, QJsonObject{{u"goalId"_s, circle}, {u"toUserId"_s, m.me.userId}},
                           m.other.token);
            const QString gym = m.create(m.me, u"健身搭子"_s, u"💪"_s, 0xFF66BB6A, std::nullopt, {}, true);
            m.join(m.other, m.inviteCode(m.me, gym));
            m.check(m.me, gym);
            m.check(m.other, gym);
            m.create(m.me, u"读书搭子"_s, u"📖"_s, 0xFF42A5F5, std::nullopt, {}, true);
            m.create(m.me, u"多喝水"_s, u"💧"_s, 0xFF0277BD);
        } else if (name == u"all_done") {
            const QString a = m.create(m.me, u"多喝水"_s, u"💧"_s, 0xFF0277BD);
            const QString b = m.create(m.me, u"冥想 10 分钟"_s, u"🧘"_s, 0xFF8E24AA);
            m.check(m.me, a);
            m.check(m.me, b);
            m.create(m.me, u"周报"_s, u"📝"_s, 0, std::nullopt, {1});
        } else if (name == u"error") {
            // Stopped before start(), so the very first load fails and there is no earlier list to
            // fall back on. The "empty" case has no branch: it just creates nothing.
            m.service.stop();
        }
        QVERIFY(m.start());
        shoot(m, name, pack);
        CheckinScreen* tab = m.tab();
        if (name == u"empty")
            QCOMPARE(tab->view(), u"empty"_s);
        else if (name == u"error")
            QCOMPARE(tab->view(), u"error"_s);
        else
            QCOMPARE(tab->view(), u"list"_s);
        if (name == u"circles") {
            QCOMPARE(tab->nudgeBanners().size(), 1);
            QCOMPARE(tab->heroCard()->isVisible(), true);
        }
        if (name == u"error")
            m.service.resume();
    }
};

PLINDO_TEST(TstCheckinTabRender)
#include "tst_checkin_tab_render.moc"
