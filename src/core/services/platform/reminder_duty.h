#pragma once

#include <QString>

// Reminders are shown by one process at a time: the program while it runs, the reminder agent (a small
// program of our own in the user's session) while it does not. Each makes itself known by a name on the
// session bus; the agent stands down while the program's name is taken and takes over when it goes.
namespace ReminderBus {
inline const QString kProgramService = QStringLiteral("org.norvane.Plindo");
inline const QString kAgentService = QStringLiteral("org.norvane.Plindo.Reminders");
} // namespace ReminderBus

// The program's side of that hand-over.
class ReminderDuty {
public:
    ReminderDuty() = default;
    virtual ~ReminderDuty();
    ReminderDuty(const ReminderDuty&) = delete;
    ReminderDuty& operator=(const ReminderDuty&) = delete;

    // This process shows reminders from now on. True when the agent was showing them until now: every
    // reminder already due has then had its turn.
    virtual bool take() = 0;
    // Hands the duty to the agent (the program is quitting, its pending list written).
    virtual void release() = 0;
};

// The duty as a name on the session bus.
class BusReminderDuty final : public ReminderDuty {
public:
    bool take() override;
    void release() override;

private:
    bool m_held = false;
};
