#pragma once

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class ServiceProcess;
struct StormReport;

struct Account {
    QString phone;
    QString userId;
    QString token;
};

QCoro::Task<std::optional<Account>> signInByPhone(ServiceProcess& service, QString phone);

// A shared list and a check-in circle that two accounts write to at once.
struct Team {
    QString listId;
    QString goalId;
    QString ownerToken;
};

// Every account makes a shared list and a circle and joins those of the next account. Team i is account
// i's own; empty when a step was refused.
QCoro::Task<QList<Team>> formTeams(QString baseUrl, QList<Account> accounts);

// One device of an account: pushes new records and changes to its own earlier ones, pulls what the
// account's other devices pushed, and remembers what the service acknowledged.
class Device final {
public:
    Device(int index, QString baseUrl, Account account, std::chrono::milliseconds think);

    // The list and circle this device also writes to in its rounds: a new task, ticked at once, and a
    // check-in taken or taken back.
    void joinTeam(Team team) { m_team = std::move(team); }

    // Until the deadline. Failed pushes are kept and sent again.
    QCoro::Task<> storm(std::chrono::steady_clock::time_point deadline, StormReport& report);

    const Account& account() const { return m_account; }
    // Record key → the "updatedAt" (microseconds) of the newest copy the service acknowledged.
    const QHash<QString, qint64>& acknowledged() const { return m_acknowledged; }
    const std::optional<Team>& team() const { return m_team; }
    // Shared tasks the service created (and ticked, when the tick was answered too).
    const QHash<QString, bool>& sharedTasks() const { return m_sharedTasks; }

private:
    struct Pending {
        QString id;
        qint64 updatedAt = 0;
    };
    struct Reply {
        int status = 0;
        QByteArray body;
    };
    QCoro::Task<Reply> post(QString path, QByteArray body, StormReport& report);
    QCoro::Task<> writeTeam(StormReport& report);
    qint64 nextStamp();

    int m_index;
    QString m_baseUrl;
    Account m_account;
    std::chrono::milliseconds m_think;
    QNetworkAccessManager m_network;
    QList<Pending> m_pending;
    QHash<QString, qint64> m_acknowledged;
    QList<QString> m_ownIds;
    std::optional<qint64> m_cursor;
    qint64 m_lastStamp = 0;
    int m_created = 0;
    std::optional<Team> m_team;
    QHash<QString, bool> m_sharedTasks;
    bool m_checkedIn = false;
};

struct Verification {
    qint64 acknowledged = 0;
    qint64 foundOnce = 0;
    qint64 missing = 0;
    qint64 duplicated = 0;
    qint64 older = 0;
    bool ok() const { return acknowledged > 0 && foundOnce == acknowledged && duplicated == 0 && older == 0; }
};

struct SharedVerification {
    qint64 created = 0;
    qint64 foundOnce = 0;
    qint64 missing = 0;
    qint64 duplicated = 0;
    qint64 notDone = 0;
    bool ok() const { return created > 0 && foundOnce == created && duplicated == 0 && notDone == 0; }
};

// Pulls every team's list whole and looks for each task the service created.
QCoro::Task<SharedVerification> verifySharedTasks(QString baseUrl, QList<Team> teams,
                                                  const std::vector<std::unique_ptr<Device>>& devices);

// Pulls every account whole and looks for each acknowledged record.
QCoro::Task<Verification> verifyAcknowledged(QString baseUrl, QList<Account> accounts,
                                             const std::vector<std::unique_ptr<Device>>& devices);
