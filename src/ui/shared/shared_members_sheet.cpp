/*
 * Fills one column from a copy of the list that the shared state holds under the sheet's list id,
 * and fills it again whenever the state signals a change. The owner's row menus start the two
 * coroutines, which ask for confirmation first and then call the state. They draw nothing on
 * success, because a new picture of the list comes through the state's signal alone. Accessors and
 * lookups therefore describe the latest fill, and pointers taken from them should not be kept
 * across a change.
 */
#include "shared_members_sheet.h"

#include "kit/controls/shown_text.h"
#include "kit/controls/user_avatar.h"
#include "kit/icons/shared_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/clipboard_text.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/item_actions_menu.h"
#include "models/record_limits.h"
#include "shared_list_dialogs.h"
#include "state/shared_list_state.h"
#include "theme/theme_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The layout has to exist before the first rebuild, which writes straight into it. Connecting with
// the sheet as receiver ends the subscription when the sheet is destroyed.
SharedMembersSheet::SharedMembersSheet(SharedListState& state, QString listId, QWidget* parent)
    : QWidget(parent), m_state(&state), m_listId(std::move(listId))
{
    setObjectName(QStringLiteral("sharedMembersSheet"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(6);
    connect(&state, &SharedListState::changed, this, &SharedMembersSheet::rebuild);
    rebuild();
}

void SharedMembersSheet::rebuild()
{
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater removes the widget only once control returns to the event loop, so it is
            // hidden at once to keep it from showing beside its replacement.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Cleared before the early return below, so that the accessors give null for a list that is
    // gone, not the widgets of the previous fill.
    m_heading = nullptr;
    m_code = nullptr;
    m_copyCode = nullptr;
    m_copyMessage = nullptr;
    // A destroyed state counts as a list that was not found, so m_state can be used without
    // another check after the early return. The result is a copy local to this call, and the
    // reference taken from it below must not outlive the call.
    const std::optional<SharedList> found = m_state ? m_state->listById(m_listId) : std::nullopt;
    if (!found) {
        m_column->addSpacing(120);
        return;
    }
    const SharedList& list = *found;
    const std::optional<QString> me = m_state->myUserId();
    const AppThemeData& theme = currentTheme();
    // Three members of a list that admits ten read "成员 3/10".
    m_heading = new QLabel(QStringLiteral("成员 ") + QString::number(list.members.size()) + u'/' +
                           QString::number(list.maxMembers));
    m_heading->setProperty("textRole", QStringLiteral("titleLarge"));
    m_column->addWidget(m_heading);
    for (const SharedMember& member : list.members) {
        auto* row = new QWidget;
        // menuOf finds the row by this exact prefix and user id, so both places must change
        // together.
        row->setObjectName(QStringLiteral("member:") + member.userId);
        row->setMinimumHeight(52);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(12);
        line->addWidget(new UserAvatar(AvatarPerson{member.name, member.avatar, member.avatarUrl}, 18, row));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        // Only the row shows the shortened name; the menu's actions pass the full one to the
        // dialogs.
        const QString shownName = cutText(member.name, RecordLimits::kNameChars);
        // Without a signed-in user the optional is empty and equals no id, so no row gets the
        // "（我）" mark.
        auto* name = new QLabel(member.userId == me ? shownName + QStringLiteral("（我）") : shownName, row);
        name->setObjectName(QStringLiteral("memberName"));
        texts->addWidget(name);
        if (member.role == QStringLiteral("owner")) {
            auto* role = new QLabel(QStringLiteral("创建人"), row);
            role->setProperty("textRole", QStringLiteral("secondary"));
            role->setFont(theme.text.bodySmall.font());
            texts->addWidget(role);
        }
        line->addLayout(texts, 1);
        // The owner's own row has no menu, so the owner can neither hand the list to themselves
        // nor remove themselves here.
        if (list.isOwner() && member.userId != me) {
            const QString userId = member.userId;
            const QString memberName = member.name;
            // The actions hold a guarded pointer and their own copies of id and name, since the
            // row, the list copy and even the sheet may be gone when one of them runs.
            QPointer<SharedMembersSheet> self(this);
            QList<ItemAction> actions{
                {QStringLiteral("转交创建人"), SharedIcons::icon(SharedIcon::person, theme.scheme.onSurfaceVariant),
                 [self, userId, memberName] {
                     if (self)
                         (void)self->_transfer(userId, memberName);
                 }},
                {QStringLiteral("移出清单"), SharedIcons::icon(SharedIcon::person, theme.scheme.error),
                 [self, userId, memberName] {
                     if (self)
                         (void)self->_kick(userId, memberName);
                 },
                 true}};
            auto* menu = new ItemActionsMenu(std::move(actions), true, ItemActionsMenu::kDefaultTooltip, row);
            menu->setObjectName(QStringLiteral("memberMenu"));
            line->addWidget(menu);
        }
        m_column->addWidget(row);
    }
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("role", QStringLiteral("divider"));
    m_column->addSpacing(6);
    m_column->addWidget(divider);
    auto* invite = new QLabel(QStringLiteral("邀请家人"));
    invite->setProperty("textRole", QStringLiteral("titleSmall"));
    m_column->addWidget(invite);
    m_code = new QLabel(list.inviteCode);
    m_code->setObjectName(QStringLiteral("inviteCode"));
    QFont big = theme.text.titleMedium.font();
    // A QFont carries its size in pixels or in points, and pixelSize() is -1 for the latter, so
    // the unit in use is the one enlarged by half. 20 pixels become 30; 15 become 22, as the
    // division is between integers; 11 points become 16.5.
    if (big.pixelSize() > 0)
        big.setPixelSize(big.pixelSize() * 3 / 2);
    else
        big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    m_code->setFont(big);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_column->addWidget(m_code);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_copyCode = new QPushButton(SharedIcons::icon(SharedIcon::copy, theme.scheme.primary), QStringLiteral("复制邀请码"));
    m_copyCode->setProperty("variant", QStringLiteral("outlined"));
    m_copyMessage = new QPushButton(SharedIcons::icon(SharedIcon::copy, theme.scheme.onPrimary), QStringLiteral("复制邀请语"));
    for (QPushButton* button : {m_copyCode, m_copyMessage}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button, 1);
    }
    // Copied for the click handlers, which run long after the local list is gone. A changed code
    // reaches the clipboard through the new handlers of the next rebuild.
    const QString code = list.inviteCode;
    const QString message = sharedInviteMessage(list);
    connect(m_copyCode, &QPushButton::clicked, this, [this, code] {
        ClipboardText::write(code);
        showSuccessBar(this, QStringLiteral("邀请码已复制"));
    });
    connect(m_copyMessage, &QPushButton::clicked, this, [this, message] {
        ClipboardText::write(message);
        showSuccessBar(this, QStringLiteral("邀请语已复制，发给家人即可"));
    });
    m_column->addLayout(buttons);
    auto* note = new QLabel(QStringLiteral("对方在「待办 → 共享清单 → 用邀请码加入」输入邀请码。"));
    note->setWordWrap(true);
    note->setProperty("textRole", QStringLiteral("secondary"));
    note->setFont(theme.text.bodySmall.font());
    m_column->addWidget(note);
}

QStringList SharedMembersSheet::memberNames() const
{
    QStringList out;
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("memberName"))) {
        // Rows of an earlier fill stay children of the sheet until their deferred deletion. They
        // were hidden explicitly, which tells them apart even while the sheet itself is not on
        // screen.
        if (!label->parentWidget()->isHidden())
            out.append(label->text());
    }
    return out;
}

// Goes by object names, the row's first and then any menu inside it, so an unknown user and a row
// without a menu give the same null.
ItemActionsMenu* SharedMembersSheet::menuOf(const QString& userId) const
{
    QWidget* row = findChild<QWidget*>(QStringLiteral("member:") + userId);
    return row ? row->findChild<ItemActionsMenu*>() : nullptr;
}

// Id and name come by value because the coroutine still needs them after the dialog, when the
// caller's strings may be gone.
QCoro::Task<void> SharedMembersSheet::_transfer(QString userId, QString name)
{
    QPointer<SharedMembersSheet> self(this);
    QPointer<SharedListState> state = m_state;
    // Taken before the first wait: an error can then still be reported on the window when the
    // sheet was destroyed during the request.
    QPointer<QWidget> messenger(window());
    const QString title = QStringLiteral("把创建人交给「") + name + QStringLiteral("」？");
    const QString text = QStringLiteral("交出后你还是成员，但不能再移出别人、解散清单。");
    const QList<DialogChoice> choices{{QStringLiteral("取消"), QString()},
                                      {QStringLiteral("转交"), QStringLiteral("yes"), QStringLiteral("filled")}};
    const std::optional<QString> answer = co_await showChoiceDialog(this, title, text, choices);
    // Cancelling yields an empty string and a missing answer is an empty optional; both differ
    // from "yes" and end here. Sheet and state are checked again because either may have gone
    // while the dialog was open.
    if (answer != QStringLiteral("yes") || !self || !state)
        co_return;
    try {
        co_await state->transfer(m_listId, userId);
    } catch (...) {
        showSharedError(messenger, std::current_exception());
    }
}

QCoro::Task<void> SharedMembersSheet::_kick(QString userId, QString name)
{
    QPointer<SharedMembersSheet> self(this);
    QPointer<SharedListState> state = m_state;
    QPointer<QWidget> messenger(window());
    // Kept in the coroutine's own frame, so the request does not depend on the sheet's member.
    const QString listId = m_listId;
    const QString title = QStringLiteral("移出「") + name + QStringLiteral("」？");
    const QString text = QStringLiteral("移出后对方看不到这张清单；对方加的事项会留下，由你管理。\n\n"
                                        "邀请码会换成新的：之前发出去、还没人用的邀请会失效，需要重新发。");
    const QString label = QStringLiteral("移出");
    const bool confirmed = co_await showDangerConfirmDialog(this, text, title, label);
    if (!confirmed || !self || !state)
        co_return;
    // The exception ends here as a message on the window; callers discard the task and would not
    // see it.
    try {
        co_await state->kick(listId, userId);
    } catch (...) {
        showSharedError(messenger, std::current_exception());
    }
}

QCoro::Task<void> showSharedMembersSheet(QWidget* context, SharedListState& state, QString listId)
{
    // Capturing by reference works because this coroutine stays suspended, with listId in its
    // frame, until the sheet has closed. The state belongs to the caller and must still exist when
    // the builder runs.
    const AppSheet::Builder builder = [&state, &listId](AppSheet&) -> QWidget* {
        return new SharedMembersSheet(state, listId);
    };
    co_await showAppEditorSheet(context, builder);
}
