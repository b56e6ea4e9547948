/*
 * Watches the session and runs the clean-up when a user gives way to none. The areas are detached
 * one after another, each with its own error handling, and finished() follows even if some failed.
 * The object may be destroyed during a wait, so run() works on local copies.
 */
#include "sign_out_cleanup.h"

#include "auth_log.h"
#include "auth_service.h"
#include "state/app_state.h"

#include <QPointer>
#include <utility>

// The signal delivers later changes only, so the starting state is read from the service here.
SignOutCleanup::SignOutCleanup(AuthService& auth, AppState& state, QObject* parent)
    : QObject(parent), m_auth(auth), m_state(state), m_signedIn(auth.currentUser().has_value())
{
    connect(&m_auth, &AuthService::authStateChanges, this, [this](const std::optional<AuthUser>& user) {
        const bool wasSignedIn = std::exchange(m_signedIn, user.has_value());
        // Neither a repeated none nor a switch from one user to another starts a clean-up. The
        // pointer is passed as a parameter, not captured, so the coroutine keeps its own copy
        // after the lambda object is gone.
        if (wasSignedIn && !user)
            [](QPointer<SignOutCleanup> self) -> QCoro::Task<void> { co_await self->run(); }(this);
    });
}

QCoro::Task<void> SignOutCleanup::run()
{
    // Everything needed after a wait is copied here, since members must not be read once this
    // object may be gone.
    QPointer<SignOutCleanup> self(this);
    AppState& state = m_state;
    const Detach detachCheckins = m_detachCheckins;
    const Detach detachSharedLists = m_detachSharedLists;
    const auto attempt = [](const char* area, const Detach& detach) -> QCoro::Task<void> {
        // An area without a detach function is skipped.
        if (!detach)
            co_return;
        try {
            co_await detach();
        } catch (...) {
            qCDebug(lcAuth) << "退出登录清理失败：" << area;
        }
    };
    co_await attempt("checkins", detachCheckins);
    co_await attempt("shared lists", detachSharedLists);
    try {
        co_await state.detachLocalData();
    } catch (...) {
        qCDebug(lcAuth) << "退出登录清理失败：personal data";
    }
    if (self)
        emit self->finished();
}
