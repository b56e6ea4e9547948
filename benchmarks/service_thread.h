/*
 * Runs a LocalService on a dedicated thread while HTTP requests go out from the thread that owns
 * the wrapper. Work that touches the service is handed over through an anchor object living on the
 * service's thread, and the caller blocks until it is done. Construction starts the service,
 * accounts can then be registered over its routes, and destruction takes it down on the thread it
 * ran on.
 */
#pragma once

// The local service on a thread of its own, so that a benchmark's client waits for real replies the way
// the program waits for the service process, and never serves its own requests in between.
#include "local_service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

class ServiceThread final {
public:
    struct Account {
        QString userId;
        QString token;
    };

    explicit ServiceThread(const QString& dataDir)
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        // The caller is blocked while this writes m_baseUrl, so baseUrl() can read it afterwards
        // without a lock.
        onServiceThread([this, dataDir] {
            m_service = std::make_unique<LocalService>(LocalService::Options{dataDir, PasswordHashCost::Fast});
            if (!m_service->start()) {
                std::fprintf(stderr, "local service did not start: %s\n", qPrintable(m_service->errorString()));
                std::exit(1);
            }
            m_baseUrl = m_service->baseUrl();
        });
    }

    ~ServiceThread()
    {
        // Must run before quit(), since the blocking call needs the thread's event loop. The
        // anchor is moved from here because Qt lets an object be pushed only from the thread it
        // lives on.
        onServiceThread([this] {
            m_service.reset();
            m_anchor.moveToThread(QCoreApplication::instance()->thread());
        });
        m_thread.quit();
        m_thread.wait();
    }

    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    const QString& baseUrl() const { return m_baseUrl; }

    // Sync routes need an account with a phone: SMS sign-in creates one.
    Account registerPhoneAccount(const QString& phone)
    {
        post(QStringLiteral("/auth/sms/send"), QJsonObject{{QStringLiteral("phone"), phone}});
        QString code;
        // Capturing locals by reference works because the call returns only after the lambda has
        // run.
        onServiceThread([&] { code = m_service->lastSmsCode(phone).value_or(QString()); });
        const QJsonObject reply = post(QStringLiteral("/auth/sms/login"),
                                       QJsonObject{{QStringLiteral("phone"), phone}, {QStringLiteral("code"), code}});
        Account account{reply.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                        reply.value(QStringLiteral("token")).toString()};
        // post() does not look at errors, so a failed send or login shows up here as a missing
        // token.
        if (account.token.isEmpty()) {
            std::fprintf(stderr, "could not sign in to the local service\n");
            std::exit(1);
        }
        return account;
    }

    // Runs `work` on the service's thread and waits for it.
    template <typename Work> void onServiceThread(Work work)
    {
        // The anchor's thread decides where `work` runs. Calling this from the service's own
        // thread would deadlock.
        QMetaObject::invokeMethod(&m_anchor, work, Qt::BlockingQueuedConnection);
    }

private:
    QJsonObject post(const QString& path, const QJsonObject& body)
    {
        QNetworkRequest request(QUrl(m_baseUrl + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, QJsonDocument(body).toJson()));
        // Keeps the calling thread's event loop turning until the reply finishes; a body that is
        // not a JSON object yields an empty one.
        QCoro::waitFor(qCoro(reply.get()).waitForFinished());
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<LocalService> m_service;
    QString m_baseUrl;
    QNetworkAccessManager m_network;
};
