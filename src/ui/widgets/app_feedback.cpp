/*
 * Turns a message into a coloured bar on the messenger's feedback host. The four public functions
 * differ in colours, icon, duration and actions, and each hands a filled BarSpec to showBar(),
 * which adds a closing timer when there is something to press. Error bars can append a text for
 * the exception, taken from one provider that is shared by the whole program and can be replaced.
 */
#include "app_feedback.h"

#include "feedback_host.h"
#include "theme/theme_controller.h"
#include "ui_timers.h"

namespace {

ErrorTextProvider& provider()
{
    // Created on first use, so a provider can be set at any point of start-up. It starts out
    // empty.
    static ErrorTextProvider p;
    return p;
}

// Shows the bar; a bar with an action (primary or secondary) is also closed by a timer at duration + 300 ms,
// cancelled as soon as the bar closes by any means.
void showBar(QWidget* messenger, const BarSpec& spec)
{
    FeedbackHost* host = FeedbackHost::of(messenger);
    // Without a host the message is dropped silently and no action can run.
    if (!host)
        return;
    // An action counts only with both a label and a callback; a label alone does not start the
    // timer.
    const bool hasAction = !spec.actionLabel.isEmpty() && spec.onAction;
    const bool hasSecondary = !spec.secondaryActionLabel.isEmpty() && spec.onSecondaryAction;
    FeedbackBar* bar = host->show(spec);
    if (!hasAction && !hasSecondary)
        return;
    // The timer's callback does not own the bar, so it has to notice when the bar is already gone.
    QPointer<FeedbackBar> guard(bar);
    // A bar of 4000 ms is closed at 4300 ms if nothing else closed it before.
    const int timerId = UiTimers::current().start(spec.durationMs + 300, [guard] {
        if (guard)
            guard->close(FeedbackBar::CloseReason::timeout);
    });
    QObject::connect(bar, &FeedbackBar::closed, [timerId] { UiTimers::current().cancel(timerId); });
}

} // namespace

void showSuccessBar(QWidget* messenger, const QString& message, const QString& actionLabel,
                    std::function<void()> onAction)
{
    const AppSemanticColors c = AppSemanticColors::of(currentTheme());
    BarSpec spec;
    spec.background = c.successContainer;
    spec.textColor = c.onSuccessContainer;
    spec.iconColor = c.success;
    spec.icon = BarIconKind::success;
    // A bar with an action stays twice as long, leaving time to press it. The label alone decides
    // this, whether or not a callback is given.
    spec.durationMs = actionLabel.isEmpty() ? 2000 : 4000;
    spec.message = message;
    spec.actionLabel = actionLabel;
    spec.onAction = std::move(onAction);
    showBar(messenger, spec);
}

void showInfoBar(QWidget* messenger, const QString& message, const InfoBarOptions& options)
{
    const AppSemanticColors c = AppSemanticColors::of(currentTheme());
    BarSpec spec;
    spec.background = c.infoContainer;
    spec.textColor = c.onInfoContainer;
    spec.iconColor = c.info;
    spec.icon = BarIconKind::info;
    spec.durationMs = options.durationMs;
    spec.message = message;
    spec.actionLabel = options.actionLabel;
    spec.onAction = options.onAction;
    spec.secondaryActionLabel = options.secondaryActionLabel;
    spec.onSecondaryAction = options.onSecondaryAction;
    showBar(messenger, spec);
}

void showWarningBar(QWidget* messenger, const QString& message)
{
    const AppSemanticColors c = AppSemanticColors::of(currentTheme());
    BarSpec spec;
    spec.background = c.warningContainer;
    spec.textColor = c.onWarningContainer;
    spec.iconColor = c.warning;
    spec.icon = BarIconKind::warning;
    spec.durationMs = 4000;
    spec.message = message;
    showBar(messenger, spec);
}

void showErrorBar(QWidget* messenger, const QString& message, std::exception_ptr error, std::function<void()> onRetry)
{
    const ColorScheme& s = currentTheme().scheme;
    BarSpec spec;
    spec.background = s.errorContainer;
    spec.textColor = s.onErrorContainer;
    spec.iconColor = s.error;
    spec.icon = BarIconKind::error;
    spec.durationMs = 5000;
    // The exception's text is joined to the message with a comma; with a null error the message
    // stands alone.
    spec.message = error ? message + QStringLiteral("，") + errorTextOf(error) : message;
    // The retry label is set only together with a callback, so there is no button that does
    // nothing.
    if (onRetry) {
        spec.actionLabel = QStringLiteral("重试");
        spec.onAction = std::move(onRetry);
    }
    showBar(messenger, spec);
}

void setErrorTextProvider(ErrorTextProvider p)
{
    provider() = std::move(p);
}

QString errorTextOf(const std::exception_ptr& error)
{
    // An empty provider would throw when called, so a general text is used until one is set.
    if (provider())
        return provider()(error);
    return QStringLiteral("出了点小问题，请稍后再试");
}
