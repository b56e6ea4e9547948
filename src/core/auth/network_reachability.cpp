/*
 * Translates the platform's reachability into a plain online or offline report. start() loads the
 * backend, subscribes to its changes and queues one report of the current state; both paths go
 * through the same filter, which drops an unknown state.
 */
#include "network_reachability.h"

#include "auth_log.h"

#include <QNetworkInformation>
#include <QTimer>
#include <optional>

namespace {

// Disconnected is offline; local, site and internet reach all count as a connection. Unknown says nothing.
std::optional<bool> onlineOf(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Unknown:
        return std::nullopt;
    case QNetworkInformation::Reachability::Disconnected:
        return false;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return true;
    }
    // Reached only for a value outside the listed ones, which is treated as unknown.
    return std::nullopt;
}

} // namespace

NetworkReachability::NetworkReachability(QObject* parent) : QObject(parent) {}

bool NetworkReachability::start()
{
    // The backend has to be loaded first, because instance() gives null until one is.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        qCDebug(lcAuth) << "连接状态不可用：没有可用的网络状态后端";
        return false;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    const auto report = [this](QNetworkInformation::Reachability reachability) {
        // Listeners may get the same value twice in a row: a change from local to internet reach
        // reports true again.
        if (const auto online = onlineOf(reachability))
            emit reported(*online);
    };
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    // The zero timer fires from the event loop, after start() has returned, so a caller can still
    // connect to reported() then. The state is read when it fires, and nothing fires once this
    // object is gone.
    QTimer::singleShot(0, this, [report, info] { report(info->reachability()); });
    return true;
}
