/*
 * Sets up a line edit for entering an invite code: two handlers on the signals of the field and
 * its paste button hold all the behaviour. One rewrites what the user types in capitals, the other
 * looks for a code on the clipboard. Both write through setText(), which does not emit textEdited,
 * so neither sets off the capitalising handler.
 */
#include "invite_code_input.h"

#include "checkins/invite_code.h"
#include "kit/icons/shared_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/clipboard_text.h"
#include "theme/theme_controller.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>

void makeInviteCodeInput(QLineEdit* field, QWidget* messenger)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText() leaves the cursor at the end; after typing b into A|C it has to go back to
            // 2, not stay at 3.
            const int cursor = field->cursorPosition();
            field->setText(upper);
            field->setCursorPosition(cursor);
        }
    });
    QAction* paste = field->addAction(SharedIcons::icon(SharedIcon::paste, currentTheme().scheme.onSurfaceVariant),
                                      QLineEdit::TrailingPosition);
    paste->setObjectName(QStringLiteral("pasteCode"));
    paste->setToolTip(QStringLiteral("从剪贴板粘贴"));
    QObject::connect(paste, &QAction::triggered, field, [field, messenger = QPointer<QWidget>(messenger)] {
        const QString text = ClipboardText::read();
        // A clipboard holding just a code, however spaced, gives that code; else the first one in the text.
        const QString typed = typedInviteCode(text);
        const std::optional<QString> code = inviteCodeIn(typed) == typed ? typed : inviteCodeIn(text);
        if (!code) {
            if (messenger)
                showWarningBar(messenger, QStringLiteral("剪贴板里没找到邀请码，请手动输入"));
            return;
        }
        field->setText(*code);
    });
}
