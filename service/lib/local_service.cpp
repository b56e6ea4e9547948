/*
 * Starts and stops the whole service: it opens the SQLite database, sets up the stores and routes,
 * and listens for HTTP or TLS. start works in a fixed order, with TLS and the database first, then
 * the folders and stores, then the routes, and listening last, so that no request arrives before
 * the routes are registered. The context and the faults exist from construction, so the clock and
 * faults can be set before start; the recorded requests live in m_http and are empty without it.
 */
#include "local_service.h"

#include "http/api_areas.h"
#include "http/api_router.h"
#include "sms_codes.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <sodium.h>

namespace {

bool restrictToOwner(const QString& path, bool folder)
{
    QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (folder) {
        // A folder cannot be entered without the execute right.
        owner |= QFileDevice::ExeOwner;
    }
    return QFile::setPermissions(path, owner);
}

} // namespace

LocalService::LocalService(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_connectionName(QStringLiteral("plindo-service-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    ServiceSettings settings;
    settings.passwordHashCost = m_options.passwordHashCost;
    m_context = std::make_unique<ServiceContext>(m_connectionName, settings);
}

LocalService::~LocalService()
{
    // The reverse of the order they were built in: the front end refers to the router, and the
    // router's areas were registered with the context.
    m_http.reset();
    m_router.reset();
    m_context.reset();
    {
        // The handle lives in this block alone, because removeDatabase wants no QSqlDatabase copy
        // left; false keeps the look-up from opening the connection.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool LocalService::start(quint16 port, const QHostAddress& address)
{
    // A second call while running changes nothing: the first address and port stay.
    if (m_http) {
        return true;
    }
    // libsodium returns 1 when it is already initialised, so only a negative value is a failure.
    if (sodium_init() < 0) {
        m_error = QStringLiteral("libsodium could not be initialised");
        return false;
    }
    // Either file alone asks for TLS, so a forgotten key fails in setUpTls rather than falling
    // back to plain HTTP.
    const bool tls = !m_options.tlsCertificateFile.isEmpty() || !m_options.tlsKeyFile.isEmpty();
    if (!address.isLoopback() && !tls) {
        m_error = QStringLiteral("refusing to serve plain HTTP on %1: give a certificate and key for TLS, or "
                                 "listen on a loopback address")
                      .arg(address.toString());
        return false;
    }
    m_router = std::make_unique<ApiRouter>(*m_context);
    m_http = std::make_unique<HttpFrontend>(*m_router, m_faults, m_context->settings());
    if ((tls && !setUpTls()) || !openDatabase()) {
        m_http.reset();
        m_router.reset();
        return false;
    }

    if (m_options.dataDir.isEmpty()) {
        // Without a data folder, avatars go to a temporary one, which is deleted along with
        // m_scratchDir.
        m_scratchDir = std::make_unique<QTemporaryDir>();
        m_context->setAvatarDir(m_scratchDir->path());
    } else {
        m_context->setAvatarDir(QDir(m_options.dataDir).filePath(QStringLiteral("avatars")));
    }
    // The version manifest the service hands out, when the data folder holds one.
    m_context->setManifestFile(QDir(m_options.dataDir.isEmpty() ? m_scratchDir->path() : m_options.dataDir)
                                   .filePath(QStringLiteral("app_manifest.json")));
    m_context->openStores();
    registerApiAreas(*m_router, *m_context);

    m_http->setRecordRequests(m_options.recordRequests);
    m_port = m_http->listen(address, port);
    if (m_port == 0) {
        m_error = QStringLiteral("cannot listen on %1:%2").arg(address.toString()).arg(port);
        m_http.reset();
        return false;
    }
    m_baseUrl = m_http->listeningBaseUrl();
    m_context->setPublicBaseUrl(m_baseUrl);
    return true;
}

// The folder and the database files are the owner's alone: they hold password hashes and every record.
bool LocalService::openDatabase()
{
    QString file = QStringLiteral(":memory:");
    if (!m_options.dataDir.isEmpty()) {
        if (!QDir().mkpath(m_options.dataDir) || !restrictToOwner(m_options.dataDir, true)) {
            m_error = QStringLiteral("cannot create the data folder ") + m_options.dataDir;
            return false;
        }
        file = QDir(m_options.dataDir).filePath(QStringLiteral("plindo-service.sqlite"));
        // Created before SQLite opens it, so that it never exists with wider rights; SQLite gives its
        // journal files the database file's mode.
        QFile database(file);
        if (!database.exists() && database.open(QIODevice::WriteOnly)) {
            database.close();
        }
        // Also narrows files left by an earlier run, which the creation above does not touch.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (QFile::exists(file + suffix)) {
                restrictToOwner(file + suffix, false);
            }
        }
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(file);
    // Connect options count only if set before open.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ServiceLimits::kSqliteBusyTimeoutMs));
    if (!db.open()) {
        m_error = QStringLiteral("cannot open the database: ") + db.lastError().text();
        return false;
    }
    QSqlQuery pragma(db);
    // A :memory: database has no log and keeps its own journal mode.
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // An acknowledged push must survive a power cut, not only a crash of the service.
    pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    return true;
}

bool LocalService::setUpTls()
{
    QFile certificateFile(m_options.tlsCertificateFile);
    QFile keyFile(m_options.tlsKeyFile);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read the certificate or key file");
        return false;
    }
    // The server's own certificate has to come first in the file, followed by any intermediates.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.readAll(), QSsl::Pem);
    const QByteArray keyPem = keyFile.readAll();
    // QSslKey must be told the algorithm and is null when the key does not fit, so RSA is tried
    // first, then EC.
    QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) {
        key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    }
    if (chain.isEmpty() || key.isNull()) {
        m_error = QStringLiteral("the certificate or key is not a PEM file this service can use");
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    // Clients are not asked for certificates of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    m_http->setTls(configuration);
    return true;
}

QString LocalService::baseUrl() const
{
    return m_baseUrl;
}

void LocalService::setClock(std::function<QDateTime()> clock)
{
    m_context->setClock(std::move(clock));
}

void LocalService::injectFaults(const QString& path, int count, const InjectedFault& fault)
{
    m_faults.inject(path, count, fault);
}

QList<RecordedRequest> LocalService::requests(const QString& path) const
{
    if (!m_http) {
        return {};
    }
    if (path.isEmpty()) {
        return m_http->requests();
    }
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : m_http->requests()) {
        // Compared whole, and without a query string, since the recorded path is url().path().
        if (request.path == path) {
            matching.append(request);
        }
    }
    return matching;
}

void LocalService::clearRequests()
{
    if (m_http) {
        m_http->requests().clear();
    }
}

std::optional<QString> LocalService::lastSmsCode(const QString& phone) const
{
    if (!m_http) {
        return std::nullopt;
    }
    // A const method does not make the context behind the unique_ptr const, so as_const keeps the
    // access read-only.
    return std::as_const(*m_context).smsCodes().lastCode(phone);
}
