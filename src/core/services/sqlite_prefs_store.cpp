/*
 * Keeps a hash in memory in step with one SQLite table. open() builds the object and initialise()
 * creates the table and loads its rows into the hash, from which value() and keys() then answer
 * without a query. setValue() and remove() run their statement first and touch the hash only once
 * it has succeeded. No database handle is kept: each method finds the connection again by its
 * name, which the destructor unregisters. fromRow() and toRow() translate between a typed value
 * and its kind and value columns.
 */
#include "sqlite_prefs_store.h"

#include "storage_error.h"

#include <QAtomicInteger>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// The kind column; stored as text so the file reads plainly in a SQLite shell.
const QString kText = QStringLiteral("text");
const QString kBool = QStringLiteral("bool");
const QString kInt = QStringLiteral("int");
const QString kDouble = QStringLiteral("double");
const QString kList = QStringLiteral("list");

QString nextConnectionName()
{
    // Shared by all stores of the process, so two open ones get names ending in 0 and 1. Adding a
    // connection under a name already in use would replace the older store's connection.
    static QAtomicInteger<int> counter;
    return QStringLiteral("plindo_prefs_%1").arg(counter.fetchAndAddRelaxed(1));
}

QString listToText(const QStringList& list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

// A list written by another build may hold other JSON values: only its texts are kept.
std::optional<QStringList> listFromText(const QString& text)
{
    // Text that does not parse gives a null document, which is no array and so no list; "[]" is a
    // valid empty list. From ["a", 1, "b"] the result is a and b.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : doc.array()) {
        if (v.isString())
            out.append(v.toString());
    }
    return out;
}

std::optional<PrefValue> fromRow(const QString& kind, const QVariant& stored)
{
    // The value column has no NOT NULL constraint, so a NULL can be met here and must not pass for
    // an empty text or a zero.
    if (stored.isNull())
        return std::nullopt;
    if (kind == kText)
        return PrefValue(stored.toString());
    if (kind == kBool)
        return PrefValue(stored.toLongLong() != 0);
    if (kind == kInt)
        return PrefValue(stored.toLongLong());
    if (kind == kDouble)
        return PrefValue(stored.toDouble());
    if (kind == kList) {
        if (auto list = listFromText(stored.toString()))
            return PrefValue(*list);
    }
    // Reached for an unknown kind and for a list whose text is no JSON array. The load then skips
    // the row but leaves it in the table, where a later setValue() of the same key replaces it.
    return std::nullopt;
}

std::pair<QString, QVariant> toRow(const PrefValue& value)
{
    // Each kind written here needs its branch in fromRow(), or the value would be dropped at the
    // next load.
    struct Visitor {
        // A null text would be bound as SQL NULL, which reads back as a missing value.
        std::pair<QString, QVariant> operator()(const QString& v) const
        {
            return {kText, v.isNull() ? QString(QLatin1String("")) : v};
        }
        // Stored as 1 or 0; only the kind column tells true from the integer 1.
        std::pair<QString, QVariant> operator()(bool v) const { return {kBool, qint64(v ? 1 : 0)}; }
        std::pair<QString, QVariant> operator()(qint64 v) const { return {kInt, v}; }
        std::pair<QString, QVariant> operator()(double v) const { return {kDouble, v}; }
        std::pair<QString, QVariant> operator()(const QStringList& v) const { return {kList, listToText(v)}; }
    };
    return std::visit(Visitor{}, value);
}

// SQLITE_CORRUPT and SQLITE_NOTADB, extended codes included: the file's own bytes are at fault, not the
// folder, a lock or the disk being full.
bool isDamage(const QSqlError& error)
{
    bool ok = false;
    // The low byte of an extended code is its primary code: 267 is 256 + 11, so it counts as 11.
    // An error without a numeric code leaves ok false and is not damage.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 11 || code == 26);
}

bool exec(QSqlQuery& query, const QString& sql, QString* error, bool* damaged)
{
    // The two outputs are written only on failure, and either may be null.
    if (query.exec(sql))
        return true;
    if (error)
        *error = query.lastError().text();
    if (damaged)
        *damaged = isDamage(query.lastError());
    return false;
}
} // namespace

SqlitePrefsStore::SqlitePrefsStore(QString path, QString connectionName)
    : m_path(std::move(path)), m_connectionName(std::move(connectionName))
{
}

std::unique_ptr<SqlitePrefsStore> SqlitePrefsStore::open(const QString& path, QString* error, bool* damaged)
{
    if (damaged)
        *damaged = false;
    std::unique_ptr<SqlitePrefsStore> store(new SqlitePrefsStore(path, nextConnectionName()));
    // On failure the store is destroyed here, and its destructor takes the connection registered
    // by initialise() away again.
    if (!store->initialise(error, damaged))
        return nullptr;
    return store;
}

bool SqlitePrefsStore::initialise(QString* error, bool* damaged)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path);
    // SQLite may open a file without reading it, so foreign bytes can first show at a statement
    // below; that is why those report damage too.
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        if (damaged)
            *damaged = isDamage(db.lastError());
        return false;
    }
    // The chain below stops at its first failure, so error holds that reason. Its last statement
    // is the SELECT, whose rows stay on this query for the loop.
    QSqlQuery q(db);
    // FULL makes every commit wait for the WAL to reach the disk: a write that returned survives
    // a crash of the process and of the machine.
    if (!exec(q, QStringLiteral("PRAGMA journal_mode=WAL"), error, damaged) ||
        !exec(q, QStringLiteral("PRAGMA synchronous=FULL"), error, damaged) ||
        !exec(q, QStringLiteral("PRAGMA busy_timeout=2000"), error, damaged) ||
        !exec(q,
              QStringLiteral("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                             "kind TEXT NOT NULL, value)"),
              error, damaged) ||
        !exec(q, QStringLiteral("SELECT key, kind, value FROM prefs"), error, damaged)) {
        return false;
    }
    while (q.next()) {
        const QString key = q.value(0).toString();
        if (auto v = fromRow(q.value(1).toString(), q.value(2)))
            m_values[key] = std::move(*v);
        else
            qWarning().noquote() << "偏好存储里有无法识别的值，已忽略：" << key;
    }
    // A malformed page met half-way through ends the scan early; the rows read so far are not the store.
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        if (damaged)
            *damaged = isDamage(q.lastError());
        return false;
    }
    return true;
}

SqlitePrefsStore::~SqlitePrefsStore()
{
    {
        // The inner scope ends this handle before removeDatabase(), which must not run while a
        // handle to the connection is alive. The false keeps the lookup from opening a closed
        // connection.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::optional<PrefValue> SqlitePrefsStore::value(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void SqlitePrefsStore::setValue(const QString& key, const PrefValue& value)
{
    const auto [kind, stored] = toRow(value);
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    // A key already present has both columns replaced, so it may change type, say from text to
    // int.
    q.prepare(QStringLiteral("INSERT INTO prefs (key, kind, value) VALUES (?, ?, ?) "
                             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"));
    q.addBindValue(key);
    q.addBindValue(kind);
    q.addBindValue(stored);
    if (!q.exec())
        throw StorageError(QStringLiteral("写入偏好 %1 失败：%2").arg(key, q.lastError().text()));
    // Reached only after the row is written: when the statement throws, readers still see the old
    // value, as the table does.
    m_values[key] = value;
}

void SqlitePrefsStore::remove(const QString& key)
{
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
    q.addBindValue(key);
    // Deleting a key that has no row is no error in SQL, so removing an unknown key passes
    // quietly.
    if (!q.exec())
        throw StorageError(QStringLiteral("删除偏好 %1 失败：%2").arg(key, q.lastError().text()));
    m_values.remove(key);
}

QStringList SqlitePrefsStore::keys() const
{
    // The order is that of the hash, which is unspecified.
    return m_values.keys();
}
