/*
 * Watches the account for the step from a user to nobody and then starts a detached clean-up of
 * the central state's local data. Whether someone was signed in is remembered between signals, and
 * errors end in the log because no caller awaits the task.
 */
#include "sign_out_cleanup.h"

#include "auth/auth_service.h"
#include "state/app_state.h"
#include "utils/app_exception.h"

#include <QDebug>
#include <QPointer>
#include <memory>

namespace {

QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

QCoro::Task<void> cleanUp(QPointer<AppState> state)
{
    try {
        // The check-in and shared-list states detach here first, in this order, once they exist.
        if (state)
            co_await state->detachLocalData();
    } catch (...) {
        qWarning().noquote() << QStringLiteral("登出清理失败：") + errorText(std::current_exception());
    }
}

} // namespace

void bindSignOutCleanup(AuthService& auth, AppState& state)
{
    // Starts from the present account, so a first signal of nobody counts as a sign-out only if
    // someone was signed in at binding.
    auto remembered = std::make_shared<bool>(auth.currentUser().has_value());
    QObject::connect(&auth, &AuthService::authStateChanges, &state,
                     [remembered, state = QPointer<AppState>(&state)](const std::optional<AuthUser>& user) {
                         const bool signedOut = !user && *remembered;
                         *remembered = user.has_value();
                         if (signedOut)
                             (void)cleanUp(state);
                     });
}
