#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class ServiceContext;

// Uploaded avatar pictures, one file each in the service's avatar folder, named by 128 random bits.
class AvatarFiles final {
public:
    explicit AvatarFiles(ServiceContext& context) : m_context(context) {}

    // The file extension of a PNG, JPEG, GIF or WebP picture, told by its first bytes; none otherwise.
    static std::optional<QString> imageExtension(const QByteArray& bytes);
    // A name this service could have given (nothing that leaves the folder).
    static bool isFileName(const QString& name);

    // The new file's name, or none when it could not be written.
    std::optional<QString> save(const QByteArray& bytes, const QString& extension);
    void remove(const QString& name);
    struct Picture {
        QByteArray bytes;
        QByteArray contentType;
    };
    std::optional<Picture> read(const QString& name) const;

private:
    ServiceContext& m_context;
};
