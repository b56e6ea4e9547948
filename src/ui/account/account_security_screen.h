#pragma once

#include "auth/auth_user.h"
#include "kit/pages/scroll_page.h"

#include <QCoroTask>
#include <optional>

class AccountInfoRow;
class AuthService;
class QLabel;
class TimerSource;
class UserAvatar;

// "账号与安全": the avatar and nickname partners see, and the ways to sign in. Redrawn from every user
// the account client announces; it never edits the user itself.
class AccountSecurityScreen final : public ScrollPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountSecurityScreen)
public:
    // `timers` drives the phone-change page's cool-downs (tests pass their own).
    explicit AccountSecurityScreen(AuthService& auth, TimerSource* timers = nullptr, QWidget* parent = nullptr);

    // The subtitle of the avatar row for a user.
    static QString avatarSubtitle(const AuthUser& user);

    const std::optional<AuthUser>& shownUser() const { return m_user; }
    UserAvatar* avatar() const { return m_avatar; }
    AccountInfoRow* avatarRow() const { return m_avatarRow; }
    AccountInfoRow* nicknameRow() const { return m_nicknameRow; }
    AccountInfoRow* phoneRow() const { return m_phoneRow; }
    AccountInfoRow* emailRow() const { return m_emailRow; }
    QLabel* signedOutLabel() const { return m_signedOut; }

    QCoro::Task<> _editAvatar();
    QCoro::Task<> _editNickname();
    QCoro::Task<> _bindEmail();
    QCoro::Task<> _changePhone();
    QCoro::Task<> _bindPhone();

private:
    void showUser(const std::optional<AuthUser>& user);

    AuthService& m_auth;
    TimerSource* m_timers;
    std::optional<AuthUser> m_user;
    QWidget* m_content;
    QLabel* m_signedOut;
    UserAvatar* m_avatar;
    AccountInfoRow* m_avatarRow;
    AccountInfoRow* m_nicknameRow;
    AccountInfoRow* m_phoneRow;
    AccountInfoRow* m_emailRow;
};
