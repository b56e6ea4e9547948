/*
 * Keeps two lists of notifications as JSON text in the preference store, the pending ones and the
 * handed-over ones, each under its own key. Reading tries readWrittenForm before a general JSON
 * parse. m_notRead, set when load fails, makes save merge with the stored list and makes
 * saveEncoded and writerElsewhere refuse. m_lastListRevision remembers the store's revision after
 * a load or save whose result is known, so holdsLastList can tell whether the key has been written
 * since. The load and save methods catch StorageError, log it and return an empty list or false.
 */
#include "pending_notification_store.h"

#include "storage_error.h"
#include "utils/json_utf8.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// appendJson writes the same object by hand, so a change to the members here has to be made there
// too.
QJsonObject toJson(const PendingNotification& n)
{
    QJsonArray buttons;
    for (const ToastButton& b : n.buttons)
        buttons.append(QJsonObject{{QStringLiteral("label"), b.label}, {QStringLiteral("arg"), b.argument}});
    return {{QStringLiteral("id"), n.id},
            {QStringLiteral("title"), n.title},
            {QStringLiteral("body"), n.body},
            {QStringLiteral("at"), n.at.toUtcIsoString()},
            {QStringLiteral("arg"), n.launchArgument},
            {QStringLiteral("buttons"), buttons}};
}

std::optional<PendingNotification> fromJson(const QJsonObject& o)
{
    const QJsonValue id = o.value(QStringLiteral("id"));
    const double idNumber = id.toDouble(-1);
    // Takes whole numbers from 0 to 2147483647: 7 passes, while 7.5, -1 and a string are refused.
    // The range is tested before the cast, because casting a double that does not fit an int is
    // undefined.
    if (!id.isDouble() || idNumber < 0 || idNumber > 0x7FFFFFFF || idNumber != static_cast<int>(idNumber))
        return std::nullopt;
    // A notification whose time does not parse is refused whole, while a missing title, body or
    // arg just becomes empty.
    const DateTime at = DateTime::parseOrNull(o.value(QStringLiteral("at")).toString());
    if (at.isNull())
        return std::nullopt;

    PendingNotification n;
    n.id = static_cast<int>(idNumber);
    n.title = o.value(QStringLiteral("title")).toString();
    n.body = o.value(QStringLiteral("body")).toString();
    n.at = at;
    n.launchArgument = o.value(QStringLiteral("arg")).toString();
    for (const QJsonValue& b : o.value(QStringLiteral("buttons")).toArray()) {
        const QJsonObject button = b.toObject();
        const QString argument = button.value(QStringLiteral("arg")).toString();
        if (!argument.isEmpty())
            n.buttons.append({button.value(QStringLiteral("label")).toString(), argument});
    }
    return n;
}

// toJson's object as QJsonDocument writes it: keys in sorted order, compact.
void appendJson(QByteArray& out, const PendingNotification& n)
{
    using namespace JsonUtf8;
    // The sorted order is fixed by hand as arg, at, body, buttons, id, title; a new key has to go
    // in at its sorted place.
    out.append('{');
    appendKey(out, "arg");
    appendString(out, n.launchArgument);
    out.append(',');
    appendKey(out, "at");
    appendString(out, n.at.toUtcIsoString());
    out.append(',');
    appendKey(out, "body");
    appendString(out, n.body);
    out.append(',');
    appendKey(out, "buttons");
    out.append('[');
    for (qsizetype i = 0; i < n.buttons.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append('{');
        appendKey(out, "arg");
        appendString(out, n.buttons.at(i).argument);
        out.append(',');
        appendKey(out, "label");
        appendString(out, n.buttons.at(i).label);
        out.append('}');
    }
    out.append("],", 2);
    appendKey(out, "id");
    appendInt(out, n.id);
    out.append(',');
    appendKey(out, "title");
    appendString(out, n.title);
    out.append('}');
}

} // namespace

PendingNotificationStore::PendingNotificationStore(PrefsStore& prefs) : m_prefs(prefs) {}

QList<PendingNotification> PendingNotificationStore::load()
{
    const QString key = QString::fromLatin1(kKey);
    // Forgotten first, so a load that fails leaves no revision for holdsLastList to match.
    m_lastListRevision.reset();
    try {
        const auto utf8 = m_prefs.utf8Text(key);
        m_notRead = false;
        if (!utf8) {
            if (!m_prefs.contains(key))
                noteStoredRevision(); // nothing stored: what saving an empty list leaves
            return {};
        }
        // A save of nothing removes the key, so "[]" is not what it writes.
        if (std::optional<QList<PendingNotification>> written = readWrittenForm(*utf8);
            written && !written->isEmpty()) {
            noteStoredRevision();
            return std::move(*written);
        }
        // Text that needed the general parse may differ from what a save would write, so its
        // revision is not noted and holdsLastList stays false.
        return decodeAsJson(*utf8);
    } catch (const StorageError& error) {
        qWarning().noquote() << QStringLiteral("读取待发提醒失败，原数据保留：") + error.message();
        m_notRead = true;
        return {};
    }
}

bool PendingNotificationStore::save(const QList<PendingNotification>& notifications)
{
    const QString key = QString::fromLatin1(kKey);
    m_lastListRevision.reset();
    try {
        QList<PendingNotification> all = notifications;
        if (m_notRead) {
            const auto stored = m_prefs.utf8Text(key); // throws while it still cannot be read
            QSet<int> named;
            for (const PendingNotification& n : notifications)
                named.insert(n.id);
            for (const PendingNotification& n : stored ? decodeUtf8(*stored) : QList<PendingNotification>{}) {
                // The caller's version wins for a shared id: with 1, 2, 3 stored and 2, 4 given,
                // the result is 2, 4, 1, 3.
                if (!named.contains(n.id))
                    all.append(n);
            }
        }
        if (all.isEmpty())
            m_prefs.remove(key);
        else
            m_prefs.setUtf8Text(key, encodeUtf8(all));
        // The sizes differ when stored notifications were merged in. The caller's list is then not
        // what the store holds, so no revision is noted.
        if (all.size() == notifications.size())
            noteStoredRevision();
        m_notRead = false;
        return true;
    } catch (const StorageError& error) {
        qWarning().noquote() << QStringLiteral("保存待发提醒失败：") + error.message();
        return false;
    }
}

bool PendingNotificationStore::saveEncoded(const QByteArray& utf8, bool empty)
{
    // Encoded bytes cannot be merged here with a list that was not read, so writing them would
    // lose the stored notifications.
    if (m_notRead)
        return false;
    const QString key = QString::fromLatin1(kKey);
    m_lastListRevision.reset();
    try {
        if (empty)
            m_prefs.remove(key);
        else
            m_prefs.setUtf8Text(key, utf8);
        noteStoredRevision();
        return true;
    } catch (const StorageError& error) {
        qWarning().noquote() << QStringLiteral("保存待发提醒失败：") + error.message();
        return false;
    }
}

void PendingNotificationStore::flushHeldWrites()
{
    try {
        m_prefs.flushHeldWrites();
    } catch (const StorageError& error) {
        qWarning().noquote() << QStringLiteral("写入暂存的偏好失败：") + error.message();
    }
}

PrefsStore::Utf8TextWriter PendingNotificationStore::writerElsewhere() const
{
    if (m_notRead)
        return {};
    return m_prefs.utf8TextWriter(QString::fromLatin1(kKey));
}

void PendingNotificationStore::notedWrittenElsewhere(const std::optional<QByteArray>& utf8)
{
    // The store is told of the write first, since the revision noted next has to be the one that
    // follows it.
    m_prefs.noteUtf8TextWritten(QString::fromLatin1(kKey), utf8);
    noteStoredRevision();
}

QList<PendingNotification> PendingNotificationStore::loadHandedOver() const
{
    try {
        const auto utf8 = m_prefs.utf8Text(QString::fromLatin1(kHandedOverKey));
        QList<PendingNotification> list = utf8 ? decodeUtf8(*utf8) : QList<PendingNotification>{};
        // The surplus is cut from the front, so the entries at the end of the list stay.
        if (list.size() > kMaxHandedOver)
            list.remove(0, list.size() - kMaxHandedOver);
        return list;
    } catch (const StorageError& error) {
        qWarning().noquote() << QStringLiteral("读取交出的提醒失败：") + error.message();
        return {};
    }
}

bool PendingNotificationStore::saveHandedOver(const QList<PendingNotification>& notifications)
{
    const QString key = QString::fromLatin1(kHandedOverKey);
    try {
        if (notifications.isEmpty()) {
            if (m_prefs.contains(key))
                m_prefs.remove(key);
        } else {
            m_prefs.setUtf8Text(key, encodeUtf8(notifications));
        }
        // Held by the store while a job of its own writes the file (an import), it is not there for the agent, and
        // neither is what else the store holds: handed over only once it is in the file.
        m_prefs.flushHeldWrites();
        return !m_prefs.holdsWrites();
    } catch (const StorageError& error) {
        qWarning().noquote() << QStringLiteral("保存交出的提醒失败：") + error.message();
        return false;
    }
}

bool PendingNotificationStore::holdsLastList() const
{
    // An empty m_lastListRevision means that nothing is known, so it must not count as a match.
    return m_lastListRevision && m_prefs.revision(QString::fromLatin1(kKey)) == m_lastListRevision;
}

void PendingNotificationStore::noteStoredRevision()
{
    m_lastListRevision = m_prefs.revision(QString::fromLatin1(kKey));
}

QByteArray PendingNotificationStore::digest(const QList<PendingNotification>& notifications)
{
    // SHA-1 gives 40 hex digits, of which the first 24 (96 bits) are kept. The order counts: the
    // same notifications in another order give another digest.
    return QCryptographicHash::hash(encodeUtf8(notifications), QCryptographicHash::Sha1).toHex().left(24);
}

QString PendingNotificationStore::encode(const QList<PendingNotification>& notifications)
{
    QJsonArray array;
    for (const PendingNotification& n : notifications)
        array.append(toJson(n));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QByteArray PendingNotificationStore::encodeUtf8(const QList<PendingNotification>& notifications)
{
    QByteArray out;
    // Only a starting size, 3202 bytes for ten notifications; longer texts make the array grow.
    out.reserve(notifications.size() * 320 + 2);
    out.append('[');
    for (qsizetype i = 0; i < notifications.size(); ++i) {
        if (i > 0)
            out.append(',');
        appendJson(out, notifications.at(i));
    }
    out.append(']');
    return out;
}

QByteArray PendingNotificationStore::encodeUtf8(const NotificationScheduler::Set& set)
{
    const QList<const PackedNotification*> order = NotificationScheduler::dueOrderOf(set);
    QByteArray out;
    out.reserve(order.size() * 320 + 2);
    out.append('[');
    // One object is reused for the whole list, so unpackInto has to overwrite each field, or text
    // of one notification would show up in the next.
    PendingNotification scratch;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i > 0)
            out.append(',');
        order.at(i)->unpackInto(scratch);
        appendJson(out, scratch);
    }
    out.append(']');
    return out;
}

QList<PendingNotification> PendingNotificationStore::decode(const QString& text)
{
    return decodeUtf8(text.toUtf8());
}

QList<PendingNotification> PendingNotificationStore::decodeUtf8(const QByteArray& utf8)
{
    // An empty list is accepted here, while load sends one through the general parse.
    if (std::optional<QList<PendingNotification>> written = readWrittenForm(utf8))
        return std::move(*written);
    return decodeAsJson(utf8);
}

QList<PendingNotification> PendingNotificationStore::decodeAsJson(const QByteArray& utf8)
{
    QList<PendingNotification> result;
    // Blank text counts as an empty list without a warning; the parser would report an error for
    // it.
    if (utf8.trimmed().isEmpty())
        return result;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (!doc.isArray()) {
        qWarning().noquote() << QStringLiteral("读取待发提醒失败，按空处理：") + error.errorString();
        return result;
    }
    for (const QJsonValue& value : doc.array()) {
        // An element that cannot be read is skipped alone. A value that is not an object turns
        // into an empty object, which fromJson refuses for its missing id.
        if (const auto n = fromJson(value.toObject()))
            result.append(*n);
    }
    return result;
}
