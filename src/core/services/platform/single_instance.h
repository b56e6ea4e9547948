#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLockFile;
class QThread;

// Keeps the program to one running instance per user. The first launch holds a lock file and a local socket in a
// private folder of the user's runtime directory, or of the program's data folder when there is no private runtime
// directory (mode 0700, the socket for the user only), for the life of the process; a lock or socket left by a crashed
// instance counts as stale and is replaced. A later launch connects, waits for the running instance's greeting, sends
// its launch link as one UTF-8 line (an empty line when it has none), hears whether it was taken and ends. The running
// instance answers on a thread of its own, so a busy start-up or a long task never makes a later launch wait, and
// reports each line as `activated` on the main thread. Once its window has closed it takes no more links: a launch then
// waits for it to end and becomes the instance itself.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
public:
    static constexpr qsizetype kMaxLineBytes = 8 * 1024;
    static constexpr int kConnectAttempts = 30;
    static constexpr std::chrono::milliseconds kAttemptGap{100};
    // A running instance that accepts but does not greet within this counts as hung.
    static constexpr std::chrono::milliseconds kAnswerWait{1000};
    // How long the running instance waits for a connected launch's line.
    static constexpr std::chrono::milliseconds kLineWait{2000};
    // How long a launch waits for a quitting instance to end: its quit push and its save flush are bounded
    // by 3 s and 5 s.
    static constexpr std::chrono::milliseconds kQuitWait{10'000};

    enum class Claim {
        primary,     // this process is the instance
        secondary,   // another live process is
        unavailable, // no private folder or lock could be had: run on without the single-instance rule
    };
    enum class HandOver {
        delivered,
        hung,
        noInstance,
        quitting, // the running instance is quitting and did not take the link
    };

    explicit SingleInstance(QString directory = defaultDirectory(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // <runtime directory>/norvane, or <data folder>/norvane without a private runtime directory
    static QString defaultDirectory();
    QString directory() const { return m_directory; }
    QString lockPath() const;
    QString socketPath() const;

    // With a wait, a holder that ends within it leaves the lock to this process.
    Claim claim(std::chrono::milliseconds wait = {});
    // The first instance only: starts answering later launches. False when the socket cannot be opened
    // (later launches then give up after their attempts).
    bool listen();
    bool isListening() const { return m_thread != nullptr; }
    // The first instance, once its window has closed: later launches hear that it is quitting. The links
    // taken up to now are reported at once, so that what they change is done before the quit's last work.
    void stopTakingLinks();

    // A later launch: gives the link to the running instance, trying to connect kConnectAttempts times
    // kAttemptGap apart. A link that cannot travel as one line (too long, a line break) is left out and
    // the running instance is only brought forward.
    HandOver handOver(const QString& link) const;

signals:
    // A later launch's link; empty when it came without one.
    void activated(const QString& link);

public:
    // Whether the instance still takes links; shared with the thread that answers the launches.
    struct Intake;

private:
    bool prepareDirectory() const;
    void stopListening();

    QString m_directory;
    std::shared_ptr<Intake> m_intake;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QThread> m_thread;
    QObject* m_serverContext = nullptr; // lives in m_thread
};
