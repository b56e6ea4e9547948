#include "user_save_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

std::optional<QString> userSaveFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir().mkpath(documents))
        return std::nullopt;
    return documents;
}
