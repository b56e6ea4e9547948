#pragma once

#include <QObject>
#include <functional>
#include <qcoro/qcorotask.h>

class AppState;
class AuthService;

// When a signed-in user gives way to none (sign-out, account deletion, a refused refresh), puts the
// service-side areas and then the personal data back to the owner "local", so nothing of the account
// stays in memory or on screen.
class SignOutCleanup final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignOutCleanup)

public:
    using Detach = std::function<QCoro::Task<void>()>;

    SignOutCleanup(AuthService& auth, AppState& state, QObject* parent = nullptr);

    // Check-ins and shared lists detach before the personal data, in that order.
    void setCheckinDetach(Detach detach) { m_detachCheckins = std::move(detach); }
    void setSharedListDetach(Detach detach) { m_detachSharedLists = std::move(detach); }

    // The clean-up itself; failures of one area do not keep the others from running.
    QCoro::Task<void> run();

signals:
    void finished();

private:
    AuthService& m_auth;
    AppState& m_state;
    bool m_signedIn = false;
    Detach m_detachCheckins;
    Detach m_detachSharedLists;
};
