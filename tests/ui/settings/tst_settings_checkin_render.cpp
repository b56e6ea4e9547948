/*
 * Saves three pictures per theme pack: the open check-in group, the celebration options and the
 * day-start sheet. The code checks only the day-start subtitle and that each sheet is open; the
 * pictures are not compared here.
 */
#include "kit/sheets/app_sheet.h"
#include "render_shot.h"
#include "settings/settings_checkin.h"
#include "settings_rig.h"
#include "test_registry.h"
#include "theme/theme_pack.h"

#include <QImage>
#include <QScrollArea>

// The check-in group of the settings page with a set day start, its option sheet and the day-start sheet,
// in two theme packs.
class SettingsCheckinRenderTest final : public QObject {
    Q_OBJECT

private slots:
    void groupInTwoPacks_data()
    {
        QTest::addColumn<QString>("packId");
        QTest::addRow("first") << ThemePack::all().first().id;
        QTest::addRow("last") << ThemePack::all().last().id;
    }
    void groupInTwoPacks()
    {
        QFETCH(QString, packId);
        SettingsRig r;
        r.s.state->setThemePack(packId);
        r.s.clock.set(DateTime(QDateTime::currentDateTime()));
        r.signIn(QStringLiteral("13900005101"));
        // Saved before the page opens, so the tile has to show the stored 240 minutes, 04:00, from
        // the start.
        QCoro::waitFor(r.checkins.setDayStart(240));
        SettingsScreen* page = r.openSettings();
        page->checkinGroup()->setExpanded(true);
        settle();
        // The picture covers just the window, so the group has to be scrolled into it first.
        page->scrollArea()->ensureWidgetVisible(page->checkinGroup());
        settle();
        QCOMPARE(page->checkinTiles()->dayStartTile()->subtitle(),
                 QStringLiteral("一天从 04:00 开始，之前的凌晨算前一天"));
        renderShot::save(r.root->grab().toImage(), QStringLiteral("settings_checkin_") + packId);

        page->checkinTiles()->celebrationTile()->click();
        settle();
        QVERIFY(r.overlay<AppSheet>());
        renderShot::save(r.root->grab().toImage(), QStringLiteral("settings_checkin_option_") + packId);
        // The first sheet must be gone before the next tap, or the overlay check below could find
        // it instead of the day-start sheet.
        r.overlay<AppSheet>()->dismiss();
        settle();

        page->checkinTiles()->dayStartTile()->click();
        settle();
        QVERIFY(r.overlay<AppSheet>());
        renderShot::save(r.root->grab().toImage(), QStringLiteral("settings_checkin_day_start_") + packId);
        r.overlay<AppSheet>()->dismiss();
        settle();
    }
};

PLINDO_TEST(SettingsCheckinRenderTest)
#include "tst_settings_checkin_render.moc"
