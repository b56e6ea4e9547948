#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// The local service running in-process on a free loopback port over a temporary data folder, with fast
// password hashing unless told otherwise, plus a raw HTTP helper for tests that talk to it directly.
class LocalServiceFixture final {
public:
    explicit LocalServiceFixture(PasswordHashCost hashCost = PasswordHashCost::Fast);
    ~LocalServiceFixture();
    LocalServiceFixture(const LocalServiceFixture&) = delete;
    LocalServiceFixture& operator=(const LocalServiceFixture&) = delete;

    bool isRunning() const { return m_service && m_service->port() != 0; }
    LocalService& service() { return *m_service; }
    QString baseUrl() const { return m_service->baseUrl(); }
    QString dataDir() const { return m_dir.path(); }
    // Stops the service and starts a new one over the same data folder.
    bool restart();
    // Takes the service down (clients get connection failures) and brings it back over the same data folder
    // and the same port, as a service that was unreachable for a while.
    void stop();
    bool resume();
    // The service's clock, kept for the services started after it (expired sessions are purged at start).
    void setClock(std::function<QDateTime()> clock);

    struct Account {
        QString userId;
        QString email;
        QString token;
        QString refreshToken;
        QString phone;
    };
    // Registers a fresh account (a new e-mail each call unless given).
    Account registerAccount(const QString& email = {}, const QString& password = QStringLiteral("secret-1"));
    // Signs in by SMS code (a new phone each call unless given), which creates the account on first use.
    Account registerPhoneAccount(const QString& phone = {});

    struct HttpResult {
        int status = 0; // 0: no HTTP reply at all (connection failed, dropped, timed out)
        QByteArray body;
        QJsonObject json;
    };
    HttpResult post(const QString& path, const QJsonObject& body, const QString& token = {});
    HttpResult postRaw(const QString& path, const QByteArray& body, const QString& token = {});
    HttpResult get(const QString& path, const QString& token = {});
    HttpResult send(const QByteArray& verb, const QString& path, const QByteArray& body, const QByteArray& contentType,
                    const QString& token = {});
    // A header sent with every later request of post/get/send; an empty value stops sending it.
    void setHeader(const QByteArray& name, const QByteArray& value);

private:
    bool startService(quint16 port = 0);

    PasswordHashCost m_hashCost;
    QTemporaryDir m_dir;
    std::unique_ptr<LocalService> m_service;
    quint16 m_port = 0;
    std::function<QDateTime()> m_clock;
    QNetworkAccessManager m_network;
    QHash<QByteArray, QByteArray> m_headers;
    int m_accounts = 0;
    int m_phones = 0;
};
