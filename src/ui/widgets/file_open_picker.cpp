/*
 * Lets the user choose a file to open through a replaceable function: the installed picker, or the
 * system dialog when none is set.
 */
#include "file_open_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace {

FileOpenPicker& installedPicker()
{
    static FileOpenPicker picker;
    return picker;
}

QCoro::Task<std::optional<QString>> systemDialog(QWidget* context, FileOpenFilter filter)
{
    QStringList patterns;
    // A label Images with the extensions png and jpg gives "Images (*.png *.jpg)".
    for (const QString& extension : filter.extensions)
        patterns.append(QStringLiteral("*.") + extension);
    const QString nameFilter = filter.label + QStringLiteral(" (") + patterns.join(u' ') + u')';
    const QString path =
        QFileDialog::getOpenFileName(context ? context->window() : nullptr, filter.label, QDir::homePath(), nameFilter);
    co_return path.isEmpty() ? std::nullopt : std::optional(path);
}

} // namespace

QCoro::Task<std::optional<QString>> pickFileToOpen(QWidget* context, FileOpenFilter filter)
{
    // A copy held by this coroutine, so setFileOpenPicker can run during the wait without
    // destroying the callable in use.
    const FileOpenPicker picker = installedPicker() ? installedPicker() : FileOpenPicker(&systemDialog);
    co_return co_await picker(context, std::move(filter));
}

void setFileOpenPicker(FileOpenPicker picker)
{
    installedPicker() = std::move(picker);
}
