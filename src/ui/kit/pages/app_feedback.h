#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// The four feedback bars every screen reports through. `messenger` is any widget of the window that
// shows the bar; the bar lives in that window.
void showSuccessBar(QWidget* messenger, const QString& message, const QString& actionLabel = {},
                    std::function<void()> onAction = {});

struct InfoBarOptions {
    int durationMs = 3000;
    QString actionLabel;
    std::function<void()> onAction;
    QString secondaryActionLabel;
    std::function<void()> onSecondaryAction;
};
void showInfoBar(QWidget* messenger, const QString& message, const InfoBarOptions& options = {});

void showWarningBar(QWidget* messenger, const QString& message);

// With `error`, the message becomes message + "，" + the short text of that failure.
void showErrorBar(QWidget* messenger, const QString& message, std::exception_ptr error = nullptr,
                  std::function<void()> onRetry = {});

// The short user text of a failure. The error-message mapping of the core installs itself here; until
// then every failure reads as the catch-all text.
using ErrorTextProvider = std::function<QString(const std::exception_ptr&)>;
void setErrorTextProvider(ErrorTextProvider provider);
QString errorTextOf(const std::exception_ptr& error);
