#include "app_main.h"

#include "app_startup.h"
#include "config/app_version.h"
#include "first_paint_mark.h"
#include "kit/controls/scroll_area_accessible.h"
#include "my_app.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/runner_log.h"
#include "services/platform/reminder_agent_setup.h"
#include "services/platform/single_instance.h"
#include "services/platform/url_scheme_registration.h"
#include "start_problem.h"
#include "utils/command_line_arguments.h"
#include "utils/heap_trim.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QPalette>
#include <QTimer>
#include <QUrl>

namespace {

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/assets/icons/norvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

// What a later launch asks of the running window; the desktop's focus-stealing rules have the last word.
// A minimised window comes back as it was before (maximised stays maximised).
void bringForward(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void deliverLink(const QString& link)
{
    if (!link.isEmpty())
        DeepLinkService::instance()->deliver(QUrl(link));
}

// The lock folder beside the store is not the user's own: nothing could keep a second launch off the store,
// so this one does not open it, and says why and what to do.
void refuseToStartOnTheStore(const QString& lockFolder)
{
    StartProblem::tell(QStringLiteral("数据文件夹中的“%1”不是你自己的文件夹（可能是一个链接），无法确保只有一个程序"
                                      "在使用你的数据。为保护数据，程序没有启动。请删除它后重新打开。")
                           .arg(QDir::toNativeSeparators(lockFolder)));
}

// The lock could not be made (a full disk, a folder that cannot be written): running on would leave a later
// launch free to open the store beside this one.
bool askToRetryTheLock(const QString& lockFolder)
{
    return StartProblem::askToRetry(QStringLiteral("没能在数据文件夹中建立“%1”（可能是磁盘空间已满，或文件夹不能写入），"
                                                   "无法确保只有一个程序在使用你的数据。为保护数据，程序没有启动。"
                                                   "请腾出空间后点“重试”。")
                                        .arg(QDir::toNativeSeparators(lockFolder)));
}

// Why a later launch ends without its link reaching the running program; nothing is said when it did.
QString notHandedOverText(SingleInstance::HandOver handed)
{
    if (handed == SingleInstance::HandOver::quitting)
        return QStringLiteral("程序正在退出，但没有按时结束，这次没能打开。请稍后再试。");
    return QStringLiteral("程序已经在运行，但没有应答，这次要打开的内容没能交给它。请稍后再试；"
                          "如果它一直没有反应，请先结束它再打开。");
}

// The window has closed and what was changed last is not all in the store (an import that outlasted the quit's
// wait, a full disk): the user hears of it before the process ends, not only the log.
void tellChangesNotStored()
{
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("有改动没能保存"),
        QStringLiteral("退出时仍有改动未能保存，最近的改动可能没有留在本机。下次打开后请看一下最近的改动。"));
    box.addButton(QStringLiteral("知道了"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace

int runPlindoApp(int argc, char** argv)
{
    mapLargeBlocksSeparately();
    // Read before QApplication takes its own options out of argv.
    const QString launchLink = firstAppLinkArgument(CommandLineArguments(argc, argv));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plindo"));
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationVersion(QString::fromLatin1(kAppVersionText));
    QApplication::setWindowIcon(applicationIcon());
    installScrollAreaAccessibility();

    // The program's window a later launch brings forward, from the start window on, until it has closed.
    const AppStartup* shown = nullptr;
    SingleInstance instance;
    SingleInstance::Claim claimed = instance.claim();
    for (;;) {
        if (claimed == SingleInstance::Claim::secondary) {
            const SingleInstance::HandOver handed = instance.handOver(launchLink);
            if (handed == SingleInstance::HandOver::delivered)
                return 0;
            // A program that is quitting takes no link (one whose socket has just gone is letting go of the
            // lock): this launch becomes the program once it has ended, so that two never share the store.
            if (handed == SingleInstance::HandOver::quitting)
                claimed = instance.claim(SingleInstance::kQuitWait);
            // A launch that reached nobody says so and fails: nothing is opened beside the running program.
            if (handed != SingleInstance::HandOver::quitting || claimed == SingleInstance::Claim::secondary) {
                StartProblem::tell(notHandedOverText(handed));
                return 1;
            }
        }
        if (claimed != SingleInstance::Claim::unavailable)
            break;
        if (!askToRetryTheLock(instance.directory()))
            return 1;
        claimed = instance.claim();
    }
    if (claimed == SingleInstance::Claim::refused) {
        refuseToStartOnTheStore(instance.directory());
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::activated, &app, [&shown](const QString& link) {
        deliverLink(link);
        if (shown)
            bringForward(shown->frontWindow());
    });
    // Without a socket this program still runs; a later launch cannot reach it and says so.
    if (!instance.listen())
        qCWarning(lcRunner) << "later launches cannot hand over to this instance";
    deliverLink(launchLink);

    AppStartup::Options options;
    options.systemDark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    // Lets a test (or a second local service) point the program elsewhere than the build's address.
    options.serviceBaseUrl = qEnvironmentVariable("PLINDO_SERVICE_BASE_URL");
    // The reminder agent only has to run once the program has quit, but it is started (a fork) while this
    // process is still small: forked later, with the items read, every page of their memory would be
    // copied on its next write until the child has moved on to the agent.
    ReminderAgentSetup::install(QCoreApplication::applicationFilePath());
    AppStartup startup(options);
    FirstPaintMark::installFromEnvironment();
    shown = &startup;
    if (!startup.start())
        return 1;
    MyApp& root = startup.root();
    if (!root.isVisible() || !root.windowHandle())
        return 1;
    root.setQuitWhenClosed(true);
    // After the first frame: the registration only has to be there for the next link a browser opens.
    QTimer::singleShot(0, &app, [] { RegisterUrlScheme(QCoreApplication::applicationFilePath()); });
    const int exitCode = app.exec();
    // The window is closed: a later launch meanwhile does not bring it back; it waits for this process to
    // end and opens a window of its own. A link taken just before is acted on now, before the quit's push
    // and the saves it waits for.
    shown = nullptr;
    instance.stopTakingLinks();
    // Quitting pushes what has not reached the service yet (a few seconds at most), then what is still on
    // its way to the store lands before the process ends (the push's own saves included), then the
    // reminders go to the agent.
    if (!startup.finishAtQuit())
        tellChangesNotStored();
    return exitCode;
}
