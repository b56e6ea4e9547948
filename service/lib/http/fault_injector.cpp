/*
 * Builds the values that describe a fault and keeps one first-in, first-out queue of them per
 * request path, from which take() removes the oldest; a path with nothing queued yields no fault.
 */
#include "fault_injector.h"

InjectedFault InjectedFault::reply(int status, QByteArray body)
{
    return InjectedFault{Kind::Reply, status, std::move(body), {}};
}

InjectedFault InjectedFault::nonJson(int status, QByteArray body)
{
    // Same kind as reply(); only the defaults differ. HttpConnection still labels the body as
    // JSON, so a client meets a success status whose body does not parse.
    return InjectedFault{Kind::Reply, status, std::move(body), {}};
}

InjectedFault InjectedFault::delayed(std::chrono::milliseconds delay)
{
    return InjectedFault{Kind::Delay, 0, {}, delay};
}

InjectedFault InjectedFault::drop()
{
    return InjectedFault{Kind::Drop, 0, {}, {}};
}

InjectedFault InjectedFault::truncate()
{
    return InjectedFault{Kind::Truncate, 0, {}, {}};
}

QByteArray InjectedFault::defaultErrorBody()
{
    return QByteArrayLiteral(R"({"error":"服务暂时不可用，请稍后重试","code":"unavailable"})");
}

void FaultInjector::inject(const QString& path, int count, const InjectedFault& fault)
{
    auto& queue = m_queues[path];
    for (int i = 0; i < count; ++i) {
        queue.append(fault);
    }
}

std::optional<InjectedFault> FaultInjector::take(const QString& path)
{
    const auto it = m_queues.find(path);
    if (it == m_queues.end() || it->isEmpty()) {
        return std::nullopt;
    }
    return it->takeFirst();
}
