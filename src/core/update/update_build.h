#pragma once

#include <QString>
#include <QStringList>

// What this build knows of itself for the self-update: build settings, read in one file.
struct UpdateBuild final {
    UpdateBuild() = delete;
    static QString version();  // "1.18.0"
    static int build();        // 70
    // The accepted publisher keys (Base64 of 32-byte Ed25519 public keys), in order.
    static QStringList publicKeys();
};
