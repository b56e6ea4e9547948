#include "account/auth_form_widgets.h"
#include "account/auth_gate.h"
#include "account/auth_screen.h"
#include "account/phone_bind_screen.h"
#include "app/app_navigator.h"
#include "app/app_startup.h"
#include "app/my_app.h"
#include "auth/api_auth_service.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "fakes/task_result.h"
#include "kit/pages/feedback_host.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/window_service.h"
#include "shell/home_shell.h"
#include "state/app_state.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kEmail = QStringLiteral("lin@example.com");
const QString kPassword = QStringLiteral("secret-1");
const QString kPhone = QStringLiteral("13912345678");

// One computer: its preferences and secure store outlive the program's runs on it.
struct Machine {
    MemoryPrefsStore prefs;
    FakeSecureStore secure;
};

// One run of the program on a machine: the process-wide services point at that machine while it runs.
struct Run {
    Machine& machine;
    WindowService window;
    DeepLinkService links;
    std::unique_ptr<AppStartup> startup;

    Run(Machine& m, const QString& baseUrl) : machine(m), window(m.prefs)
    {
        PrefsStore::setInstance(&m.prefs);
        SecureStore::setInstance(&m.secure);
        WindowService::setInstance(&window);
        DeepLinkService::setInstance(&links);
        HomeShell::tabRequest().set(-1);
        AppStartup::Options options;
        options.serviceBaseUrl = baseUrl;
        options.gateDelays.afterLocalChange = 300ms; // the 30 s wait after an edit, shortened
        startup = std::make_unique<AppStartup>(options);
        startup->start();
    }
    // Quits: the passes in flight end first, as the event loop would let them before the window closes.
    ~Run()
    {
        startup.reset();
        DeepLinkService::setInstance(nullptr);
        WindowService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        PrefsStore::setInstance(nullptr);
    }

    AuthGate& gate() const { return startup->gate(); }
    AppState& state() const { return startup->appState(); }
    template <typename Screen> Screen* screen() const { return qobject_cast<Screen*>(gate().currentScreen()); }
    QStringList titles() const
    {
        QStringList out;
        for (const Item& item : state().items())
            out << item.title;
        return out;
    }
};

// What the event loop of the program does between two user actions, deferred deletes included: a page
// the gate replaced is gone before the next action.
void step()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    edit->del();
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The window at each width the screenshot script asks for, when it asks (PLINDO_SCREENSHOT_DIR).
void saveShellShots(MyApp& root)
{
    const QString dir = qEnvironmentVariable("PLINDO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QSize before = root.size();
    FeedbackHost::of(&root)->hideCurrent();
    for (const QString& width : qEnvironmentVariable("PLINDO_SCREENSHOT_WIDTHS", QStringLiteral("800 1000 1400"))
                                    .split(u' ', Qt::SkipEmptyParts)) {
        root.resize(width.toInt(), 720);
        QTest::qWait(200);
        root.grab().save(dir + QStringLiteral("/shell_") + width + QStringLiteral(".png"));
    }
    root.resize(before);
}

} // namespace

class EndToEndTest final : public QObject {
    Q_OBJECT

    LocalServiceFixture m_service;
    FakeNotificationService m_notifications;

    // The record ids the account holds on the service.
    QStringList serviceItemIds(const QString& token)
    {
        const auto reply =
            m_service.post(QStringLiteral("/sync/pull"), QJsonObject{{QStringLiteral("since"), QJsonValue()}}, token);
        QStringList ids;
        for (const QJsonValue& record : reply.json.value(QStringLiteral("records")).toArray()) {
            const QJsonObject r = record.toObject();
            if (r.value(QStringLiteral("entity")).toString() == QStringLiteral("item") &&
                !r.value(QStringLiteral("deleted")).toBool())
                ids << r.value(QStringLiteral("id")).toString();
        }
        return ids;
    }

private slots:
    void init() { motion::setReduceMotion(true); }

    // A new user registers on the sign-in screen, binds a phone and reaches the home shell; an edit reaches
    // the service with the background pass; after a restart everything is there; a second computer
    // signing in to the account pulls it.
    void registerSyncRestartAndSecondComputer()
    {
        Machine first;
        QString itemId;
        {
            Run run(first, m_service.baseUrl());
            AuthScreen* signIn = run.screen<AuthScreen>();
            QVERIFY(signIn);
            signIn->intentChoice()->button(1)->click();
            type(signIn->emailField()->edit(), kEmail);
            type(signIn->passwordField()->edit(), kPassword);
            type(signIn->confirmationField()->edit(), kPassword);
            type(signIn->nicknameField()->edit(), QStringLiteral("小林"));
            signIn->consent()->checkBox()->click();
            signIn->mainButton()->click();
            QTRY_VERIFY(run.screen<PhoneBindScreen>());
            QCOMPARE(run.state().dataOwner(), AppState::localOwner);

            PhoneBindScreen* bind = run.screen<PhoneBindScreen>();
            type(bind->phoneField()->edit(), kPhone);
            bind->codeButton()->click();
            QTRY_VERIFY(m_service.service().lastSmsCode(kPhone).has_value());
            QTRY_VERIFY(!bind->busy());
            type(bind->codeField()->edit(), *m_service.service().lastSmsCode(kPhone));
            QSignalSpy passes(run.gate().driver(), &AuthGateDriver::passEnded);
            bind->mainButton()->click();
            QTRY_VERIFY(run.screen<HomeShell>());
            QVERIFY(passes.wait(10'000)); // the set-up's pass
            const QString userId = run.startup->auth().currentUser()->id;
            QCOMPARE(run.state().dataOwner(), userId);
            QVERIFY2(run.titles().isEmpty(), "untouched samples leave at the first sign-in");

            const auto added = runTask(run.state().addItem(QStringLiteral("买牛奶")));
            QVERIFY(added.ok());
            itemId = added.value->id;
            QVERIFY(passes.wait(10'000)); // the pass a while after the edit
            QCOMPARE(serviceItemIds(*run.startup->auth().token()), QStringList({itemId}));
            QVERIFY(!run.state().itemById(itemId)->dirty);
            saveShellShots(run.startup->root());
        }
        {
            // Start again: signed in at once, the item still there, and a pass at start.
            Run again(first, m_service.baseUrl());
            QVERIFY(again.screen<HomeShell>());
            QCOMPARE(again.titles(), QStringList({QStringLiteral("买牛奶")}));
            QSignalSpy passes(again.gate().driver(), &AuthGateDriver::passEnded);
            QVERIFY(passes.wait(10'000));
        }

        Machine second;
        Run other(second, m_service.baseUrl());
        AuthScreen* signIn = other.screen<AuthScreen>();
        QVERIFY(signIn);
        type(signIn->emailField()->edit(), kEmail);
        type(signIn->passwordField()->edit(), kPassword);
        signIn->consent()->setAccepted(true);
        QSignalSpy passes(other.gate().driver(), &AuthGateDriver::passEnded);
        QTest::keyClick(signIn->passwordField()->edit(), Qt::Key_Return);
        QTRY_VERIFY(other.screen<HomeShell>());
        QVERIFY(passes.wait(10'000));
        QCOMPARE(other.titles(), QStringList({QStringLiteral("买牛奶")}));
        QCOMPARE(other.state().items().first().id, itemId);
    }

    // The first run again, with the replaced pages deleted after every action as the program's own loop
    // deletes them, and data from before accounts waiting to be adopted while the gate swaps its pages.
    // A page released twice shows as a use of freed memory when its guard is read (sanitizer build) or
    // as Qt's ownership warning.
    void firstRunDeletesReplacedPagesBetweenSteps()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("shared QObject was deleted directly|Cannot set parent")));
        Machine machine;
        machine.prefs.setText(QStringLiteral("ai_model_v1"), QStringLiteral("deepseek-chat"));
        const QString email = QStringLiteral("step@example.com");
        const QString phone = QStringLiteral("13912340000");
        QString userId;
        {
            Run run(machine, m_service.baseUrl());
            step();
            QPointer<AuthScreen> signIn = run.screen<AuthScreen>();
            QVERIFY(signIn);
            signIn->intentChoice()->button(1)->click();
            step();
            for (const auto& [field, text] : {std::pair{signIn->emailField(), email},
                                              std::pair{signIn->passwordField(), kPassword},
                                              std::pair{signIn->confirmationField(), kPassword},
                                              std::pair{signIn->nicknameField(), QStringLiteral("小林")}}) {
                type(field->edit(), text);
                step();
            }
            signIn->consent()->checkBox()->click();
            step();
            signIn->mainButton()->click();
            QTRY_VERIFY(run.screen<PhoneBindScreen>());
            step();
            QVERIFY2(signIn.isNull(), "the sign-in screen is deleted once replaced");

            QPointer<PhoneBindScreen> bind = run.screen<PhoneBindScreen>();
            type(bind->phoneField()->edit(), phone);
            step();
            bind->codeButton()->click();
            QTRY_VERIFY(m_service.service().lastSmsCode(phone).has_value());
            QTRY_VERIFY(!bind->busy());
            step();
            type(bind->codeField()->edit(), *m_service.service().lastSmsCode(phone));
            step();
            QSignalSpy passes(run.gate().driver(), &AuthGateDriver::passEnded);
            bind->mainButton()->click();
            step();
            QTRY_VERIFY(run.screen<HomeShell>());
            step();
            QVERIFY2(bind.isNull(), "the phone-binding screen is deleted once replaced");
            QVERIFY(passes.wait(10'000));
            step();
            userId = run.startup->auth().currentUser()->id;
            QCOMPARE(run.state().dataOwner(), userId);
        }
        step();
        QCOMPARE(machine.prefs.text(QStringLiteral("u:") + userId + QStringLiteral(":ai_model_v1")),
                 QStringLiteral("deepseek-chat"));
        QVERIFY(!machine.prefs.contains(QStringLiteral("ai_model_v1")));

        Run again(machine, m_service.baseUrl());
        step();
        QVERIFY(again.screen<HomeShell>());
        QCOMPARE(again.state().dataOwner(), userId);
    }
};

PLINDO_TEST(EndToEndTest)
#include "tst_end_to_end.moc"
