#pragma once

#include <QByteArray>
#include <QString>

class PrefsStore;

// The link that hands a click on one of the program's notifications to the program from outside it (the
// reminder agent shows them while the program is closed): "tavrel://notification?arg=<argument>&proof=<proof>",
// the argument being the clicked element's (the notification's payload, or a button's "act:..." text). A
// link can come from any page or program, so the proof, made from a secret of this installation kept in the
// preferences, tells the program that the link was made for this argument by our own side: only then does
// a button's action act at once.
namespace NotificationLink {
inline constexpr const char* kSecretKey = "notification_link_secret_v1";

// The secret, made and kept on first use (the program does this; the agent only reads). Empty when the
// store can neither give nor keep one: then no link proves anything.
QByteArray ensureSecret(PrefsStore& prefs);
// The kept secret; empty when there is none.
QByteArray secret(const PrefsStore& prefs);

// The link for an argument; without a secret it carries no proof.
QString make(const QString& argument, const QByteArray& secret);
QString proofFor(const QString& argument, const QByteArray& secret);
// Whether `proof` is the one made for the argument with this secret (never with an empty one).
bool proves(const QString& argument, const QString& proof, const QByteArray& secret);
} // namespace NotificationLink
