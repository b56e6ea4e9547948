/*
 * Draws the statistics and archived pages in two theme packs and passes each picture to the shared
 * render check. For each pack one rig goes through a fixed story: empty pages, failed loads, then
 * seeded goals with their month card, and last two archived goals. The order matters, because the
 * empty views need an account without data and each injected fault must be used up before the next
 * page loads.
 */
#include "checkins/tab/checkin_archived_screen.h"
#include "checkins/tab/checkin_month_card.h"
#include "checkins/tab/checkin_stats_screen.h"
#include "pages_rig.h"
#include "render_shot.h"
#include "test_registry.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QDate dCheckinPagesRender(int month, int day)
{
    return QDate(2025, month, day);
}

// Saves the page when PLINDO_SCREENSHOT_DIR names a folder (scripts/checkin-pages-screenshots.sh sets it);
// the whole scrolled list too, when the page has one.
void shot(QWidget* page, const QString& pack, const QString& name)
{
    // For pack "journal" and name "stats" the pictures are called checkin_stats_journal and
    // checkin_stats_whole_journal.
    settle();
    renderShot::checkAndSave(page, u"checkin_"_s + name + u'_' + pack);
    // Finds the first scroll area at any depth. It may be hidden while the page shows another
    // view, hence the visibility test; its inner widget is saved because that holds the full
    // content, not just the part in the viewport.
    const auto* scroll = page->findChild<QScrollArea*>();
    if (!renderShot::folder().isEmpty() && scroll && scroll->isVisible() && scroll->widget())
        renderShot::save(scroll->widget(), u"checkin_"_s + name + u"_whole_"_s + pack);
}

void seed(PagesRig& r)
{
    const QString run = r.goalOn(r.me, dCheckinPagesRender(1, 20), u"晨跑 5 公里"_s, u"🏃"_s, 0xFF2E7D32);
    // Weekly on Monday and Thursday, shared, and with a long title, so the pictures show how a
    // card copes with all three.
    const QString read =
        r.goalOn(r.me, dCheckinPagesRender(2, 3), u"每周读完一章《百年孤独》并写下读书笔记"_s, u"📚"_s, 0xFF6A1B9A, {1, 4}, true);
    const QString water = r.goalOn(r.me, dCheckinPagesRender(3, 5), u"多喝水"_s);
    QList<QDate> runDays;
    // Runs from 10 February to 12 March inclusive and skips days of the month divisible by 4: 12,
    // 16, 20, 24 and 28 February, then 4, 8 and 12 March. That leaves 23 check-ins in runs of at
    // most three days.
    for (QDate day = dCheckinPagesRender(2, 10); day <= dCheckinPagesRender(3, 12); day = day.addDays(1)) {
        if (day.day() % 4 != 0)
            runDays << day;
    }
    // These January days also let the month card page back twice from March. Without them the
    // first check-in would be on 10 February, and the step to January used for the failure picture
    // would be disabled.
    r.checkOn(r.me, run, {dCheckinPagesRender(1, 21), dCheckinPagesRender(1, 22), dCheckinPagesRender(1, 25)});
    r.checkOn(r.me, run, runDays);
    // All are Mondays or Thursdays; Thursday 27 February is left out, so the goal has a gap.
    r.checkOn(r.me, read, {dCheckinPagesRender(2, 17), dCheckinPagesRender(2, 20), dCheckinPagesRender(2, 24), dCheckinPagesRender(3, 3), dCheckinPagesRender(3, 6), dCheckinPagesRender(3, 10)});
    r.checkOn(r.me, water, {dCheckinPagesRender(3, 6), dCheckinPagesRender(3, 7), dCheckinPagesRender(3, 11)});
}

} // namespace

class TstCheckinPagesRender : public QObject {
    Q_OBJECT
private slots:
    void pagesInTwoPacks_data() { renderShot::addThemeRows({{u"indigo"_s, false}, {u"journal"_s, false}}); }
    void pagesInTwoPacks()
    {
        QFETCH(QString, pack);
        // Declared before the rig, so the theme is in place while widgets are built and, as locals
        // die in reverse order, until after they are gone.
        const renderShot::ThemeScope theme(pack, false);
        PagesRig r;
        // setParent() hides a widget, so show() has to come after it. The result is a plain
        // QWidget pointer, which callers cast back to the type they have just created.
        const auto open = [&r](QWidget* page) {
            page->setParent(r.window.window.get());
            page->setGeometry(0, 0, 900, 760);
            page->show();
            return page;
        };

        // Before anything was checked in: both pages empty.
        auto* emptyStats = static_cast<CheckinStatsScreen*>(open(new CheckinStatsScreen(r.state)));
        QTRY_COMPARE(emptyStats->view(), u"empty"_s);
        shot(emptyStats, pack, u"stats_empty"_s);
        // All pages occupy the same rectangle of one window, so each is deleted before the next is
        // opened.
        delete emptyStats;
        auto* emptyArchive = static_cast<CheckinArchivedScreen*>(open(new CheckinArchivedScreen(r.state)));
        QTRY_COMPARE(emptyArchive->view(), u"empty"_s);
        shot(emptyArchive, pack, u"archived_empty"_s);
        delete emptyArchive;

        // Failures: the page's error view, and the month card's own.
        r.inject(u"/checkin/stats"_s, 1, PagesRig::refusal(503, u"服务暂时不可用，请稍后重试"_s));
        // Together with the refusal above this makes exactly kMaxAttempts failures, because a 503
        // is tried again. One fewer and the page would load after all; one more would spoil the
        // later statistics load.
        r.inject(u"/checkin/stats"_s, CheckinApi::kMaxAttempts - 1, InjectedFault::reply(503));
        auto* failedStats = static_cast<CheckinStatsScreen*>(open(new CheckinStatsScreen(r.state)));
        QTRY_COMPARE(failedStats->view(), u"error"_s);
        shot(failedStats, pack, u"stats_error"_s);
        delete failedStats;
        r.inject(u"/checkin/archived"_s, CheckinApi::kMaxAttempts, InjectedFault::reply(503));
        auto* failedArchive = static_cast<CheckinArchivedScreen*>(open(new CheckinArchivedScreen(r.state)));
        QTRY_COMPARE(failedArchive->view(), u"error"_s);
        shot(failedArchive, pack, u"archived_error"_s);
        delete failedArchive;

        // Comes only now, since a single check-in would have kept the statistics page from its
        // empty view.
        seed(r);
        auto* stats = static_cast<CheckinStatsScreen*>(open(new CheckinStatsScreen(r.state)));
        QTRY_COMPARE(stats->view(), u"list"_s);
        // The calendar has its own request, so the page can show its list while the card is still
        // loading.
        QTRY_COMPARE(stats->monthCard()->bodyState(), u"grid"_s);
        shot(stats, pack, u"stats"_s);
        stats->monthCard()->previousButton()->click();
        QTRY_COMPARE(stats->monthCard()->bodyState(), u"grid"_s);
        shot(stats->monthCard(), pack, u"stats_month_past"_s);
        // Set after February has loaded, so the faults meet January's request. A month already
        // fetched would come from the page's cache and never reach them.
        r.inject(u"/checkin/calendar"_s, CheckinApi::kMaxAttempts, InjectedFault::reply(500));
        stats->monthCard()->previousButton()->click();
        QTRY_COMPARE(stats->monthCard()->bodyState(), u"failed"_s);
        shot(stats->monthCard(), pack, u"stats_month_failed"_s);
        delete stats;

        // An archived goal of the user's own and a circle archived by its owner.
        const QString old = r.goalOn(r.me, dCheckinPagesRender(1, 5), u"戒掉夜宵"_s, u"🍜"_s, 0xFFEF6C00);
        r.checkOn(r.me, old, {dCheckinPagesRender(1, 6), dCheckinPagesRender(1, 7)});
        r.post(u"/checkin/archive"_s, old, r.me);
        const QString circle = r.goalOn(r.other, dCheckinPagesRender(2, 1), u"一起早睡早起，十一点前放下手机"_s, {}, 0, {}, true);
        // Listed as the owner, who already belongs to the circle; `me` then joins with the code
        // found there, before the owner archives it.
        const auto list = r.fixture.get(u"/checkin/list"_s, r.other.token);
        for (const QJsonValue& g : list.json.value(u"goals"_s).toArray()) {
            if (g.toObject().value(u"id"_s).toString() == circle)
                r.fixture.post(u"/checkin/join"_s,
                               QJsonObject{{u"inviteCode"_s, g.toObject().value(u"inviteCode"_s).toString()}},
                               r.me.token);
        }
        r.post(u"/checkin/archive"_s, circle, r.other);
        auto* archive = static_cast<CheckinArchivedScreen*>(open(new CheckinArchivedScreen(r.state)));
        QTRY_COMPARE(archive->view(), u"list"_s);
        // One tile offers the restore button and the other the member's note, so a single picture
        // shows both kinds.
        QCOMPARE(archive->tiles().size(), 2);
        shot(archive, pack, u"archived"_s);
        delete archive;
    }
};

PLINDO_TEST(TstCheckinPagesRender)
#include "tst_checkin_pages_render.moc"
