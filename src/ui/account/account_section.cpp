/*
 * Builds one of two forms of the account part of the settings page and keeps it in step with the
 * signed-in user, the sync state, the clock drift and the theme. The constructor creates the
 * widgets of the chosen form only, so the pointers of the other form stay null. Each change signal
 * leads to refresh, which reads everything again from the dependencies instead of taking values
 * from the signal. The clicks start coroutines that set the busy flag through setBusy, and refresh
 * turns that flag into disabled tiles or a spinner.
 */
#include "account_section.h"

#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "auth/auth_service.h"
#include "kit/controls/busy_spinner.h"
#include "kit/controls/user_avatar.h"
#include "settings/settings_groups.h"
#include "state/app_state.h"
#include "sync/api_remote_data_source.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

AccountSection::AccountSection(SettingsDeps deps, bool actionsOnly, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_actionsOnly(actionsOnly)
{
    setObjectName(actionsOnly ? QStringLiteral("accountActions") : QStringLiteral("accountSummary"));
    // The order of the two addWidget calls matters: the signed-out label becomes page 0 and the
    // built form page 1, the indexes refresh switches between.
    m_stack = new QStackedLayout(this);
    auto* signedOutHost = new QWidget(this);
    auto* signedOutRow = new QVBoxLayout(signedOutHost);
    signedOutRow->setContentsMargins(16, 16, 16, 16);
    m_signedOut = new QLabel(QStringLiteral("未登录"), signedOutHost);
    m_signedOut->setProperty("textRole", QStringLiteral("secondary"));
    signedOutRow->addWidget(m_signedOut);
    m_stack->addWidget(signedOutHost);
    auto* host = new QWidget(this);
    m_stack->addWidget(host);
    if (actionsOnly)
        buildActions(host);
    else
        buildSummary(host);

    // The service, state and remote may each be null; the section then goes without their updates,
    // and refresh uses empty values in their place.
    if (m_deps.auth)
        connect(m_deps.auth, &AuthService::authStateChanges, this, &AccountSection::refresh);
    if (m_deps.state)
        connect(m_deps.state, &AppState::changed, this, &AccountSection::refresh);
    // Only the summary form shows the drift, so the actions form does not listen for it.
    if (m_deps.remote && !actionsOnly)
        connect(m_deps.remote, &ApiRemoteDataSource::clockDriftChanged, this, &AccountSection::refresh);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &AccountSection::refresh);
    // The signals report later changes only, so the first state has to be read here.
    refresh();
}

void AccountSection::buildSummary(QWidget* host)
{
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* userRow = new QHBoxLayout();
    userRow->setContentsMargins(16, 12, 16, 12);
    userRow->setSpacing(14);
    // Starts with an empty person; refresh fills it in once there is a user.
    m_avatar = new UserAvatar({QString(), std::nullopt, std::nullopt}, 24, host);
    userRow->addWidget(m_avatar);
    m_user = new QLabel(host);
    m_user->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    userRow->addWidget(m_user, 1);
    column->addLayout(userRow);
    column->addWidget(new SettingsDivider(16, host));

    m_security = new SettingsTile(SettingsIcon::shield, QStringLiteral("账号与安全"), {}, host);
    m_security->setShowsArrow(true);
    connect(m_security, &QAbstractButton::clicked, this, [] {
        // The navigator is looked up at click time, and without one the click does nothing.
        if (AppNavigator* navigator = appNavigatorKey().navigator())
            navigator->push(AppPages::accountSecurity());
    });
    column->addWidget(m_security);
    column->addWidget(new SettingsDivider(16, host));

    m_sync = new SettingsTile(SettingsIcon::cloudDone, QStringLiteral("云端同步"), {}, host);
    // The tile itself has no click handler here; the button inside it starts the sync, so the
    // plain arrow replaces the tile's cursor.
    m_sync->setCursor(Qt::ArrowCursor);
    auto* trailing = new QWidget(m_sync);
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    m_syncSpinner = new BusySpinner(18, trailing);
    m_syncSpinner->setVisible(false);
    m_syncButton = new QPushButton(QStringLiteral("立即同步"), trailing);
    m_syncButton->setProperty("variant", QStringLiteral("text"));
    row->addWidget(m_syncSpinner);
    row->addWidget(m_syncButton);
    m_sync->setTrailing(trailing);
    // A QCoro task starts at once and runs on after its task object is dropped, so the result can
    // be discarded.
    connect(m_syncButton, &QPushButton::clicked, this, [this] { (void)_syncNow(); });
    column->addWidget(m_sync);
}

void AccountSection::buildActions(QWidget* host)
{
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_logout = new SettingsTile(SettingsIcon::logout, QStringLiteral("退出登录"), {}, host);
    connect(m_logout, &QAbstractButton::clicked, this, [this] { (void)_logout(); });
    column->addWidget(m_logout);
    column->addWidget(new SettingsDivider(16, host));
    m_delete = new SettingsTile(SettingsIcon::deleteForever, QStringLiteral("注销账号"),
                                QStringLiteral("彻底删除云端数据与账号，不可恢复"), host);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { (void)_deleteAccount(); });
    column->addWidget(m_delete);
}

QString AccountSection::_identityText(const AuthUser& user)
{
    QStringList parts;
    if (user.phone && !user.phone->isEmpty())
        parts.append(QStringLiteral("手机 ") + *user.phone);
    if (user.email && !user.email->isEmpty())
        parts.append(QStringLiteral("邮箱 ") + *user.email);
    if (parts.isEmpty())
        return QStringLiteral("管理手机号与邮箱绑定");
    return parts.join(QStringLiteral(" · "));
}

bool AccountSection::clockIsOff(std::optional<std::chrono::milliseconds> drift)
{
    // An unknown drift counts as fine. The limit is inclusive and works in both directions: 600000
    // ms and -600000 ms are off, 599999 ms is not.
    return drift && std::chrono::abs(*drift) >= kClockWarningFrom;
}

QString AccountSection::syncSubtitle(const OptDateTime& lastSyncedAt, std::optional<std::chrono::milliseconds> drift)
{
    QString text = lastSyncedAt ? QStringLiteral("上次同步：") +
                                      lastSyncedAt->toLocal().toQDateTime().toString(QStringLiteral("M月d日 HH:mm"))
                                : QStringLiteral("尚未同步");
    if (clockIsOff(drift)) {
        // The cast drops the remainder: a drift of -659 s gives 659 s and reads as 10 minutes. The
        // sign is lost too, so the text does not say whether this clock is ahead or behind.
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(std::chrono::abs(*drift)).count();
        text += QStringLiteral("\n本机时间与服务器相差约 %1 分钟，可能导致多端同步互相覆盖，请到系统设置校准时间")
                    .arg(minutes);
    }
    return text;
}

void AccountSection::refresh()
{
    // The empty fallback makes this expression a temporary, whose life the const reference extends
    // to the end of the method.
    const std::optional<AuthUser>& user = m_deps.auth ? m_deps.auth->currentUser() : std::optional<AuthUser>();
    m_stack->setCurrentIndex(user ? 1 : 0);
    const ColorScheme& s = currentTheme().scheme;
    // This branch must return before the code below, whose widgets are null in the actions form.
    if (m_actionsOnly) {
        m_logout->setEnabled(!m_busy);
        m_delete->setEnabled(!m_busy);
        m_delete->setIconColor(s.error);
        m_delete->setTitleColor(s.error);
        return;
    }
    if (!user)
        return;
    m_user->setText(user->label());
    m_avatar->setPerson({user->label(), user->avatar, user->avatarUrl});
    m_avatar->setBackground(s.primaryContainer);
    m_avatar->setForeground(s.onPrimaryContainer);
    m_security->setSubtitle(_identityText(*user));
    const std::optional<std::chrono::milliseconds> drift =
        m_deps.remote ? m_deps.remote->clockDrift() : std::optional<std::chrono::milliseconds>();
    const OptDateTime last = m_deps.state ? m_deps.state->lastSyncedAt() : OptDateTime();
    m_sync->setSubtitle(syncSubtitle(last, drift));
    const bool off = clockIsOff(drift);
    m_sync->setIcon(off ? SettingsIcon::warning : SettingsIcon::cloudDone);
    // QColor() takes back the error colour an earlier refresh may have set.
    m_sync->setIconColor(off ? s.error : QColor());
    m_syncSpinner->setVisible(m_busy);
    // Spinner and button swap places, so a second sync cannot be started from here while one runs.
    m_syncButton->setVisible(!m_busy);
}

void AccountSection::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}
