#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// A failure the service plays instead of (or on top of) a normal reply. Reachable only through the
// in-process API (LocalService::injectFaults), never from the program's command line.
struct InjectedFault {
    enum class Kind {
        Reply,    // answer with `status` and `body` without running the handler (the request is not processed)
        Delay,    // process the request, then answer after `delay`
        Drop,     // process the request, then close the connection without an answer
        Truncate, // process the request, then send the head and half the body and close the connection
    };
    Kind kind = Kind::Reply;
    int status = 503;
    QByteArray body;
    std::chrono::milliseconds delay{0};

    static InjectedFault reply(int status, QByteArray body = defaultErrorBody());
    static InjectedFault nonJson(int status = 200, QByteArray body = QByteArrayLiteral("<html>oops</html>"));
    static InjectedFault delayed(std::chrono::milliseconds delay);
    static InjectedFault drop();
    static InjectedFault truncate();

    static QByteArray defaultErrorBody();
};

// Queues of faults per request path, each played once, in order.
class FaultInjector final {
public:
    void inject(const QString& path, int count, const InjectedFault& fault);
    std::optional<InjectedFault> take(const QString& path);
    void clear() { m_queues.clear(); }

private:
    QHash<QString, QList<InjectedFault>> m_queues;
};
