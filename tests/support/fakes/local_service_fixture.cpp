/*
 * Starts the service over the fixture's temporary folder and talks to it over HTTP. The
 * constructor, restart() and resume() all build it through startService(), so the folder, hash
 * cost and clock carry over while the service object is replaced. Requests from post(), postRaw()
 * and get() end in send(), which waits for the reply while events keep running and turns it into
 * an HttpResult. The account helpers build on post() and read its JSON.
 */
#include "local_service_fixture.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <chrono>
#include <qcoro/qcoronetworkreply.h>

LocalServiceFixture::LocalServiceFixture(PasswordHashCost hashCost) : m_hashCost(hashCost)
{
    startService();
}

LocalServiceFixture::~LocalServiceFixture() = default;

bool LocalServiceFixture::startService(quint16 port)
{
    m_service = std::make_unique<LocalService>(LocalService::Options{m_dir.path(), m_hashCost, true});
    // Must come before start(), which already needs the clock to judge which sessions have
    // expired.
    if (m_clock)
        m_service->setClock(m_clock);
    if (!m_service->start(port)) {
        qWarning("local service did not start: %s", qPrintable(m_service->errorString()));
        return false;
    }
    // Kept here because resume() needs it after the service object is gone.
    m_port = m_service->port();
    return true;
}

bool LocalServiceFixture::restart()
{
    // The old service is destroyed before the new one opens the same folder. Port 0 is asked for
    // again, so baseUrl() may change and must be read anew.
    m_service.reset();
    return startService();
}

void LocalServiceFixture::stop()
{
    // Until resume() or restart() there is no service object, so service(), baseUrl() and the
    // request helpers must not be used.
    m_service.reset();
}

void LocalServiceFixture::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    if (m_service)
        m_service->setClock(m_clock);
}

bool LocalServiceFixture::resume()
{
    m_service.reset();
    return startService(m_port);
}

LocalServiceFixture::Account LocalServiceFixture::registerAccount(const QString& email, const QString& password)
{
    const QString address = email.isEmpty() ? QStringLiteral("user%1@example.com").arg(++m_accounts) : email;
    const HttpResult reply =
        post(QStringLiteral("/auth/register"),
             QJsonObject{{QStringLiteral("email"), address}, {QStringLiteral("password"), password}});
    // A refused or unanswered request has none of these fields, which leaves the strings empty.
    return Account{reply.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(), address,
                   reply.json.value(QStringLiteral("token")).toString(),
                   reply.json.value(QStringLiteral("refreshToken")).toString()};
}

LocalServiceFixture::Account LocalServiceFixture::registerPhoneAccount(const QString& phone)
{
    // The counter is padded to four digits, so the first number is 13900000001.
    const QString number =
        phone.isEmpty() ? QStringLiteral("1390000%1").arg(++m_phones, 4, 10, QLatin1Char('0')) : phone;
    // Has to come first: the login below takes its code from what the service last sent to this
    // number.
    post(QStringLiteral("/auth/sms/send"), QJsonObject{{QStringLiteral("phone"), number}});
    const HttpResult reply =
        post(QStringLiteral("/auth/sms/login"),
             QJsonObject{{QStringLiteral("phone"), number},
                         {QStringLiteral("code"), service().lastSmsCode(number).value_or(QString())}});
    return Account{reply.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                   {},
                   reply.json.value(QStringLiteral("token")).toString(),
                   reply.json.value(QStringLiteral("refreshToken")).toString(),
                   number};
}

LocalServiceFixture::HttpResult LocalServiceFixture::post(const QString& path, const QJsonObject& body,
                                                          const QString& token)
{
    return postRaw(path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

LocalServiceFixture::HttpResult LocalServiceFixture::postRaw(const QString& path, const QByteArray& body,
                                                             const QString& token)
{
    return send("POST", path, body, QByteArrayLiteral("application/json"), token);
}

LocalServiceFixture::HttpResult LocalServiceFixture::get(const QString& path, const QString& token)
{
    return send("GET", path, {}, {}, token);
}

void LocalServiceFixture::setHeader(const QByteArray& name, const QByteArray& value)
{
    if (value.isEmpty()) {
        m_headers.remove(name);
    } else {
        m_headers.insert(name, value);
    }
}

LocalServiceFixture::HttpResult LocalServiceFixture::send(const QByteArray& verb, const QString& path,
                                                          const QByteArray& body, const QByteArray& contentType,
                                                          const QString& token)
{
    QNetworkRequest request(QUrl(baseUrl() + path));
    if (!contentType.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    }
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it) {
        request.setRawHeader(it.key(), it.value());
    }
    // Events run during the wait and could delete the reply, which the QPointer then shows as
    // null.
    QPointer<QNetworkReply> reply = m_network.sendCustomRequest(request, verb, body);
    QCoro::waitFor(qCoro(reply.data()).waitForFinished(std::chrono::seconds(30)));
    HttpResult result;
    if (!reply) {
        return result;
    }
    reply->deleteLater();
    if (!reply->isFinished()) {
        reply->abort();
        return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int error = static_cast<int>(reply->error());
    // Qt's codes 1 to 199 are connection and proxy errors, reported as status 0. An HTTP 404 has
    // code 203, so it passes and keeps its status and body.
    if (!status.isValid() || (error >= 1 && error < 200)) {
        return result;
    }
    result.status = status.toInt();
    result.body = reply->readAll();
    // A body that is not a JSON object gives an empty object here; the raw bytes stay in body.
    result.json = QJsonDocument::fromJson(result.body).object();
    return result;
}
