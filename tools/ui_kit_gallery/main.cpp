#include "gallery_window.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "widgets/modal_overlay.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLocale>
#include <QTimer>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// One PNG per pack and brightness, with a bar at the bottom, plus overlays for a few of them.
int takeScreenshots(GalleryWindow& window, const QString& dir)
{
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
                continue;
            }
            settle();
            const QString overlay = QStringLiteral("%1/overlay_%2_%3.png").arg(dir, pack.id, dark ? "dark" : "light");
            if (!window.grab().save(overlay))
                return 1;
            for (ModalOverlay* o : window.findChildren<ModalOverlay*>())
                o->dismiss();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settle();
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
    parser.addOptions({screenshots, packOption, darkOption});
    parser.process(app);

    ThemeController::instance().setThemePackId(parser.value(packOption));
    ThemeController::instance().setDark(parser.isSet(darkOption));
    GalleryWindow window;
    window.resize(1400, 900);
    window.show();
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
