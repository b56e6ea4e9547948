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

// One device of an account: pushes new records and changes to its own earlier ones, pulls what the
// account's other devices pushed, and remembers what the service acknowledged.
class Device final {
public:
    Device(int index, QString baseUrl, Account account, std::chrono::milliseconds think);

    // Until the deadline. Failed pushes are kept and sent again.
    QCoro::Task<> storm(std::chrono::steady_clock::time_point deadline, StormReport& report);

    const Account& account() const { return m_account; }
    // Record key → the "updatedAt" (microseconds) of the newest copy the service acknowledged.
    const QHash<QString, qint64>& acknowledged() const { return m_acknowledged; }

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
};

struct Verification {
    qint64 acknowledged = 0;
    qint64 foundOnce = 0;
    qint64 missing = 0;
    qint64 duplicated = 0;
    qint64 older = 0;
    bool ok() const { return acknowledged > 0 && foundOnce == acknowledged && duplicated == 0 && older == 0; }
};

// Pulls every account whole and looks for each acknowledged record.
QCoro::Task<Verification> verifyAcknowledged(QString baseUrl, QList<Account> accounts,
                                             const std::vector<std::unique_ptr<Device>>& devices);
