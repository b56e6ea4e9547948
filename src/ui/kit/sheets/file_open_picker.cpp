#include "file_open_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <algorithm>

namespace {

FileOpenPicker& installedPicker()
{
    static FileOpenPicker picker;
    return picker;
}

// Left to the window system, the dialog may open anywhere (over the window's top edge, say): it opens at a
// size that fits inside the window, centred on it.
void centreOnWindow(QFileDialog* dialog, const QWidget* window)
{
    if (!window)
        return;
    const QRect area = window->frameGeometry();
    const QSize wanted(std::min(760, area.width() - 48), std::min(520, area.height() - 48));
    dialog->resize(wanted.expandedTo(dialog->minimumSizeHint()));
    dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

QCoro::Task<std::optional<QString>> systemDialog(QWidget* context, FileOpenFilter filter)
{
    QStringList patterns;
    for (const QString& extension : filter.extensions)
        patterns.append(QStringLiteral("*.") + extension);
    const QString nameFilter = filter.label + QStringLiteral(" (") + patterns.join(u' ') + u')';
    QWidget* window = context ? context->window() : nullptr;
    // On the heap with a guard: the window (its parent) may close while the dialog's loop runs.
    const QPointer<QFileDialog> dialog = new QFileDialog(window, filter.label, QDir::homePath(), nameFilter);
    dialog->setObjectName(QStringLiteral("fileOpenDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    centreOnWindow(dialog, window);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    delete dialog.data();
    if (!accepted || chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

} // namespace

QCoro::Task<std::optional<QString>> pickFileToOpen(QWidget* context, FileOpenFilter filter)
{
    const FileOpenPicker picker = installedPicker() ? installedPicker() : FileOpenPicker(&systemDialog);
    co_return co_await picker(context, std::move(filter));
}

void setFileOpenPicker(FileOpenPicker picker)
{
    installedPicker() = std::move(picker);
}
