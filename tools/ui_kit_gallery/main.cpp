/*
 * Runs a theme gallery either as an interactive window or as a batch job that writes PNGs and
 * exits. Start-up applies the command-line choices to the theme controller, builds one window and
 * enters the event loop; in the batch modes a short timer drives that window from inside the loop.
 * Each shot follows the same path: change the window's state, let pending events drain, then grab
 * the widget to a file. Overlays must be dismissed and deleted before the next state, or they
 * would end up in later pictures. The first failed save ends the run with exit code 1.
 */
#include "checkin_page.h"
#include "checkins/create/checkin_editor_sheet.h"
#include "gallery_window.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/modal_overlay.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLocale>
#include <QTimer>

namespace {

void settle()
{
    // One pass can queue more work, such as a layout change that posts a repaint, hence several
    // passes. None of them waits for time to pass, so a running animation isn't played to its end
    // here.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// One PNG per pack and brightness, with a bar at the bottom, plus overlays for a few of them.
int takeScreenshots(GalleryWindow& window, const QString& dir)
{
    // The result isn't checked: if the directory can't be created, the first save fails and the
    // function returns 1.
    QDir().mkpath(dir);
    motion::setReduceMotion(true);
    int index = 0;
    for (const ThemePack& pack : ThemePack::all()) {
        for (bool dark : {false, true}) {
            window.selectPack(pack.id);
            window.selectDark(dark);
            window.showUndoBar();
            settle();
            const QString name = QStringLiteral("%1/gallery_%2_%3.png").arg(dir, pack.id, dark ? "dark" : "light");
            if (!window.grab().save(name))
                return 1;
            // The index runs on across packs, two steps per pack. The first pack gives 0 (light,
            // time picker) and 1 (dark, dialog), the second 2 (light, sheet) and 3 (dark, no
            // overlay), then the cycle restarts.
            switch (index++ % 4) {
            case 0:
                window.openTimePicker();
                break;
            case 1:
                window.openDialog();
                break;
            case 2:
                window.openSheet();
                break;
            default:
                // Continues the brightness loop, skipping the overlay shot and the clean-up, as
                // nothing was opened.
                continue;
            }
            settle();
            const QString overlay = QStringLiteral("%1/overlay_%2_%3.png").arg(dir, pack.id, dark ? "dark" : "light");
            if (!window.grab().save(overlay))
                return 1;
            for (ModalOverlay* o : window.findChildren<ModalOverlay*>())
                o->dismiss();
            // Plain processEvents() leaves deferred deletes from this loop level pending, so they
            // are flushed by hand before the next round.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settle();
        }
    }
    return 0;
}

// Dismisses every overlay found below the window and forces its deferred deletion, so that the
// next findChild or grab doesn't meet a leftover.
void closeOverlays(GalleryWindow& window)
{
    for (ModalOverlay* o : window.findChildren<ModalOverlay*>())
        o->dismiss();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
}

bool grabTo(QWidget& widget, const QString& path)
{
    settle();
    return widget.grab().save(path);
}

// The check-in page in two packs (light and dark): the buttons frozen mid-fill and mid-shake, each dialog,
// the celebrations with their burst part-way, and the editor in its three cases (window and whole form).
int takeCheckinScreenshots(GalleryWindow& window, const QString& dir)
{
    QDir().mkpath(dir);
    window.showCheckinPage(true);
    CheckinPage& page = *window.checkinPage();
    using D = CheckinPage::Dialog;
    const QList<std::pair<QString, bool>> looks{
        {QStringLiteral("indigo"), false}, {QStringLiteral("candy"), true}, {QStringLiteral("journal"), false}};
    for (const auto& [pack, dark] : looks) {
        window.selectPack(pack);
        window.selectDark(dark);
        // The common start of all file names for one look, e.g. "<dir>/checkin_indigo_light", to
        // which "_page.png" or "_undo.png" is added.
        const QString stem = QStringLiteral("%1/checkin_%2_%3").arg(dir, pack, dark ? "dark" : "light");
        motion::setReduceMotion(true);
        page.freezeButtons();
        if (!grabTo(window, stem + QStringLiteral("_page.png")))
            return 1;
        const QList<std::pair<D, QString>> dialogs{{D::reactions, QStringLiteral("reactions")},
                                                   {D::undo, QStringLiteral("undo")},
                                                   {D::note, QStringLiteral("note")}};
        for (const auto& [dialog, name] : dialogs) {
            page.open(dialog);
            if (!grabTo(window, stem + u'_' + name + QStringLiteral(".png")))
                return 1;
            closeOverlays(window);
        }
        // Motion is on only for the celebrations, which are then held at 0.3; it goes off again
        // before the editors.
        motion::setReduceMotion(false);
        for (D dialog : {D::milestone, D::allDone}) {
            page.open(dialog);
            settle();
            page.freezeCelebration(0.3);
            const QString name = dialog == D::milestone ? QStringLiteral("milestone") : QStringLiteral("alldone");
            if (!grabTo(window, stem + u'_' + name + QStringLiteral(".png")))
                return 1;
            closeOverlays(window);
        }
        motion::setReduceMotion(true);
        const QList<std::pair<D, QString>> editors{{D::newGoal, QStringLiteral("editor_new")},
                                                   {D::newCircle, QStringLiteral("editor_circle")},
                                                   {D::editGoal, QStringLiteral("editor_edit")}};
        for (const auto& [dialog, name] : editors) {
            page.open(dialog);
            if (!grabTo(window, stem + u'_' + name + QStringLiteral(".png")))
                return 1;
            // Must run before closeOverlays(), while the form still exists. Grabbing the form
            // itself renders its full size, including what the window shot cuts off.
            if (auto* form = window.findChild<CheckinEditorSheet*>()) {
                if (!form->grab().save(stem + u'_' + name + QStringLiteral("_form.png")))
                    return 1;
            }
            closeOverlays(window);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshots(QStringLiteral("screenshots"), QStringLiteral("Write PNGs of every pack to <dir>."),
                                   QStringLiteral("dir"));
    QCommandLineOption packOption(QStringLiteral("pack"), QStringLiteral("Pack to start with."), QStringLiteral("id"));
    QCommandLineOption darkOption(QStringLiteral("dark"), QStringLiteral("Start in dark mode."));
    QCommandLineOption checkinShots(QStringLiteral("checkin-screenshots"),
                                    QStringLiteral("Write PNGs of the check-in page to <dir>."), QStringLiteral("dir"));
    QCommandLineOption checkinPage(QStringLiteral("checkin"), QStringLiteral("Start on the check-in page."));
    parser.addOptions({screenshots, packOption, darkOption, checkinShots, checkinPage});
    parser.process(app);

    // Set before the window is constructed, so it is built with the chosen theme already in place.
    ThemeController::instance().setThemePackId(parser.value(packOption));
    ThemeController::instance().setDark(parser.isSet(darkOption));
    GalleryWindow window;
    window.resize(1400, 900);
    window.showCheckinPage(parser.isSet(checkinPage));
    window.show();
    if (parser.isSet(checkinShots)) {
        // Stays 1 unless the shots finish, so closing the window before the timer fires also
        // reports failure. The lambda's references stay valid because exec() returns before these
        // locals go away.
        int rc = 1;
        // The work runs inside exec() because quit() has no effect before the loop starts.
        QTimer::singleShot(200, [&] {
            rc = takeCheckinScreenshots(window, parser.value(checkinShots));
            QApplication::quit();
        });
        app.exec();
        return rc;
    }
    // Reached only without the check-in option, which wins if both are given.
    if (parser.isSet(screenshots)) {
        int rc = 1;
        QTimer::singleShot(200, [&] {
            rc = takeScreenshots(window, parser.value(screenshots));
            QApplication::quit();
        });
        app.exec();
        return rc;
    }
    return app.exec();
}
