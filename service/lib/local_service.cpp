#include "local_service.h"

#include "api_areas.h"
#include "api_router.h"
#include "sms_codes.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <sodium.h>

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
    m_http.reset();
    m_router.reset();
    m_context.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool LocalService::start(quint16 port, const QHostAddress& address)
{
    if (m_http) {
        return true;
    }
    if (sodium_init() < 0) {
        m_error = QStringLiteral("libsodium could not be initialised");
        return false;
    }
    QString file = QStringLiteral(":memory:");
    if (!m_options.dataDir.isEmpty()) {
        if (!QDir().mkpath(m_options.dataDir)) {
            m_error = QStringLiteral("cannot create the data folder ") + m_options.dataDir;
            return false;
        }
        file = QDir(m_options.dataDir).filePath(QStringLiteral("plindo-service.sqlite"));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(file);
        if (!db.open()) {
            m_error = QStringLiteral("cannot open the database: ") + db.lastError().text();
            return false;
        }
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }

    if (m_options.dataDir.isEmpty()) {
        m_scratchDir = std::make_unique<QTemporaryDir>();
        m_context->setAvatarDir(m_scratchDir->path());
    } else {
        m_context->setAvatarDir(QDir(m_options.dataDir).filePath(QStringLiteral("avatars")));
    }
    m_context->openStores();
    m_router = std::make_unique<ApiRouter>(*m_context);
    registerApiAreas(*m_router, *m_context);

    m_http = std::make_unique<HttpFrontend>(*m_router, m_faults);
    m_http->setRecordRequests(m_options.recordRequests);
    m_port = m_http->listen(address, port);
    if (m_port == 0) {
        m_error = QStringLiteral("cannot listen on %1:%2").arg(address.toString()).arg(port);
        m_http.reset();
        return false;
    }
    m_context->setPublicBaseUrl(baseUrl());
    return true;
}

QString LocalService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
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
    return std::as_const(*m_context).smsCodes().lastCode(phone);
}
