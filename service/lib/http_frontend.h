#pragma once

#include "fault_injector.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QList>

class ApiRouter;
struct HttpReply;

// One request as the service received it; the in-process API lets tests read these.
struct RecordedRequest {
    QString path;
    QByteArray authorization;
    QByteArray body;
    qint64 receivedAtMs = 0; // monotonic, since the service started
};

// The HTTP side: hands each request to the router and writes the reply itself, which lets injected
// faults delay, cut or drop it.
class HttpFrontend final : public QAbstractHttpServer {
public:
    HttpFrontend(const ApiRouter& router, FaultInjector& faults, QObject* parent = nullptr);

    QList<RecordedRequest>& requests() { return m_requests; }
    void setRecordRequests(bool record) { m_recordRequests = record; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    const ApiRouter& m_router;
    FaultInjector& m_faults;
    QList<RecordedRequest> m_requests;
    bool m_recordRequests = false;
    QElapsedTimer m_started;
};
