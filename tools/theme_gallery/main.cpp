// Theme gallery: every pack's skin, controls and the theme-pack screen.
//   theme_gallery                 a window to click through the packs (dark with --dark)
//   theme_gallery --shots DIR     PNGs of every pack in light and dark
#include "settings/theme_pack_screen.h"
#include "showcase.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// Handling one batch of events can post further ones, such as layout and paint requests, so a
// single pass may not be enough before a grab.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Returns whether the image was saved. The widget has to be shown and its events processed before
// the grab, so that it is laid out at the new size; hiding it afterwards lets the same widget be
// shot again at another size.
bool shoot(QWidget* w, QSize size, const QString& path)
{
    w->resize(size);
    w->show();
    settle();
    const bool ok = w->grab().save(path);
    w->hide();
    return ok;
}

// Writes four images for each pack in light and in dark, and carries on after a failed one. The
// result is an exit code: 0 if everything was saved, otherwise 1.
int takeShots(const QString& dir)
{
    QDir().mkpath(dir);
    motion::setReduceMotion(true);
    int failures = 0;
    for (const ThemePack& pack : ThemePack::all()) {
        for (bool dark : {false, true}) {
            // Pack and darkness are set before the widgets are built, because controls read some
            // colours at that moment.
            ThemeController::instance().setThemePackId(pack.id);
            ThemeController::instance().setDark(dark);
            const QString stem =
                dir + QLatin1Char('/') + pack.id + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
            std::unique_ptr<QWidget> page(buildShowcase(PageFlavor::today));
            // A failed shot adds 1, a saved one 0.
            failures += !shoot(page.get(), QSize(1100, 1040), stem + QStringLiteral("_controls.png"));
            std::unique_ptr<QWidget> bg(buildBackgroundOnly(PageFlavor::today));
            failures += !shoot(bg.get(), QSize(1280, 720), stem + QStringLiteral("_background.png"));
            ThemePackScreen screen;
            failures += !shoot(&screen, QSize(760, 900), stem + QStringLiteral("_packs.png"));
            // The same screen once more at 480 instead of 760 pixels, to show its narrow layout.
            failures += !shoot(&screen, QSize(480, 900), stem + QStringLiteral("_packs_narrow.png"));
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QStringList args = QApplication::arguments();
    const qsizetype shots = args.indexOf(QStringLiteral("--shots"));
    // If --shots is the last argument there is no folder to write to, and the window opens
    // instead.
    if (shots >= 0 && shots + 1 < args.size())
        return takeShots(args.at(shots + 1));

    ThemeController::instance().setDark(args.contains(QStringLiteral("--dark")));
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* packs = new ThemePackScreen(&window);
    packs->setFixedWidth(520);
    auto* side = new QVBoxLayout();
    auto* darkBox = new QCheckBox(QStringLiteral("深色"), &window);
    // Set before toggled is connected below, so the starting state does not trigger a theme
    // change.
    darkBox->setChecked(ThemeController::instance().isDark());
    side->addWidget(darkBox);
    side->addWidget(packs, 1);
    row->addLayout(side);
    // The handlers below capture this variable by reference because every rebuild points it at a
    // new widget. It stays valid as long as main() is inside app.exec().
    QWidget* showcase = buildShowcase(PageFlavor::today);
    row->addWidget(showcase, 1);
    // Controls read some colours when built: rebuild the showcase after a change.
    QObject::connect(&ThemeController::instance(), &ThemeController::changed, &window, [&window, row, &showcase] {
        // Waits for the next turn of the event loop, so the widgets are not swapped while the
        // changed signal is still being delivered.
        QTimer::singleShot(0, &window, [&window, row, &showcase] {
            QWidget* fresh = buildShowcase(PageFlavor::today);
            row->replaceWidget(showcase, fresh);
            // The old widget is deleted later, after the new one has taken its place in the row,
            // in case it still has events to handle.
            showcase->deleteLater();
            showcase = fresh;
            Q_UNUSED(window);
        });
    });
    QObject::connect(darkBox, &QCheckBox::toggled, [](bool dark) { ThemeController::instance().setDark(dark); });
    window.resize(1600, 1000);
    window.setWindowTitle(QStringLiteral("Plindo 主题画廊"));
    window.show();
    return app.exec();
}
