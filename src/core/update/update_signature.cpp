/*
 * Builds the exact text a publisher signs and checks a detached Ed25519 signature over it with
 * libsodium. Signer and verifier must produce the same bytes, so a change to field order, line
 * breaks or number form makes existing signatures fail.
 */
#include "update_signature.h"

#include <QByteArray>
#include <optional>
#include <sodium.h>

namespace {

// Standard Base64 only; anything else (URL-safe letters, stray characters) is not a key or signature.
std::optional<QByteArray> strictBase64(const QString& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes without error to zero bytes, so it is refused separately.
    if (!decoded || text.trimmed().isEmpty())
        return std::nullopt;
    return *decoded;
}

} // namespace

QString UpdateSignature::message(qint64 build, const QString& sha256, qint64 size, const QString& url,
                                 const QString& version)
{
    // All values go in with one arg() call: a "%2F" in the address stays as it is, where chained
    // calls could take its "%2" for a placeholder. The digest is lowered so that its letter case
    // does not affect the signature.
    return QStringLiteral("plindo-update-v1\nplatform=windows\nbuild=%1\nversion=%2\nurl=%3\nsha256=%4\nsize=%5")
        .arg(QString::number(build), version, url, sha256.toLower(), QString::number(size));
}

QString UpdateSignature::fullMessage(qint64 build, const QString& sha256, qint64 size, const QString& url,
                                     const QString& version, qint64 minSupportedBuild, const QString& notes)
{
    return QStringLiteral("plindo-update-v2\nplatform=windows\nbuild=%1\nversion=%2\nurl=%3\nsha256=%4\nsize=%5\n"
                          "minSupportedBuild=%6\nnotes=")
               .arg(QString::number(build), version, url, sha256.toLower(), QString::number(size),
                    QString::number(minSupportedBuild)) +
           notes;
}

bool UpdateSignature::verify(const QString& message, const QString& signature, const QStringList& publicKeys)
{
    const auto sig = strictBase64(signature);
    // The libsodium call takes no length for signature or key and reads fixed sizes, so both are
    // measured first.
    if (!sig || sig->size() != crypto_sign_BYTES)
        return false;
    // Repeated calls are fine: sodium_init returns 1 once initialised, and only a negative result
    // is a failure.
    if (sodium_init() < 0)
        return false;
    const QByteArray bytes = message.toUtf8();
    for (const QString& keyText : publicKeys) {
        const auto key = strictBase64(keyText);
        // An unreadable key is skipped so that the remaining keys still count; with no usable key
        // the result is false.
        if (!key || key->size() != crypto_sign_PUBLICKEYBYTES)
            continue;
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->constData()),
                                        reinterpret_cast<const unsigned char*>(bytes.constData()),
                                        static_cast<unsigned long long>(bytes.size()),
                                        reinterpret_cast<const unsigned char*>(key->constData())) == 0)
            return true;
    }
    return false;
}
