#include "sqlite_prefs_store.h"

#include "storage_error.h"
#include "storage_keys.h"
#include "utils/heap_trim.h"

#include <QAtomicInteger>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <optional>
#include <sqlite3.h>

namespace {
// The kind column; stored as text so the file reads plainly in a SQLite shell.
const QString kText = QStringLiteral("text");
const QString kBool = QStringLiteral("bool");
const QString kInt = QStringLiteral("int");
const QString kDouble = QStringLiteral("double");
const QString kList = QStringLiteral("list");
// The value is in the list_rows table, one row per element.
const QString kRows = QStringLiteral("rows");

QString nextConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("plindo_prefs_%1").arg(counter.fetchAndAddRelaxed(1));
}

const QString kOwnReadOptions = QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000");
const QString kOwnWriteOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000");

// Counts a job of the store as writing elsewhere for as long as it lives: the store's own thread holds its
// writes meanwhile rather than wait on the file's lock.
class WritingElsewhere final {
public:
    explicit WritingElsewhere(std::shared_ptr<std::atomic<int>> count) : m_count(std::move(count)) { ++*m_count; }
    ~WritingElsewhere() { --*m_count; }
    WritingElsewhere(const WritingElsewhere&) = delete;
    WritingElsewhere& operator=(const WritingElsewhere&) = delete;

private:
    std::shared_ptr<std::atomic<int>> m_count;
};

// `use(db)` over a connection of its own to the file, opened (or not: `use` asks db.isOpen()) on the calling
// thread and gone again before this returns: a connection belongs to the thread that opened it.
template <typename Use>
auto overOwnConnection(const QString& path, const QString& options, Use&& use)
{
    const QString name = nextConnectionName();
    std::invoke_result_t<Use&, QSqlDatabase&> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(options);
        db.open();
        result = use(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString listToText(const QStringList& list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

// A list written by another build may hold other JSON values: only its texts are kept.
std::optional<QStringList> listFromText(const QString& text)
{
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

// The row as cached; texts arrive as their UTF-8 bytes.
std::optional<SqlitePrefsStore::CachedValue> fromRow(const QString& kind, const QVariant& stored)
{
    using Cached = SqlitePrefsStore::CachedValue;
    if (stored.isNull())
        return std::nullopt;
    if (kind == kText)
        return Cached(stored.toByteArray());
    if (kind == kBool)
        return Cached(stored.toLongLong() != 0);
    if (kind == kInt)
        return Cached(stored.toLongLong());
    if (kind == kDouble)
        return Cached(stored.toDouble());
    if (kind == kList) {
        if (auto list = listFromText(stored.toString()))
            return Cached(*list);
    }
    if (kind == kRows)
        return Cached(SqlitePrefsStore::RowList{});
    return std::nullopt;
}

std::pair<QString, QVariant> toRow(const PrefValue& value)
{
    struct Visitor {
        // A null text would be bound as SQL NULL, which reads back as a missing value.
        std::pair<QString, QVariant> operator()(const QString& v) const
        {
            return {kText, v.isNull() ? QString(QLatin1String("")) : v};
        }
        std::pair<QString, QVariant> operator()(bool v) const { return {kBool, qint64(v ? 1 : 0)}; }
        std::pair<QString, QVariant> operator()(qint64 v) const { return {kInt, v}; }
        std::pair<QString, QVariant> operator()(double v) const { return {kDouble, v}; }
        std::pair<QString, QVariant> operator()(const QStringList& v) const { return {kList, listToText(v)}; }
    };
    return std::visit(Visitor{}, value);
}

SqlitePrefsStore::CachedValue toCached(const PrefValue& value)
{
    struct Visitor {
        SqlitePrefsStore::CachedValue operator()(const QString& v) const { return v.toUtf8(); }
        SqlitePrefsStore::CachedValue operator()(bool v) const { return v; }
        SqlitePrefsStore::CachedValue operator()(qint64 v) const { return v; }
        SqlitePrefsStore::CachedValue operator()(double v) const { return v; }
        SqlitePrefsStore::CachedValue operator()(const QStringList& v) const { return v; }
    };
    return std::visit(Visitor{}, value);
}

// SQLITE_CORRUPT and SQLITE_NOTADB, extended codes included: the file's own bytes are at fault, not the
// folder, a lock or the disk being full.
bool isDamage(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 11 || code == 26);
}

// What SQLite's result code means to the user, in the words of the program: SQLite's own texts are English.
QString reasonOfCode(int extendedCode)
{
    switch (extendedCode & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间已满");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据文件正被另一个程序占用");
    case SQLITE_IOERR:
        return QStringLiteral("读写磁盘出错");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("数据文件不能写入");
    case SQLITE_CANTOPEN:
        return QStringLiteral("数据文件打不开");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据文件已损坏");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    case SQLITE_TOOBIG:
        return QStringLiteral("数据过大");
    default:
        return QStringLiteral("数据库出错（代码 %1）").arg(extendedCode);
    }
}

QString reasonOf(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok) {
        // The driver's own failures (no connection, a statement it could not prepare) carry no SQLite code.
        qWarning().noquote() << "SQLite:" << error.text();
        return QStringLiteral("数据库出错");
    }
    return reasonOfCode(code);
}

StorageError writesFailure(const QSqlError& error)
{
    return StorageError(QStringLiteral("写入偏好失败：") + reasonOf(error));
}

bool exec(QSqlQuery& query, const QString& sql, QString* error, bool* damaged)
{
    if (query.exec(sql))
        return true;
    if (error)
        *error = query.lastError().text();
    if (damaged)
        *damaged = isDamage(query.lastError());
    return false;
}

// The connection's own SQLite handle (the driver links the same library), when it has one.
sqlite3* sqliteHandleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// One prepared statement, finalized however the reading ends.
class RowStatement final {
public:
    RowStatement(sqlite3* db, const char* sql, const QByteArray& key) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) == SQLITE_OK)
            sqlite3_bind_text(m_statement, 1, key.constData(), int(key.size()), SQLITE_STATIC);
    }
    ~RowStatement() { sqlite3_finalize(m_statement); }
    RowStatement(const RowStatement&) = delete;
    RowStatement& operator=(const RowStatement&) = delete;

    bool prepared() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }
    QString error() const { return reasonOfCode(sqlite3_extended_errcode(m_db)); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// readRowsOverConnection straight through SQLite: each element is copied once, into the joined text, with
// no value object made per row (a 100,000-row list reads in a fraction of the time).
StoredListRows readRowsThroughSqlite(sqlite3* db, const QString& key)
{
    const QByteArray keyUtf8 = key.toUtf8();
    const auto failed = [&key](const QString& reason) {
        return StorageError(QStringLiteral("读取偏好 %1 失败：%2").arg(key, reason));
    };
    RowStatement size(db, "SELECT count(*), total(length(CAST(element AS BLOB))) FROM list_rows WHERE key = ?",
                      keyUtf8);
    if (!size.prepared() || sqlite3_step(size.get()) != SQLITE_ROW)
        throw failed(size.error());
    const qsizetype rowCount = sqlite3_column_int64(size.get(), 0);
    const qsizetype elementBytes = qsizetype(sqlite3_column_double(size.get(), 1));
    RowStatement rows(db, "SELECT slot, CAST(element AS BLOB) FROM list_rows WHERE key = ? ORDER BY slot", keyUtf8);
    if (!rows.prepared())
        throw failed(rows.error());
    StoredListRows out;
    out.text.reserve(elementBytes + rowCount + 2);
    preferHugePages(out.text.constData(), out.text.capacity());
    out.rowSlots.reserve(rowCount);
    out.spans.reserve(rowCount);
    out.text.append('[');
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        if (!out.rowSlots.isEmpty())
            out.text.append(',');
        const auto* element = static_cast<const char*>(sqlite3_column_blob(rows.get(), 1));
        const int bytes = sqlite3_column_bytes(rows.get(), 1);
        out.rowSlots.append(sqlite3_column_int64(rows.get(), 0));
        out.spans.append({out.text.size(), out.text.size() + bytes});
        out.text.append(element, bytes);
    }
    // A step that failed half-way must not pass for a shorter list.
    if (step != SQLITE_DONE)
        throw failed(rows.error());
    out.text.append(']');
    return out;
}

StoredListRows readRowsOverConnection(const QSqlDatabase& db, const QString& key)
{
    if (sqlite3* handle = sqliteHandleOf(db))
        return readRowsThroughSqlite(handle, key);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The joined text is sized once: growing a buffer of tens of megabytes step by step costs more in
    // fresh pages than reading the rows twice.
    q.prepare(QStringLiteral("SELECT count(*), total(length(element)) FROM list_rows WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        throw StorageError(QStringLiteral("读取偏好 %1 失败：%2").arg(key, reasonOf(q.lastError())));
    const qsizetype rowCount = q.value(0).toLongLong();
    const qsizetype elementBytes = qsizetype(q.value(1).toDouble());
    q.finish();
    q.prepare(QStringLiteral("SELECT slot, element FROM list_rows WHERE key = ? ORDER BY slot"));
    q.addBindValue(key);
    if (!q.exec())
        throw StorageError(QStringLiteral("读取偏好 %1 失败：%2").arg(key, reasonOf(q.lastError())));
    StoredListRows out;
    out.text.reserve(elementBytes + rowCount + 2);
    preferHugePages(out.text.constData(), out.text.capacity());
    out.rowSlots.reserve(rowCount);
    out.spans.reserve(rowCount);
    out.text.append('[');
    while (q.next()) {
        if (out.rowSlots.size() > 0)
            out.text.append(',');
        const QByteArray element = q.value(1).toByteArray();
        out.rowSlots.append(q.value(0).toLongLong());
        out.spans.append({out.text.size(), out.text.size() + element.size()});
        out.text.append(element);
    }
    // A step that failed half-way must not pass for a shorter list.
    if (q.lastError().isValid())
        throw StorageError(QStringLiteral("读取偏好 %1 失败：%2").arg(key, reasonOf(q.lastError())));
    out.text.append(']');
    return out;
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
    if (!store->initialise(error, damaged, true))
        return nullptr;
    return store;
}

std::unique_ptr<SqlitePrefsStore> SqlitePrefsStore::openForReading(const QString& path, QString* error)
{
    std::unique_ptr<SqlitePrefsStore> store(new SqlitePrefsStore(path, nextConnectionName()));
    if (!store->initialise(error, nullptr, false))
        return nullptr;
    return store;
}

bool SqlitePrefsStore::initialise(QString* error, bool* damaged, bool setAsideUnreadable)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        if (damaged)
            *damaged = isDamage(db.lastError());
        return false;
    }
    QSqlQuery q(db);
    // FULL makes every commit wait for the WAL to reach the disk: a write that returned survives
    // a crash of the process and of the machine.
    if (!exec(q, QStringLiteral("PRAGMA journal_mode=WAL"), error, damaged) ||
        !exec(q, QStringLiteral("PRAGMA synchronous=FULL"), error, damaged) ||
        !exec(q, QStringLiteral("PRAGMA busy_timeout=2000"), error, damaged) ||
        // Every value is also held in this object's own cache: SQLite's page cache only serves writes.
        !exec(q, QStringLiteral("PRAGMA cache_size=-256"), error, damaged) ||
        !exec(q,
              QStringLiteral("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                             "kind TEXT NOT NULL, value)"),
              error, damaged) ||
        !exec(q,
              QStringLiteral("CREATE TABLE IF NOT EXISTS list_rows (key TEXT NOT NULL, slot INTEGER NOT NULL, "
                             "element BLOB NOT NULL, PRIMARY KEY (key, slot)) WITHOUT ROWID"),
              error, damaged) ||
        // Texts come out as their stored UTF-8 bytes, not converted to UTF-16 and back.
        !exec(q,
              QStringLiteral("SELECT key, kind, CASE WHEN kind = 'text' THEN CAST(value AS BLOB) ELSE value END "
                             "FROM prefs"),
              error, damaged)) {
        return false;
    }
    QStringList unreadable;
    while (q.next()) {
        const QString key = q.value(0).toString();
        // What was set aside stays as it is, unread; only a removal takes it.
        if (key.startsWith(StorageKeys::keptEntryPrefix))
            m_setAside.insert(key);
        else if (auto v = fromRow(q.value(1).toString(), q.value(2)))
            m_values[key] = std::move(*v);
        else
            unreadable.append(key);
    }
    // A malformed page met half-way through ends the scan early; the rows read so far are not the store.
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        if (damaged)
            *damaged = isDamage(q.lastError());
        return false;
    }
    q.finish();
    // An entry that cannot be read is no value of its key, but it is not nothing either: it goes aside with
    // its rows, before they could pass for rows left behind by another build.
    for (const QString& key : std::as_const(unreadable)) {
        if (!setAsideUnreadable) {
            m_unreadKeys.insert(key);
        } else if (!setEntryAside(key)) {
            m_unreadKeys.insert(key);
            qWarning().noquote() << "偏好存储里有无法识别的值，未能另存，这一项暂不写入：" << key;
        }
    }
    // Rows of keys that hold another value now: a build without row lists wrote the key as text over them.
    // The next write of such a key takes them away with it.
    // Key by key through the index, so that a long list's rows are not read for this.
    if (!exec(q,
              QStringLiteral("WITH RECURSIVE k(key) AS (SELECT min(key) FROM list_rows UNION ALL "
                             "SELECT (SELECT min(key) FROM list_rows WHERE key > k.key) FROM k "
                             "WHERE k.key IS NOT NULL) SELECT key FROM k WHERE key IS NOT NULL"),
              error, damaged))
        return false;
    while (q.next()) {
        const QString key = q.value(0).toString();
        if (!holdsRows(key) && !m_unreadKeys.contains(key))
            m_strayRowKeys.insert(key);
    }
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
    try {
        flushHeldWrites();
    } catch (const StorageError& e) {
        qWarning().noquote() << QStringLiteral("关闭前写入暂存的偏好失败：") + e.message();
    }
    {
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
    struct Visitor {
        const SqlitePrefsStore& store;
        const QString& key;
        PrefValue operator()(const QByteArray& utf8) const { return QString::fromUtf8(utf8); }
        PrefValue operator()(OnFile) const { return QString::fromUtf8(store.readText(key)); }
        PrefValue operator()(RowList) const { return QString::fromUtf8(store.readRows(key).text); }
        PrefValue operator()(bool v) const { return v; }
        PrefValue operator()(qint64 v) const { return v; }
        PrefValue operator()(double v) const { return v; }
        PrefValue operator()(const QStringList& v) const { return v; }
    };
    return std::visit(Visitor{*this, key}, *it);
}

std::optional<QByteArray> SqlitePrefsStore::utf8Text(const QString& key) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    if (std::holds_alternative<OnFile>(*it))
        return readText(key);
    if (std::holds_alternative<RowList>(*it))
        return readRows(key).text;
    auto* utf8 = std::get_if<QByteArray>(&*it);
    if (!utf8)
        return std::nullopt;
    // A held text is not in the file yet: memory keeps it until it lands.
    if (utf8->size() < kLongTextBytes || m_heldKeys.contains(key))
        return *utf8;
    // The one read after the open hands the text over; later ones go to the file.
    QByteArray handed = std::move(*utf8);
    *it = OnFile{};
    return handed;
}

QByteArray SqlitePrefsStore::readText(const QString& key) const
{
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    q.prepare(QStringLiteral("SELECT kind, CAST(value AS BLOB) FROM prefs WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec())
        throw StorageError(QStringLiteral("读取偏好 %1 失败：%2").arg(key, reasonOf(q.lastError())));
    if (!q.next()) {
        // A failed step and a missing row both mean the text is not there to give: never an empty value.
        const QString reason = q.lastError().isValid() ? reasonOf(q.lastError()) : QStringLiteral("文件里已没有这一项");
        throw StorageError(QStringLiteral("读取偏好 %1 失败：%2").arg(key, reason));
    }
    if (q.value(0).toString() != kText || q.value(1).isNull())
        throw StorageError(QStringLiteral("读取偏好 %1 失败：文件里已不是文本").arg(key));
    QByteArray text = q.value(1).toByteArray();
    q.finish();
    return text;
}

void SqlitePrefsStore::write(const QString& key, const QString& kind, const QVariant& stored, const QString& valueSql)
{
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    q.prepare(QStringLiteral("INSERT INTO prefs (key, kind, value) VALUES (?, ?, ") + valueSql +
              QStringLiteral(") ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"));
    q.addBindValue(key);
    q.addBindValue(kind);
    q.addBindValue(stored);
    if (!q.exec())
        throw StorageError(QStringLiteral("写入偏好 %1 失败：%2").arg(key, reasonOf(q.lastError())));
}

bool SqlitePrefsStore::holdsRows(const QString& key) const
{
    const auto it = m_values.constFind(key);
    return it != m_values.cend() && std::holds_alternative<RowList>(*it);
}

namespace {
// One transaction on the store's connection; rolled back unless committed.
class Transaction {
public:
    Transaction(const QString& connectionName, const QString& key)
        : m_db(QSqlDatabase::database(connectionName, false)), m_key(key)
    {
        if (!m_db.transaction())
            throw StorageError(QStringLiteral("写入偏好 %1 失败：%2").arg(key, reasonOf(m_db.lastError())));
    }
    ~Transaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    QSqlDatabase& db() { return m_db; }
    void commit()
    {
        if (!m_db.commit())
            throw StorageError(QStringLiteral("写入偏好 %1 失败：%2").arg(m_key, reasonOf(m_db.lastError())));
        m_done = true;
    }

private:
    QSqlDatabase m_db;
    QString m_key;
    bool m_done = false;
};

void execBound(QSqlQuery& q, const QString& key)
{
    if (!q.exec())
        throw StorageError(QStringLiteral("写入偏好 %1 失败：%2").arg(key, reasonOf(q.lastError())));
}

// The rows of a write straight through SQLite, in the caller's transaction: a first sync writes a row per
// record, and binding each through QtSql cost more than storing it. Values are bound as QtSql binds them
// (the key as text, the element as a blob), so the stored rows are the same.
void upsertRowsThroughSqlite(sqlite3* db, const QString& key, const QList<ListRow>& rows)
{
    const QByteArray keyUtf8 = key.toUtf8();
    RowStatement upsert(db,
                        "INSERT INTO list_rows (key, slot, element) VALUES (?, ?, ?) "
                        "ON CONFLICT(key, slot) DO UPDATE SET element = excluded.element",
                        keyUtf8);
    if (!upsert.prepared())
        throw StorageError(QStringLiteral("写入偏好 %1 失败：%2").arg(key, upsert.error()));
    for (const ListRow& row : rows) {
        sqlite3_bind_int64(upsert.get(), 2, row.slot);
        if (row.element.isNull())
            sqlite3_bind_null(upsert.get(), 3);
        else
            sqlite3_bind_blob64(upsert.get(), 3, row.element.isEmpty() ? "" : row.element.constData(),
                                sqlite3_uint64(row.element.size()), SQLITE_STATIC);
        if (sqlite3_step(upsert.get()) != SQLITE_DONE)
            throw StorageError(QStringLiteral("写入偏好 %1 失败：%2").arg(key, upsert.error()));
        sqlite3_reset(upsert.get());
    }
}

void deleteRows(QSqlDatabase& db, const QString& key, const QList<qint64>& kept = {})
{
    QSqlQuery q(db);
    if (kept.isEmpty()) {
        q.prepare(QStringLiteral("DELETE FROM list_rows WHERE key = ?"));
        q.addBindValue(key);
    } else {
        QJsonArray keptSlots;
        for (const qint64 slot : kept)
            keptSlots.append(slot);
        q.prepare(QStringLiteral(
            "DELETE FROM list_rows WHERE key = ? AND slot NOT IN (SELECT value FROM json_each(?))"));
        q.addBindValue(key);
        q.addBindValue(QString::fromUtf8(QJsonDocument(keptSlots).toJson(QJsonDocument::Compact)));
    }
    execBound(q, key);
}
} // namespace

bool SqlitePrefsStore::setEntryAside(const QString& key)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    const auto inUse = [&db](const QString& name) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM prefs WHERE key = ? UNION ALL SELECT 1 FROM list_rows WHERE key = ? "
                                 "LIMIT 1"));
        q.addBindValue(name);
        q.addBindValue(name);
        return !q.exec() || q.next();
    };
    const QString base = StorageKeys::keptEntryPrefix + key;
    QString name = base;
    for (int number = 2; inUse(name); ++number) {
        if (number > 1000)
            return false;
        name = base + QStringLiteral("#%1").arg(number);
    }
    // The mark goes with the move: the load that tells may come in another process, or under another account.
    const QString mark = StorageKeys::entrySetAsideMarkPrefix + key;
    try {
        Transaction transaction(m_connectionName, key);
        for (const QString& table : {QStringLiteral("prefs"), QStringLiteral("list_rows")}) {
            QSqlQuery q(transaction.db());
            q.prepare(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET key = ? WHERE key = ?"));
            q.addBindValue(name);
            q.addBindValue(key);
            execBound(q, key);
        }
        write(mark, kText, name, QStringLiteral("?"));
        transaction.commit();
    } catch (const StorageError&) {
        return false;
    }
    m_values.insert(mark, name.toUtf8());
    m_revisions.insert(mark, ++m_writes);
    m_setAside.insert(name);
    qWarning().noquote() << "偏好存储里有无法识别的值，已连同它的行另存为：" << name;
    return true;
}

QStringList SqlitePrefsStore::entriesSetAside(const QString& key) const
{
    const QString base = StorageKeys::keptEntryPrefix + key;
    QStringList names;
    for (const QString& name : m_setAside) {
        if (name == base || name.startsWith(base + u'#'))
            names.append(name);
    }
    names.sort();
    return names;
}

void SqlitePrefsStore::refuseUnread(const QString& key) const
{
    if (m_unreadKeys.contains(key))
        throw StorageError(QStringLiteral("写入偏好 %1 失败：文件里这一项无法识别，也未能另存").arg(key));
}

void SqlitePrefsStore::replaceValue(const QString& key, const QString& kind, const QVariant& stored,
                                    const QString& valueSql)
{
    refuseUnread(key);
    if (!holdsRows(key) && !m_strayRowKeys.contains(key)) {
        write(key, kind, stored, valueSql);
        return;
    }
    Transaction transaction(m_connectionName, key);
    deleteRows(transaction.db(), key);
    write(key, kind, stored, valueSql);
    transaction.commit();
    m_strayRowKeys.remove(key);
}

namespace {
// The statements of a rows write, in the caller's transaction over `db`.
void writeRowsIn(QSqlDatabase& db, const QString& key, const ListRowsWrite& rows, bool wasRows)
{
    // Also when the key holds another value now: a build that kept it as text left its rows behind.
    if (rows.replaceAll)
        deleteRows(db, key, rows.kept);
    if (!rows.upserts.isEmpty() && sqliteHandleOf(db)) {
        upsertRowsThroughSqlite(sqliteHandleOf(db), key, rows.upserts);
    } else if (!rows.upserts.isEmpty()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO list_rows (key, slot, element) VALUES (?, ?, ?) "
                                 "ON CONFLICT(key, slot) DO UPDATE SET element = excluded.element"));
        for (const ListRow& row : rows.upserts) {
            q.bindValue(0, key);
            q.bindValue(1, row.slot);
            q.bindValue(2, row.element);
            execBound(q, key);
        }
    }
    if (!rows.removed.isEmpty()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM list_rows WHERE key = ? AND slot = ?"));
        for (const qint64 slot : rows.removed) {
            q.bindValue(0, key);
            q.bindValue(1, slot);
            execBound(q, key);
        }
    }
    if (!wasRows) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO prefs (key, kind, value) VALUES (?, ?, ?) "
                                 "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"));
        q.addBindValue(key);
        q.addBindValue(kRows);
        q.addBindValue(QString(QLatin1String("")));
        execBound(q, key);
    }
}
} // namespace

void SqlitePrefsStore::writeListRows(const QString& key, const ListRowsWrite& rows)
{
    refuseUnread(key);
    // Rows are never held (the file is where they are read from): the lists a job writes wait for it in their
    // save chains instead.
    if (m_writingElsewhere->load() == 0)
        flushHeldFirst();
    const bool wasRows = holdsRows(key);
    if (!rows.replaceAll && !wasRows)
        throw StorageError(QStringLiteral("写入偏好 %1 失败：它还不是按行保存的列表").arg(key));
    Transaction transaction(m_connectionName, key);
    writeRowsIn(transaction.db(), key, rows, wasRows);
    transaction.commit();
    noteListRowsWritten(key);
}

PrefsStore::RowsWriter SqlitePrefsStore::listRowsWriter(const QString& key, const ListRowsWrite& rows) const
{
    const bool wasRows = holdsRows(key);
    if (m_unreadKeys.contains(key) || (!rows.replaceAll && !wasRows) || m_path == QLatin1String(":memory:"))
        return {};
    return [path = m_path, key, rows, wasRows, writing = m_writingElsewhere]() -> std::optional<QString> {
        const WritingElsewhere counted(writing);
        return overOwnConnection(path, kOwnWriteOptions, [&](QSqlDatabase& db) -> std::optional<QString> {
            if (!db.isOpen())
                return writesFailure(db.lastError()).message();
            QSqlQuery q(db);
            // As the store's own connection writes: on disk before it returns.
            if (!q.exec(QStringLiteral("PRAGMA synchronous=FULL")) || !q.exec(QStringLiteral("BEGIN IMMEDIATE")))
                return writesFailure(q.lastError()).message();
            try {
                writeRowsIn(db, key, rows, wasRows);
                if (!q.exec(QStringLiteral("COMMIT")))
                    throw writesFailure(q.lastError());
            } catch (const StorageError& e) {
                q.finish();
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                return e.message();
            }
            return std::nullopt;
        });
    };
}

void SqlitePrefsStore::noteListRowsWritten(const QString& key)
{
    m_values.insert(key, RowList{});
    m_revisions.insert(key, ++m_writes);
    m_strayRowKeys.remove(key);
}

std::optional<StoredListRows> SqlitePrefsStore::listRows(const QString& key) const
{
    if (!holdsRows(key))
        return std::nullopt;
    return readRows(key);
}

StoredListRows SqlitePrefsStore::readRows(const QString& key) const
{
    return readRowsOverConnection(QSqlDatabase::database(m_connectionName, false), key);
}

std::function<std::optional<StoredListRows>()> SqlitePrefsStore::listRowsReader(const QString& key) const
{
    if (!holdsRows(key) || m_path == QLatin1String(":memory:"))
        return {};
    return [path = m_path, key]() {
        return overOwnConnection(path, kOwnReadOptions, [&key](QSqlDatabase& db) -> std::optional<StoredListRows> {
            if (!db.isOpen())
                return std::nullopt;
            try {
                return readRowsOverConnection(db, key);
            } catch (const StorageError&) {
                return std::nullopt; // the caller reads it again on its own connection and reports it
            }
        });
    };
}

namespace {
// One write of a text (or its removal) over a connection of its own to the file; the error, if any.
std::optional<QString> writeTextOverConnection(QSqlDatabase& db, const QString& key,
                                               const std::optional<QByteArray>& utf8)
{
    QSqlQuery q(db);
    // As the store's own connection writes: on disk before it returns.
    if (!q.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        return reasonOf(q.lastError());
    if (utf8) {
        q.prepare(QStringLiteral("INSERT INTO prefs (key, kind, value) VALUES (?, ?, CAST(? AS TEXT)) "
                                 "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"));
        q.addBindValue(key);
        q.addBindValue(kText);
        q.addBindValue(utf8->isEmpty() ? QVariant(QString(QLatin1String(""))) : QVariant(*utf8));
    } else {
        q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
        q.addBindValue(key);
    }
    if (!q.exec())
        return reasonOf(q.lastError());
    return std::nullopt;
}
} // namespace

PrefsStore::Utf8TextWriter SqlitePrefsStore::utf8TextWriter(const QString& key) const
{
    if (holdsRows(key) || m_unreadKeys.contains(key) || m_path == QLatin1String(":memory:"))
        return {};
    return [path = m_path, key, writing = m_writingElsewhere](const std::optional<QByteArray>& utf8)
               -> std::optional<QString> {
        const WritingElsewhere counted(writing);
        const std::optional<QString> error =
            overOwnConnection(path, kOwnWriteOptions, [&](QSqlDatabase& db) -> std::optional<QString> {
                return db.isOpen() ? writeTextOverConnection(db, key, utf8) : reasonOf(db.lastError());
            });
        if (!error)
            return std::nullopt;
        return QStringLiteral("写入偏好 %1 失败：%2").arg(key, *error);
    };
}

void SqlitePrefsStore::noteUtf8TextWritten(const QString& key, const std::optional<QByteArray>& utf8)
{
    if (!utf8)
        m_values.remove(key);
    else if (utf8->size() >= kLongTextBytes)
        m_values.insert(key, OnFile{});
    else
        m_values.insert(key, *utf8);
    m_revisions.insert(key, ++m_writes);
}

std::function<std::optional<QByteArray>()> SqlitePrefsStore::utf8TextReader(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || !std::holds_alternative<OnFile>(*it) || m_path == QLatin1String(":memory:"))
        return {};
    return [path = m_path, key]() {
        return overOwnConnection(path, kOwnReadOptions, [&key](QSqlDatabase& db) -> std::optional<QByteArray> {
            if (!db.isOpen())
                return std::nullopt;
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT CAST(value AS BLOB) FROM prefs WHERE key = ? AND kind = 'text'"));
            q.addBindValue(key);
            // A failed step or a missing row gives none: the caller reads it again and reports it.
            if (q.exec() && q.next() && !q.value(0).isNull())
                return q.value(0).toByteArray();
            return std::nullopt;
        });
    };
}

namespace {
void applyWritesOver(const QSqlDatabase& db, const QList<PrefWrite>& writes,
                     const std::function<bool(const QString& key)>& dropsRows);
} // namespace

bool SqlitePrefsStore::holding() const
{
    return m_writingElsewhere->load() > 0;
}

void SqlitePrefsStore::hold(const PrefWrite& write)
{
    const QString& key = write.key;
    if (holdsRows(key) || m_strayRowKeys.contains(key))
        m_heldDropsRows.insert(key);
    m_held.append(write);
    m_heldKeys.insert(key);
    if (const auto* value = std::get_if<PrefValue>(&write.change)) {
        m_values.insert(key, toCached(*value));
    } else if (const auto* utf8 = std::get_if<QByteArray>(&write.change)) {
        m_values.insert(key, *utf8);
    } else {
        m_setAside.remove(key);
        m_values.remove(key);
    }
    m_revisions.insert(key, ++m_writes);
}

void SqlitePrefsStore::flushHeldFirst()
{
    if (!m_held.isEmpty())
        flushHeldWrites();
}

void SqlitePrefsStore::flushHeldWrites()
{
    if (m_held.isEmpty() || holding())
        return;
    applyWritesOver(QSqlDatabase::database(m_connectionName, false), m_held,
                    [this](const QString& key) { return m_heldDropsRows.contains(key); });
    const QList<PrefWrite> landed = std::exchange(m_held, {});
    m_heldKeys.clear();
    for (const QString& key : std::as_const(m_heldDropsRows))
        m_strayRowKeys.remove(key);
    m_heldDropsRows.clear();
    // A long text is in the file now, and read from there as setUtf8Text leaves it.
    for (const PrefWrite& write : landed) {
        const auto* utf8 = std::get_if<QByteArray>(&write.change);
        const auto it = m_values.find(write.key);
        if (utf8 && utf8->size() >= kLongTextBytes && it != m_values.end()) {
            if (const auto* held = std::get_if<QByteArray>(&*it); held && held->size() >= kLongTextBytes)
                *it = OnFile{};
        }
    }
}

void SqlitePrefsStore::setValue(const QString& key, const PrefValue& value)
{
    if (holding()) {
        refuseUnread(key);
        hold({key, value});
        return;
    }
    flushHeldFirst();
    const auto [kind, stored] = toRow(value);
    replaceValue(key, kind, stored, QStringLiteral("?"));
    m_values.insert(key, toCached(value));
    m_revisions.insert(key, ++m_writes);
}

void SqlitePrefsStore::setUtf8Text(const QString& key, const QByteArray& utf8)
{
    if (utf8.isEmpty()) {
        setValue(key, PrefValue(QString()));
        return;
    }
    if (holding()) {
        refuseUnread(key);
        hold({key, utf8});
        return;
    }
    flushHeldFirst();
    // The bytes go in as they are and are stored as text, the form every other write leaves.
    replaceValue(key, kText, QVariant(utf8), QStringLiteral("CAST(? AS TEXT)"));
    if (utf8.size() >= kLongTextBytes)
        m_values.insert(key, OnFile{});
    else
        m_values.insert(key, utf8);
    m_revisions.insert(key, ++m_writes);
}

void SqlitePrefsStore::remove(const QString& key)
{
    refuseUnread(key);
    if (holding()) {
        hold({key, {}});
        return;
    }
    flushHeldFirst();
    std::optional<Transaction> transaction;
    if (holdsRows(key) || m_strayRowKeys.contains(key)) {
        transaction.emplace(m_connectionName, key);
        deleteRows(transaction->db(), key);
    }
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec())
        throw StorageError(QStringLiteral("删除偏好 %1 失败：%2").arg(key, reasonOf(q.lastError())));
    if (transaction)
        transaction->commit();
    m_strayRowKeys.remove(key);
    m_setAside.remove(key);
    m_values.remove(key);
    m_revisions.insert(key, ++m_writes);
}

namespace {
// The writes of a batch in one transaction over `db`, rolled back when one fails (StorageError); a key for which
// `dropsRows` answers true loses its rows with it.
void applyWritesOver(const QSqlDatabase& db, const QList<PrefWrite>& writes,
                     const std::function<bool(const QString& key)>& dropsRows)
{
    QSqlQuery q(db);
    const auto run = [&q] {
        if (!q.exec())
            throw writesFailure(q.lastError());
    };
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw writesFailure(q.lastError());
    try {
        for (const PrefWrite& write : writes) {
            if (dropsRows(write.key)) {
                q.prepare(QStringLiteral("DELETE FROM list_rows WHERE key = ?"));
                q.addBindValue(write.key);
                run();
            }
            const auto* value = std::get_if<PrefValue>(&write.change);
            const auto* utf8 = std::get_if<QByteArray>(&write.change);
            if (!value && !utf8) {
                q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
                q.addBindValue(write.key);
                run();
                continue;
            }
            // As setValue and setUtf8Text store them: the bytes of a text go in as they are.
            const bool bytes = utf8 && !utf8->isEmpty();
            const auto [kind, stored] =
                bytes ? std::pair<QString, QVariant>(kText, *utf8) : toRow(value ? *value : PrefValue(QString()));
            q.prepare(QStringLiteral("INSERT INTO prefs (key, kind, value) VALUES (?, ?, ") +
                      (bytes ? QStringLiteral("CAST(? AS TEXT)") : QStringLiteral("?")) +
                      QStringLiteral(") ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"));
            q.addBindValue(write.key);
            q.addBindValue(kind);
            q.addBindValue(stored);
            run();
        }
        if (!q.exec(QStringLiteral("COMMIT")))
            throw writesFailure(q.lastError());
    } catch (const StorageError&) {
        // The file as it was; when SQLite rolled back on its own, this finds nothing to undo.
        q.finish();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}
} // namespace

void SqlitePrefsStore::applyWrites(const QList<PrefWrite>& writes)
{
    for (const PrefWrite& write : writes)
        refuseUnread(write.key);
    if (holding()) {
        for (const PrefWrite& write : writes)
            hold(write);
        return;
    }
    flushHeldFirst();
    applyWritesOver(QSqlDatabase::database(m_connectionName, false), writes,
                    [this](const QString& key) { return holdsRows(key) || m_strayRowKeys.contains(key); });
    // Only now, so that a failure leaves the cache as it was too.
    noteWritesApplied(writes);
}

PrefsStore::WritesApplier SqlitePrefsStore::writesApplier(const QList<PrefWrite>& writes) const
{
    QSet<QString> rowKeys;
    for (const PrefWrite& write : writes) {
        // Such a batch is refused by applyWrites, here on the store's thread.
        if (m_unreadKeys.contains(write.key))
            return {};
        if (holdsRows(write.key) || m_strayRowKeys.contains(write.key))
            rowKeys.insert(write.key);
    }
    if (m_path == QLatin1String(":memory:"))
        return {};
    return [path = m_path, writes, rowKeys, writing = m_writingElsewhere]() -> std::optional<QString> {
        const WritingElsewhere counted(writing);
        return overOwnConnection(path, kOwnWriteOptions, [&](QSqlDatabase& db) -> std::optional<QString> {
            if (!db.isOpen())
                return writesFailure(db.lastError()).message();
            // As the store's own connection writes: on disk before it returns.
            if (QSqlQuery q(db); !q.exec(QStringLiteral("PRAGMA synchronous=FULL")))
                return writesFailure(q.lastError()).message();
            try {
                applyWritesOver(db, writes, [&rowKeys](const QString& key) { return rowKeys.contains(key); });
            } catch (const StorageError& e) {
                // What a large batch spilled into the log before it was rolled back would keep its room on a disk
                // that is full already.
                QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                return e.message();
            }
            return std::nullopt;
        });
    };
}

void SqlitePrefsStore::noteWritesApplied(const QList<PrefWrite>& writes)
{
    QSet<QString> written;
    for (const PrefWrite& write : writes)
        written.insert(write.key);
    if (m_held.removeIf([&written](const PrefWrite& held) { return written.contains(held.key); }) > 0) {
        m_heldKeys.clear();
        for (const PrefWrite& held : std::as_const(m_held))
            m_heldKeys.insert(held.key);
        m_heldDropsRows.intersect(m_heldKeys);
    }
    for (const PrefWrite& write : writes) {
        m_strayRowKeys.remove(write.key);
        if (const auto* value = std::get_if<PrefValue>(&write.change)) {
            m_values.insert(write.key, toCached(*value));
        } else if (const auto* utf8 = std::get_if<QByteArray>(&write.change)) {
            if (utf8->size() >= kLongTextBytes)
                m_values.insert(write.key, OnFile{});
            else
                m_values.insert(write.key, *utf8);
        } else {
            m_setAside.remove(write.key);
            m_values.remove(write.key);
        }
        m_revisions.insert(write.key, ++m_writes);
    }
}

QStringList SqlitePrefsStore::keys() const
{
    return m_values.keys();
}
