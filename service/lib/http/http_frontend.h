#pragma once

// The local service's HTTP plumbing: the front end and connections, routing and replies, limits, and the
// SQLite statements and transactions the stores share.

#include "fault_injector.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <memory>
#include <optional>

class ApiRouter;
class HttpConnection;
class QTcpServer;
class QTcpSocket;
struct ServiceSettings;

// One request as the service received it; the in-process API lets tests read these.
struct RecordedRequest {
    QString path;
    QByteArray authorization;
    QByteArray body;
    qint64 receivedAtMs = 0; // monotonic, since the service started
    QByteArray timeZoneOffset; // the "X-TZ-Offset" header
    QByteArray contentType;
};

// The HTTP side: accepts connections, reads requests within the service's limits (HttpConnection), hands
// each to the router and writes the reply, which lets injected faults delay, cut or drop it. Holds at most
// `maxConnections` open: a new one makes room by closing the connection that has waited longest for a
// request, or is refused when every one is busy.
class HttpFrontend final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpFrontend)

public:
    HttpFrontend(const ApiRouter& router, FaultInjector& faults, const ServiceSettings& settings,
                 QObject* parent = nullptr);
    ~HttpFrontend() override;

    // Serves TLS with this configuration from now on.
    void setTls(const QSslConfiguration& configuration) { m_tls = configuration; }
    bool usesTls() const { return m_tls.has_value(); }
    // The port listened on, 0 on failure.
    quint16 listen(const QHostAddress& address, quint16 port);

    QList<RecordedRequest>& requests() { return m_requests; }
    void setRecordRequests(bool record) { m_recordRequests = record; }
    int openConnections() const { return static_cast<int>(m_connections.size()); }

    // For the connections.
    const ApiRouter& router() const { return m_router; }
    FaultInjector& faults() { return m_faults; }
    const ServiceSettings& settings() const { return m_settings; }
    void record(RecordedRequest request);
    qint64 elapsedMs() const { return m_started.elapsed(); }
    // scheme://address:port of the listening socket, for requests without a usable Host header.
    QString listeningBaseUrl() const;

private:
    void accept(qintptr descriptor);
    bool makeRoom();
    void forget(HttpConnection* connection);

    const ApiRouter& m_router;
    FaultInjector& m_faults;
    const ServiceSettings& m_settings;
    std::optional<QSslConfiguration> m_tls;
    QTcpServer* m_server = nullptr;
    QList<HttpConnection*> m_connections;
    QList<RecordedRequest> m_requests;
    bool m_recordRequests = false;
    QElapsedTimer m_started;
};
