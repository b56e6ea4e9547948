#pragma once

#include <QString>
#include <functional>

class QWidget;

// After a delete: an info bar "<message>，可在回收站找回" with "撤销" for 10 s (10.3 s unless acted on).
void showDeleteUndoSnackBar(QWidget* context, const QString& message, std::function<void()> undo);
