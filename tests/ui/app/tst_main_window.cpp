/*
 * Runs a MyApp with empty AppObjects in the application's real event loop and judges it by the
 * loop's exit code: 0 when closing the window ended it, 99 when the guard timer had to. The close
 * is queued on a timer, because nothing after exec() runs until the loop ends. A further test
 * changes fonts and counts the changed signals of ThemeController.
 */
#include "app/my_app.h"
#include "fakes/memory_prefs_store.h"
#include "services/platform/window_service.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

struct RootFixture {
    MemoryPrefsStore prefs;
    WindowService window{prefs};
    std::unique_ptr<MyApp> root;

    RootFixture()
    {
        WindowService::setInstance(&window);
        root = std::make_unique<MyApp>(AppObjects{}, new QWidget);
        root->resize(800, 600);
        root->show();
    }
    ~RootFixture()
    {
        // The window goes while the service instance is still set; the instance is cleared next,
        // before the service itself is destroyed.
        root.reset();
        WindowService::setInstance(nullptr);
    }
};

// Runs the application's event loop until something ends it; 99 when nothing did within the time.
int runLoop(int timeoutMs = 5000)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(timeoutMs);
    return QCoreApplication::exec();
}

// Gives an empty string when no .ttf file is found, and the caller then leaves out its font file
// check.
QString anyFontFile()
{
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

} // namespace

// The program's main window: closing it ends the program even while a dialog is open, and a change of the
// system's fonts restyles the application.
class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void closingTheMainWindowEndsTheLoopWhileADialogIsOpen_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::addRow("dialog beside it") << false;
        QTest::addRow("modal dialog running") << true;
    }
    void closingTheMainWindowEndsTheLoopWhileADialogIsOpen()
    {
        QFETCH(bool, modal);
        RootFixture f;
        f.root->setQuitWhenClosed(true);
        QDialog dialog; // a window of its own, so the last-window rule alone would keep the loop running
        QTimer::singleShot(0, &dialog, [&] {
            // Queued before the dialog opens: exec() blocks here in a nested loop, and the timer
            // has to fire inside it.
            QTimer::singleShot(50, f.root.get(), [&] { f.root->close(); });
            if (modal)
                dialog.exec();
            else
                dialog.show();
        });
        QCOMPARE(runLoop(), 0);
        QVERIFY(!f.root->isVisible());
    }

    // The counterpart of the test above: with the dialog still visible, closing the main window is
    // not closing the last one, so the guard ends the loop after 500 ms.
    void withoutTheFlagAnOpenDialogKeepsTheLoop()
    {
        RootFixture f;
        QDialog dialog;
        dialog.show();
        QTimer::singleShot(50, f.root.get(), [&] { f.root->close(); });
        QCOMPARE(runLoop(500), 99);
    }

    void aFontChangeReappliesTheTheme()
    {
        RootFixture f;
        QSignalSpy restyled(&ThemeController::instance(), &ThemeController::changed);
        const QFont before = QApplication::font();
        QFont bigger = before;
        bigger.setPointSizeF(before.pointSizeF() + 3);
        QApplication::setFont(bigger);
        QApplication::setFont(before);
        // One signal for the larger font and one for the return to the old font, which also leaves
        // the application as it was.
        QCOMPARE(restyled.size(), 2);
        QCOMPARE(ThemeController::instance().isDark(), false);

        const QString fontFile = anyFontFile();
        if (fontFile.isEmpty())
            return;
        restyled.clear();
        const int added = QFontDatabase::addApplicationFont(fontFile);
        QVERIFY(added >= 0);
        QCOMPARE(restyled.size(), 1);
        // Removed after the count, so that a signal from the removal cannot add to it.
        QFontDatabase::removeApplicationFont(added);
    }
};

PLINDO_TEST(TstMainWindow)
#include "tst_main_window.moc"
