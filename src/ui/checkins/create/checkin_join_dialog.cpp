/*
 * Builds the invite-code form and waits for its result as a coroutine. The two buttons and the
 * Return key end in the dialog's closing value, which becomes the optional string the caller gets.
 * The text is trimmed here but not checked, so the caller has to deal with an empty or malformed
 * code.
 */
#include "checkin_join_dialog.h"

#include "checkins/invite_code.h"
#include "kit/controls/invite_code_input.h"
#include "kit/sheets/form_dialog.h"
#include "kit/sheets/overlay_result.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<std::optional<QString>> askCheckinInviteCode(QWidget* context)
{
    auto* dialog = new FormDialog(context, QStringLiteral("加入结伴打卡"));
    dialog->setObjectName(QStringLiteral("checkinJoinDialog"));
    const AppThemeData& theme = currentTheme();

    auto* intro = new QLabel(QStringLiteral("输入好友分享的邀请码，加入后就能一起打卡。"), dialog->panel());
    intro->setObjectName(QStringLiteral("joinIntro"));
    intro->setWordWrap(true);
    QFont introFont = theme.text.bodySmall.font();
    introFont.setPixelSize(13);
    intro->setFont(introFont);
    dialog->content()->addWidget(intro);

    auto* label = new QLabel(QStringLiteral("邀请码"), dialog->panel());
    label->setProperty("textRole", QStringLiteral("labelMedium"));
    dialog->content()->addWidget(label);
    auto* field = new QLineEdit(dialog->panel());
    field->setObjectName(QStringLiteral("inviteCodeField"));
    field->setAccessibleName(QStringLiteral("邀请码"));
    field->setPlaceholderText(QStringLiteral("例如 K7M2P9QXH4TW"));
    field->setMaxLength(kInviteCodeFieldLength);
    label->setBuddy(field);
    makeInviteCodeInput(field, context);
    dialog->content()->addWidget(field);

    QPushButton* cancel = dialog->addButton(QStringLiteral("取消"), QStringLiteral("text"));
    QPushButton* join = dialog->addButton(QStringLiteral("加入"), QString());
    QObject::connect(cancel, &QPushButton::clicked, dialog, &FormDialog::dismiss);
    // The join button and the Return key share this closure, so both close with the same text. A
    // field of only spaces closes with an empty string, which is still a result and not the same
    // as none.
    const auto submit = [dialog, field] { dialog->closeWith(field->text().trimmed()); };
    QObject::connect(join, &QPushButton::clicked, dialog, submit);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
    dialog->open();
    // Focus is set once the dialog is open, so the user can type straight away.
    field->setFocus();
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}
