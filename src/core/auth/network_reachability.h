#pragma once

#include <QObject>

// Reports whether the machine has a network connection, from the platform's connectivity backend. The
// first report, right after start, is the state at that moment. Where no backend can be loaded, or the
// backend cannot tell, nothing is ever reported.
class NetworkReachability final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkReachability)

public:
    explicit NetworkReachability(QObject* parent = nullptr);

    // Loads the backend and queues the first report; false when there is no backend.
    bool start();

signals:
    void reported(bool online);
};
