/*
 * Runs the three account actions: a manual sync, signing out and deleting the account. Each one
 * checks the busy flag and its dependencies, asks the user where needed, then marks the section
 * busy and awaits the service and the local state in a fixed order. The section can be destroyed
 * during an await, so what later steps need is copied into locals beforehand and the section is
 * reached through a QPointer. The helpers above the methods build the dialogs and turn their
 * answers into plain values.
 */
#include "account_section.h"
#include "app/app_navigator.h"
#include "auth/auth_exception.h"
#include "auth/auth_log.h"
#include "auth/auth_service.h"
#include "auth_form_widgets.h"
#include "kit/icons/settings_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/overlay_result.h"
#include "kit/sheets/text_entry_dialog.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "state/shared_list_state.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_log.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSignOutMessage = QStringLiteral(
    "退出后，本机数据会保留在这台设备上，重新登录同一账号即可继续使用；在此之前其他账号看不到这些数据。\n\n"
    "如果这台设备是和别人共用的，可以选「退出并清除本机数据」（云端数据不受影响）。");
const QString kClearMessage = QStringLiteral("将删除这台设备上本账号的待办、例行、日子、愿望、灵感与打卡缓存。"
                                             "已同步到云端的数据，下次登录后会重新同步回来。");

// What this device holds that the service has not got: record changes and purges, an unsent trash setting,
// check-ins and shared-list ticks queued offline. Clearing the device's data deletes all of it.
qsizetype unsentChanges(const AppState& state, const CheckinState* checkins, const SharedListState* sharedLists)
{
    // Null check-ins or shared lists count as nothing queued. With 2 pending changes, a changed
    // trash setting, 1 check-in and no shared lists the sum is 2 + 1 + 1 + 0 = 4.
    return state.pendingChanges() + (state.trashSettingDirty() ? 1 : 0) + (checkins ? checkins->pending().size() : 0) +
           (sharedLists ? sharedLists->pending().size() : 0);
}

// Changes not yet on the service are gone for good with the device's copy: the message says how many.
QString clearMessage(qsizetype unsynced)
{
    // With nothing unsent the extra paragraph is left out; with 3 unsent changes the text ends
    // with a warning about 3 of them.
    if (unsynced <= 0)
        return kClearMessage;
    return kClearMessage + QStringLiteral("\n\n还有 %1 项改动没有同步到云端，清除后将无法找回。").arg(unsynced);
}
const QString kDeleteMessage =
    QStringLiteral("注销后：\n"
                   "· 云端数据将被彻底删除，不可恢复\n"
                   "· 这台设备上本账号的数据也会一并清除\n"
                   "· 手机号/邮箱与账号解绑，所有设备退出登录\n\n"
                   "想留一份的话，先到「设置 → 数据」导出备份。此操作不可撤销，确定继续吗？");
const QString kDeleteWord = QStringLiteral("注销");

// Shows the three-way question and maps the chosen button's value to a LogoutChoice. A dialog that
// ends without a result gives nullopt, which the caller treats like cancel.
QCoro::Task<std::optional<LogoutChoice>> askLogoutChoice(QWidget* context)
{
    auto* dialog =
        new ChoiceDialog(context, QStringLiteral("退出登录"), kSignOutMessage,
                         {{QStringLiteral("取消"), QStringLiteral("cancel"), QStringLiteral("text")},
                          {QStringLiteral("退出并清除本机数据"), QStringLiteral("clear"), QStringLiteral("text")},
                          {QStringLiteral("退出"), QStringLiteral("signOut"), QStringLiteral("filled")}});
    // The button is found by its caption, so this string must match the one in the list above or
    // the error colour is not applied.
    if (QPushButton* clear = dialog->button(QStringLiteral("退出并清除本机数据")))
        clear->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name()));
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    if (!result)
        co_return std::nullopt;
    const QString answer = result->toString();
    if (answer == QStringLiteral("signOut"))
        co_return LogoutChoice::signOut;
    if (answer == QStringLiteral("clear"))
        co_return LogoutChoice::signOutAndClear;
    // Any other value ends as cancel, so an unexpected answer never signs out.
    co_return LogoutChoice::cancel;
}

QCoro::Task<bool> askDeleteFirst(QWidget* context)
{
    auto* dialog = new DangerConfirmDialog(context, kDeleteMessage, QStringLiteral("注销账号"), QStringLiteral("继续"));
    // The icon goes above the dialog's own content, which needs a vertical box; with another
    // layout the dialog appears without it.
    if (auto* column = qobject_cast<QVBoxLayout*>(dialog->panel()->layout())) {
        // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it has
        // 64 x 64 pixels and is still drawn as 32 x 32, which keeps it sharp.
        QPixmap icon(QSize(32, 32) * dialog->devicePixelRatioF());
        icon.setDevicePixelRatio(dialog->devicePixelRatioF());
        icon.fill(Qt::transparent);
        QPainter p(&icon);
        SettingsIcons::paint(p, SettingsIcon::warning, QRectF(0, 0, 32, 32), currentTheme().scheme.error);
        // Painting has to end before the pixmap is handed to the label.
        p.end();
        auto* label = new QLabel(dialog->panel());
        label->setPixmap(icon);
        column->insertWidget(0, label);
    }
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    // Closing the dialog without a result counts as a refusal.
    co_return result && result->toBool();
}

QCoro::Task<bool> askDeleteWord(QWidget* context)
{
    TextEntryDialog::Options options;
    options.title = QStringLiteral("确认注销");
    options.message = QStringLiteral("请输入「注销」两个字以确认：");
    options.hint = kDeleteWord;
    options.choices = {{QStringLiteral("取消"), {}, QStringLiteral("text")},
                       {QStringLiteral("注销账号"), QStringLiteral("delete"), QStringLiteral("danger")}};
    const std::optional<TextEntryAnswer> answer = co_await showTextEntryDialog(context, options);
    // Both the delete button and the exact word are required. Spaces around the word are trimmed,
    // so " 注销 " passes, while an empty field or a longer text does not.
    co_return answer && answer->answer == QStringLiteral("delete") && answer->text.trimmed() == kDeleteWord;
}

} // namespace

QCoro::Task<void> AccountSection::_syncNow()
{
    if (m_busy || !m_deps.state || !m_deps.engine)
        co_return;
    setBusy(true);
    // From here on the section may disappear at any co_await, so the code below uses these locals
    // and not the members.
    QPointer<AccountSection> self(this);
    const QPointer<QWidget> messenger = window();
    AppState& state = *m_deps.state;
    SyncEngine& engine = *m_deps.engine;
    ApiRemoteDataSource* remote = m_deps.remote;
    const QPointer<CheckinState> checkins = m_deps.checkins;
    const QPointer<SharedListState> sharedLists = m_deps.sharedLists;
    // Remembered so that a change of account during the pass can be noticed afterwards.
    const QString owner = state.dataOwner();
    std::exception_ptr failure;
    try {
        // Behind a pass already running: its outcome is not this tap's to report.
        co_await state.runSyncWhenIdle(engine, remote);
        const QStringList rejected = remote ? remote->lastRejected() : QStringList();
        if (state.dataOwner() != owner) {
            // Signed out meanwhile: the pass belonged to the account that left.
        } else {
            // Rejected records are marked dirty again before the unsent changes are counted.
            if (!rejected.isEmpty())
                co_await state.markDirtyByKeys(rejected);
            // Anything still queued (a revived copy, an edit made during the pass, a purge, a check-in, a tick,
            // the trash setting) is a change the service has not got: not up to date.
            const bool upToDate = rejected.isEmpty() && unsentChanges(state, checkins, sharedLists) == 0;
            if (messenger && upToDate)
                showSuccessBar(messenger, QStringLiteral("已同步，云端数据是最新的"));
            else if (messenger)
                showWarningBar(messenger, QStringLiteral("部分数据未能上传，稍后会自动重试"));
        }
    } catch (...) {
        // Kept for after the try block, so that success and failure both reach the setBusy(false)
        // at the end.
        failure = std::current_exception();
    }
    if (failure) {
        qCDebug(lcSync) << "手动同步失败：" << failureForLog(failure);
        // The retry callback can run long after this coroutine has ended, so it checks that the
        // section still exists.
        if (messenger)
            showErrorBar(messenger, QStringLiteral("同步未完成"), failure, [self] {
                if (self)
                    (void)self->_syncNow();
            });
    }
    if (self)
        self->setBusy(false);
}

QCoro::Task<void> AccountSection::_logout()
{
    if (m_busy || !m_deps.auth || !m_deps.state)
        co_return;
    QPointer<AccountSection> self(this);
    const std::optional<LogoutChoice> choice = co_await askLogoutChoice(this);
    if (!choice || *choice == LogoutChoice::cancel || !self)
        co_return;
    if (*choice == LogoutChoice::signOutAndClear) {
        const QString title = QStringLiteral("确认清除本机数据");
        const QString confirm = QStringLiteral("清除并退出");
        // Counted after the first dialog was answered, so changes made while it was open are
        // included.
        const QString message = clearMessage(unsentChanges(*m_deps.state, m_deps.checkins, m_deps.sharedLists));
        const bool yes = co_await showDangerConfirmDialog(this, message, title, confirm);
        if (!yes || !self)
            co_return;
    }
    // Everything is taken now: signing out closes this page while the steps below still run.
    AuthService& auth = *m_deps.auth;
    AppState& state = *m_deps.state;
    // Copied, not referenced: the function object must outlive the section, whose m_deps is
    // destroyed with it.
    const std::function<QCoro::Task<void>()> detachCheckins = m_deps.detachCheckins;
    const QPointer<AppNavigator> navigator = appNavigatorKey().navigator();
    // Taken first: the sign-out clean-up may rebind the state to "local" while these steps wait.
    const QString owner = state.dataOwner();
    setBusy(true);
    try {
        // The order matters: a failed sign-out throws before the check-ins are detached or the
        // local data is touched, so this device keeps everything.
        co_await auth.signOut();
        if (detachCheckins)
            co_await detachCheckins();
        if (*choice == LogoutChoice::signOut)
            co_await state.detachLocalData();
        else
            co_await state.clearLocalData(owner);
    } catch (const std::exception& error) {
        qCDebug(lcAuth) << "退出登录失败：" << error.what();
        if (self)
            self->setBusy(false);
        // After a failure the user stays on the current page instead of being taken back to the
        // first.
        co_return;
    }
    if (self)
        self->setBusy(false);
    if (navigator)
        navigator->popToFirst();
}

QCoro::Task<void> AccountSection::_deleteAccount()
{
    if (m_busy || !m_deps.auth || !m_deps.state)
        co_return;
    QPointer<AccountSection> self(this);
    AuthService& auth = *m_deps.auth;
    AppState& state = *m_deps.state;
    const std::function<QCoro::Task<void>()> detachCheckins = m_deps.detachCheckins;
    const QPointer<AppNavigator> navigator = appNavigatorKey().navigator();
    const QPointer<QWidget> messenger = window();
    // Two separate confirmations are needed, first the warning and then the typed word. Refusing
    // either one ends here, before the busy flag is set or anything is deleted.
    const bool goOn = co_await askDeleteFirst(this);
    if (!goOn || !self)
        co_return;
    const bool confirmed = co_await askDeleteWord(this);
    if (!confirmed || !self)
        co_return;
    // Read before the request, so the clean-up below still clears the data of the deleted account.
    const QString owner = state.dataOwner();
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await auth.deleteAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    // The account was not deleted, so the local data is left alone and the page stays open.
    if (failure) {
        if (self)
            self->setBusy(false);
        if (!messenger)
            co_return;
        try {
            // Rethrown to sort it by type: an AuthException carries a message fit for the bar,
            // while anything else is logged and passed to the bar as the exception itself.
            std::rethrow_exception(failure);
        } catch (const AuthException& refused) {
            showErrorBar(messenger, QStringLiteral("注销未成功：") + refused.message());
        } catch (...) {
            qCDebug(lcAuth) << "注销账号失败：" << failureForLog(failure);
            showErrorBar(messenger, QStringLiteral("注销未成功"), failure);
        }
        co_return;
    }
    if (self)
        self->setBusy(false);
    try {
        if (detachCheckins)
            co_await detachCheckins();
        co_await state.clearLocalData(owner);
    } catch (const std::exception& error) {
        // The account is already gone at this point, so a failed clean-up is only logged and the
        // pages still close.
        qCDebug(lcAuth) << "注销后清除本机数据失败：" << error.what();
    }
    if (navigator)
        navigator->popToFirst();
}
