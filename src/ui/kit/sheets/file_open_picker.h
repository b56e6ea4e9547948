#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// What the file-open dialog offers: one filter with its label, MIME types and extensions (without dots),
// and the folder it opens in (the home folder when empty or gone).
struct FileOpenFilter {
    QString label;
    QStringList mimeTypes;
    QStringList extensions;
    QString folder;
};

// The chosen file's path, none when the user cancelled; throws when no dialog can be opened.
using FileOpenPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, FileOpenFilter filter)>;

// The system's file-open dialog, or the picker a test installed.
QCoro::Task<std::optional<QString>> pickFileToOpen(QWidget* context, FileOpenFilter filter);
// nullptr: the system's dialog again.
void setFileOpenPicker(FileOpenPicker picker);
