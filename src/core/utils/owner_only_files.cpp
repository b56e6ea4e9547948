#include "owner_only_files.h"

#include <QFile>
#include <QFileInfo>

namespace OwnerOnlyFiles {
namespace {

constexpr QFileDevice::Permissions kFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kFolder = kFile | QFileDevice::ExeOwner;

} // namespace

bool restrictFolder(const QString& path)
{
    return QFileInfo(path).isDir() && QFile::setPermissions(path, kFolder);
}

bool restrictFile(const QString& path)
{
    if (!QFile::exists(path))
        return true;
    return QFile::permissions(path) == kFile || QFile::setPermissions(path, kFile);
}

bool createFile(const QString& path)
{
    if (QFile::exists(path))
        return restrictFile(path);
    QFile file(path);
    // NewOnly: a file that appeared meanwhile is not taken over with these rights, only restricted.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFile))
        return true;
    return restrictFile(path);
}

} // namespace OwnerOnlyFiles
