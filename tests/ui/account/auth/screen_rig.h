#pragma once

#include "../../../core/auth/auth_harness.h"
#include "fakes/manual_timer_source.h"
#include "fakes/task_result.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "theme/motion.h"
#include "utils/error_text.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

// What the window's feedback bar says: its kind, its text and its action ("" without one).
struct BarSeen {
    BarIconKind kind = BarIconKind::info;
    QString text;
    QString action;
    bool operator==(const BarSeen&) const = default;
};

inline char* toString(const BarSeen& bar)
{
    return QTest::toString(QStringLiteral("[%1] %2 {%3}").arg(int(bar.kind)).arg(bar.text, bar.action));
}

inline std::optional<BarSeen> barOf(QWidget* widget)
{
    FeedbackBar* bar = FeedbackHost::of(widget)->currentBar();
    if (!bar || bar->isClosed())
        return std::nullopt;
    return BarSeen{bar->request().icon, bar->messageText(), bar->actionButton() ? bar->actionButton()->text() : QString()};
}

inline void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Types as a user would, so the fields' edit filters run.
inline void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    edit->del();
    // Key events carrying the text: QTest::keyClicks knows only ASCII.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// One screen in its own window over the account client and the in-process service, on hand-moved timers.
template <typename Screen> struct ScreenRig {
    AuthHarness h;
    ManualTimerSource timers;
    std::unique_ptr<Screen> screen;

    template <typename... Args> explicit ScreenRig(Args&&... args)
    {
        motion::setReduceMotion(true);
        setErrorTextProvider([](const std::exception_ptr& error) { return friendlyError(error); });
        screen = std::make_unique<Screen>(h.auth, std::forward<Args>(args)..., &timers);
        screen->resize(900, 860);
        screen->show();
    }

    std::optional<BarSeen> bar() { return barOf(screen.get()); }
    void send(const QString& phone) { QCoro::waitFor(h.auth.sendSmsCode(phone)); }
};
