/*
 * Offers an undo after a delete: an info bar whose action runs the callback passed in.
 */
#include "undo_snackbar.h"

#include "app_feedback.h"

void showDeleteUndoSnackBar(QWidget* context, const QString& message, std::function<void()> undo)
{
    InfoBarOptions options;
    options.durationMs = 10000;
    options.actionLabel = QStringLiteral("撤销");
    options.onAction = std::move(undo);
    showInfoBar(context, message + QStringLiteral("，可在回收站找回"), options);
}
