/*
 * Keeps uploaded pictures as single files in the folder the context names and hands them back with
 * a content type. save makes up a random name and returns it, and the caller must keep it, since
 * read and remove find a picture by that name alone. Both check the name against a fixed pattern
 * before they touch the disk. With an empty folder path, save and read give none and remove does
 * nothing.
 */
#include "avatar_files.h"

#include "service_context.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <sodium.h>

std::optional<QString> AvatarFiles::imageExtension(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        return QStringLiteral("png");
    }
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        return QStringLiteral("jpg");
    }
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        return QStringLiteral("gif");
    }
    // RIFF also opens other formats, such as WAV, so the tag at bytes 8 to 11 decides.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        return QStringLiteral("webp");
    }
    return std::nullopt;
}

bool AvatarFiles::isFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[0-9a-f]{32}\.(png|jpg|gif|webp)$)"));
    return pattern.match(name).hasMatch();
}

// The extension must be one that imageExtension returns, or read and remove will not accept the
// resulting name.
std::optional<QString> AvatarFiles::save(const QByteArray& bytes, const QString& extension)
{
    const QString folder = m_context.avatarDir();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        return std::nullopt;
    }
    // Pictures are the owner's alone, like the database beside them.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    unsigned char random[16];
    randombytes_buf(random, sizeof random);
    const QString name = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex()) +
                         u'.' + extension;
    const QString path = QDir(folder).filePath(name);
    QSaveFile file(path);
    // QSaveFile puts the file under its name only on commit, so a failed write leaves no half
    // picture there.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return std::nullopt;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return name;
}

void AvatarFiles::remove(const QString& name)
{
    if (isFileName(name) && !m_context.avatarDir().isEmpty()) {
        QFile::remove(QDir(m_context.avatarDir()).filePath(name));
    }
}

std::optional<AvatarFiles::Picture> AvatarFiles::read(const QString& name) const
{
    if (!isFileName(name) || m_context.avatarDir().isEmpty()) {
        return std::nullopt;
    }
    QFile file(QDir(m_context.avatarDir()).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QString extension = name.section(u'.', -1);
    // Only jpg differs from its type name; png, for one, gives image/png.
    const QByteArray type = extension == u"jpg" ? QByteArrayLiteral("image/jpeg") : "image/" + extension.toLatin1();
    return Picture{file.readAll(), type};
}
