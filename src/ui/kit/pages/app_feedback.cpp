/*
 * Turns a kind of feedback and its text into a BarRequest and hands it to the FeedbackHost of the
 * messenger's window. The four show functions take their colours from the theme in force at the
 * call, set an icon and a duration, then go through showBar, which adds a closing timer when the
 * bar has a usable button. Error bars can also append the text of errorTextOf, which asks the
 * installed provider and falls back to a fixed sentence while there is none.
 */
#include "app_feedback.h"

#include "feedback_host.h"
#include "theme/theme_controller.h"
#include "ui_timers.h"

namespace {

ErrorTextProvider& provider()
{
    static ErrorTextProvider p;
    return p;
}

// Shows the bar; a bar with an action (primary or secondary) is also closed by a timer at duration + 300 ms,
// cancelled as soon as the bar closes by any means.
void showBar(QWidget* messenger, const BarRequest& request)
{
    FeedbackHost* host = FeedbackHost::of(messenger);
    if (!host)
        return;
    // A button counts only with both a label and a callback. FeedbackBar applies the same test
    // when it builds its buttons, so the two must stay in step.
    const bool hasAction = !request.actionLabel.isEmpty() && request.onAction;
    const bool hasSecondary = !request.secondaryActionLabel.isEmpty() && request.onSecondaryAction;
    FeedbackBar* bar = host->show(request);
    if (!hasAction && !hasSecondary)
        return;
    // If the window is destroyed with the bar still open, closed is not emitted and the timer is
    // not cancelled; the guard is then null.
    QPointer<FeedbackBar> guard(bar);
    // A bar with a primary action has no timer of its own, so this one ends it: an error bar with
    // a retry goes at 5300 ms. With only a secondary action the bar's own timer is due 300 ms
    // earlier.
    const int timerId = UiTimers::current().start(request.durationMs + 300, [guard] {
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
    BarRequest request;
    request.background = c.successContainer;
    request.textColor = c.onSuccessContainer;
    request.iconColor = c.success;
    request.icon = BarIconKind::success;
    // The label alone picks the duration; with a callback as well, showBar closes the bar at 4300
    // ms.
    request.durationMs = actionLabel.isEmpty() ? 2000 : 4000;
    request.message = message;
    request.actionLabel = actionLabel;
    request.onAction = std::move(onAction);
    showBar(messenger, request);
}

void showInfoBar(QWidget* messenger, const QString& message, const InfoBarOptions& options)
{
    const AppSemanticColors c = AppSemanticColors::of(currentTheme());
    BarRequest request;
    request.background = c.infoContainer;
    request.textColor = c.onInfoContainer;
    request.iconColor = c.info;
    request.icon = BarIconKind::info;
    request.durationMs = options.durationMs;
    request.message = message;
    request.actionLabel = options.actionLabel;
    request.onAction = options.onAction;
    request.secondaryActionLabel = options.secondaryActionLabel;
    request.onSecondaryAction = options.onSecondaryAction;
    showBar(messenger, request);
}

void showWarningBar(QWidget* messenger, const QString& message)
{
    const AppSemanticColors c = AppSemanticColors::of(currentTheme());
    BarRequest request;
    request.background = c.warningContainer;
    request.textColor = c.onWarningContainer;
    request.iconColor = c.warning;
    request.icon = BarIconKind::warning;
    request.durationMs = 4000;
    request.message = message;
    showBar(messenger, request);
}

void showErrorBar(QWidget* messenger, const QString& message, std::exception_ptr error, std::function<void()> onRetry)
{
    const ColorScheme& s = currentTheme().scheme;
    BarRequest request;
    request.background = s.errorContainer;
    request.textColor = s.onErrorContainer;
    request.iconColor = s.error;
    request.icon = BarIconKind::error;
    request.durationMs = 5000;
    request.message = error ? message + QStringLiteral("，") + errorTextOf(error) : message;
    if (onRetry) {
        request.actionLabel = QStringLiteral("重试");
        request.onAction = std::move(onRetry);
    }
    showBar(messenger, request);
}

void setErrorTextProvider(ErrorTextProvider p)
{
    provider() = std::move(p);
}

QString errorTextOf(const std::exception_ptr& error)
{
    // Calling an empty std::function throws, hence the test; installing an empty provider brings
    // the fixed sentence back.
    if (provider())
        return provider()(error);
    return QStringLiteral("出了点小问题，请稍后再试");
}
