/*
 * Builds signed update entries and serves their packages from a temporary folder. The constructor
 * saves the process-wide update settings before replacing the keys, the TLS configuration and the
 * build number, and the destructor puts them back, so kits that overlap must end in reverse order.
 * When an entry is to point at the server, putPackage comes before signedEntry, because it returns
 * the URL that the signature covers.
 */
#include "update_test_kit.h"

#include "fake_chat_server.h"
#include "http/package_server.h"
#include "update/update_signature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sodium.h>

namespace {

struct KeyPair {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
};

const KeyPair& keyPair()
{
    // Built once, on first use. sodium_init returns 1 when the library is already set up, so only
    // a negative result is a failure.
    static const KeyPair pair = [] {
        KeyPair made{};
        if (sodium_init() < 0)
            return made;
        unsigned char seed[crypto_sign_SEEDBYTES];
        // Gives the bytes 3, 10, 17 and so on, the same in every run, so keys and signatures can
        // be reproduced.
        for (unsigned i = 0; i < sizeof seed; ++i)
            seed[i] = static_cast<unsigned char>(i * 7 + 3);
        crypto_sign_seed_keypair(made.publicKey, made.secretKey, seed);
        return made;
    }();
    return pair;
}

QString signMessage(const QString& text)
{
    const QByteArray message = text.toUtf8();
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()), keyPair().secretKey);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(signature), crypto_sign_BYTES).toBase64());
}

} // namespace

UpdateTestKit::UpdateTestKit() : m_saved(UpdateService::settings()), m_dir(std::make_unique<QTemporaryDir>())
{
    UpdateService::settings().publicKeys = {publicKey()};
    UpdateService::settings().ssl = FakeChatServer::clientSslConfiguration();
    UpdateService::settings().currentBuild = 70;
    QDir(m_dir->path()).mkpath(QStringLiteral("packages"));
    QDir(m_dir->path()).mkpath(QStringLiteral("download"));
}

UpdateTestKit::~UpdateTestKit()
{
    UpdateService::settings() = m_saved;
}

QString UpdateTestKit::publicKey()
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(keyPair().publicKey), crypto_sign_PUBLICKEYBYTES).toBase64());
}

QString UpdateTestKit::sign(const UpdateInfo& info)
{
    return signMessage(UpdateSignature::fullMessage(info.build, info.sha256, info.size, info.url, info.version,
                                                    info.minSupportedBuild, info.notes));
}

QString UpdateTestKit::signPackageOnly(const UpdateInfo& info)
{
    return signMessage(UpdateSignature::message(info.build, info.sha256, info.size, info.url, info.version));
}

UpdateInfo UpdateTestKit::signedEntry(qint64 build, const QString& url, const QByteArray& package)
{
    UpdateInfo info;
    info.version = QStringLiteral("1.19.0");
    info.build = build;
    info.notes = QStringLiteral("修复若干问题\n提升稳定性");
    info.url = url;
    info.sha256 = QString::fromLatin1(sha256Hex(package));
    info.size = package.size();
    // Signed last, since the signature covers the fields set above; a test that changes one
    // afterwards has to sign again.
    info.sig = sign(info);
    return info;
}

PackageServer& UpdateTestKit::packages()
{
    // Started on first use, so a kit that only signs entries runs no server.
    if (!m_packages) {
        m_packages = std::make_unique<PackageServer>(packageFolder(), FakeChatServer::serverSslConfiguration());
        m_packages->listen(0);
    }
    return *m_packages;
}

QString UpdateTestKit::packageFolder() const
{
    return QDir(m_dir->path()).filePath(QStringLiteral("packages"));
}

QString UpdateTestKit::downloadFolder() const
{
    return QDir(m_dir->path()).filePath(QStringLiteral("download"));
}

QString UpdateTestKit::putPackage(const QString& name, const QByteArray& bytes)
{
    QFile file(QDir(packageFolder()).filePath(name));
    // Truncating lets a shorter package replace a longer one of the same name without leaving its
    // tail.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return packages().urlOf(name);
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray packageBytes(qsizetype length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    // The i / 251 term breaks the pattern that would otherwise repeat every 256 bytes: byte 0 is
    // 0, but byte 256 is 1.
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xff);
    return bytes;
}
