#include "reminder_duty.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDebug>

ReminderDuty::~ReminderDuty() = default;

bool BusReminderDuty::take()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    const bool agentOnDuty = names->isServiceRegistered(ReminderBus::kAgentService).value();
    // Kept until release or the end of the process: a crashed program hands over by itself.
    const auto reply = names->registerService(ReminderBus::kProgramService, QDBusConnectionInterface::QueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
    m_held = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!m_held)
        qWarning().noquote() << "reminder duty: cannot take the bus name" << ReminderBus::kProgramService
                             << reply.error().message();
    return agentOnDuty;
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
