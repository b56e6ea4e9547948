/*
 * Puts the detail page into its typical states, once for each theme row, and has each picture
 * checked for unreadable text and saved. A row builds its own rig, posts the data for a scene,
 * refreshes the app state, opens the page, calls shot() and deletes the page before the next
 * scene. The scenes share one service and one window, so goals from earlier scenes still exist
 * when later ones are drawn.
 */
#include "checkins/detail/checkin_detail_members.h"
#include "detail_rig.h"
#include "kit/sheets/app_sheet.h"
#include "render_shot.h"
#include "test_registry.h"

#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

QDate dCheckinDetailRender(int month, int day)
{
    return QDate(2025, month, day);
}

// Saves the window, and the page's whole scrolled column, when PLINDO_SCREENSHOT_DIR names a folder
// (scripts/checkin-detail-screenshots.sh sets it); no text may be drawn with missing glyphs or cut short.
void shot(QWidget* page, const QString& suffix, const QString& name)
{
    // Pending layout and painting must finish first, or the checks would judge a half-built page.
    settle();
    // A failing QVERIFY2 returns from this helper alone: its pictures are not saved, but the
    // calling test goes on to its next line.
    QVERIFY2(renderShot::missingGlyphs(page->window()).isEmpty(),
             qPrintable(renderShot::missingGlyphs(page->window()).join(u'|')));
    QVERIFY2(renderShot::clippedTexts(page).isEmpty(), qPrintable(renderShot::clippedTexts(page).join(u'|')));
    renderShot::save(page->window(), u"checkin_detail_"_s + name + u'_' + suffix);
    // The window shows just the part scrolled into view, so the content widget is saved too, as
    // "_whole_". A page without a visible scroll area gets the window picture only.
    const auto* scroll = page->findChild<QScrollArea*>();
    if (scroll && scroll->isVisible() && scroll->widget())
        renderShot::save(scroll->widget(), u"checkin_detail_"_s + name + u"_whole_"_s + suffix);
}

// Both ends are included, and days of the month divisible by skipEvery are left out, so it must
// not be 0. For 1 to 11 March with 3, the days 3, 6 and 9 drop out.
QList<QDate> everyDayBut(QDate from, QDate to, int skipEvery)
{
    QList<QDate> days;
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        if (day.day() % skipEvery != 0)
            days << day;
    }
    return days;
}

} // namespace

class TstCheckinDetailRender : public QObject {
    Q_OBJECT
private slots:
    void pagesInTwoPacks_data() { renderShot::addThemeRows(); }
    void pagesInTwoPacks()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        // Made before the rig, so the widgets are built under this theme, and destroyed after it.
        const renderShot::ThemeScope theme(pack, dark);
        const QString suffix = theme.suffix();
        DetailRig r;

        // A personal goal kept up most days, checked in today with a note.
        const QString run = r.goalOn(r.me, dCheckinDetailRender(2, 1), u"晨跑 5 公里"_s, u"🏃"_s, 0xFF2E7D32);
        // The 10th is skipped and the 11th kept, so with today's check-in the current run is two
        // days long.
        r.checkOn(r.me, run, everyDayBut(dCheckinDetailRender(2, 1), dCheckinDetailRender(3, 11), 5));
        r.fixture.post(u"/checkin/check"_s, QJsonObject{{u"goalId"_s, run}, {u"note"_s, u"配速 5'40\""_s}},
                       r.me.token);
        r.refresh();
        CheckinDetailScreen* personal = r.shown(run);
        shot(personal, suffix, u"personal"_s);
        QVERIFY(DetailRig::chooseMenu(personal, u"补打卡（最近两天）"_s));
        shot(personal, suffix, u"makeup_sheet"_s);
        r.overlay<AppSheet>()->dismiss();
        settle();
        // The page is a child of the rig's window; deleting it clears the window for the next
        // scene.
        delete personal;

        // The owner's circle of three, with a reaction, a note and a partner's month in view.
        const QString circle = r.circle(r.me, {r.other, r.third}, u"每天 23 点前睡觉"_s);
        r.checkOn(r.me, circle, everyDayBut(dCheckinDetailRender(3, 1), dCheckinDetailRender(3, 11), 3));
        r.checkOn(r.other, circle, everyDayBut(dCheckinDetailRender(3, 1), dCheckinDetailRender(3, 11), 4));
        r.checkOn(r.third, circle, {dCheckinDetailRender(3, 2), dCheckinDetailRender(3, 9)});
        // Has to precede the reaction below: the service refuses one for a partner who has not
        // checked in today.
        r.fixture.post(u"/checkin/check"_s, QJsonObject{{u"goalId"_s, circle}, {u"note"_s, u"今天也早睡"_s}},
                       r.other.token);
        r.fixture.post(u"/checkin/react"_s,
                       QJsonObject{{u"goalId"_s, circle}, {u"toUserId"_s, r.other.userId}, {u"emoji"_s, u"👍"_s}},
                       r.me.token);
        r.refresh();
        CheckinDetailScreen* owner = r.shown(circle);
        shot(owner, suffix, u"circle_owner"_s);
        // Called directly instead of through a click on the tile, since this scene is about the
        // picture and not the input.
        owner->_viewMember(r.other.userId);
        shot(owner, suffix, u"circle_partner_month"_s);
        delete owner;

        // A member's view of another's circle.
        const QString theirs = r.circle(r.other, {r.me}, u"一起背单词"_s);
        // The owner has done today and the signed-in member has not.
        r.checkOn(r.other, theirs, {dCheckinDetailRender(3, 10), dCheckinDetailRender(3, 11), dCheckinDetailRender(3, 12)});
        r.refresh();
        CheckinDetailScreen* member = r.shown(theirs);
        shot(member, suffix, u"circle_member"_s);
        delete member;

        // A circle of one: the invite near the top.
        const QString lone = r.circle(r.me, {}, u"周末爬山"_s);
        r.refresh();
        CheckinDetailScreen* alone = r.shown(lone);
        shot(alone, suffix, u"circle_alone"_s);
        delete alone;
    }
};

PLINDO_TEST(TstCheckinDetailRender)
#include "tst_checkin_detail_render.moc"
