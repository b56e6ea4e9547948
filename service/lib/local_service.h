#pragma once

#include "http/fault_injector.h"
#include "http/http_frontend.h"
#include "service_context.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

class ApiRouter;

// The local service: the HTTP API the client expects, kept in SQLite under a data folder. The program
// (service/main.cpp) and in-process tests both run it through this class; it lives on the thread that
// created it, so a client on the same thread must wait with an event loop (QCoro::waitFor, QSignalSpy::wait).
class LocalService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalService)

public:
    struct Options {
        QString dataDir; // empty: a database that lives in memory only
        PasswordHashCost passwordHashCost = PasswordHashCost::Standard;
        // In-process tests read back what was sent; the program never keeps request bodies.
        bool recordRequests = false;
        // PEM files; with both given the service speaks only TLS. Required for a non-loopback address.
        QString tlsCertificateFile;
        QString tlsKeyFile;
    };

    explicit LocalService(Options options, QObject* parent = nullptr);
    ~LocalService() override;

    // Opens the database and listens; port 0 picks a free one. Loopback unless told otherwise; another
    // address only with a certificate, since plain HTTP there would carry passwords and tokens in the clear.
    bool start(quint16 port = 0, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }
    // http://127.0.0.1:<port> (the loopback form the client accepts without TLS), https://… with TLS.
    QString baseUrl() const;

    ServiceSettings& settings() { return m_context->settings(); }
    void setClock(std::function<QDateTime()> clock);

    // In-process only: make the next `count` replies of `path` fail as `fault` says.
    void injectFaults(const QString& path, int count, const InjectedFault& fault);
    void clearFaults() { m_faults.clear(); }
    // In-process only: the requests received, oldest first (only those of `path` when given).
    QList<RecordedRequest> requests(const QString& path = {}) const;
    void clearRequests();
    // In-process only: while held, pushes and purges wait to be applied (and answered); on release those
    // that came in meanwhile are applied in one transaction.
    void holdSyncWrites(bool held) { m_context->syncWritesHeld() = held; }
    // In-process only: the sign-in code last sent to this phone while it is valid (the service sends no SMS;
    // it writes each code to its log).
    std::optional<QString> lastSmsCode(const QString& phone) const;

private:
    bool openDatabase();
    bool setUpTls();

    Options m_options;
    QString m_connectionName;
    QString m_error;
    quint16 m_port = 0;
    FaultInjector m_faults;
    std::unique_ptr<ServiceContext> m_context;
    std::unique_ptr<ApiRouter> m_router;
    std::unique_ptr<HttpFrontend> m_http;
    std::unique_ptr<QTemporaryDir> m_scratchDir; // avatars of a service without a data folder
    QString m_baseUrl;
};
