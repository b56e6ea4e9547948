#include "reminder_duty.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <unistd.h>

ReminderShownMark::ReminderShownMark(QString path) : m_path(std::move(path)) {}

QString ReminderShownMark::besidePrefs(const QString& prefsPath)
{
    return QFileInfo(prefsPath).dir().filePath(QStringLiteral("reminder-agent-shown"));
}

ReminderShownMark::Lock::Lock(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        qWarning().noquote() << "reminder duty: cannot open" << path << qt_error_string(errno);
        return;
    }
    // Let go by the kernel when the holder ends, however it ends.
    int locked = -1;
    do {
        locked = ::flock(m_fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        qWarning().noquote() << "reminder duty: cannot lock" << path << qt_error_string(errno);
        ::close(m_fd);
        m_fd = -1;
    }
}

ReminderShownMark::Lock::~Lock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 ReminderShownMark::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::numeric_limits<qint64>::min();
    bool ok = false;
    const qint64 mark = file.readAll().trimmed().toLongLong(&ok);
    return ok ? mark : std::numeric_limits<qint64>::min();
}

void ReminderShownMark::advanceTo(qint64 ms) const
{
    if (ms <= read())
        return;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(ms)) < 0 || !file.commit())
        qWarning().noquote() << "reminder duty: cannot write" << m_path << file.errorString();
}

ReminderDuty::~ReminderDuty() = default;

BusReminderDuty::BusReminderDuty(QString shownMarkPath) : m_shownMarkPath(std::move(shownMarkPath)) {}

qint64 BusReminderDuty::take(const DateTime& now)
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
    // Read only once the name is on the bus: an agent that shows a reminder after this sees the name and
    // leaves it, one that showed it before has marked it. Moved on to now, so that an agent that has not
    // yet heard of this program leaves what this program shows now, even once the program has gone.
    const ReminderShownMark mark(m_shownMarkPath);
    const ReminderShownMark::Lock held = mark.lock();
    const qint64 shownUpTo = mark.read();
    mark.advanceTo(now.toMSecsSinceEpoch());
    return shownUpTo;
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
