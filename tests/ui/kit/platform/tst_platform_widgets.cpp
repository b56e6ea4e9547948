/*
 * Tests the guide for background settings, the pin handle with its window control, and the health
 * banners, using fakes for notifications and prefs. The guide is examined through object names,
 * which the helpers turn into tile names and open states. The pin and mini-window tests follow a
 * request from the service down to the window, once with a fake control and otherwise with real
 * widgets. Closing the reminder banner changes state for the whole process, so the order of the
 * tests matters.
 */
#include "fakes/fake_notification_service.h"
#include "fakes/fake_window_control.h"
#include "fakes/memory_prefs_store.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/reminder_guide_sheet.h"
#include "services/platform/window_service.h"
#include "shell/widget_window_control.h"
#include "shell/window_pin_handle.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "today/reminder_health_banner.h"
#include "today/widget_health_banner.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

// The platform pieces of the interface: the reminder warning, the background guide, the pin handle and
// the window control behind it.
class TstPlatformWidgets : public QObject {
    Q_OBJECT

    static QStringList tileNames(const ReminderGuideView& view)
    {
        QStringList names;
        // The order comes from the object tree, so a tile counts as first when it is the first
        // child found. QLabel is a QFrame too, and the hyphen in the pattern keeps guideTitle out
        // of the list.
        for (const QFrame* tile : view.findChildren<QFrame*>(QRegularExpression("^guide-")))
            names << tile->objectName().mid(6);
        // Six characters are the length of the prefix: guide-三星 gives 三星.
        return names;
    }
    // Parameters, not lambda captures: they must outlive the suspended coroutine.
    static QCoro::Task<> openGuideAndFlag(QWidget* window, bool* done)
    {
        // The flag is set after the sheet's coroutine has returned, so it tells that the sheet was
        // really closed and not merely asked to close.
        co_await showReminderGuideSheet(window);
        *done = true;
    }
    static QFrame* tile(const ReminderGuideView& view, const QString& name)
    {
        // The name has to match a tile exactly; an unknown one gives null, which expanded() would
        // dereference.
        return view.findChild<QFrame*>("guide-" + name);
    }
    static bool expanded(const ReminderGuideView& view, const QString& name)
    {
        // Header and steps have to agree for a tile to count as open. isHidden() is used because
        // these views are never shown, and isVisible() would be false for each label in them.
        return tile(view, name)->findChild<QToolButton*>("header")->isChecked() &&
               !tile(view, name)->findChild<QLabel*>("steps")->isHidden();
    }

private slots:
    // Many checks below read a widget right after the call that changes it, which leaves no time
    // for an animation to play.
    void initTestCase() { motion::setReduceMotion(true); }

    // Without a known maker no tile gets a badge, the order is that of the table, and the first
    // tile is the open one.
    void guideStartsInTableOrderWithTheFirstOpen()
    {
        ReminderGuideView view(ReminderGuideView::Topic::reminders);
        QCOMPARE(view.findChild<QLabel*>("guideTitle")->text(), QStringLiteral("结束提醒不响？"));
        QCOMPARE(view.maker(), QString()); // the desktop names no maker
        QCOMPARE(tileNames(view), (QStringList{"小米 / Redmi / POCO", "华为 / 荣耀", "OPPO / 一加 / realme",
                                               "vivo / iQOO", "三星", "其他安卓手机"}));
        QVERIFY(view.findChildren<QLabel*>("badge").isEmpty());
        QVERIFY(expanded(view, "小米 / Redmi / POCO"));
        QVERIFY(!expanded(view, "三星"));
        QCOMPARE(tile(view, "三星")->findChild<QLabel*>("steps")->text(),
                 QStringLiteral("1. 设置 → 电池 → 后台使用限制 → 把Plindo从「休眠应用」里移除\n"
                                "2. 设置 → 应用程序 → Plindo → 电池 → 选「不受限制」"));

        ReminderGuideView widgets(ReminderGuideView::Topic::widgets);
        QCOMPARE(widgets.findChild<QLabel*>("guideTitle")->text(), QStringLiteral("小部件过了零点不更新？"));
    }

    void knownMakerComesFirstWithItsBadge()
    {
        ReminderGuideView view(ReminderGuideView::Topic::reminders);
        // Opened by hand before the maker is set, to see whether the reordering closes it again.
        tile(view, "三星")->findChild<QToolButton*>("header")->click();
        // The given name is not a tile name itself: it has to be matched to the tile that groups
        // several brands.
        view.setMaker("OnePlus");
        QCOMPARE(tileNames(view).first(), QStringLiteral("OPPO / 一加 / realme"));
        QVERIFY(expanded(view, "OPPO / 一加 / realme"));
        QCOMPARE(view.findChildren<QLabel*>("badge").size(), 1);
        QVERIFY(tile(view, "OPPO / 一加 / realme")->findChild<QLabel*>("badge"));
        // Tiles the user opened stay open.
        QVERIFY(expanded(view, "三星"));
    }

    void guideSheetOpensAndCloses()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        bool done = false;
        // The task runs while the loop below turns, and it writes through the pointer to the flag,
        // so both locals have to last until the sheet has closed.
        auto task = openGuideAndFlag(&window, &done);
        QTRY_VERIFY(window.findChild<ReminderGuideView*>());
        window.findChild<AppSheet*>()->dismiss();
        QTRY_VERIFY(done);
    }

    void pinHandleTogglesThePin()
    {
        MemoryPrefsStore prefs;
        WindowService service(prefs);
        auto* window = new FakeWindowControl;
        // The service takes ownership of the control. The raw pointer is kept just to look at the
        // fake, and it is valid as long as the service lives.
        service.setControl(std::unique_ptr<WindowControl>(window));
        service.init();
        // The handle gets no service in its constructor, so the instance has to be installed
        // before the handle is made.
        WindowService::setInstance(&service);
        {
            WindowPinHandle handle;
            QCOMPARE(handle.size(), QSize(36, 46));
            QCOMPARE(handle.accessibleName(), QStringLiteral("窗口置顶"));
            handle.click();
            QVERIFY(service.alwaysOnTop());
            QVERIFY(window->onTop);
            // The name tells what the next click will do, so it changes to the undo wording once
            // the window is pinned.
            QCOMPARE(handle.accessibleName(), QStringLiteral("取消窗口置顶"));
            handle.click();
            QVERIFY(!window->onTop);
            QCOMPARE(handle.accessibleName(), QStringLiteral("窗口置顶"));
        }
        WindowService::setInstance(nullptr);
    }

    // The control's calls return an optional error, so has_value() means failure and a negated
    // result means success. Without a window, reading and resizing fail, while the pin request is
    // accepted and takes effect in attach().
    void widgetWindowControlSetsTheFlags()
    {
        WidgetWindowControl control;
        QSize size;
        QPoint position;
        bool maximized = false;
        QVERIFY(control.readState(size, position, maximized).has_value());
        QVERIFY(control.setSize({280, 168}).has_value());
        QVERIFY(!control.setAlwaysOnTop(true)); // remembered until a window comes

        QWidget window;
        window.setMinimumSize(640, 480);
        window.resize(1000, 700);
        window.show();
        control.attach(&window);
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Qt hides a window when its flags change, so the control has to show it again. The same
        // check follows the unpinning.
        QVERIFY(window.isVisible());
        QVERIFY(!control.setAlwaysOnTop(false));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());

        // The size is below the window's minimum of 640 by 480, to which a plain resize would be
        // held. The request has to get past that limit.
        QVERIFY(!control.setSize({280, 168}));
        QVERIFY(!control.setPosition({120, 80}));
        QVERIFY(!control.readState(size, position, maximized));
        QCOMPARE(size, QSize(280, 168));
        QCOMPARE(position, QPoint(120, 80));
        // Maximizing comes last because it would change the size and position compared above.
        QVERIFY(!control.setMaximized(true));
        QVERIFY(window.isMaximized());
    }

    void miniWindowOnARealWindow()
    {
        MemoryPrefsStore prefs;
        QWidget window;
        window.resize(1000, 700);
        window.move(40, 30);
        window.show();
        WindowService service(prefs);
        service.setControl(std::make_unique<WidgetWindowControl>(&window));
        service.init();

        // Entering mini mode shrinks the window to 280 by 168 and pins it. Leaving has to bring
        // back the size, the position and the unpinned state recorded before.
        service.enterMini();
        QCOMPARE(window.size(), QSize(280, 168));
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        service.exitMini();
        QCOMPARE(window.size(), QSize(1000, 700));
        QCOMPARE(window.pos(), QPoint(40, 30));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());
    }

    void widgetWarningNeverShowsOnTheDesktop()
    {
        WidgetHealthBanner banner;
        // The check is run explicitly, so the banner is hidden by its result and not just because
        // nothing has happened yet.
        banner.check();
        QVERIFY(banner.isHidden());
    }

    void reminderBannerFollowsTheService()
    {
        // The banner is given no service, so the fake has to exist before it.
        FakeNotificationService service;
        ReminderHealthBanner banner;
        QVERIFY(banner.isHidden());

        // A failed scheduling shows it at once; the next success hides it.
        service.setLastErrorText(QStringLiteral("refused"));
        // No check() is needed here: the banner reacts to the service's change. The error text
        // itself is not shown, as title and text are fixed wording.
        QVERIFY(!banner.isHidden());
        QCOMPARE(banner.title(), QStringLiteral("有提醒没能设置成功，到点可能不会响"));
        QCOMPARE(banner.text(), QStringLiteral("请检查系统的通知与省电设置，必要时把本应用加入后台白名单。"));
        service.setLastErrorText(std::nullopt);
        QVERIFY(banner.isHidden());

        // A plain field of the fake announces nothing when it changes, so the banner is told to
        // check again. A service that is not ready gets a different title and text from a failed
        // scheduling.
        service.ready = false;
        banner.check();
        QVERIFY(!banner.isHidden());
        QCOMPARE(banner.title(), QStringLiteral("提醒服务启动失败，本次运行内的提醒不会响"));
        QCOMPARE(banner.text(), QStringLiteral("提醒是这个应用的核心，建议现在就开启。"));
    }

    // Last: closing the banner holds for the rest of the process.
    void closedBannerStaysClosedForTheRun()
    {
        FakeNotificationService service;
        service.setLastErrorText(QStringLiteral("refused"));
        // Made after the error was set, the banner shows it from the start instead of waiting for
        // the next change.
        ReminderHealthBanner banner;
        QVERIFY(!banner.isHidden());
        QCOMPARE(banner.closeButton()->toolTip(), QStringLiteral("本次不再提示"));
        banner.closeButton()->click();
        QVERIFY(banner.isHidden());
        QVERIFY(ReminderHealthBanner::dismissedForThisRun());

        // Neither a new error nor a newly built banner gets past the dismissal, because it is kept
        // outside the single banner.
        service.setLastErrorText(QStringLiteral("again"));
        ReminderHealthBanner another;
        QVERIFY(banner.isHidden());
        QVERIFY(another.isHidden());
    }
};

PLINDO_TEST(TstPlatformWidgets)
#include "tst_platform_widgets.moc"
