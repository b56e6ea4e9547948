#pragma once

#include "http_request_head.h"

#include <QByteArray>
#include <QHttpServerRequest>
#include <QObject>
#include <QTimer>

class HttpFrontend;
class QTcpSocket;
struct HttpReply;
struct InjectedFault;

// One client connection: reads requests one at a time within the service's limits, hands each to the
// router and writes its reply. A head must arrive within the head timeout and a body within the body
// timeout, or the connection is dropped; a body longer than its route takes is refused from its
// Content-Length alone, before a byte of it is kept. Further requests wait in the socket while one runs.
class HttpConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpConnection)

public:
    // Takes ownership of the connected socket.
    HttpConnection(QTcpSocket* socket, HttpFrontend& frontend);
    ~HttpConnection() override;

    // Waiting for (the rest of) a request rather than working on one: such a connection may be closed to
    // make room for a new one.
    bool isWaitingForRequest() const;
    qint64 waitingSinceMs() const { return m_stateSinceMs; }
    // Closes the socket and deletes the connection later; emits nothing.
    void abandon();

signals:
    // The connection has ended (closed by either side or timed out); emitted once.
    void closed();

private:
    enum class State { Idle, Head, Body, Busy, Linger, Closing, Closed };

    void enter(State state);
    void pump();
    bool readHead();
    void handle(QByteArray body);
    void deliver(const HttpReply& reply, const std::optional<InjectedFault>& fault);
    void write(int status, const QByteArray& body, const QByteArray& contentType, bool close);
    void finishReply();
    void ackPromptly();
    // Answers and closes without reading the rest of the request.
    void refuse(const HttpReply& reply);
    void end();
    void onBytesWritten();
    QString baseUrl() const;
    QString clientAddress() const;

    HttpFrontend& m_frontend;
    QTcpSocket* m_socket;
    QTimer m_timer;
    State m_state = State::Idle;
    qint64 m_stateSinceMs = 0;
    QByteArray m_buffer;
    HttpRequestHead m_head;
    QHttpServerRequest::Method m_method = QHttpServerRequest::Method::Unknown;
    QString m_path;
    qint64 m_bodyLength = 0;
    bool m_closeAfterReply = false;
    bool m_pumping = false;
    bool m_halfClosed = false;
};
