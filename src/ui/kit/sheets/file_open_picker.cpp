#include "file_open_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLayout>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>

namespace {

// The dialog's file list speaks Chinese whatever the system's locale: Qt's translations leave a folder's
// kind in English ("Folder", and "json File" where the system has no description of the kind) and sizes and
// times follow the system's locale ("16 Dec 2026 21:58:37" under C), so those columns are written here.
class ChineseFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        static const QLocale chinese(QLocale::Chinese, QLocale::China);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
        case 1:
            return info.isDir() ? QString()
                                : chinese.formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
        case 2: {
            if (info.isDir())
                return QStringLiteral("文件夹");
            // The kind's description where the system has it in Chinese ("JSON 文档"), else by its suffix.
            const QString kind = QIdentityProxyModel::data(index, role).toString();
            const bool chineseKind =
                std::any_of(kind.cbegin(), kind.cend(), [](QChar c) { return c.unicode() >= 0x2E80; });
            if (chineseKind)
                return kind;
            return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
        }
        default:
            return chinese.toString(files->lastModified(source), QStringLiteral("yyyy/M/d HH:mm"));
        }
    }
};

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
    // Wide enough for a backup's name beside its size, kind and time, also over a narrow window.
    const QSize wanted(std::min(860, area.width() - 16), std::min(520, area.height() - 48));
    dialog->resize(wanted.expandedTo(dialog->minimumSizeHint()));
    dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// The places on the left as wide as their names (the home folder's is the user's name), the list the rest.
void fitPlaces(QFileDialog* dialog)
{
    auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!places || !splitter || splitter->count() < 2)
        return;
    // The entries' own width as the style draws them (icon, padding), the frame and a little air.
    places->ensurePolished();
    const int widest = places->sizeHintForColumn(0) + 2 * places->frameWidth() + 8;
    const int total = splitter->width();
    const int wanted = std::min(widest, total / 3);
    splitter->setSizes({wanted, total - wanted});
}

QCoro::Task<std::optional<QString>> systemDialog(QWidget* context, FileOpenFilter filter)
{
    QStringList patterns;
    for (const QString& extension : filter.extensions)
        patterns.append(QStringLiteral("*.") + extension);
    const QString nameFilter = filter.label + QStringLiteral(" (") + patterns.join(u' ') + u')';
    QWidget* window = context ? context->window() : nullptr;
    // On the heap with a guard: the window (its parent) may close while the dialog's loop runs.
    const QString folder =
        !filter.folder.isEmpty() && QFileInfo(filter.folder).isDir() ? filter.folder : QDir::homePath();
    const QPointer<QFileDialog> dialog = new QFileDialog(window, filter.label, folder, nameFilter);
    dialog->setObjectName(QStringLiteral("fileOpenDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog (the only one whose list can be rewritten), in the program's language.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new ChineseFileColumns(dialog));
    // Columns wide enough for what they now show, the name taking the rest of the list's width.
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics(list->font());
        const auto fit = [&](int column, const QString& widest) {
            list->header()->resizeSection(column, metrics.horizontalAdvance(widest) + 28);
        };
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        fit(1, QStringLiteral("1023.9 KB"));
        fit(2, QStringLiteral("JSON 文档文件"));
        fit(3, QStringLiteral("2026/12/16 21:58"));
    }
    centreOnWindow(dialog, window);
    // Laid out at its size first, so the splitter shares out the width it will have.
    if (QLayout* layout = dialog->layout())
        layout->activate();
    fitPlaces(dialog);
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
