/*
 * Takes the focus, check-in and circle posters through their real dialogs, once in a light and
 * once in a dark theme, and checks the saved PNGs. The data is made awkward on purpose: long
 * titles, joined emoji and more members than rows. For each poster the card's glyphs are checked
 * first, then the dialog saves, and the file is measured and renamed after its kind and theme.
 * With a screenshot folder set, the files go there instead of the rig's own downloads folder, and
 * pictures of the dialogs are added.
 */
#include "checkins/checkin_poster.h"
#include "checkins/circle_poster.h"
#include "focus/focus_poster.h"
#include "poster_rig.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QCoroTask>
#include <QGlyphRun>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// Texts of the card whose glyphs neither the font nor its fallbacks have (drawn as empty boxes).
QStringList missingGlyphs(QWidget* card)
{
    // Lays out each text again in the font the card uses and looks at the resulting glyphs. A text
    // can be listed more than once, because one is added for every glyph run with a gap.
    QStringList missing;
    for (PosterText* text : card->findChildren<PosterText*>()) {
        QTextLayout layout(text->text(), text->shownFont());
        // The emoji runs get the emoji font by name; without it, the check would test whatever
        // font the fallback picks for them.
        QTextCharFormat emoji;
        emoji.setFontFamilies({u"Noto Color Emoji"_s});
        QList<QTextLayout::FormatRange> formats;
        for (const auto& [start, length] : posterEmojiRuns(text->text()))
            formats.append({int(start), int(length), emoji});
        layout.setFormats(formats);
        layout.beginLayout();
        // One line without a set width is enough, as only the choice of glyphs matters here and
        // not the wrapping.
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            // Glyph index 0 is the font's "not defined" glyph, the empty box.
            if (run.glyphIndexes().contains(0u))
                missing << text->text();
        }
    }
    return missing;
}

FocusPosterData focusData()
{
    FocusPosterData data;
    data.periodLabel = u"2/17 – 2/23"_s;
    data.minutes = 1375;
    data.count = 31;
    data.activeDays = 6;
    // The targets cover 610 + 420 + 95 = 1125 of the 1375 minutes, so they do not account for the
    // whole total.
    data.topTargets = {
        {u"item:1"_s, u"📊 写第一季度的部门总结报告并整理所有附件和会议纪要"_s, FocusTargetKind::item, 610, 12},
        {u"checkin:2"_s, u"🏃 晨跑五公里"_s, FocusTargetKind::checkin, 420, 9},
        {u"none"_s, u"未关联"_s, std::nullopt, 95, 4}};
    data.quadrantLine = u"重要不紧急的事占了 44% 的专注时间，节奏不错 👍"_s;
    return data;
}

// A colour of 0 means no colour of its own, and the poster then takes the theme's primary colour.
CheckinGoal richGoal(qint64 colour)
{
    CheckinGoal goal;
    goal.title = u"每天早上六点起床跑步五公里然后冥想二十分钟再读三十页书 🌞"_s;
    goal.icon = u"🏃‍♀️"_s;
    goal.colorValue = colour;
    goal.streak = 23;
    goal.totalDays = 128;
    goal.circleStreak = 17;
    goal.memberCount = 12;
    goal.shared = true;
    goal.inviteCode = u"K7Q2XP"_s;
    return goal;
}

QStringList daysOf(int count, int step)
{
    QStringList days;
    // Stops at the wanted count or at the end of March, whichever comes first: daysOf(2, 3) gives
    // the 1st and the 4th. The day is padded to two digits to keep the date format.
    for (int d = 1; d <= 31 && days.size() < count; d += step)
        days << u"2025-03-%1"_s.arg(d, 2, 10, QLatin1Char('0'));
    return days;
}

QList<CheckinMember> manyMembers()
{
    const QStringList names{u"阿青 🌿"_s, u"Lucas"_s, u"小满"_s, u"一个名字特别特别长的伙伴想看看会不会被截断"_s,
                            u"🐱 猫猫"_s, u"周周"_s,  u"Mia"_s,  u"老王"_s,
                            u"桃子"_s,   u"晴天"_s,  u"木木"_s, u"阿飞"_s};
    QList<CheckinMember> members;
    for (int i = 0; i < names.size(); ++i) {
        CheckinMember m;
        m.name = names[i];
        // Multiplying by 7 modulo 19 gives twelve different streaks in mixed order (0, 7, 14, 2, 9
        // ...), so the ranking has work to do and no ties occur.
        m.streak = (i * 7) % 19;
        // The counts run from 10 down to 2 and the steps through 1, 2 and 3, which gives the day
        // bars different patterns: the ninth member gets only the 1st and the 4th.
        m.monthDays = daysOf(10 - i % 9, 1 + i % 3);
        members << m;
    }
    return members;
}

} // namespace

// Saves the three posters through their dialogs in two theme packs; with PLINDO_SCREENSHOT_DIR set
// (scripts/poster-screenshots.sh) the PNGs land there as poster_<kind>_<pack>.png, beside a shot of
// the focus poster's dialog.
class PosterRenderTest final : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // The theme controller is one shared instance, so a changed theme would carry over to the
        // tests that follow.
        ThemeController::instance().setDark(false);
        ThemeController::instance().setThemePackId(u"indigo"_s);
    }

    void posters_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<bool>("dark");
        QTest::addRow("indigo light") << u"indigo"_s << false;
        QTest::addRow("aurora dark") << u"aurora"_s << true;
    }
    void posters()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        // Set before the window and the dialogs exist, so that they are built in this theme.
        ThemeController::instance().setThemePackId(pack);
        ThemeController::instance().setDark(dark);
        const QString suffix = pack + (dark ? u"_dark"_s : u"_light"_s);
        PosterRig rig;
        const QString out = qEnvironmentVariable("PLINDO_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            QDir().mkpath(out);
            rig.setFolders(out, rig.documents);
        }
        const QString folder = out.isEmpty() ? rig.downloads : out;
        // The window gets the theme's page background, so a picture of the dialog shows it as it
        // would look over a page.
        QPalette page = rig.window->palette();
        page.setColor(QPalette::Window, currentTheme().pageBackground);
        rig.window->setPalette(page);
        rig.window->setAutoFillBackground(true);
        rig.window->resize(760, 1000);

        const auto saveAs = [&](PosterDialogFrame* dialog, const QString& kind) {
            QVERIFY2(missingGlyphs(dialog->card()).isEmpty(), qPrintable(missingGlyphs(dialog->card()).join(u'|')));
            // The file name contains the clock's milliseconds, so it is worked out before the
            // save, while the rig's clock still shows the same time.
            const QString written =
                QDir(folder).filePath(posterFileName(dialog->baseName(), rig.clock.now().toMSecsSinceEpoch()));
            // Removes a file left by an earlier run; otherwise the check for its existence could
            // pass without a save.
            QFile::remove(written);
            // Read before saving, as the dialog may be gone afterwards.
            const int cardWidth = dialog->card()->width();
            if (kind == u"focus"_s && !out.isEmpty()) {
                // The busy state: both buttons off, the spinner where the share icon was.
                QPointer<PosterDialogFrame> guard(dialog);
                dialog->saveButton()->click();
                // Grabbed directly after the click, before the event loop runs again and the save
                // can finish.
                rig.window->grab().save(QDir(out).filePath(u"poster_dialog_saving_%1.png"_s.arg(suffix)));
                // A dialog that has been deleted counts as finished, which the null guard shows.
                QTRY_VERIFY_WITH_TIMEOUT(!guard || guard->isFinished(), 10000);
                settle();
            } else {
                PosterRig::saveAndWait(dialog);
            }
            QVERIFY2(QFileInfo::exists(written), qPrintable(written));
            const QImage image(written);
            QCOMPARE(image.width(), cardWidth * 3);
            const QString named = QDir(folder).filePath(u"poster_%1_%2.png"_s.arg(kind, suffix));
            // QFile::rename() does not overwrite, so an older picture of the same name has to go
            // first.
            QFile::remove(named);
            QVERIFY(QFile::rename(written, named));
            rig.clock.advanceSecs(1);
        };

        {
            // The task stays suspended while the dialog is open. It is awaited at the end of the
            // block, so one dialog is over before the next opens.
            auto task = showFocusPoster(rig.window.get(), focusData());
            auto* dialog = rig.dialog<FocusPosterDialog>();
            settle();
            if (!out.isEmpty())
                rig.window->grab().save(QDir(out).filePath(u"poster_dialog_focus_%1.png"_s.arg(suffix)));
            saveAs(dialog, u"focus"_s);
            QCoro::waitFor(std::move(task));
        }
        {
            // Indigo: the goal's own colour; aurora: the theme's primary colour.
            auto task = showCheckinPosterDialog(rig.window.get(), CheckinDaysStyle::both,
                                                richGoal(dark ? 0 : 0xFFEF6C00), u"2025-03"_s, daysOf(9, 1));
            saveAs(rig.dialog<PosterDialog>(), u"checkin"_s);
            QCoro::waitFor(std::move(task));
        }
        {
            // The colours are swapped against the check-in poster: the dark theme shows the goal's
            // own colour and the light one falls back to the theme, so each kind of poster is seen
            // both ways.
            auto task =
                showCirclePosterDialog(rig.window.get(), richGoal(dark ? 0xFF5E35B1 : 0), manyMembers(), u"2025-03"_s);
            auto* dialog = rig.dialog<CirclePosterDialog>();
            settle();
            if (!out.isEmpty())
                rig.window->grab().save(QDir(out).filePath(u"poster_dialog_circle_%1.png"_s.arg(suffix)));
            saveAs(dialog, u"circle"_s);
            QCoro::waitFor(std::move(task));
        }
    }
};

PLINDO_TEST(PosterRenderTest)
#include "tst_poster_render.moc"
