#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <optional>

class QWidget;
struct SharedInvite;
struct SharedList;

// A failed shared-list action: a refusal of the service shows its own message as a warning, any other
// failure the error bar "没有完成" with that failure's text.
void showSharedError(QWidget* context, std::exception_ptr error);

// The one-field dialog of the shared-list pages. The field takes the focus with its text selected and
// holds at most 30 characters (in code mode room for a letter-spaced code; letters are capitalised as typed
// and a paste button reads a code off the clipboard). The confirm button and Enter close with the trimmed
// text (in code mode the code without the spaces it was typed with); an empty one keeps the dialog open
// unless `allowEmpty`. None when cancelled.
struct SharedTextAsk {
    QString title;
    QString hint;
    QString confirmLabel;
    QString initial;
    bool upperCase = false;
    bool allowEmpty = false;
};
QCoro::Task<std::optional<QString>> askSharedText(QWidget* context, SharedTextAsk ask);

// "加入" pressed on the confirmation of an invite (a full list offers only "取消").
QCoro::Task<bool> confirmSharedJoin(QWidget* context, SharedInvite invite);

// The message that carries a list's invite code and link.
QString sharedInviteMessage(const SharedList& list);
