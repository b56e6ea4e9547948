#pragma once

#include "account/auth_gate.h"
#include "app/app_startup.h"
#include "fake_clock.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/window_service.h"
#include "shell/home_shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

// The program started as main() starts it, over the in-process service and the platform pieces in memory.
namespace startup_rig {

inline void settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The process's platform pieces in memory: preferences, secure store, notifications, window service and
// the link stream, each installed for the test's lifetime.
struct StartupFixture {
    FakeClock clock{FakeClock::at(2025, 3, 10, 9, 0)};
    LocalServiceFixture service;
    MemoryPrefsStore prefs;
    FakeSecureStore secure;
    FakeNotificationService notifications;
    WindowService window{prefs};
    DeepLinkService links;
    // The account of the last storeSession.
    LocalServiceFixture::Account account;

    StartupFixture()
    {
        PrefsStore::setInstance(&prefs);
        SecureStore::setInstance(&secure);
        WindowService::setInstance(&window);
        DeepLinkService::setInstance(&links);
        HomeShell::tabRequest().set(-1);
    }
    ~StartupFixture()
    {
        DeepLinkService::setInstance(nullptr);
        WindowService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        PrefsStore::setInstance(nullptr);
    }

    // The session a previous run left: an account of the in-process service with a phone. Gives its id.
    QString storeSession()
    {
        account = service.registerPhoneAccount();
        QCoro::waitFor(secure.write(QStringLiteral("api_token_v1"), account.token));
        QCoro::waitFor(secure.write(QStringLiteral("api_refresh_v1"), account.refreshToken));
        QCoro::waitFor(secure.write(
            QStringLiteral("api_user_v1"),
            QStringLiteral(R"({"id":"%1","phone":"%2","status":"active"})").arg(account.userId, account.phone)));
        return account.userId;
    }

    AppStartup::Options options() const
    {
        AppStartup::Options o;
        o.serviceBaseUrl = service.baseUrl();
        return o;
    }

    // An item as another device of the account sends it.
    void pushFromAnotherDevice(const Item& item)
    {
        const QJsonObject record{{QStringLiteral("id"), item.id},
                                 {QStringLiteral("entity"), QStringLiteral("item")},
                                 {QStringLiteral("data"), item.toJson()},
                                 {QStringLiteral("updatedAt"), item.updatedAt.toUtcIsoString()},
                                 {QStringLiteral("deleted"), false}};
        service.post(QStringLiteral("/sync/push"), QJsonObject{{QStringLiteral("records"), QJsonArray{record}}},
                     account.token);
    }

    void launchedBy(const QString& payload)
    {
        notifications.launchPayload = payload;
        notifications.launchActionId = std::nullopt;
        notifications.launchNotificationId = 7;
    }
};

// Answers each 「无法启动」 box the start shows, as a user would: notes its text and clicks the button that
// `answer` names for it (given how many came before it).
class StartProblemAnswers final : public QObject {
public:
    using Answer = std::function<QString(int shownBefore)>;
    explicit StartProblemAnswers(Answer answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { answerOpenBox(); });
        m_poll.start(10);
    }
    QStringList texts;

private:
    void answerOpenBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->windowTitle() != QStringLiteral("无法启动"))
            return;
        texts.append(box->text());
        const QString choice = m_answer(int(texts.size()) - 1);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == choice) {
                button->click();
                return;
            }
        }
        texts.append(QStringLiteral("<no button %1>").arg(choice));
        box->reject();
    }

    Answer m_answer;
    QTimer m_poll;
};

inline HomeShell* shellOf(const AppStartup& startup)
{
    return qobject_cast<HomeShell*>(startup.gate().currentScreen());
}

// Starts the program and waits for the gate's set-up pass of a restored session to end.
inline void startSignedIn(AppStartup& startup)
{
    startup.start();
    QSignalSpy ended(startup.gate().driver(), &AuthGateDriver::passEnded);
    QVERIFY(ended.wait(10'000));
}

} // namespace startup_rig
