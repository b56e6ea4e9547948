#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A failed sync request. `message` is a ready Chinese text for the user.
class SyncException final : public std::exception {
public:
    explicit SyncException(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
