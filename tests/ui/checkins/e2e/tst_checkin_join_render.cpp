/*
 * Drives the whole program in memory once per theme row and stops at four points on the way into
 * check-ins. The test clicks the real widgets in a fixed order, because each overlay is opened
 * from the one before it or from the empty tab. Each stop goes to saveShot(), which lets the
 * window settle, runs checkGlyphs() over it and writes a PNG only when a folder is set, so the
 * glyph check also works without one.
 */
#include "checkins/create/checkin_create_button.h"
#include "checkins/create/checkin_create_empty_path.h"
#include "kit/sheets/form_dialog.h"
#include "story_machine.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QDir>
#include <QGlyphRun>
#include <QLineEdit>
#include <QTest>
#include <QTextLayout>

namespace {

// Every visible label, button and field draws all of its glyphs (no empty boxes).
void checkGlyphs(QWidget* top, const QString& shot)
{
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // Visibility is judged relative to the top widget, so children on hidden pages are
        // skipped.
        if (!w->isVisibleTo(top))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        // Rich text would be laid out here as its literal tags, so markup is left out.
        if (text.isEmpty() || text.startsWith(u'<'))
            continue;
        // The text is shaped again with the widget's own font, font fallback included; a layout
        // yields glyph runs only once it has a line.
        QTextLayout layout(text, w->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            // Glyph index 0 is the font's missing-glyph box. A failure returns from this helper
            // only, and the calling test goes on.
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(shot + u": " + text));
        }
    }
}

// Saves the window when PLINDO_SCREENSHOT_DIR names a folder (scripts/checkin-join-screenshots.sh sets it).
void saveShot(QWidget* window, const QString& name)
{
    // Real time passes first, for timers and late repaints, then settle() drains the events and
    // deferred deletes they left.
    QTest::qWait(120);
    settle();
    checkGlyphs(window, name);
    const QString dir = qEnvironmentVariable("PLINDO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace

// The ways into check-ins as a signed-in user without goals sees them, reached through the home shell: the
// empty tab, the chooser behind "新建", the circle templates and the join dialog, in a light and a dark pack.
class CheckinJoinRenderTest final : public QObject {
    Q_OBJECT
private slots:
    void init() { motion::setReduceMotion(true); }

    void shots_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<bool>("dark");
        QTest::addRow("indigo light") << "indigo" << false;
        QTest::addRow("candy dark") << "candy" << true;
    }
    void shots()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        // Keeps the rows' files apart: "candy" with dark true gives checkin_empty_candy_dark.png.
        const QString suffix = pack + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
        StoryMachine m;
        StoryClipboard clipboard;
        m.storeSession(m.first);
        AppStartup startup(m.options());
        startup.start();
        {
            // The wait needs an emission after the spy is made, so no event loop may run between
            // start() and here.
            QSignalSpy ended(startup.gate().driver(), &AuthGateDriver::passEnded);
            QVERIFY(ended.wait(15'000));
        }
        startup.appState().setThemePack(pack);
        startup.appState().setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
        QWidget* window = &startup.root();
        window->resize(1000, 760);
        HomeShell* shell = shellOf(startup);
        QVERIFY(shell);
        shell->switchTab(HomeShell::checkinTab);
        settle();
        auto* screen = qobject_cast<CheckinScreen*>(shell->tabScreen(HomeShell::checkinTab));
        QVERIFY(screen);
        QTRY_COMPARE(screen->view(), QStringLiteral("empty"));
        auto* empty = screen->findChild<CheckinEmptyDualPath*>();
        QVERIFY(empty && empty->isVisible());
        saveShot(window, QStringLiteral("checkin_empty_") + suffix);

        auto* create = screen->findChild<CheckinCreateButton*>();
        QVERIFY(create && create->isVisible());
        create->click();
        QTRY_VERIFY(openOverlay<AppSheet>(window));
        auto* chooser = openOverlay<AppSheet>(window)->findChild<CheckinCreateChooser*>();
        QVERIFY(chooser);
        saveShot(window, QStringLiteral("checkin_create_chooser_") + suffix);
        QTest::mouseClick(chooser->circleTile(), Qt::LeftButton);
        // The chooser's sheet may still be the open overlay just after the click, so the wait
        // looks for the template content, not just for a sheet.
        QTRY_VERIFY(openOverlay<AppSheet>(window) && openOverlay<AppSheet>(window)->findChild<CheckinTemplateChooser*>());
        saveShot(window, QStringLiteral("checkin_templates_") + suffix);
        openOverlay<AppSheet>(window)->dismiss();
        settle();

        empty->joinButton()->click();
        QTRY_VERIFY(openOverlay<FormDialog>(window));
        // The code is typed but not submitted; the dialog is dismissed after the shot.
        QTest::keyClicks(openOverlay<FormDialog>(window)->findChild<QLineEdit*>(QStringLiteral("inviteCodeField")),
                         QStringLiteral("k7m2"));
        saveShot(window, QStringLiteral("checkin_join_dialog_") + suffix);
        openOverlay<FormDialog>(window)->dismiss();
        settle();
        // The controller is a single instance that outlives this row's program, so the light
        // indigo look is put back for whatever runs next.
        ThemeController::instance().setDark(false);
        ThemeController::instance().setThemePackId(QStringLiteral("indigo"));
    }
};

PLINDO_TEST(CheckinJoinRenderTest)
#include "tst_checkin_join_render.moc"
