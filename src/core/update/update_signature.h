#pragma once

#include <QString>
#include <QStringList>

// The signed text of a manifest entry and its Ed25519 check against the accepted publisher keys.
struct UpdateSignature final {
    UpdateSignature() = delete;
    // The first format: it vouches for the package (address, digest, size) and the version, not for the notes
    // or the minimum build. Still read so that manifests signed before the second format stay usable.
    static QString message(qint64 build, const QString& sha256, qint64 size, const QString& url,
                           const QString& version);
    // The second format: every field that changes what the user is shown or made to do. The notes come last
    // and are the only field that may span lines, so no two entries share a message.
    static QString fullMessage(qint64 build, const QString& sha256, qint64 size, const QString& url,
                               const QString& version, qint64 minSupportedBuild, const QString& notes);
    // True when one of `publicKeys` (Base64, 32 bytes) verifies the Base64 signature (64 bytes) over the
    // message's UTF-8 bytes.
    static bool verify(const QString& message, const QString& signature, const QStringList& publicKeys);
};
