#pragma once

#include "auth/auth_user.h"
#include "settings/settings_screen.h"

#include <QCoroTask>
#include <QWidget>
#include <chrono>
#include <optional>

class BusySpinner;
class QLabel;
class QPushButton;
class QStackedLayout;
class SettingsTile;
class UserAvatar;

// The sign-out dialog's answer.
enum class LogoutChoice { cancel, signOut, signOutAndClear };

// The account part of the settings page, in one of two forms. The summary form: who is signed in, the way
// to the account-security page and the cloud sync with its manual start and a warning when this machine's
// clock is far off the service's. The actions form: signing out (keeping or clearing this machine's data)
// and deleting the account. Without a signed-in user either form reads "未登录".
class AccountSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountSection)
public:
    static constexpr std::chrono::seconds kClockWarningFrom{600};

    AccountSection(SettingsDeps deps, bool actionsOnly, QWidget* parent = nullptr);

    bool actionsOnly() const { return m_actionsOnly; }
    bool busy() const { return m_busy; }

    // "手机 <phone> · 邮箱 <email>" of what the user has, or "管理手机号与邮箱绑定".
    static QString _identityText(const AuthUser& user);
    // The sync tile's subtitle: the last sync (or "尚未同步"), and on a second line the clock warning when
    // the drift is known and at least 10 minutes either way.
    static QString syncSubtitle(const OptDateTime& lastSyncedAt, std::optional<std::chrono::milliseconds> drift);
    static bool clockIsOff(std::optional<std::chrono::milliseconds> drift);

    // Widgets, for tests and the page.
    QLabel* signedOutLabel() const { return m_signedOut; }
    QLabel* userLabel() const { return m_user; }
    UserAvatar* userAvatar() const { return m_avatar; }
    SettingsTile* securityTile() const { return m_security; }
    SettingsTile* syncTile() const { return m_sync; }
    QPushButton* syncButton() const { return m_syncButton; }
    SettingsTile* logoutTile() const { return m_logout; }
    SettingsTile* deleteTile() const { return m_delete; }

    QCoro::Task<void> _syncNow();
    QCoro::Task<void> _logout();
    QCoro::Task<void> _deleteAccount();

private:
    void buildSummary(QWidget* host);
    void buildActions(QWidget* host);
    void refresh();
    void setBusy(bool busy);

    SettingsDeps m_deps;
    bool m_actionsOnly;
    bool m_busy = false;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_signedOut = nullptr;
    QLabel* m_user = nullptr;
    UserAvatar* m_avatar = nullptr;
    SettingsTile* m_security = nullptr;
    SettingsTile* m_sync = nullptr;
    QPushButton* m_syncButton = nullptr;
    BusySpinner* m_syncSpinner = nullptr;
    SettingsTile* m_logout = nullptr;
    SettingsTile* m_delete = nullptr;
};
