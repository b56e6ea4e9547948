#pragma once

#include "../../moments/life/overlay_find.h"
#include "account/auth_form_widgets.h"
#include "account/auth_gate.h"
#include "app/app_startup.h"
#include "app/my_app.h"
#include "auth/api_auth_service.h"
#include "checkins/create/checkin_create_choice_tile.h"
#include "checkins/create/checkin_create_flow.h"
#include "checkins/create/checkin_create_sheets.h"
#include "checkins/create/checkin_editor_sheet.h"
#include "checkins/create/checkin_join_flow.h"
#include "checkins/tab/checkin_screen.h"
#include "fake_clock.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "fakes/task_result.h"
#include "kit/pages/clipboard_text.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/choice_dialog.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/window_service.h"
#include "shell/home_shell.h"
#include "startup_machine.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "state/focus_timer_state.h"
#include "theme/motion.h"
#include "utils/logical_day.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The machine of the check-in stories: one program in memory with the local service.

inline void settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The stories run on the start-up machine: its first account is the friend who starts a circle, the second
// the one who joins it by the invite link.
using StoryMachine = StartupMachine;

// The clipboard of a story, in memory, with the join flow as if it had never looked at it and no join code
// waiting. Made after the machine.
struct StoryClipboard final {
    QString text;

    StoryClipboard()
    {
        CheckinScreen::pendingJoinCode().set(std::nullopt);
        CheckinJoinFlow::_clipboardChecked() = false;
        ClipboardText::install([this] { return text; }, [this](const QString& copied) { text = copied; });
    }
    ~StoryClipboard() { ClipboardText::install(nullptr, nullptr); }
    Q_DISABLE_COPY_MOVE(StoryClipboard)
};

inline bool hasCheckinReminder(StoryMachine& m, const QString& goalId)
{
    return m.notifications.reminderFor(QString(u"ck:" + goalId + u":d")).has_value();
}

inline HomeShell* shellOf(const AppStartup& startup)
{
    return qobject_cast<HomeShell*>(startup.gate().currentScreen());
}

inline QString barText(QWidget* window)
{
    FeedbackBar* bar = FeedbackHost::of(window)->currentBar();
    return bar && !bar->isClosed() ? bar->messageText() : QString();
}

inline QString dialogText(ChoiceDialog* dialog)
{
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(u'|');
}

