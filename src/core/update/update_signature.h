#pragma once

#include <QString>
#include <QStringList>

// The signed text of a manifest entry and its Ed25519 check against the accepted publisher keys.
struct UpdateSignature final {
    UpdateSignature() = delete;
    static QString message(qint64 build, const QString& sha256, qint64 size, const QString& url,
                           const QString& version);
    // True when one of `publicKeys` (Base64, 32 bytes) verifies the Base64 signature (64 bytes) over the
    // message's UTF-8 bytes.
    static bool verify(const QString& message, const QString& signature, const QStringList& publicKeys);
};
