#pragma once

#include <QJsonObject>
#include <QString>

// One platform entry of the version manifest.
struct UpdateInfo {
    QString version;
    qint64 build = 0;
    qint64 minSupportedBuild = 0;
    QString notes;
    QString url;
    QString sha256; // lower-case hexadecimal
    qint64 size = 0;
    QString sig;    // Base64 of the 64-byte Ed25519 signature

    // Throws FormatException when a present value has the wrong type.
    static UpdateInfo fromJson(const QJsonObject& json);
    // Keys in the manifest's order; "sig" only when set.
    QString toJson() const;
    // The last segment of the package address reduced to a plain file name, else "update.bin" (also for
    // "." and "..", which would name a folder).
    QString fileName() const;

    bool operator==(const UpdateInfo&) const = default;
};
