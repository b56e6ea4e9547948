#pragma once

#include "service_limits.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class AttemptLimits;
class AuthStore;
class PasswordHasher;
class SmsCodeBook;

// How costly password hashing is: the program always uses Standard; in-process tests may pick Fast so
// that registering a user takes microseconds instead of a noticeable fraction of a second.
enum class PasswordHashCost { Standard, Fast };

struct ServiceSettings {
    int pullPageSize = 1000;
    std::chrono::seconds accessTokenLifetime = std::chrono::hours(2);
    std::chrono::seconds refreshTokenLifetime = std::chrono::hours(24 * 30);
    PasswordHashCost passwordHashCost = PasswordHashCost::Standard;
    std::chrono::seconds smsCodeLifetime = std::chrono::minutes(5);
    std::chrono::seconds smsResendInterval = std::chrono::seconds(60);
    qsizetype maxAvatarBytes = 2 * 1024 * 1024;
    bool wishPlanEnabled = true;
    qsizetype maxPullPageBytes = ServiceLimits::kMaxPullPageBytes;
    int maxConnections = ServiceLimits::kMaxConnections;
    std::chrono::milliseconds idleTimeout = ServiceLimits::kIdleTimeout;
    std::chrono::milliseconds headTimeout = ServiceLimits::kHeadTimeout;
    std::chrono::milliseconds bodyTimeout = ServiceLimits::kBodyTimeout;
};

// What every API area shares: the database connection, the clock, the settings and the account store
// (the router checks bearer tokens through it).
class ServiceContext final {
public:
    ServiceContext(QString connectionName, ServiceSettings settings);
    ~ServiceContext();
    ServiceContext(const ServiceContext&) = delete;
    ServiceContext& operator=(const ServiceContext&) = delete;

    // Creates the account store once the database is open (it sets up its tables).
    void openStores();

    QSqlDatabase database() const;
    ServiceSettings& settings() { return m_settings; }
    const ServiceSettings& settings() const { return m_settings; }
    AuthStore& auth() { return *m_auth; }
    SmsCodeBook& smsCodes() { return *m_smsCodes; }
    const SmsCodeBook& smsCodes() const { return *m_smsCodes; }
    PasswordHasher& passwords() { return *m_passwords; }
    AttemptLimits& attempts() { return *m_attempts; }

    // Where uploaded avatars are kept, and the address their links start with: the one the current
    // request reached the service at, else the listening address.
    QString avatarDir() const { return m_avatarDir; }
    void setAvatarDir(QString dir) { m_avatarDir = std::move(dir); }
    QString manifestFile() const { return m_manifestFile; }
    void setManifestFile(QString path) { m_manifestFile = std::move(path); }
    QString publicBaseUrl() const { return m_requestBaseUrl.isEmpty() ? m_publicBaseUrl : m_requestBaseUrl; }
    void setPublicBaseUrl(QString url) { m_publicBaseUrl = std::move(url); }

    // While it lives, publicBaseUrl() is the address the current request came in at.
    class RequestScope final {
    public:
        RequestScope(ServiceContext& context, const QString& baseUrl);
        ~RequestScope();
        RequestScope(const RequestScope&) = delete;
        RequestScope& operator=(const RequestScope&) = delete;

    private:
        ServiceContext& m_context;
        QString m_previous;
    };

    // In-process tests only: while set, record changes wait for the writer (SyncWriter), so that those sent
    // meanwhile are applied together.
    std::atomic<bool>& syncWritesHeld() { return m_syncWritesHeld; }

    QDateTime nowUtc() const;
    qint64 nowMicros() const;
    // The "serverTime" every reply carries: UTC, ISO-8601 with milliseconds and "Z".
    QString serverTime() const;
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    QString m_connectionName;
    ServiceSettings m_settings;
    std::function<QDateTime()> m_clock;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<SmsCodeBook> m_smsCodes;
    std::unique_ptr<AttemptLimits> m_attempts;
    // Last, so that it is destroyed first: it waits for the hashes still running.
    std::unique_ptr<PasswordHasher> m_passwords;
    QString m_avatarDir;
    QString m_manifestFile;
    QString m_publicBaseUrl;
    QString m_requestBaseUrl;
    std::atomic<bool> m_syncWritesHeld{false};
};
