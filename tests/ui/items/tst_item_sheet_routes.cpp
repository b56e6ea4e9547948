/*
 * Starts the whole application against a local service and fakes for the clock, storage and
 * notifications, then checks that outside events reach the right sheet. The fakes are installed as
 * global instances first, a stored session is written to the secure store, and only then does the
 * startup run. Once the sign-in gate has passed, a tapped notification must open the editor and a
 * delivered link the quick-add sheet.
 */
#include "account/auth_gate.h"
#include "app/app_startup.h"
#include "app/my_app.h"
#include "fake_clock.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "fakes/wait_outcome.h"
#include "items/item_editor_sheet.h"
#include "items/quick_add_sheet.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/window_service.h"
#include "shell/home_shell.h"
#include "state/app_state.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Runs several rounds because handling one event can post others. Deferred deletions are sent
// explicitly, since processEvents alone may leave them waiting for an outer event loop.
void settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// The program started as a user starts it, signed in through a stored session: a reminder's notification
// opens the item in the editor sheet, and a link to today that asks to add opens the quick-add sheet.
class TstItemSheetRoutes : public QObject {
    Q_OBJECT
private slots:
    void reminderAndAddLinkOpenTheSheets()
    {
        // Reduces motion so that the sheets need not wait for animations.
        motion::setReduceMotion(true);
        FakeClock clock{FakeClock::at(2025, 3, 10, 9, 0)};
        LocalServiceFixture service;
        MemoryPrefsStore prefs;
        FakeSecureStore secure;
        FakeNotificationService notifications;
        WindowService window{prefs};
        DeepLinkService links;
        // The instances must be in place before AppStartup is built, so that the application finds
        // the fakes.
        PrefsStore::setInstance(&prefs);
        SecureStore::setInstance(&secure);
        WindowService::setInstance(&window);
        DeepLinkService::setInstance(&links);

        const LocalServiceFixture::Account account = service.registerPhoneAccount();
        // Token, refresh token and user together form the stored session; with them the gate can
        // reach the home screen without a login form.
        QCoro::waitFor(secure.write(QStringLiteral("api_token_v1"), account.token));
        QCoro::waitFor(secure.write(QStringLiteral("api_refresh_v1"), account.refreshToken));
        QCoro::waitFor(secure.write(
            QStringLiteral("api_user_v1"),
            QStringLiteral(R"({"id":"%1","phone":"%2","status":"active"})").arg(account.userId, account.phone)));
        {
            // The inner scope destroys the startup before the instances below are cleared, so the
            // application never outlives the services it uses.
            AppStartup::Options options;
            options.serviceBaseUrl = service.baseUrl();
            AppStartup startup(options);
            startup.start();
            // The spy is connected after start, so it relies on the pass ending later, in the
            // event loop that wait runs for up to ten seconds.
            QSignalSpy ended(startup.gate().driver(), &AuthGateDriver::passEnded);
            QVERIFY(ended.wait(10'000));
            QVERIFY(qobject_cast<HomeShell*>(startup.gate().currentScreen()));

            const auto added = waitOutcome(startup.appState().addItem(QStringLiteral("给妈妈打电话")));
            QVERIFY(!added.failed());
            // The payload is the prefix followed by the item's id, which is how the tap finds the
            // item to edit.
            notifications.tap(QStringLiteral("item:") + added.value->id);
            settle();
            auto* editor = startup.root().findChild<ItemEditor*>();
            QVERIFY(editor);
            QCOMPARE(editor->heading(), QStringLiteral("编辑事项"));
            QCOMPARE(editor->titleField()->text(), QStringLiteral("给妈妈打电话"));

            // Delivered while the editor is still open, so the link has to work over another
            // sheet.
            links.deliver(QUrl(QStringLiteral("tavrel://today?action=add")));
            settle();
            QTRY_VERIFY(startup.root().findChild<QuickAddSheet*>());
            auto* sheet = startup.root().findChild<QuickAddSheet*>();
            QCOMPARE(sheet->day(), QDate(2025, 3, 10));
            sheet->field()->setText(QStringLiteral("买花"));
            QTest::keyClick(sheet->field(), Qt::Key_Return);
            // Two items: the one added directly and the one typed into the sheet. Saving is
            // asynchronous, so the count is polled.
            QTRY_COMPARE(startup.appState().items().size(), 2);
            QCOMPARE(startup.appState().items().last().scheduledAt, OptDateTime(FakeClock::at(2025, 3, 10, 9, 0)));
        }
        // The instances point to local objects of this test. Clearing them keeps later tests in
        // the same process from reaching destroyed ones.
        DeepLinkService::setInstance(nullptr);
        WindowService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        PrefsStore::setInstance(nullptr);
    }
};

PLINDO_TEST(TstItemSheetRoutes)
#include "tst_item_sheet_routes.moc"
