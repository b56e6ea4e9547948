#include "single_instance.h"

#include "runner_log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

// Whether the instance still takes links; shared with its socket thread.
struct SingleInstance::Intake {
    QMutex mutex;
    bool quitting = false;
};

namespace {

constexpr QByteArrayView kGreeting = "norvane\n";
// The running instance's answer to a launch's line.
constexpr QByteArrayView kTaken = "taken\n";
constexpr QByteArrayView kQuitting = "quitting\n";
// A drawn name that someone holds already is drawn again, a few times.
constexpr int kNameDraws = 3;

// Random, so that no other user can work it out and bind it first; the user id keeps it readable in a listing.
QString drawSocketName()
{
    quint32 bits[4];
    QRandomGenerator::system()->fillRange(bits);
    const QByteArray random(reinterpret_cast<const char*>(bits), sizeof bits);
    return QStringLiteral("norvane-%1-%2").arg(::getuid()).arg(QString::fromLatin1(random.toHex()));
}

// The name as listen() keeps it; anything else in the file is no name of ours.
QString readKeptName(const QString& path)
{
    static const QRegularExpression drawn(QStringLiteral("^norvane-[0-9]+-[0-9a-f]{32}$"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString name = QString::fromLatin1(file.read(128).trimmed());
    return drawn.match(name).hasMatch() ? name : QString();
}

bool keepName(const QString& path, const QString& name)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(name.toLatin1() + '\n');
    return file.commit();
}

// The abstract namespace has no file permissions: each end asks the kernel who the other is.
bool peerIsThisUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

enum class LockFolder { ready, cannotMake, notOurs };

LockFolder prepareLockFolder(const QString& directory)
{
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFileInfo info(directory);
    // The data folder may not have been made yet on a first launch.
    if (!info.exists() && !info.isSymLink() && (!QDir().mkpath(info.path()) || !QDir().mkdir(directory, ownerOnly)) &&
        !QFileInfo::exists(directory))
        return LockFolder::cannotMake;
    info.refresh();
    // Another user's folder (or a link planted in its place) must not hold our lock.
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
        return LockFolder::notOurs;
    if ((info.permissions() & ~(ownerOnly | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)) != 0 &&
        !QFile::setPermissions(directory, ownerOnly))
        return LockFolder::notOurs;
    return LockFolder::ready;
}

// One later launch's connection, as the running instance reads it.
struct Connection {
    QByteArray buffer;
    bool finished = false;
};

void dropConnection(QLocalSocket* socket, Connection& connection, const char* why)
{
    connection.finished = true;
    qCWarning(lcRunner) << "hand-over line dropped:" << why;
    socket->abort();
    socket->deleteLater();
}

void readLine(QLocalSocket* socket, Connection& connection, SingleInstance* owner, SingleInstance::Intake& intake)
{
    QByteArray& buffer = connection.buffer;
    buffer.append(socket->read(SingleInstance::kMaxLineBytes + 1 - buffer.size()));
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0) {
        if (buffer.size() > SingleInstance::kMaxLineBytes)
            dropConnection(socket, connection, "longer than 8 KiB");
        return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString link = utf8(QByteArrayView(buffer).first(end));
    if (utf8.hasError()) {
        dropConnection(socket, connection, "not UTF-8");
        return;
    }
    connection.finished = true;
    bool taken = false;
    {
        // Decided with the quit's switch held off: a link taken here is on its way before the quit begins.
        const QMutexLocker locked(&intake.mutex);
        if (!intake.quitting) {
            taken = true;
            QMetaObject::invokeMethod(
                owner,
                [owner, link] {
                    qCDebug(lcRunner) << "a later launch handed over" << (link.isEmpty() ? "no link" : "a link");
                    emit owner->activated(link);
                },
                Qt::QueuedConnection);
        }
    }
    if (!taken)
        qCInfo(lcRunner) << "quitting: a later launch keeps its link and starts once this process has ended";
    const QByteArrayView answer = taken ? kTaken : kQuitting;
    socket->write(answer.data(), answer.size());
    socket->flush();
    socket->disconnectFromServer();
    socket->deleteLater();
}

void serve(QLocalSocket* socket, SingleInstance* owner, const std::shared_ptr<SingleInstance::Intake>& intake)
{
    if (!peerIsThisUser(socket->socketDescriptor())) {
        qCWarning(lcRunner) << "a connection from another user is refused";
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto connection = std::make_shared<Connection>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, connection, owner, intake] {
        if (!connection->finished)
            readLine(socket, *connection, owner, *intake);
    });
    QTimer::singleShot(SingleInstance::kLineWait, socket, [socket, connection] {
        if (!connection->finished)
            dropConnection(socket, *connection, "no line in time");
    });
    socket->write(kGreeting.data(), kGreeting.size());
    socket->flush();
}

// One short line of the running instance (its greeting, its answer), within the wait; empty for silence,
// and whatever came for anything longer.
QByteArray readShortLine(QLocalSocket& socket, std::chrono::milliseconds wait)
{
    constexpr qsizetype longest = 16;
    const QDeadlineTimer deadline(wait);
    QByteArray received;
    while (!received.contains('\n') && received.size() <= longest) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return received.contains('\n') ? received : QByteArray();
        received += socket.read(longest + 1 - received.size());
        if (deadline.hasExpired() && !received.contains('\n'))
            return {};
    }
    return received;
}

} // namespace

SingleInstance::SingleInstance(QString directory, QObject* parent)
    : QObject(parent), m_directory(std::move(directory)), m_intake(std::make_shared<Intake>())
{
}

SingleInstance::~SingleInstance()
{
    stopListening();
    m_lock.reset(); // removes the lock file
}

QString SingleInstance::defaultDirectory()
{
    // Beside the store, never in the session's runtime folder: a launch without one (a terminal reached by su
    // or ssh) must meet the same lock as one from the desktop, as both open the same store.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/norvane");
}

QString SingleInstance::lockPath() const
{
    return m_directory + QStringLiteral("/instance.lock");
}

QString SingleInstance::namePath() const
{
    return m_directory + QStringLiteral("/instance.name");
}

QString SingleInstance::socketName() const
{
    return m_name.isEmpty() ? readKeptName(namePath()) : m_name;
}

SingleInstance::Claim SingleInstance::claim(std::chrono::milliseconds wait)
{
    if (m_lock && m_lock->isLocked())
        return Claim::primary;
    const LockFolder folder = m_directory.isEmpty() ? LockFolder::cannotMake : prepareLockFolder(m_directory);
    if (folder == LockFolder::notOurs) {
        qCWarning(lcRunner).noquote() << "the single-instance folder is not this user's own folder:" << m_directory;
        return Claim::refused;
    }
    if (folder == LockFolder::cannotMake) {
        qCWarning(lcRunner).noquote() << "no private folder for the single-instance lock at" << m_directory;
        return Claim::unavailable;
    }
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Stale only when the holder is gone, however old the lock is.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(wait);
    while (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError)
            break;
        if (deadline.hasExpired()) {
            if (wait.count() > 0)
                qCInfo(lcRunner) << "the running instance did not end in time";
            return Claim::secondary;
        }
        QThread::msleep(50);
    }
    if (m_lock->isLocked())
        return Claim::primary;
    qCWarning(lcRunner).noquote() << "cannot take the single-instance lock" << lockPath();
    m_lock.reset();
    return Claim::unavailable;
}

bool SingleInstance::listen()
{
    if (m_thread)
        return true;
    if (!m_lock || !m_lock->isLocked())
        return false;
    auto thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("single-instance"));
    auto* context = new QObject;
    context->moveToThread(thread.get());
    connect(thread.get(), &QThread::finished, context, &QObject::deleteLater);
    thread->start();
    m_thread = std::move(thread);
    m_serverContext = context;

    QString name;
    for (int draw = 0; draw < kNameDraws && name.isEmpty(); ++draw) {
        const QString candidate = drawSocketName();
        bool listening = false;
        QMetaObject::invokeMethod(
            context,
            [context, candidate, owner = this, intake = m_intake, &listening] {
                auto* server = new QLocalServer(context);
                server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
                if (!server->listen(candidate)) {
                    qCWarning(lcRunner).noquote() << "cannot listen on" << candidate << server->errorString();
                    delete server;
                    return;
                }
                QObject::connect(server, &QLocalServer::newConnection, server, [server, owner, intake] {
                    while (QLocalSocket* socket = server->nextPendingConnection())
                        serve(socket, owner, intake);
                });
                listening = true;
            },
            Qt::BlockingQueuedConnection);
        if (listening)
            name = candidate;
    }
    if (name.isEmpty() || !keepName(namePath(), name)) {
        if (!name.isEmpty())
            qCWarning(lcRunner).noquote() << "cannot keep the socket's name in" << namePath();
        stopListening();
        return false;
    }
    m_name = name;
    return true;
}

void SingleInstance::stopTakingLinks()
{
    {
        const QMutexLocker locked(&m_intake->mutex);
        m_intake->quitting = true;
    }
    // The links taken before are queued calls on their way to this thread.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void SingleInstance::stopListening()
{
    if (!m_thread)
        return;
    // Gone before the socket: a later launch meanwhile finds no name rather than a name nobody answers on.
    if (!m_name.isEmpty() && readKeptName(namePath()) == m_name)
        QFile::remove(namePath());
    m_name.clear();
    m_thread->quit(); // the server goes with its context, in its own thread, and its name with it
    m_thread->wait();
    m_thread.reset();
    m_serverContext = nullptr;
}

SingleInstance::HandOver SingleInstance::handOver(const QString& link) const
{
    QByteArray line = link.toUtf8();
    if (line.size() > kMaxLineBytes || line.contains('\n') || line.contains('\r'))
        line.clear();
    line += '\n';
    bool strangerMet = false;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(static_cast<unsigned long>(kAttemptGap.count()));
        const QString name = socketName();
        if (name.isEmpty())
            continue;
        QLocalSocket socket;
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(name);
        if (!socket.waitForConnected(int(kAttemptGap.count())))
            continue;
        if (!peerIsThisUser(socket.socketDescriptor())) {
            // A name left by an instance that has ended, taken since by someone else: the running one keeps
            // a name of its own.
            if (!std::exchange(strangerMet, true))
                qCWarning(lcRunner) << "the kept socket name is held by another user; it is not spoken to";
            socket.abort();
            continue;
        }
        if (readShortLine(socket, kAnswerWait) != kGreeting) {
            qCInfo(lcRunner) << "the running instance does not answer; the link is not handed over";
            socket.abort();
            return HandOver::hung;
        }
        socket.write(line);
        socket.waitForBytesWritten(int(kAnswerWait.count()));
        const QByteArray answer = readShortLine(socket, kAnswerWait);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(int(kAnswerWait.count()));
        if (answer == kQuitting) {
            qCInfo(lcRunner) << "the running instance is quitting";
            return HandOver::quitting;
        }
        qCDebug(lcRunner) << "handed over to the running instance";
        return HandOver::delivered;
    }
    qCInfo(lcRunner) << "no running instance answered";
    return HandOver::noInstance;
}
