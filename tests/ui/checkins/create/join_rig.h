/*
 * Sets up the join and create tests: an in-process service, a signed-in check-in state, a shown
 * window and a fake clipboard. JoinRig resets the state shared across the program, binds the first
 * account, and only then starts the join flow listening. Tests make circles through createCircle,
 * act through the dialogs, and compare the local goals with the requests the service recorded.
 */
#pragma once

#include "../../../core/checkin/checkin_state_rig.h"
#include "../checkin_rig.h"
#include "checkins/create/checkin_join_flow.h"
#include "checkins/tab/checkin_screen.h"
#include "kit/pages/clipboard_text.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/form_dialog.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// A circle on the service: its goal id and invite code.
struct ServiceCircle {
    QString id;
    QString inviteCode;
};

// Posts straight to the service as the owner, so rig.state does not learn of the circle until it
// joins or refreshes. If the reply holds no goal, both strings come back empty.
inline ServiceCircle createCircle(CheckinStateRig& rig, const LocalServiceFixture::Account& owner, const QString& title)
{
    const auto reply = rig.fixture.post(QStringLiteral("/checkin/create"),
                                        QJsonObject{{QStringLiteral("title"), title},
                                                    {QStringLiteral("icon"), QString()},
                                                    {QStringLiteral("colorValue"), 0},
                                                    {QStringLiteral("freqType"), QStringLiteral("daily")},
                                                    {QStringLiteral("weekdays"), QJsonArray()},
                                                    {QStringLiteral("startMinute"), QJsonValue()},
                                                    {QStringLiteral("endMinute"), QJsonValue()},
                                                    {QStringLiteral("remindMinute"), QJsonValue()},
                                                    {QStringLiteral("shared"), true}},
                                        owner.token);
    const QJsonObject goal = reply.json.value(QStringLiteral("goal")).toObject();
    return {goal.value(QStringLiteral("id")).toString(), goal.value(QStringLiteral("inviteCode")).toString()};
}

// Two accounts on the in-process service, the check-in state of the first, a shown window with a stand-in
// for the check-in screen, and a clipboard of the test's own. Each rig is a fresh run of the program.
struct JoinRig {
    // Members are destroyed in reverse order, so the window and its child screen go while this
    // state still exists.
    CheckinStateRig rig;
    CheckinWindow window;
    QWidget* screen = new QWidget(window.window.get());
    CheckinJoinFlow* flow = nullptr;
    QString clipboard;
    int clipboardReads = 0;

    JoinRig()
    {
        // These two values are static and would carry over from an earlier test: a spent clipboard
        // look would suppress the next offer, and a leftover link code would be taken instead.
        CheckinJoinFlow::_clipboardChecked() = false;
        CheckinScreen::pendingJoinCode().set(std::nullopt);
        // Both callbacks capture this rig, so the destructor has to uninstall them before it is
        // gone. Reads are counted to let tests prove that the clipboard was left alone.
        ClipboardText::install(
            [this] {
                ++clipboardReads;
                return clipboard;
            },
            [this](const QString& text) { clipboard = text; });
        screen->resize(900, 760);
        screen->show();
        rig.bind(rig.me);
        flow = new CheckinJoinFlow(screen, &rig.state);
        flow->listenToScreenHooks();
        settle();
    }
    ~JoinRig()
    {
        ClipboardText::install(nullptr, nullptr);
        CheckinScreen::pendingJoinCode().set(std::nullopt);
    }

    QWidget* context() const { return window.window.get(); }
    int joinRequests() { return int(rig.fixture.service().requests(QStringLiteral("/checkin/join")).size()); }

    // Another form dialog on top gives null, as does no dialog.
    FormDialog* joinDialog() const
    {
        FormDialog* dialog = openOverlay<FormDialog>(context());
        return dialog && dialog->objectName() == u"checkinJoinDialog" ? dialog : nullptr;
    }
    QLineEdit* codeField() const { return joinDialog() ? joinDialog()->findChild<QLineEdit*>("inviteCodeField") : nullptr; }
    // Call this only while the join dialog is open; an unknown label gives null.
    QPushButton* joinDialogButton(const QString& label) const
    {
        for (QPushButton* button : joinDialog()->buttons()) {
            if (button->text() == label)
                return button;
        }
        return nullptr;
    }

    ChoiceDialog* confirmation() const { return openOverlay<ChoiceDialog>(context()); }
    // Joins the text of all labels in the dialog, title included if it is a label, so compare with
    // contains rather than equality.
    static QString messageOf(ChoiceDialog* dialog)
    {
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(u'|');
    }
    // Looks at the local state only; refresh first to learn what the service holds.
    bool memberOf(const QString& goalId) const { return rig.state.goalById(goalId).has_value(); }
};
