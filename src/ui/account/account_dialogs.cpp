/*
 * Shows the dialogs for changing the nickname and for binding an email with a password, and runs
 * the requests behind them. Each show function builds a FormDialog and waits on overlayResult,
 * while a button or Return starts saveNickname or bindEmail as a coroutine of its own. That
 * coroutine checks the input, disables the controls and awaits AuthService, then closes the dialog
 * or leaves it open with an error bar on the page. Dialog and page are held as QPointers, since
 * either may be gone by then; auth is a plain reference and must outlive the request.
 */
#include "account_dialogs.h"

#include "auth/auth_exception.h"
#include "auth/auth_log.h"
#include "auth/auth_service.h"
#include "auth_form_widgets.h"
#include "kit/icons/account_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/form_dialog.h"
#include "kit/sheets/overlay_result.h"
#include "theme/theme_controller.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kMaxNickname = 20;
constexpr int kMinPassword = 6;

QLabel* leadLine(const QString& text, QWidget* parent)
{
    auto* line = new QLabel(text, parent);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
    return line;
}

// The icon is coloured once, from the theme in force when the dialog is built.
void addIcon(LabeledField* field, AccountIcon icon)
{
    field->edit()->addAction(AccountIcons::icon(icon, currentTheme().scheme.onSurfaceVariant),
                             QLineEdit::LeadingPosition);
}

// Everything in the dialog that could start a request, off while one runs.
void setBusy(FormDialog* dialog, bool busy)
{
    // Callers pass a QPointer's content, which is null if the dialog was destroyed during the
    // request.
    if (!dialog)
        return;
    for (QLineEdit* edit : dialog->panel()->findChildren<QLineEdit*>())
        edit->setEnabled(!busy);
    for (QPushButton* button : dialog->buttons())
        button->setEnabled(!busy);
}

// Takes its texts and pointers by value, because the coroutine runs on after the submit lambda has
// returned and references to that call's temporaries would dangle.
QCoro::Task<> saveNickname(QPointer<FormDialog> dialog, QPointer<QWidget> page, AuthService& auth, QString current,
                           QString text)
{
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        if (page)
            showWarningBar(page, QStringLiteral("昵称不能为空"));
        co_return;
    }
    // Compared after trimming, so " Ann " with the current name "Ann" closes the dialog without a
    // request.
    if (name == current) {
        if (dialog)
            dialog->dismiss();
        co_return;
    }
    // Comes after the checks, so rejected input leaves the fields usable, and before the await, so
    // neither the button nor Return can send a second request.
    setBusy(dialog, true);
    try {
        co_await auth.updateDisplayName(name);
        if (dialog)
            dialog->closeWith(true);
        if (page)
            showSuccessBar(page, QStringLiteral("昵称已更新"));
    } catch (const AuthException& error) {
        if (page)
            showErrorBar(page, error.message());
    } catch (...) {
        // Captured inside the handler, where the exception is still current. The log and the error
        // bar both use it; an AuthException above shows its own message instead.
        const std::exception_ptr failure = std::current_exception();
        qCDebug(lcAuth) << "修改昵称失败：" << failureForLog(failure);
        if (page)
            showErrorBar(page, QStringLiteral("昵称没有改成功"), failure);
    }
    // Reached after success and after failure alike, since both handlers swallow the exception. A
    // failed attempt can then be corrected and sent again in the same dialog.
    setBusy(dialog, false);
}

// Follows the steps of saveNickname, with two input checks before the request. The email is
// trimmed, the password is not.
QCoro::Task<> bindEmail(QPointer<FormDialog> dialog, QPointer<QWidget> page, AuthService& auth, QString emailText,
                        QString password)
{
    const QString email = emailText.trimmed();
    // Only a rough check for blank input or a missing @: "a@b" passes, and the answer to the
    // request decides about the rest.
    if (email.isEmpty() || !email.contains(u'@')) {
        if (page)
            showWarningBar(page, QStringLiteral("邮箱格式看起来不太对，请检查一下"));
        co_return;
    }
    // Taken as typed: blanks count.
    if (password.size() < kMinPassword) {
        if (page)
            showWarningBar(page, QStringLiteral("密码需要至少 6 位，再补几位吧"));
        co_return;
    }
    setBusy(dialog, true);
    try {
        co_await auth.bindEmail(email, password);
        if (dialog)
            dialog->closeWith(true);
        if (page)
            showSuccessBar(page, QStringLiteral("邮箱已绑定，之后可用邮箱登录"));
    } catch (const AuthException& error) {
        if (page)
            showErrorBar(page, error.message());
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCDebug(lcAuth) << "绑定邮箱失败：" << failureForLog(failure);
        if (page)
            showErrorBar(page, QStringLiteral("绑定没有成功"), failure);
    }
    setBusy(dialog, false);
}

} // namespace

// Returns no result: the caller learns only that the wait on the dialog is over, and the outcome
// is shown by the bars on the page. page and auth are used after the first suspension, so auth
// must stay alive throughout.
QCoro::Task<> showNicknameDialog(QWidget* page, AuthService& auth, AuthUser user)
{
    const QPointer<QWidget> host(page);
    auto* dialog = new FormDialog(page, QStringLiteral("修改昵称"));
    dialog->setObjectName(QStringLiteral("nicknameDialog"));
    dialog->content()->addWidget(leadLine(QStringLiteral("昵称会展示给一起结伴打卡的伙伴。"), dialog->panel()));
    auto* field = new LabeledField(QStringLiteral("昵称"), QStringLiteral("1-20 个字符"), dialog->panel());
    addIcon(field, AccountIcon::badge);
    QLineEdit* edit = field->edit();
    edit->setMaxLength(kMaxNickname);
    // Trimmed like the new name in saveNickname, so that the two compare equal when nothing
    // changed. A user without a display name starts with an empty field.
    const QString current = user.displayName ? user.displayName->trimmed() : QString();
    edit->setText(current);
    dialog->content()->addWidget(field);
    auto* counter = new QLabel(dialog->panel());
    counter->setAlignment(Qt::AlignRight);
    counter->setProperty("textRole", QStringLiteral("secondary"));
    // Counts UTF-16 units of the untrimmed text, so blanks at the ends count and a character
    // outside the basic plane counts as two.
    auto count = [counter, edit] { counter->setText(QStringLiteral("%1/%2").arg(edit->text().size()).arg(kMaxNickname)); };
    // The text was set before the signal is connected, so the first count has to be made by hand.
    count();
    QObject::connect(edit, &QLineEdit::textChanged, counter, count);
    dialog->content()->addWidget(counter);
    QPushButton* cancel = dialog->addButton(QStringLiteral("取消"), QStringLiteral("text"));
    QPushButton* save = dialog->addButton(QStringLiteral("保存"), QString());
    const QPointer<FormDialog> guard(dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &FormDialog::dismiss);
    // Capturing edit as a raw pointer is enough, because the connections have the dialog as their
    // context and end with it. The request gets the guarded pointers.
    auto submit = [guard, host, &auth, current, edit] {
        (void)saveNickname(guard, host, auth, current, edit->text());
    };
    QObject::connect(save, &QPushButton::clicked, dialog, submit);
    QObject::connect(edit, &QLineEdit::returnPressed, dialog, submit);
    dialog->open();
    edit->setFocus();
    co_await overlayResult(dialog);
}

// Built like the nickname dialog, but with two fields that are read together at submit time. Their
// contents are passed on as typed, and bindEmail does the checking.
QCoro::Task<> showBindEmailDialog(QWidget* page, AuthService& auth)
{
    const QPointer<QWidget> host(page);
    auto* dialog = new FormDialog(page, QStringLiteral("加绑邮箱"));
    dialog->setObjectName(QStringLiteral("bindEmailDialog"));
    dialog->content()->addWidget(leadLine(QStringLiteral("绑定后可用「邮箱+密码」登录本账号。"), dialog->panel()));
    auto* email = new LabeledField(QStringLiteral("邮箱"), QString(), dialog->panel());
    addIcon(email, AccountIcon::mail);
    // A hint for input methods such as on-screen keyboards; it does not check what is typed.
    email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    auto* password = new LabeledField(QStringLiteral("设置登录密码（至少 6 位）"), QString(), dialog->panel());
    addIcon(password, AccountIcon::lock);
    password->edit()->setEchoMode(QLineEdit::Password);
    dialog->content()->addWidget(email);
    dialog->content()->addWidget(password);
    QPushButton* cancel = dialog->addButton(QStringLiteral("取消"), QStringLiteral("text"));
    QPushButton* bind = dialog->addButton(QStringLiteral("绑定"), QString());
    const QPointer<FormDialog> guard(dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &FormDialog::dismiss);
    QLineEdit* emailEdit = email->edit();
    QLineEdit* passwordEdit = password->edit();
    auto submit = [guard, host, &auth, emailEdit, passwordEdit] {
        (void)bindEmail(guard, host, auth, emailEdit->text(), passwordEdit->text());
    };
    QObject::connect(bind, &QPushButton::clicked, dialog, submit);
    // Return submits from the password field only; in the email field it is not connected, as the
    // password would usually still be missing.
    QObject::connect(passwordEdit, &QLineEdit::returnPressed, dialog, submit);
    dialog->open();
    emailEdit->setFocus();
    co_await overlayResult(dialog);
}
