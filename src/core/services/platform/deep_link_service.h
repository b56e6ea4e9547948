#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>

// The one stream of incoming links of the application's scheme: the link the program was started with
// and every link a later launch hands over. The runner feeds it with deliver(); start-up subscribes once
// with listen(). Links that arrive before anyone listens wait for the subscription, and every link reaches
// the callback from the event loop, never from inside deliver() or listen().
class DeepLinkService final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kScheme = "tavrel";
    using LinkCallback = std::function<void(const QUrl& link)>;

    // Created on first use; tests may install their own (not owned; nullptr restores the default).
    static DeepLinkService* instance();
    static void setInstance(DeepLinkService* service);

    explicit DeepLinkService(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DeepLinkService)

    // Subscribes once per process; later calls keep the first callback.
    void listen(LinkCallback callback);
    // Links of another scheme, or no link at all, are logged and dropped.
    void deliver(const QUrl& link);
    bool isListening() const { return static_cast<bool>(m_callback); }

private:
    void scheduleDrain();
    void drain();

    LinkCallback m_callback;
    QList<QUrl> m_waiting;
    bool m_drainQueued = false;
};
