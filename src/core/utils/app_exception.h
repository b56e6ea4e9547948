#pragma once

#include <QString>
#include <exception>
#include <stdexcept>
#include <utility>

// Base of the service clients' exceptions: a ready Chinese message for the user, the service's error
// code and the HTTP status (0 when no reply came).
class AppException : public std::exception {
public:
    explicit AppException(QString message, QString code = {}, int status = 0)
        : m_message(std::move(message)), m_code(std::move(code)), m_status(status)
    {
    }

    const QString& message() const noexcept { return m_message; }
    const QString& code() const noexcept { return m_code; }
    int status() const noexcept { return m_status; }

    // The text form is the kind's name alone, so words inside a message never pass for failure markers.
    const char* what() const noexcept override { return kindName(); }
    virtual const char* kindName() const noexcept { return "AppException"; }
    // Whether friendlyError may show message() to the user as it stands; a kind whose messages are not
    // meant for the user overrides this.
    virtual bool showsOwnMessage() const noexcept { return true; }

private:
    QString m_message;
    QString m_code;
    int m_status = 0;
};

// An operation outlasted its whole time limit (not a socket time-out, which is a network failure).
class TimeoutException final : public std::exception {
public:
    const char* what() const noexcept override { return "TimeoutException"; }
};

// Outside data (a reply body, a file) does not have the shape its reader expects.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
