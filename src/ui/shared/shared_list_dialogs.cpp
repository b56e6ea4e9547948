/*
 * Holds the small dialogs and texts that the shared-list pages have in common: reporting a
 * failure, asking for one line of text, confirming an invite and composing the invitation message.
 * The two askers are coroutines that suspend while their dialog is open and then return the answer
 * as a value. They take their request by value, so it lives in the coroutine frame until the
 * dialog closes. They change no list themselves; acting on the answer is left to the caller.
 */
#include "shared_list_dialogs.h"

#include "checkins/invite_code.h"
#include "kit/controls/invite_code_input.h"
#include "kit/controls/length_limit.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/form_dialog.h"
#include "kit/sheets/overlay_result.h"
#include "models/shared_list.h"
#include "services/shared_list_exception.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

void showSharedError(QWidget* context, std::exception_ptr error)
{
    // Callers pass a guarded window pointer that may have become null while they waited, and then
    // there is nowhere to show the error.
    if (!context)
        return;
    try {
        // Rethrowing is how the type behind the pointer is found, so `error` must hold an
        // exception; a null one is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const SharedListException& refused) {
        showWarningBar(context, refused.message());
    } catch (...) {
        showErrorBar(context, QStringLiteral("没有完成"), error);
    }
}

QCoro::Task<std::optional<QString>> askSharedText(QWidget* context, SharedTextAsk ask)
{
    auto* dialog = new FormDialog(context, ask.title);
    dialog->setObjectName(QStringLiteral("sharedTextDialog"));
    auto* field = new QLineEdit(dialog->panel());
    field->setObjectName(QStringLiteral("sharedTextField"));
    field->setPlaceholderText(ask.hint);
    field->setAccessibleName(ask.title);
    field->setMaxLength(ask.upperCase ? kInviteCodeFieldLength : 30);
    if (!ask.upperCase)
        tellLengthLimit(field, 30);
    // Set after the maximum length, so an initial text of 35 characters is cut to 30 outside code
    // mode.
    field->setText(ask.initial);
    field->selectAll();
    dialog->content()->addWidget(field);
    const QPointer<QWidget> messenger(context);
    if (ask.upperCase)
        makeInviteCodeInput(field, messenger);
    QPushButton* cancel = dialog->addButton(QStringLiteral("取消"), QStringLiteral("text"));
    QPushButton* confirm = dialog->addButton(ask.confirmLabel, QString());
    QObject::connect(cancel, &QPushButton::clicked, dialog, &FormDialog::dismiss);
    const bool upper = ask.upperCase;
    const bool allowEmpty = ask.allowEmpty;
    // Captures copies of the two flags and is shared by the button and Enter, so both routes apply
    // the same checks.
    auto submit = [dialog, field, upper, allowEmpty] {
        QString text = field->text().trimmed();
        // Tested after trimming, so a field of blanks counts as empty too.
        if (text.isEmpty() && !allowEmpty)
            return;
        if (upper)
            text = typedInviteCode(text);
        dialog->closeWith(text);
    };
    QObject::connect(confirm, &QPushButton::clicked, dialog, submit);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
    dialog->open();
    field->setFocus();
    // Cancelling gives no value, while an allowed empty entry gives an empty string; callers can
    // tell the two apart.
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}

QCoro::Task<bool> confirmSharedJoin(QWidget* context, SharedInvite invite)
{
    const QString title = QStringLiteral("加入「") + invite.title + QStringLiteral("」？");
    // A list with 10 of 10 members stops here: the dialog has no way to join and the result is
    // false whatever closes it.
    if (invite.memberCount >= invite.maxMembers) {
        const QString message =
            QStringLiteral("这张清单人数已满（") + QString::number(invite.maxMembers) + QStringLiteral(" 人）。");
        const QList<DialogChoice> choices{{QStringLiteral("取消"), QString()}};
        co_await showChoiceDialog(context, title, message, choices);
        co_return false;
    }
    QString message;
    if (!invite.ownerName.isEmpty())
        message = QStringLiteral("由 ") + invite.ownerName + QStringLiteral(" 创建，");
    message += QStringLiteral("现在 ") + QString::number(invite.memberCount) +
               QStringLiteral(" 人。\n加入后，你能看到和添加清单里的事项，也能勾选别人加的。");
    const QList<DialogChoice> choices{{QStringLiteral("取消"), QStringLiteral("no")},
                                      {QStringLiteral("加入"), QStringLiteral("yes"), QStringLiteral("filled")}};
    const std::optional<QString> answer = co_await showChoiceDialog(context, title, message, choices);
    // A dialog closed without a choice yields no value, which compares unequal to "yes" and so
    // counts as a refusal.
    co_return answer == QStringLiteral("yes");
}

// The code appears twice, inside the link and as plain text for typing, and both come from the
// same field so they cannot differ.
QString sharedInviteMessage(const SharedList& list)
{
    return QStringLiteral("我在「Plindo」建了共享清单「") + list.title +
           QStringLiteral("」，一起记待办吧。\n已装 App 的话，点这个链接直接加入：\ntavrel://shared?code=") +
           list.inviteCode +
           QStringLiteral("\n（链接打不开就手动来：打开Plindo → 待办 → 共享清单 → 用邀请码加入，输入邀请码 ") +
           list.inviteCode + QStringLiteral("）");
}
