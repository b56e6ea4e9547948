#include "reminder_duty.h"

#include "utils/clock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

ReminderShownMark::ReminderShownMark(QString path) : m_path(std::move(path)) {}

QString ReminderShownMark::besidePrefs(const QString& prefsPath)
{
    return QFileInfo(prefsPath).dir().filePath(QStringLiteral("reminder-agent-shown"));
}

namespace {

// Opened without following a link and without blocking on a FIFO; anything but a regular file is refused.
int openRegular(const QString& path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

ReminderShownMark::Lock::Lock(const QString& path)
{
    m_fd = openRegular(path, O_RDWR | O_CREAT);
    if (m_fd < 0) {
        qWarning().noquote() << "reminder duty: cannot open" << path << qt_error_string(errno);
        return;
    }
    // Let go by the kernel when the holder ends, however it ends. Asked again for a moment, not waited on:
    // a holder that never lets go must not hold up this process.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (waited.elapsed() >= kWaitMs) {
            errno = ETIMEDOUT;
            break;
        }
        QThread::msleep(10);
    }
    qWarning().noquote() << "reminder duty: going on without the lock" << path << qt_error_string(errno);
    ::close(m_fd);
    m_fd = -1;
}

ReminderShownMark::Lock::~Lock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ReminderShownMark::State ReminderShownMark::load() const
{
    State state;
    const int fd = openRegular(m_path, O_RDONLY);
    if (fd < 0)
        return state;
    char buffer[kMaxFileSize + 1];
    qint64 size = 0;
    while (size < qint64(sizeof buffer)) {
        const ssize_t got = ::read(fd, buffer + size, sizeof buffer - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += got;
    }
    ::close(fd);
    if (size > kMaxFileSize)
        return state;
    const QList<QByteArray> fields = QByteArray(buffer, size).simplified().split(' ');
    bool ok = false;
    const qint64 mark = fields.value(0).toLongLong(&ok);
    if (!ok)
        return state;
    state.shownUpTo = mark;
    state.takes = fields.value(1).toULongLong();
    state.handedOverShown = fields.value(2);
    return state;
}

void ReminderShownMark::store(const State& state) const
{
    QByteArray text = QByteArray::number(state.shownUpTo) + ' ' + QByteArray::number(state.takes);
    if (!state.handedOverShown.isEmpty())
        text += ' ' + state.handedOverShown;
    // Written beside it and renamed over it: a reader finds the old text or the new, and a link at the
    // path is replaced, not followed.
    QByteArray temp = QFile::encodeName(m_path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    bool written = fd >= 0;
    if (written) {
        written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        written = ::close(fd) == 0 && written;
        written = written && ::rename(temp.constData(), QFile::encodeName(m_path).constData()) == 0;
        if (!written)
            ::unlink(temp.constData());
    }
    if (!written)
        qWarning().noquote() << "reminder duty: cannot write" << m_path << qt_error_string(errno);
}

qint64 ReminderShownMark::read() const
{
    State state = load();
    const qint64 now = clockNow().toMSecsSinceEpoch();
    if (state.shownUpTo > now) {
        state.shownUpTo = now;
        store(state);
    }
    return state.shownUpTo;
}

void ReminderShownMark::advanceTo(qint64 ms) const
{
    if (ms <= read())
        return;
    State state = load();
    state.shownUpTo = ms;
    store(state);
}

ReminderDuty::~ReminderDuty() = default;

BusReminderDuty::BusReminderDuty(QString shownMarkPath) : m_shownMarkPath(std::move(shownMarkPath)) {}

ReminderDuty::Taken BusReminderDuty::take(const DateTime& now)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr) {
        // Kept until release or the end of the process: a crashed program hands over by itself.
        const auto reply = names->registerService(ReminderBus::kProgramService, QDBusConnectionInterface::QueueService,
                                                  QDBusConnectionInterface::DontAllowReplacement);
        m_held = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
        if (!m_held)
            qWarning().noquote() << "reminder duty: cannot take the bus name" << ReminderBus::kProgramService
                                 << reply.error().message();
    }
    // Read only once the name is on the bus, and the take counted under the lock: an agent that shows a
    // reminder after this sees the name or the count and leaves it, one that showed it before has marked it.
    const ReminderShownMark mark(m_shownMarkPath);
    const ReminderShownMark::Lock held = mark.lock();
    ReminderShownMark::State state = mark.load();
    // A mark later than this clock was written by a clock that was ahead.
    state.shownUpTo = std::min(state.shownUpTo, now.toMSecsSinceEpoch());
    ++state.takes;
    mark.store(state);
    return {state.shownUpTo, state.handedOverShown};
}

void BusReminderDuty::markShown(qint64 ms)
{
    const ReminderShownMark mark(m_shownMarkPath);
    const ReminderShownMark::Lock held = mark.lock();
    mark.advanceTo(ms);
}

bool BusReminderDuty::agentRuns() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    return names && names->isServiceRegistered(ReminderBus::kAgentService).value();
}

void BusReminderDuty::release()
{
    if (!m_held)
        return;
    m_held = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr)
        names->unregisterService(ReminderBus::kProgramService);
}

void BusReminderDuty::handOverAgain()
{
    // The agent stands down while the name is taken and reads the lists again when it goes.
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return;
    const auto reply = names->registerService(ReminderBus::kProgramService, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
    // Taken by a program started since: the duty is its own, and it has read the list.
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        names->unregisterService(ReminderBus::kProgramService);
}
