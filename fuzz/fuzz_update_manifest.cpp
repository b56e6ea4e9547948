// libFuzzer entry for the version manifest. Every input is read twice: as the reply body it is, and, when it
// holds a "windows" entry, with that entry signed by the harness's own publisher key (in either message
// format), so that the checks behind the signature are reached too. Invariants: an offered entry survives
// its own JSON form; an entry is offered with its notes and minimum build only under the full signature;
// the package file name is always a plain name.
#include "update/update_exception.h"
#include "update/update_service.h"
#include "update/update_signature.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sodium.h>

namespace {

unsigned char g_secretKey[crypto_sign_SECRETKEYBYTES];

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "update manifest: %s\n", what);
    std::abort();
}

QString signText(const QString& message)
{
    const QByteArray bytes = message.toUtf8();
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()), g_secretKey);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(signature), crypto_sign_BYTES).toBase64());
}

std::optional<UpdateInfo> offered(const QByteArray& body)
{
    try {
        return UpdateService::entryFromManifest(body);
    } catch (const UpdateException&) {
        return std::nullopt;
    }
}

void checkOffered(const UpdateInfo& entry)
{
    const UpdateInfo again = UpdateInfo::fromJson(QJsonDocument::fromJson(entry.toJson().toUtf8()).object());
    if (!(again == entry))
        fail("entry changed through its JSON form");
    const QString name = entry.fileName();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        fail("package file name is not a plain name");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    if (sodium_init() < 0)
        std::abort();
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char seed[crypto_sign_SEEDBYTES] = {};
    crypto_sign_seed_keypair(publicKey, g_secretKey, seed);
    UpdateService::settings().currentBuild = 70;
    UpdateService::settings().publicKeys = {
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64())};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<UpdateInfo> entry = offered(body))
        checkOffered(*entry);

    // The same manifest with its entry signed here.
    QJsonObject manifest = QJsonDocument::fromJson(body).object();
    QJsonObject platforms = manifest.value(QLatin1String("platforms")).toObject();
    QJsonObject windows = platforms.value(QLatin1String("windows")).toObject();
    if (windows.isEmpty())
        return 0;
    UpdateInfo info;
    try {
        info = UpdateInfo::fromJson(windows);
    } catch (const std::exception&) {
        return 0;
    }
    // The input's own "sig" chooses the format: a text starting with "v1" asks for the first one.
    const bool packageOnly = windows.value(QLatin1String("sig")).toString().startsWith(QLatin1String("v1"));
    const QString signature =
        packageOnly ? signText(UpdateSignature::message(info.build, info.sha256, info.size, info.url, info.version))
                    : signText(UpdateSignature::fullMessage(info.build, info.sha256, info.size, info.url,
                                                            info.version, info.minSupportedBuild, info.notes));
    windows.insert(QLatin1String("sig"), signature);
    platforms.insert(QLatin1String("windows"), windows);
    manifest.insert(QLatin1String("platforms"), platforms);
    const std::optional<UpdateInfo> entry = offered(QJsonDocument(manifest).toJson(QJsonDocument::Compact));
    if (!entry)
        return 0;
    checkOffered(*entry);
    if (packageOnly && (!entry->notes.isEmpty() || entry->minSupportedBuild != 0))
        fail("a first-format signature carried notes or a minimum build");
    if (!packageOnly && (entry->notes != info.notes || entry->minSupportedBuild != info.minSupportedBuild))
        fail("a fully signed entry lost its notes or minimum build");
    return 0;
}
