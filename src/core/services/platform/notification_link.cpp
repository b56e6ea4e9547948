/*
 * Turns a clicked element's argument into a link, and tells later whether an argument and a proof
 * belong together. The proof is a truncated HMAC-SHA256 of the argument's UTF-8 text, keyed with a
 * random secret that the preferences keep as base64url text. Making and checking both go through
 * proofFor(), so they agree as long as both sides read the same stored secret.
 */
#include "notification_link.h"

#include "services/storage/prefs_store.h"
#include "services/storage/storage_error.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>

namespace {
constexpr qsizetype kSecretBytes = 32;
// Of the SHA-256 code: enough that guessing one is hopeless, short enough for a link.
constexpr qsizetype kProofBytes = 16;
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
} // namespace

QByteArray NotificationLink::secret(const PrefsStore& prefs)
{
    const std::optional<QString> kept = prefs.text(QString::fromLatin1(kSecretKey));
    if (!kept)
        return {};
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(kept->toLatin1(), kBase64Url);
    // Text that is not valid base64url, or that decodes to fewer than 32 bytes, counts as no
    // secret, so ensureSecret() writes a new one over it.
    return decoded && decoded.decoded.size() >= kSecretBytes ? decoded.decoded : QByteArray();
}

QByteArray NotificationLink::ensureSecret(PrefsStore& prefs)
{
    QByteArray kept = secret(prefs);
    if (!kept.isEmpty())
        return kept;
    QByteArray made(kSecretBytes, Qt::Uninitialized);
    // fillRange() counts 32-bit words: 32 bytes are 8 words. A size that is not a multiple of 4
    // would leave the last bytes uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(made.data()), kSecretBytes / 4);
    try {
        prefs.setText(QString::fromLatin1(kSecretKey), QString::fromLatin1(made.toBase64(kBase64Url)));
    } catch (const StorageError& error) {
        qWarning().noquote() << "notification links: cannot keep the secret:" << error.message();
        // A secret that could not be stored is not handed out, since a process reading the
        // preferences later could not check links made with it.
        return {};
    }
    return made;
}

QString NotificationLink::proofFor(const QString& argument, const QByteArray& secret)
{
    const QByteArray code =
        QMessageAuthenticationCode::hash(argument.toUtf8(), secret, QCryptographicHash::Sha256).left(kProofBytes);
    return QString::fromLatin1(code.toBase64(kBase64Url));
}

QString NotificationLink::make(const QString& argument, const QByteArray& secret)
{
    // Percent-encoding keeps the argument in one piece: "a&b" becomes "a%26b", so it cannot run
    // into the proof parameter. The proof needs no encoding, as base64url without padding uses
    // only letters, digits, "-" and "_".
    QString link =
        QStringLiteral("tavrel://notification?arg=") + QString::fromLatin1(QUrl::toPercentEncoding(argument));
    if (!secret.isEmpty())
        link += QStringLiteral("&proof=") + proofFor(argument, secret);
    return link;
}

bool NotificationLink::proves(const QString& argument, const QString& proof, const QByteArray& secret)
{
    if (secret.isEmpty() || proof.isEmpty())
        return false;
    const QByteArray expected = proofFor(argument, secret).toLatin1();
    // A character outside Latin-1 becomes "?", which base64url never contains, so it cannot
    // produce a match.
    const QByteArray given = proof.toLatin1();
    if (given.size() != expected.size())
        return false;
    // Compared whole, so the time taken tells nothing of how much matched.
    char difference = 0;
    for (qsizetype i = 0; i < given.size(); ++i)
        difference |= char(given.at(i) ^ expected.at(i));
    return difference == 0;
}
