/*
 * Chooses between the Downloads and documents folders for the user's files. The functions share
 * one test for Downloads, so the label names the same choice as the path. Nothing is cached: each
 * call looks at the disk again, and the result can change between calls.
 */
#include "user_save_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

std::optional<QString> existingDownloadsFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A plain file at that path does not count as the folder.
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return std::nullopt;
}

} // namespace

UserSaveFolderKind userSaveFolderKind()
{
    // Answers documents whenever Downloads is missing, without checking the documents folder
    // itself.
    return existingDownloadsFolder() ? UserSaveFolderKind::downloads : UserSaveFolderKind::documents;
}

QString userSaveFolderLabel()
{
    return userSaveFolderKind() == UserSaveFolderKind::downloads ? QStringLiteral("下载目录")
                                                                 : QStringLiteral("文档目录");
}

std::optional<QString> existingUserSaveFolder()
{
    if (std::optional<QString> downloads = existingDownloadsFolder())
        return downloads;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return std::nullopt;
}

std::optional<QString> userSaveFolder()
{
    if (std::optional<QString> downloads = existingDownloadsFolder())
        return downloads;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath also succeeds when the folder already exists, so only a real failure to make it gives
    // none.
    if (documents.isEmpty() || !QDir().mkpath(documents))
        return std::nullopt;
    return documents;
}
