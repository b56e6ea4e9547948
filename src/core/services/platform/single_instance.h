#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLockFile;
class QThread;

// Keeps the program to one running instance per data folder (the folder that holds its store), whatever the
// session: a launch from the desktop and one from a terminal reached by su or ssh meet on the same lock. The first
// launch holds a lock file in a private folder of the data folder (mode 0700, this user's own) and a local socket in
// Linux's abstract namespace for the life of the process; a lock left by a crashed instance counts as stale and is
// replaced. The socket's name is drawn at random by the running instance and kept in the private folder, where only
// this user reads it: no other user can tell it, or take it first (a name anyone could work out could be bound by
// another user to silence the program); nothing is left of it after a crash, and each end checks that the other runs
// as this user. A later launch reads the name, connects, waits for the running instance's greeting, sends its launch
// link as one UTF-8 line (an empty line when it has none), hears whether it was taken and ends. The running instance
// answers on a thread of its own, so a busy start-up or a long task never makes a later launch wait, and reports each
// line as `activated` on the main thread. Once its window has closed it takes no more links: a launch then waits for
// it to end and becomes the instance itself.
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
    // by 3 s and 5 s, and an import it was writing by 30 s before that flush.
    static constexpr std::chrono::milliseconds kQuitWait{40'000};

    enum class Claim {
        primary,     // this process is the instance
        secondary,   // another live process is
        unavailable, // no lock folder could be made or locked (a full disk): nothing keeps a second launch
                     // off the store, so the program must not run on it until the lock can be taken
        refused,     // the lock folder is there but is not this user's own folder (a link, a file, another
                     // user's): nothing keeps a second launch off the store, so the program must not run on it
    };
    enum class HandOver {
        delivered,
        hung,
        noInstance,
        quitting, // the running instance is quitting and did not take the link
    };

    explicit SingleInstance(QString directory = defaultDirectory(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // <data folder>/norvane; empty when there is no data folder
    static QString defaultDirectory();
    QString directory() const { return m_directory; }
    QString lockPath() const;
    // Where the running instance keeps its socket's name.
    QString namePath() const;
    // The running instance's socket name in the abstract namespace (QLocalServer::AbstractNamespaceOption): this
    // process's own once it listens, else the one kept in the folder; empty when there is none.
    QString socketName() const;

    // With a wait, a holder that ends within it leaves the lock to this process.
    Claim claim(std::chrono::milliseconds wait = {});
    // The first instance only: starts answering later launches on a name of its own and keeps the name for
    // them. False when no socket could be opened or its name not kept (later launches then give up after
    // their attempts, and say so).
    bool listen();
    bool isListening() const { return m_thread != nullptr; }
    // The first instance, once its window has closed: later launches hear that it is quitting. The links
    // taken up to now are reported at once, so that what they change is done before the quit's last work.
    void stopTakingLinks();

    // A later launch: gives the link to the running instance, trying to connect kConnectAttempts times
    // kAttemptGap apart (reading the kept name each time: the instance may only just be listening). A socket
    // of another user under the name is passed over like one not there. A link that cannot travel as one
    // line (too long, a line break) is left out and the running instance is only brought forward.
    HandOver handOver(const QString& link) const;

signals:
    // A later launch's link; empty when it came without one.
    void activated(const QString& link);

public:
    // Whether the instance still takes links; shared with the thread that answers the launches.
    struct Intake;

private:
    void stopListening();

    QString m_directory;
    QString m_name; // the socket's name while this instance listens
    std::shared_ptr<Intake> m_intake;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QThread> m_thread;
    QObject* m_serverContext = nullptr; // lives in m_thread
};
